/*
 * Extends the flat colour layer with a mask engine. Region and colour stay in the base classes,
 * while clone and accept are overridden again because the base versions know nothing of the mask.
 */
#pragma once

#include "kel/src/qvextension/mltimage/public/kel_mltunmaskedcolor.h"

namespace kel {

// A flat colour painted where its 1-bit mask is set.
class KEL_MLTMaskedColor : public KEL_MLTUnmaskedColor {
public:
    explicit KEL_MLTMaskedColor(KEL_Manager& manager) : KEL_MLTUnmaskedColor(manager) {}
    ~KEL_MLTMaskedColor() override = default;

    static KEL_MLTMaskedColor* create(KEL_Manager& manager, const Region& region,
                                      const KEL_ColorValue& color, KEL_Engine* mask);

    KEL_MLTData* clone() override;
    bool accept(KEL_MLTImageObjectVisitor& visitor, long x, long y) override;
    bool accept(KEL_MLTImageConstObjectVisitor& visitor, long x, long y) const override;
    using KEL_MLTUnmaskedColor::initiate;
    virtual bool initiate(const Region& region, const KEL_ColorValue& color, KEL_Engine* mask);

    KEL_Engine* mask() const { return mask_; }

private:
    // Null until a mask is set. The defaulted destructor does not destroy the engine, which
    // belongs to the job.
    KEL_Engine* mask_ = nullptr;
};

}  // namespace kel
