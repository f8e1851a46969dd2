/*
 * Describes a layer that needs no engine: a region from the base class plus a colour value held by
 * the layer itself. It is also the base of the masked colour layer, which is why clone, accept and
 * initiate are virtual here.
 */
#pragma once

#include "kel/src/core/colorvalue/public/kel_colorvalue.h"
#include "kel/src/qvextension/mltimage/public/kel_mltdata.h"

namespace kel {

// A layer filled with one flat colour.
class KEL_MLTUnmaskedColor : public KEL_MLTData {
public:
    explicit KEL_MLTUnmaskedColor(KEL_Manager& manager) : KEL_MLTData(manager), color_(manager) {}
    ~KEL_MLTUnmaskedColor() override = default;

    static KEL_MLTUnmaskedColor* create(KEL_Manager& manager, const Region& region,
                                        const KEL_ColorValue& color);

    // There is nothing to release beforehand, as color_ is a member and goes with the object.
    bool terminate() override { return true; }
    KEL_MLTData* clone() override;
    bool accept(KEL_MLTImageObjectVisitor& visitor, long x, long y) override;
    bool accept(KEL_MLTImageConstObjectVisitor& visitor, long x, long y) const override;
    using KEL_MLTData::initiate;
    virtual bool initiate(const Region& region, const KEL_ColorValue& color);

    const KEL_ColorValue& color() const { return color_; }

private:
    KEL_ColorValue color_;
};

}  // namespace kel
