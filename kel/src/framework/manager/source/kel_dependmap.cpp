#include "kel/src/framework/manager/public/kel_dependmap.h"

#include "kel/src/framework/base/public/kel_object.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

KEL_DependMap::KEL_DependMap(KEL_Manager& manager)
    : manager_(&manager), table_(manager), counts_(manager) {}

bool KEL_DependMap::depend(const KEL_Object* p, const KEL_Object* q) {
    if (p == nullptr || q == nullptr || p == q) {
        manager_->status(KEL_ERROR_INVALID_PARAM, "KEL_DependMap::depend()", __FILE__, __LINE__);
        return false;
    }
    std::uint32_t n = 0;
    while (table_.count(KeyType(p, n)) != 0) {
        ++n;
    }
    const KeyType key(p, n);
    if (!table_.insert({key, q}).second) {
        manager_->status(KEL_ERROR_INVALID_PARAM, "KEL_DependMap::depend()", __FILE__, __LINE__);
        return false;
    }
    std::uint32_t* count = counts_[q];
    if (count == nullptr) {
        table_.erase(key);
        return false;
    }
    ++*count;
    return true;
}

bool KEL_DependMap::end(KEL_Object* x) {
    if (x == nullptr) {
        manager_->status(KEL_ERROR_INVALID_PARAM, "KEL_DependMap::end()", __FILE__, __LINE__);
        return false;
    }
    auto held = counts_.find(x);
    if (held != counts_.end()) {
        if (held->second <= 1) {
            counts_.erase(held);
        } else {
            --held->second;
        }
        return true;
    }

    bool result = x->terminate();
    KEL_Manager& owner = x->manager();
    // The allocation starts at the most derived object, which need not be this sub-object.
    void* whole = dynamic_cast<void*>(x);
    x->~KEL_Object();
    owner.deallocate(whole);

    // Each entry leaves the table before its target is released, so that an object made at
    // x's old address meanwhile never meets x's stale entries.
    for (std::uint32_t n = 0;; ++n) {
        auto entry = table_.find(KeyType(x, n));
        if (entry == table_.end()) {
            break;
        }
        KEL_Object* needed = const_cast<KEL_Object*>(entry->second);
        table_.erase(entry);
        result = end(needed) && result;
    }
    return result;
}

std::uint32_t KEL_DependMap::holders(const KEL_Object* q) const {
    auto held = counts_.find(q);
    return held == counts_.end() ? 0 : held->second;
}

}  // namespace kel
