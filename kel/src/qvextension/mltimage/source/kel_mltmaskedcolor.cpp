/*
 * Describes a layer of one colour with a 1-bit mask. KEL_MLTUnmaskedColor handles region and
 * colour, the mask engine is added here, and accept() picks the visitor method for this kind of
 * layer.
 */
#include "kel/src/qvextension/mltimage/public/kel_mltmaskedcolor.h"

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"

namespace kel {

KEL_MLTMaskedColor* KEL_MLTMaskedColor::create(KEL_Manager& manager, const Region& region,
                                               const KEL_ColorValue& color, KEL_Engine* mask) {
    return KEL_ObjectCreator<KEL_MLTMaskedColor>::create(manager, region, color, mask);
}

bool KEL_MLTMaskedColor::initiate(const Region& region, const KEL_ColorValue& color,
                                  KEL_Engine* mask) {
    if (!KEL_MLTUnmaskedColor::initiate(region, color)) {
        return false;
    }
    const KEL_Header* header = mask == nullptr ? nullptr : mask->header();
    // The mask must have one channel of one bit, but its size is not compared with the region.
    if (header == nullptr || header->bits != 1 || header->channels != 1) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_MLTMaskedColor::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    mask_ = mask;
    return true;
}

KEL_MLTData* KEL_MLTMaskedColor::clone() {
    KEL_Engine* copy = nullptr;
    // Replaces mask_ with one branch and keeps the other for the new layer, so both can read the
    // same mask.
    if (!branch_engine(mask_, copy)) {
        return nullptr;
    }
    KEL_MLTMaskedColor* layer = create(manager(), region(), color(), copy);
    if (layer == nullptr) {
        // A failed create() has not taken over the branch, so it is released here; finish_clone()
        // then returns null.
        copy->destroy();
    }
    return finish_clone(layer);
}

bool KEL_MLTMaskedColor::accept(KEL_MLTImageObjectVisitor& visitor, long x, long y) {
    return visitor.visit_masked_color(this, x, y);
}

bool KEL_MLTMaskedColor::accept(KEL_MLTImageConstObjectVisitor& visitor, long x, long y) const {
    return visitor.visit_masked_color(this, x, y);
}

}  // namespace kel
