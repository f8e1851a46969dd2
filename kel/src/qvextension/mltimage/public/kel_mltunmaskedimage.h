#pragma once

#include "kel/src/qvextension/mltimage/public/kel_mltdata.h"

namespace kel {

// A layer whose pixels come from an engine.
class KEL_MLTUnmaskedImage : public KEL_MLTData {
public:
    explicit KEL_MLTUnmaskedImage(KEL_Manager& manager) : KEL_MLTData(manager) {}
    ~KEL_MLTUnmaskedImage() override = default;

    static KEL_MLTUnmaskedImage* create(KEL_Manager& manager, const Region& region,
                                        KEL_Engine* image);

    bool terminate() override { return true; }
    // The copy reads a branch of the image; this layer reads the other branch from then on.
    KEL_MLTData* clone() override;
    bool accept(KEL_MLTImageObjectVisitor& visitor, long x, long y) override;
    bool accept(KEL_MLTImageConstObjectVisitor& visitor, long x, long y) const override;
    using KEL_MLTData::initiate;
    virtual bool initiate(const Region& region, KEL_Engine* image);

    KEL_Engine* image() const { return image_; }

protected:
    KEL_Engine* image_ = nullptr;
};

}  // namespace kel
