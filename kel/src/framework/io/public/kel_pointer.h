#pragma once

namespace kel {

// Non-owning pointer through which streams and storages are handed to decorators. It never
// destroys what it points to: a decorator keeps its inner object alive by depending on it.
template <class T>
class KEL_Pointer {
public:
    KEL_Pointer() = default;
    KEL_Pointer(T* pointer) : pointer_(pointer) {}  // NOLINT: implicit by design
    template <class U>
    KEL_Pointer(const KEL_Pointer<U>& other) : pointer_(other.get()) {}  // NOLINT

    T* get() const { return pointer_; }
    T* operator->() const { return pointer_; }
    T& operator*() const { return *pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }
    void reset() { pointer_ = nullptr; }

private:
    T* pointer_ = nullptr;
};

}  // namespace kel
