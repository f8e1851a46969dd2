#pragma once

#include <utility>

#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

// Counted pointer to a manager-made object: the count is one 8-byte cell from the object's
// manager. The last holder frees the cell and calls the object's destroy(). Not atomic: the
// holders live on one thread.
template <class T>
class KEL_SharedPointer {
public:
    KEL_SharedPointer() = default;
    // Takes the object over with a count of 1; when the cell cannot be had the object is
    // destroyed and the pointer stays empty.
    explicit KEL_SharedPointer(T* object) {
        if (object == nullptr) {
            return;
        }
        void* cell = object->manager().allocate(sizeof(long long));
        if (cell == nullptr) {
            object->destroy();
            return;
        }
        count_ = static_cast<long long*>(cell);
        *count_ = 1;
        object_ = object;
    }
    KEL_SharedPointer(const KEL_SharedPointer& other)
        : object_(other.object_), count_(other.count_) {
        if (count_ != nullptr) {
            ++*count_;
        }
    }
    KEL_SharedPointer(KEL_SharedPointer&& other) noexcept
        : object_(std::exchange(other.object_, nullptr)),
          count_(std::exchange(other.count_, nullptr)) {}
    KEL_SharedPointer& operator=(KEL_SharedPointer other) noexcept {
        std::swap(object_, other.object_);
        std::swap(count_, other.count_);
        return *this;
    }
    ~KEL_SharedPointer() { release(); }

    void release() {
        if (count_ == nullptr) {
            return;
        }
        if (--*count_ == 0) {
            KEL_Manager& manager = object_->manager();
            object_->destroy();
            manager.deallocate(count_);
        }
        object_ = nullptr;
        count_ = nullptr;
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    long long use_count() const { return count_ == nullptr ? 0 : *count_; }

private:
    T* object_ = nullptr;
    long long* count_ = nullptr;
};

}  // namespace kel
