/*
 * Models a layer whose content comes from an engine instead of a fixed colour. initiate() accepts
 * a region and a non-null engine, and the accept() pair hands the layer to a visitor and returns
 * its answer. Copying takes two steps, because the new layer needs an engine of its own before
 * create() can build it.
 */
#include "kel/src/qvextension/mltimage/public/kel_mltunmaskedimage.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"

namespace kel {

KEL_MLTUnmaskedImage* KEL_MLTUnmaskedImage::create(KEL_Manager& manager, const Region& region,
                                                   KEL_Engine* image) {
    return KEL_ObjectCreator<KEL_MLTUnmaskedImage>::create(manager, region, image);
}

bool KEL_MLTUnmaskedImage::initiate(const Region& region, KEL_Engine* image) {
    if (!KEL_MLTData::initiate(region)) {
        return false;
    }
    if (image == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_MLTUnmaskedImage::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    // Only the pointer is stored, so the layer works with the caller's engine itself.
    image_ = image;
    return true;
}

KEL_MLTData* KEL_MLTUnmaskedImage::clone() {
    KEL_Engine* copy = nullptr;
    // Nothing else has been made when branching fails, so returning null leaves nothing to undo.
    if (!branch_engine(image_, copy)) {
        return nullptr;
    }
    KEL_MLTUnmaskedImage* layer = create(manager(), region(), copy);
    if (layer == nullptr) {
        // No layer took the branch over, so it has to be destroyed here. The null layer still goes
        // on to finish_clone().
        copy->destroy();
    }
    return finish_clone(layer);
}

bool KEL_MLTUnmaskedImage::accept(KEL_MLTImageObjectVisitor& visitor, long x, long y) {
    return visitor.visit_unmasked_image(this, x, y);
}

bool KEL_MLTUnmaskedImage::accept(KEL_MLTImageConstObjectVisitor& visitor, long x, long y) const {
    return visitor.visit_unmasked_image(this, x, y);
}

}  // namespace kel
