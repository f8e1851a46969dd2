/*
 * Wraps std::map so that its nodes come from a KEL_Manager and running out of memory is reported
 * through a status and a result instead of an exception. Both insert forms and operator[] may
 * allocate, so they run as container steps and prepare their failure result beforehand. Lookups,
 * iteration and erasing pass straight to the standard map.
 */
#pragma once

#include <functional>
#include <map>
#include <utility>

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/base/public/kel_utility.h"
#include "kel/src/framework/container/public/kel_allocator.h"
#include "kel/src/framework/container/public/kel_containeroperation.h"

namespace kel {

// Ordered map in the manager's memory; failures as for KEL_Vector.
template <class Key, class T, class Compare = std::less<Key>>
class KEL_Map : public KEL_Utility {
public:
    using value_type = std::pair<const Key, T>;
    using allocator_type = KEL_Allocator<value_type>;
    using container_type = std::map<Key, T, Compare, allocator_type>;
    using key_type = Key;
    using mapped_type = T;
    using size_type = typename container_type::size_type;
    using iterator = typename container_type::iterator;
    using const_iterator = typename container_type::const_iterator;

    explicit KEL_Map(KEL_Manager& manager) noexcept
        : KEL_Utility(manager), items_(Compare(), allocator_type(manager)) {}
    // The nodes keep the allocator they were made with, so the new map must start with the same
    // manager.
    KEL_Map(KEL_Map&& other) noexcept
        : KEL_Utility(other.manager()), items_(std::move(other.items_)) {}
    // The allocator travels with the nodes, so nothing is copied or allocated.
    KEL_Map& operator=(KEL_Map&& other) noexcept {
        items_ = std::move(other.items_);
        return *this;
    }
    KEL_Map(const KEL_Map&) = delete;
    KEL_Map& operator=(const KEL_Map&) = delete;

    static KEL_Map* create(KEL_Manager& manager) { return kel_construct<KEL_Map>(manager); }

    // As std::map::insert; a memory failure gives (end(), false) after reporting, and nothing
    // is inserted. The pair is the caller's copy: with keys whose copy can fail (strings)
    // use insert(key, element), which copies both inside the operation.
    std::pair<iterator, bool> insert(const value_type& value) {
        // Set before the step, so it still stands if the step fails. A key already present also
        // gives false, but with an iterator to the existing element; compare first with end() to
        // tell the two apart.
        std::pair<iterator, bool> result{items_.end(), false};
        kel_container_step(manager(), "KEL_Map<Key, T, Compare>::insert()", __FILE__, __LINE__,
                           [&] { result = items_.insert(value); });
        return result;
    }
    std::pair<iterator, bool> insert(const Key& key, const T& element) {
        // An existing element is kept, not overwritten. emplace may build the node before it looks
        // for the key, so even a duplicate can fail for lack of memory.
        std::pair<iterator, bool> result{items_.end(), false};
        kel_container_step(manager(), "KEL_Map<Key, T, Compare>::insert()", __FILE__, __LINE__,
                           [&] { result = items_.emplace(key, element); });
        return result;
    }

    // The element of key, inserted value-initialised when missing; null when memory failed.
    T* operator[](const Key& key) {
        // Stays null if the step fails before the assignment. Otherwise the pointer remains good
        // until that element is erased, because map nodes do not move when others are added.
        T* element = nullptr;
        kel_container_step(manager(), "KEL_Map<Key, T, Compare>::operator[]()", __FILE__, __LINE__,
                           [&] { element = &items_[key]; });
        return element;
    }

    size_type size() const noexcept { return items_.size(); }
    bool empty() const noexcept { return items_.empty(); }
    iterator find(const Key& key) { return items_.find(key); }
    const_iterator find(const Key& key) const { return items_.find(key); }
    size_type count(const Key& key) const { return items_.count(key); }
    // With keys 1, 3 and 5, lower_bound(3) stops at 3 and upper_bound(3) at 5; for the absent key
    // 4 both give 5.
    iterator lower_bound(const Key& key) { return items_.lower_bound(key); }
    const_iterator lower_bound(const Key& key) const { return items_.lower_bound(key); }
    iterator upper_bound(const Key& key) { return items_.upper_bound(key); }
    const_iterator upper_bound(const Key& key) const { return items_.upper_bound(key); }
    iterator begin() noexcept { return items_.begin(); }
    iterator end() noexcept { return items_.end(); }
    const_iterator begin() const noexcept { return items_.begin(); }
    const_iterator end() const noexcept { return items_.end(); }
    // The position must refer to an element, never end(). Erasing by key accepts an absent key and
    // returns 0.
    iterator erase(const_iterator position) { return items_.erase(position); }
    size_type erase(const Key& key) { return items_.erase(key); }
    void clear() noexcept { items_.clear(); }

private:
    container_type items_;
};

}  // namespace kel
