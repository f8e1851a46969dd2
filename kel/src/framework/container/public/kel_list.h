/*
 * Wraps std::list so that its nodes come from a KEL_Manager and a failed insertion turns into a
 * false result with a recorded status. Only push_back can need a new node, so it alone runs as a
 * container step; the other calls go straight to the standard list and keep its preconditions.
 */
#pragma once

#include <list>

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/base/public/kel_utility.h"
#include "kel/src/framework/container/public/kel_allocator.h"
#include "kel/src/framework/container/public/kel_containeroperation.h"

namespace kel {

// Doubly linked list in the manager's memory; failures as for KEL_Vector.
template <class T>
class KEL_List : public KEL_Utility {
public:
    using allocator_type = KEL_Allocator<T>;
    using container_type = std::list<T, allocator_type>;
    using value_type = T;
    using size_type = typename container_type::size_type;
    using reference = typename container_type::reference;
    using const_reference = typename container_type::const_reference;
    using iterator = typename container_type::iterator;
    using const_iterator = typename container_type::const_iterator;

    explicit KEL_List(KEL_Manager& manager) noexcept
        : KEL_Utility(manager), items_(allocator_type(manager)) {}
    // Takes the other list's manager as well, since the nodes must go back to the manager they
    // came from.
    KEL_List(KEL_List&& other) noexcept
        : KEL_Utility(other.manager()), items_(std::move(other.items_)) {}
    // The allocator moves along with the nodes, so no element is copied.
    KEL_List& operator=(KEL_List&& other) noexcept {
        items_ = std::move(other.items_);
        return *this;
    }
    KEL_List(const KEL_List&) = delete;
    KEL_List& operator=(const KEL_List&) = delete;

    static KEL_List* create(KEL_Manager& manager) { return kel_construct<KEL_List>(manager); }

    // The new node is linked only once it is complete; after a failure the list is as before.
    bool push_back(const T& value) {
        return kel_container_step(manager(), "KEL_List<T>::push_back()", __FILE__, __LINE__,
                                  [&] { items_.push_back(value); });
    }

    size_type size() const noexcept { return items_.size(); }
    bool empty() const noexcept { return items_.empty(); }
    // front, back and the pops need a non-empty list; nothing checks this.
    reference front() { return items_.front(); }
    const_reference front() const { return items_.front(); }
    reference back() { return items_.back(); }
    const_reference back() const { return items_.back(); }
    iterator begin() noexcept { return items_.begin(); }
    iterator end() noexcept { return items_.end(); }
    const_iterator begin() const noexcept { return items_.begin(); }
    const_iterator end() const noexcept { return items_.end(); }
    void pop_front() { items_.pop_front(); }
    void pop_back() { items_.pop_back(); }
    // Iterators to the other elements stay valid.
    iterator erase(const_iterator position) { return items_.erase(position); }
    void clear() noexcept { items_.clear(); }

private:
    container_type items_;
};

}  // namespace kel
