/*
 * Extends the image layer with a second engine that supplies the mask. The pixel engine stays in
 * the base's image_, and clone and accept are overridden again because the base versions cannot
 * take the mask into account.
 */
#pragma once

#include "kel/src/qvextension/mltimage/public/kel_mltunmaskedimage.h"

namespace kel {

// An image layer painted where its 1-bit mask (of the image's size) is set.
class KEL_MLTMaskedImage : public KEL_MLTUnmaskedImage {
public:
    explicit KEL_MLTMaskedImage(KEL_Manager& manager) : KEL_MLTUnmaskedImage(manager) {}
    ~KEL_MLTMaskedImage() override = default;

    static KEL_MLTMaskedImage* create(KEL_Manager& manager, const Region& region, KEL_Engine* image,
                                      KEL_Engine* mask);

    KEL_MLTData* clone() override;
    bool accept(KEL_MLTImageObjectVisitor& visitor, long x, long y) override;
    bool accept(KEL_MLTImageConstObjectVisitor& visitor, long x, long y) const override;
    using KEL_MLTUnmaskedImage::initiate;
    virtual bool initiate(const Region& region, KEL_Engine* image, KEL_Engine* mask);

    KEL_Engine* mask() const { return mask_; }

private:
    // Null until a mask is set; like image_, it is a plain pointer that the defaulted destructor
    // leaves alone.
    KEL_Engine* mask_ = nullptr;
};

}  // namespace kel
