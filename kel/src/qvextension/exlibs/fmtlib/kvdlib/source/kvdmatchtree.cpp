/*
 * Allocates, frees and resets the arrays behind the match tree. allocate may fail with some blocks
 * already held, and release frees whichever are non-null, so it also serves after a failure. reset
 * has to run before the first insert, since it builds the free list and empties the hash chains.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/source/kvdmatchtree.h"

#include <initializer_list>

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdallocator.h"

namespace kvdlib {

int KvdMatchTree::allocate(KvdAllocator& allocator) {
    next_ = static_cast<std::uint16_t*>(kvdlib_calloc(allocator, kLinks * 2));
    link_ = static_cast<TreeLink*>(kvdlib_calloc(allocator, 2 * kDictionary * sizeof(TreeLink)));
    nodes_ = static_cast<NodeRecord*>(kvdlib_calloc(allocator, kNodes * sizeof(NodeRecord)));
    return next_ != nullptr && link_ != nullptr && nodes_ != nullptr ? 0 : -1;
}

void KvdMatchTree::release(KvdAllocator& allocator) {
    for (void* p :
         {static_cast<void*>(next_), static_cast<void*>(link_), static_cast<void*>(nodes_)}) {
        if (p != nullptr) {
            kvdlib_free(allocator, p);
        }
    }
    next_ = nullptr;
    link_ = nullptr;
    nodes_ = nullptr;
}

// Roots (one per first byte) at level 1, every leaf out of the tree, all internal nodes free.
void KvdMatchTree::reset() {
    for (int i = kDictionary; i < kNodes; ++i) {
        nodes_[i].level = 1;
        nodes_[i].position = kNil;
    }
    for (int i = kDictionary; i < 2 * kDictionary; ++i) {
        link_[i].parent = kNil;
    }
    // The free list runs 1, 2 and so on to 4095, then ends at kNil; node 0 is the sentinel and
    // stays off it.
    avail_ = 1;
    for (int i = 1; i < kDictionary - 1; ++i) {
        next_[i] = static_cast<std::uint16_t>(i + 1);
    }
    next_[kDictionary - 1] = kNil;
    for (int i = 2 * kDictionary; i < kLinks; ++i) {
        next_[i] = kNil;
    }
}

}  // namespace kvdlib
