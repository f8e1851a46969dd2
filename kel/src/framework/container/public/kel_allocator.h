#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

// Raised by KEL_Allocator when the manager gives no memory. Only the KEL_ containers catch
// it, and it never leaves one of their operations; nothing else may use the allocator.
struct KEL_AllocationFailure {};

// Standard allocator over a job's manager. M is the manager pointer type.
template <class T, class M = KEL_Manager*>
class KEL_Allocator {
public:
    using value_type = T;
    using pointer = T*;
    using const_pointer = const T*;
    using reference = T&;
    using const_reference = const T&;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using propagate_on_container_copy_assignment = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using is_always_equal = std::false_type;

    template <class U>
    struct rebind {
        using other = KEL_Allocator<U, M>;
    };

    KEL_Allocator() noexcept = default;
    explicit KEL_Allocator(std::remove_pointer_t<M>& manager) noexcept : manager_(&manager) {}
    KEL_Allocator(const KEL_Allocator&) noexcept = default;
    KEL_Allocator& operator=(const KEL_Allocator&) noexcept = default;
    template <class U>
    KEL_Allocator(const KEL_Allocator<U, M>& other) noexcept : manager_(other.manager()) {}

    T* allocate(size_type n, const void* /*hint*/ = nullptr) {
        if (manager_ == nullptr || n > max_size()) {
            throw KEL_AllocationFailure{};
        }
        // Never ask for 0 bytes: a null answer must mean "no memory".
        const size_type bytes = n == 0 ? 1 : n * sizeof(T);
        void* memory = manager_->allocate(bytes);
        if (memory == nullptr) {
            throw KEL_AllocationFailure{};
        }
        return static_cast<T*>(memory);
    }

    void deallocate(T* p, size_type /*n*/) noexcept {
        if (manager_ != nullptr) {
            manager_->deallocate(p);
        }
    }

    // The largest count whose byte size fits in 64 bits.
    size_type max_size() const noexcept {
        return std::numeric_limits<std::uint64_t>::max() / sizeof(T);
    }

    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U>
    void destroy(U* p) {
        p->~U();
    }
    T* address(T& x) const noexcept { return std::addressof(x); }
    const T* address(const T& x) const noexcept { return std::addressof(x); }

    M manager() const noexcept { return manager_; }
    bool invariant() const noexcept { return manager_ != nullptr; }

private:
    M manager_ = nullptr;
};

template <class T, class U, class M>
bool operator==(const KEL_Allocator<T, M>& a, const KEL_Allocator<U, M>& b) noexcept {
    return a.manager() == b.manager();
}

template <class T, class U, class M>
bool operator!=(const KEL_Allocator<T, M>& a, const KEL_Allocator<U, M>& b) noexcept {
    return !(a == b);
}

}  // namespace kel
