/*
 * Links layers into a tree: a node owns its layer and its children, and siblings form a doubly
 * linked list headed by first_child_. insert_after() and insert_before() do the linking, both
 * guarded by can_link(), and separate() undoes it. A detached node has null sibling links, which
 * the linking code relies on. accept() hands the layer to a visitor with offsets summed up to the
 * root.
 */
#include "kel/src/qvextension/mltimage/public/kel_mltnode.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"

namespace kel {

KEL_MLTNode* KEL_MLTNode::create(KEL_Manager& manager, KEL_MLTData* data) {
    return KEL_ObjectCreator<KEL_MLTNode>::create(manager, data);
}

bool KEL_MLTNode::initiate(KEL_MLTData* data) {
    if (data == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_MLTNode::initiate()", __FILE__, __LINE__);
        return false;
    }
    data_ = data;
    return true;
}

bool KEL_MLTNode::terminate() {
    // Children go before the layer, from last to first. If a child refuses, the method stops with
    // this node's layer and the remaining children still in place.
    while (KEL_MLTNode* child = last_child()) {
        child->separate();
        if (!child->destroy()) {
            return false;
        }
    }
    separate();
    if (data_ != nullptr && !data_->destroy()) {
        return false;
    }
    data_ = nullptr;
    return true;
}

// A null parent or a sibling under another parent gives KEL_ERROR_INVALID_PARAM, an already linked
// node KEL_ERROR_INVALID_OPERATION. Callers change no link until this has passed.
bool KEL_MLTNode::can_link(KEL_MLTNode* parent, KEL_MLTNode* sibling, const char* function,
                           unsigned int line) {
    unsigned int code = KEL_SUCCESS;
    if (parent == nullptr) {
        code = KEL_ERROR_INVALID_PARAM;
    } else if (!is_root()) {
        code = KEL_ERROR_INVALID_OPERATION;
    } else if (sibling != nullptr && sibling->parent_ != parent) {
        code = KEL_ERROR_INVALID_PARAM;
    }
    if (code != KEL_SUCCESS) {
        manager().status(code, function, __FILE__, line);
        return false;
    }
    return true;
}

bool KEL_MLTNode::insert_after(KEL_MLTNode* parent, KEL_MLTNode* sibling) {
    if (!can_link(parent, sibling, "KEL_MLTNode::insert_after()", __LINE__)) {
        return false;
    }
    parent_ = parent;
    // No sibling means the front of the list, so previous_ stays null.
    if (sibling == nullptr) {
        next_ = parent->first_child_;
        if (next_ != nullptr) {
            next_->previous_ = this;
        }
        parent->first_child_ = this;
        return true;
    }
    previous_ = sibling;
    next_ = sibling->next_;
    if (next_ != nullptr) {
        next_->previous_ = this;
    }
    sibling->next_ = this;
    return true;
}

bool KEL_MLTNode::insert_before(KEL_MLTNode* parent, KEL_MLTNode* sibling) {
    if (!can_link(parent, sibling, "KEL_MLTNode::insert_before()", __LINE__)) {
        return false;
    }
    // No sibling means the end of the list. last_child() walks the whole list, so the cost grows
    // with the number of children.
    if (sibling == nullptr) {
        KEL_MLTNode* last = parent->last_child();
        return last == nullptr ? insert_after(parent, nullptr) : insert_after(parent, last);
    }
    parent_ = parent;
    next_ = sibling;
    previous_ = sibling->previous_;
    if (previous_ != nullptr) {
        previous_->next_ = this;
    } else {
        // sibling was the first child until now, so the head of the list must move to this node.
        parent->first_child_ = this;
    }
    sibling->previous_ = this;
    return true;
}

void KEL_MLTNode::separate() {
    if (previous_ != nullptr) {
        previous_->next_ = next_;
    } else if (parent_ != nullptr) {
        // A parent but no previous sibling marks the first child.
        parent_->first_child_ = next_;
    }
    if (next_ != nullptr) {
        next_->previous_ = previous_;
    }
    parent_ = previous_ = next_ = nullptr;
}

KEL_MLTNode* KEL_MLTNode::last_child() const {
    KEL_MLTNode* child = first_child_;
    while (child != nullptr && child->next_ != nullptr) {
        child = child->next_;
    }
    return child;
}

long KEL_MLTNode::x_offset() const {
    return data_ == nullptr || !data_->region().is_valid() ? 0 : data_->region().x_offset();
}

long KEL_MLTNode::y_offset() const {
    return data_ == nullptr || !data_->region().is_valid() ? 0 : data_->region().y_offset();
}

// Region offsets are relative to the parent. With x offsets of 1 for the root, 2 for its child and
// 1 for the grandchild, the grandchild gives 1 + 2 + 1 = 4.
long KEL_MLTNode::x_total_offset() const {
    return x_offset() + (parent_ == nullptr ? 0 : parent_->x_total_offset());
}

long KEL_MLTNode::y_total_offset() const {
    return y_offset() + (parent_ == nullptr ? 0 : parent_->y_total_offset());
}

// Copies this node and what lies below it; the copy has no parent and belongs to the caller.
KEL_MLTNode* KEL_MLTNode::clone() {
    if (data_ == nullptr) {
        manager().status(KEL_ERROR_INVALID_OPERATION, "KEL_MLTNode::clone()", __FILE__, __LINE__);
        return nullptr;
    }
    KEL_MLTData* data = data_->clone();
    if (data == nullptr) {
        return nullptr;
    }
    KEL_MLTNode* copy = create(manager(), data);
    if (copy == nullptr) {
        data->destroy();
        return nullptr;
    }
    // Going backwards and prepending keeps the order without walking the new list: for A, B, the
    // copy of B goes in first, then A before it.
    for (KEL_MLTNode* child = last_child(); child != nullptr; child = child->previous_) {
        KEL_MLTNode* child_copy = child->clone();
        if (child_copy == nullptr || !child_copy->prepend(copy)) {
            // A child copy that was not linked is out of reach of copy->destroy().
            kel_destroy(child_copy);
            copy->destroy();
            return nullptr;
        }
    }
    return copy;
}

bool KEL_MLTNode::accept(KEL_MLTImageObjectVisitor& visitor) {
    return data_ != nullptr && data_->accept(visitor, x_total_offset(), y_total_offset());
}

bool KEL_MLTNode::accept(KEL_MLTImageConstObjectVisitor& visitor) const {
    return data_ != nullptr && data_->accept(visitor, x_total_offset(), y_total_offset());
}

}  // namespace kel
