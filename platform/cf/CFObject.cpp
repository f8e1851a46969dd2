/*
 * Implements reference counting and the type-independent calls of the C runtime. The C functions
 * deal with null themselves, then hand over to the object's own methods, virtual where types
 * differ. An object starts with one reference and is deleted by the CFRelease that gives up the
 * last.
 */
#include "platform/cf/CFObject.h"

#include "platform/cf/CFStringObject.h"

namespace cfimpl {

std::string Object::describe() const {
    return "<object of type " + std::to_string(typeID()) + ">";
}

void Object::retain() const {
    if (!immortal_) count_.fetch_add(1, std::memory_order_relaxed);
}

bool Object::release() const {
    if (immortal_) return false;
    // fetch_sub returns the count before the subtraction, so 1 means the last reference.
    // Acquire-release ordering makes other threads' earlier writes visible to the thread that
    // deletes.
    return count_.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

CFIndex Object::retainCount() const { return count_.load(std::memory_order_relaxed); }

}  // namespace cfimpl

extern "C" {

// Every object comes from the one C++ heap; allocator arguments are accepted and ignored.
const CFAllocatorRef kCFAllocatorDefault = nullptr;

CFTypeRef CFRetain(CFTypeRef ref) {
    if (ref != nullptr) cfimpl::object(ref)->retain();
    return ref;
}

void CFRelease(CFTypeRef ref) {
    if (ref == nullptr) return;
    const cfimpl::Object* o = cfimpl::object(ref);
    if (o->release()) delete o;
}

CFIndex CFGetRetainCount(CFTypeRef ref) {
    return ref == nullptr ? 0 : cfimpl::object(ref)->retainCount();
}

CFTypeID CFGetTypeID(CFTypeRef ref) { return ref == nullptr ? 0 : cfimpl::object(ref)->typeID(); }

Boolean CFEqual(CFTypeRef a, CFTypeRef b) {
    if (a == b) return true;
    if (a == nullptr || b == nullptr) return false;
    const cfimpl::Object* x = cfimpl::object(a);
    const cfimpl::Object* y = cfimpl::object(b);
    // Types are compared first, so equals only ever receives an object with the same type code.
    return x->typeID() == y->typeID() && x->equals(*y);
}

CFHashCode CFHash(CFTypeRef ref) { return ref == nullptr ? 0 : cfimpl::object(ref)->hash(); }

CFStringRef CFCopyDescription(CFTypeRef ref) {
    if (ref == nullptr) return nullptr;
    return cfimpl::guarded<CFStringRef>(nullptr, [&] {
        return cfimpl::newStringFromUtf8(cfimpl::object(ref)->describe());
    });
}

}  // extern "C"
