#pragma once

#include <vector>

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/base/public/kel_utility.h"
#include "kel/src/framework/container/public/kel_allocator.h"
#include "kel/src/framework/container/public/kel_containeroperation.h"

namespace kel {

// Vector in the manager's memory. Operations that may allocate report a failure with
// KEL_ERROR and their name, return false and leave the vector as it was; the manager has
// already recorded the memory error, which stays the job's status.
template <class T>
class KEL_Vector : public KEL_Utility {
public:
    using allocator_type = KEL_Allocator<T>;
    using container_type = std::vector<T, allocator_type>;
    using value_type = T;
    using size_type = typename container_type::size_type;
    using reference = typename container_type::reference;
    using const_reference = typename container_type::const_reference;
    using iterator = typename container_type::iterator;
    using const_iterator = typename container_type::const_iterator;

    explicit KEL_Vector(KEL_Manager& manager) noexcept
        : KEL_Utility(manager), items_(allocator_type(manager)) {}
    // Stays empty (and reports) when the storage cannot be had.
    KEL_Vector(KEL_Manager& manager, size_type n, const T& value) : KEL_Vector(manager) {
        assign(n, value);
    }
    KEL_Vector(KEL_Vector&& other) noexcept
        : KEL_Utility(other.manager()), items_(std::move(other.items_)) {}
    KEL_Vector& operator=(KEL_Vector&& other) noexcept {
        items_ = std::move(other.items_);
        return *this;
    }
    // A copy that cannot get its memory reports "KEL_Vector<T>::assign()" and stays empty; a
    // failed copy assignment keeps the old elements, which are then fewer than the source's.
    KEL_Vector(const KEL_Vector& other)
        : KEL_Utility(other.manager()), items_(allocator_type(other.manager())) {
        copy_from(other);
    }
    KEL_Vector& operator=(const KEL_Vector& other) {
        if (this != &other) {
            copy_from(other);
        }
        return *this;
    }

    static KEL_Vector* create(KEL_Manager& manager) { return kel_construct<KEL_Vector>(manager); }

    // n copies of value; true when the vector then holds n elements.
    bool assign(size_type n, const T& value) {
        kel_container_step(manager(), "KEL_Vector<T>::assign()", __FILE__, __LINE__,
                           [&] { items_.assign(n, value); });
        return items_.size() == n;
    }

    // True when the size grew by one.
    bool push_back(const T& value) {
        return kel_container_step(manager(), "KEL_Vector<T>::push_back()", __FILE__, __LINE__,
                                  [&] { items_.push_back(value); });
    }

    // Appends copies of value or shortens.
    bool resize(size_type n, const T& value = T()) {
        return kel_container_step(manager(), "KEL_Vector<T>::resize()", __FILE__, __LINE__,
                                  [&] { items_.resize(n, value); });
    }

    // More elements than the vector can address are refused as a bad argument.
    bool reserve(size_type n) {
        if (n > items_.max_size()) {
            manager().status(KEL_ERROR_INVALID_PARAM, "KEL_Vector<T>::reserve()", __FILE__,
                             __LINE__);
            return false;
        }
        return kel_container_step(manager(), "KEL_Vector<T>::reserve()", __FILE__, __LINE__,
                                  [&] { items_.reserve(n); });
    }

    size_type size() const noexcept { return items_.size(); }
    bool empty() const noexcept { return items_.empty(); }
    size_type capacity() const noexcept { return items_.capacity(); }
    reference operator[](size_type i) { return items_[i]; }
    const_reference operator[](size_type i) const { return items_[i]; }
    reference front() { return items_.front(); }
    const_reference front() const { return items_.front(); }
    reference back() { return items_.back(); }
    const_reference back() const { return items_.back(); }
    T* data() noexcept { return items_.data(); }
    const T* data() const noexcept { return items_.data(); }
    iterator begin() noexcept { return items_.begin(); }
    iterator end() noexcept { return items_.end(); }
    const_iterator begin() const noexcept { return items_.begin(); }
    const_iterator end() const noexcept { return items_.end(); }
    void pop_back() { items_.pop_back(); }
    iterator erase(const_iterator position) { return items_.erase(position); }
    iterator erase(const_iterator first, const_iterator last) { return items_.erase(first, last); }
    void clear() noexcept { items_.clear(); }

private:
    void copy_from(const KEL_Vector& other) {
        const auto copy = [&] { items_.assign(other.items_.begin(), other.items_.end()); };
        if (KEL_ContainerOperation::under_way()) {
            copy();  // the enclosing operation reports a failure
        } else {
            kel_container_step(manager(), "KEL_Vector<T>::assign()", __FILE__, __LINE__, copy);
        }
    }

    container_type items_;
};

}  // namespace kel
