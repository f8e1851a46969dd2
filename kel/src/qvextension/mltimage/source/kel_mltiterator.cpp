/*
 * Walks a subtree in pre-order without a stack, following child, sibling and parent links from the
 * current node, and turns into null_iterator_ after the last node.
 */
#include "kel/src/qvextension/mltimage/public/kel_mltiterator.h"

#include "kel/src/qvextension/mltimage/public/kel_mltnode.h"

namespace kel {

const KEL_MLTIterator KEL_MLTIterator::null_iterator_;

KEL_MLTNode* KEL_MLTIterator::next() {
    if (*this == null_iterator_) {
        return nullptr;
    }
    if (current_->first_child() != nullptr) {
        return current_->first_child();
    }
    // Stopping at start_ keeps the walk from moving on to siblings of the subtree's root.
    for (KEL_MLTNode* node = current_; node != nullptr && node != start_; node = node->parent()) {
        if (node->next_sibling() != nullptr) {
            return node->next_sibling();
        }
    }
    *this = null_iterator_;
    return nullptr;
}

KEL_MLTIterator& KEL_MLTIterator::operator++() {
    KEL_MLTNode* following = next();
    if (following != nullptr) {
        current_ = following;
    }
    return *this;
}

}  // namespace kel
