// The object model behind the C runtime: one polymorphic base with an atomic reference count.
// Every C entry point catches what the C++ inside may throw and answers its failure value.
#pragma once

#include <atomic>
#include <string>

#include "platform/cf/CFRuntime.h"

namespace cfimpl {

enum TypeCode : CFTypeID {
    kStringType = 7,
    kDataType,
    kArrayType,
    kDictionaryType,
    kNumberType,
    kBooleanType,
    kUUIDType,
    kURLType,
    kBundleType,
    kTimeZoneType,
    kErrorType,
};

class Object {
public:
    constexpr Object() = default;
    virtual ~Object() = default;
    virtual CFTypeID typeID() const = 0;
    // Identity unless the type compares by value.
    virtual bool equals(const Object& other) const { return this == &other; }
    virtual CFHashCode hash() const { return reinterpret_cast<CFHashCode>(this); }
    // UTF-8 text for CFCopyDescription and "%@".
    virtual std::string describe() const;

    void retain() const;
    // True when this was the last reference.
    bool release() const;
    CFIndex retainCount() const;
    // Shared constants (booleans, CFSTR strings) are never freed.
    void makeImmortal() { immortal_ = true; }

protected:
    // For constants made at compile time.
    constexpr explicit Object(bool immortal) : immortal_(immortal) {}

private:
    mutable std::atomic<CFIndex> count_{1};
    bool immortal_ = false;
};

inline const Object* object(CFTypeRef ref) { return static_cast<const Object*>(ref); }

// The object as T when it has T's type code, else nullptr.
template <class T>
const T* as(CFTypeRef ref, CFTypeID type) {
    const Object* o = object(ref);
    return (o != nullptr && o->typeID() == type) ? static_cast<const T*>(o) : nullptr;
}

// Runs f; answers fallback when it throws (allocation failure, mostly).
template <class R, class F>
R guarded(R fallback, F&& f) noexcept {
    try {
        return f();
    } catch (...) {
        return fallback;
    }
}

template <class F>
void guardedVoid(F&& f) noexcept {
    try {
        f();
    } catch (...) {
    }
}

}  // namespace cfimpl
