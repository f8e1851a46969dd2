/*
 * Represents a page of fixed size and colour with a tree of layers owned through its root node.
 * create() yields an empty page, root() hands the tree over once, and accept() walks it from
 * begin() to end(), letting each node pass its layer to the visitor. Destroying the image destroys
 * the tree.
 */
#include "kel/src/qvextension/mltimage/public/kel_mltimage.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"

namespace kel {

KEL_MLTImage::KEL_MLTImage(KEL_Manager& manager)
    : KEL_Object(manager),
      KEL_MLTAttributes(manager, "KEL_MLTImage::attribute()", __FILE__),
      color_(manager) {}

KEL_MLTImage* KEL_MLTImage::create(KEL_Manager& manager, unsigned long width, unsigned long height,
                                   const KEL_ColorValue& color) {
    return KEL_ObjectCreator<KEL_MLTImage>::create(manager, width, height, color);
}

bool KEL_MLTImage::initiate(unsigned long width, unsigned long height,
                            const KEL_ColorValue& color) {
    if (width == 0 || height == 0 || !color.is_valid()) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_MLTImage::initiate()", __FILE__, __LINE__);
        return false;
    }
    width_ = width;
    height_ = height;
    return color_.copy_from(color);
}

bool KEL_MLTImage::terminate() {
    KEL_MLTNode* root = root_;
    root_ = nullptr;
    return kel_destroy(root);
}

// On success the image owns the node, and terminate() destroys it. A second call is refused with
// KEL_ERROR_INVALID_OPERATION even for the same node, and a refused node stays with the caller.
bool KEL_MLTImage::root(KEL_MLTNode* node) {
    if (root_ != nullptr) {
        manager().status(KEL_ERROR_INVALID_OPERATION, "KEL_MLTImage::root()", __FILE__, __LINE__);
        return false;
    }
    if (node == nullptr || !node->is_root()) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_MLTImage::root()", __FILE__, __LINE__);
        return false;
    }
    root_ = node;
    return true;
}

// Copies size, colour and layer tree but not the page's own attributes. An image without a root
// gives an empty copy.
KEL_MLTImage* KEL_MLTImage::clone() const {
    KEL_MLTImage* copy = create(manager(), width_, height_, color_);
    if (copy == nullptr || root_ == nullptr) {
        return copy;
    }
    KEL_MLTNode* root = root_->clone();
    if (root == nullptr) {
        copy->destroy();
        return nullptr;
    }
    if (!copy->root(root)) {
        root->destroy();
        copy->destroy();
        return nullptr;
    }
    return copy;
}

bool KEL_MLTImage::accept(ObjectVisitor& visitor) {
    bool all = true;
    for (KEL_MLTIterator at = begin(); at != end(); ++at) {
        // accept() stands left of &&, so later layers are still visited after one has failed.
        all = (*at)->accept(visitor) && all;
    }
    return all;
}

bool KEL_MLTImage::accept(ConstObjectVisitor& visitor) const {
    bool all = true;
    for (KEL_MLTIterator at = begin(); at != end(); ++at) {
        // The const pointer selects the accept() overload for const visitors.
        const KEL_MLTNode* node = *at;
        all = node->accept(visitor) && all;
    }
    return all;
}

KEL_MLTIterator KEL_MLTImage::begin() const {
    return root_ == nullptr ? end() : KEL_MLTIterator(root_);
}

}  // namespace kel
