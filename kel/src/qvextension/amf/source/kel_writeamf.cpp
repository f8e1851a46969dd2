/*
 * Builds the engine that writes a layered page as an AMF stream. One overload takes a finished
 * page; the other wraps a single image engine in a one-layer page and passes it to the first.
 * Ownership of the page moves to the writer at the very end, so a failed call leaves a caller's
 * page with the caller.
 */
#include "kel/src/qvextension/amf/public/kel_writeamf.h"

#include "kel/src/core/colorvalue/public/kel_colorvalue.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/qvextension/amf/public/kel_writeamfengine.h"
#include "kel/src/qvextension/mltimage/public/kel_mltimage.h"
#include "kel/src/qvextension/mltimage/public/kel_mltunmaskedimage.h"

namespace kel {

KEL_Engine* KEL_WriteAMF::engine(KEL_MLTImage* image, KEL_OutputStorage* storage,
                                 const KEL_WriteAMFOption& option) {
    auto* writer = build<KEL_WriteAMFEngine>(
        [&](KEL_WriteAMFEngine& e) { return e.initiate(image, storage, option); });
    if (add_engine(writer, nullptr, nullptr) == nullptr) {
        return nullptr;
    }
    // Taken after registration has succeeded; before this point a failure must leave the image to
    // the caller.
    writer->take_image();
    return writer;
}

// The storage is not tested here, since initiate() rejects a null one.
KEL_Engine* KEL_WriteAMF::engine(KEL_Engine* image, KEL_OutputStorage* storage, unsigned long width,
                                 unsigned long height, const KEL_MLTData::Region& region,
                                 const KEL_WriteAMFOption& option) {
    if (image == nullptr || width == 0 || height == 0 || !region.is_valid() || !option.is_valid() ||
        image->header() == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_WriteAMF::engine()", __FILE__, __LINE__);
        return nullptr;
    }
    KEL_MLTData* layer = KEL_MLTUnmaskedImage::create(manager(), region, image);
    KEL_MLTNode* node = layer == nullptr ? nullptr : KEL_MLTNode::create(manager(), layer);
    if (node == nullptr) {
        // Without a node nothing else holds the layer, so it is released by itself.
        kel_destroy(layer);
        return nullptr;
    }
    KEL_Vector<unsigned int> white(manager(), 3, 255);
    KEL_ColorValue color(manager(), 8, KEL_ColorType::s_rgb(), white);
    KEL_MLTImage* page = nullptr;
    // White is given as s_rgb 255, 255, 255 and converted, so the background has the colour type
    // of the image.
    if (color.transform_to(image->header()->color_type())) {
        page = KEL_MLTImage::create(manager(), width, height, color);
    }
    if (page == nullptr || !page->root(node)) {
        node->destroy();
        kel_destroy(page);
        return nullptr;
    }
    KEL_Engine* writer = engine(page, storage, option);
    if (writer == nullptr) {
        // This page was made here, so no caller could release it.
        page->destroy();
    }
    return writer;
}

}  // namespace kel
