/*
 * Pairs an image engine with a 1-bit mask of the same size. KEL_MLTUnmaskedImage takes the region
 * and the image, initiate() adds the mask, clone() splits both engines, and accept() tells the
 * visitor which kind of layer it has met.
 */
#include "kel/src/qvextension/mltimage/public/kel_mltmaskedimage.h"

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"

namespace kel {

KEL_MLTMaskedImage* KEL_MLTMaskedImage::create(KEL_Manager& manager, const Region& region,
                                               KEL_Engine* image, KEL_Engine* mask) {
    return KEL_ObjectCreator<KEL_MLTMaskedImage>::create(manager, region, image, mask);
}

bool KEL_MLTMaskedImage::initiate(const Region& region, KEL_Engine* image, KEL_Engine* mask) {
    // Runs first because it refuses a null image, and the header is read from that pointer below.
    if (!KEL_MLTUnmaskedImage::initiate(region, image)) {
        return false;
    }
    const KEL_Header* image_header = image->header();
    const KEL_Header* mask_header = mask == nullptr ? nullptr : mask->header();
    // A 4x2 image is refused a 16x2 mask for its width, and a 4x2 mask of 8 bits for its depth.
    if (image_header == nullptr || mask_header == nullptr ||
        image_header->width != mask_header->width || image_header->height != mask_header->height ||
        mask_header->bits != 1 || mask_header->channels != 1) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_MLTMaskedImage::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    mask_ = mask;
    return true;
}

KEL_MLTData* KEL_MLTMaskedImage::clone() {
    KEL_Engine* image_copy = nullptr;
    KEL_Engine* mask_copy = nullptr;
    if (!branch_engine(image_, image_copy)) {
        return nullptr;
    }
    if (!branch_engine(mask_, mask_copy)) {
        // The new image branch has no layer to own it yet.
        image_copy->destroy();
        return nullptr;
    }
    KEL_MLTMaskedImage* layer = create(manager(), region(), image_copy, mask_copy);
    if (layer == nullptr) {
        // Both branches belong to this method until create() succeeds.
        image_copy->destroy();
        mask_copy->destroy();
    }
    return finish_clone(layer);
}

bool KEL_MLTMaskedImage::accept(KEL_MLTImageObjectVisitor& visitor, long x, long y) {
    return visitor.visit_masked_image(this, x, y);
}

bool KEL_MLTMaskedImage::accept(KEL_MLTImageConstObjectVisitor& visitor, long x, long y) const {
    return visitor.visit_masked_image(this, x, y);
}

}  // namespace kel
