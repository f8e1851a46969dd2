// Views and holders of runtime objects. A view wraps a reference without owning it; a holder
// (AutoCF...) owns a reference that came from a Create or Copy call and releases it. Built on a
// null reference with must-exist set, either throws std::bad_alloc.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "Listernak/Common/MacUtilities/Exceptions.h"
#include "platform/cf/CFRuntime.h"

namespace MacUtilities {

template <class T>
class CFTypeTemplClass {
public:
    CFTypeTemplClass(T ref, bool mustExist) : ref_(ref) {
        if (mustExist && ref_ == nullptr) throw std::bad_alloc();
    }
    T Get() const { return ref_; }
    operator T() const { return ref_; }
    bool IsNull() const { return ref_ == nullptr; }

protected:
    T ref_;
};

// Owns the reference of its view; not copyable. Detach() hands the reference on.
template <class View>
class AutoCFHolder : public View {
public:
    using Ref = decltype(std::declval<View>().Get());
    explicit AutoCFHolder(Ref owned = nullptr, bool mustExist = false) : View(owned, mustExist) {}
    AutoCFHolder(const AutoCFHolder&) = delete;
    AutoCFHolder& operator=(const AutoCFHolder&) = delete;
    virtual ~AutoCFHolder() { Free(); }

    void Free() {
        if (this->ref_ != nullptr) CFRelease(this->ref_);
        this->ref_ = nullptr;
    }
    // Takes over another owned reference, releasing the current one.
    void Reset(Ref owned) {
        Free();
        this->ref_ = owned;
    }
    Ref Detach() {
        Ref ref = this->ref_;
        this->ref_ = nullptr;
        return ref;
    }
};

// ---- Strings ----------------------------------------------------------------------------------

template <class T>
class CFStringCommonOps : public CFTypeTemplClass<T> {
public:
    using CFTypeTemplClass<T>::CFTypeTemplClass;

    CFIndex GetLength() const { return CFStringGetLength(this->ref_); }
    // The whole string, NUL-terminated; true when every character converted.
    bool GetString(std::vector<char>& buffer, CFStringEncoding encoding, UInt8 lossByte = 0,
                   bool externalRepresentation = false) const noexcept;
    bool GetString(std::string& text, CFStringEncoding encoding, UInt8 lossByte = 0,
                   bool externalRepresentation = false) const noexcept;
    // The characters of the range into data (its length becomes the byte count).
    bool GetBytes(CFRange range, CFMutableDataRef data, CFStringEncoding encoding,
                  UInt8 lossByte = 0, bool externalRepresentation = false) const;
    bool GetFileSystemRepresentation(char* buffer, CFIndex size) const noexcept;
    bool GetFileSystemRepresentation(std::vector<char>& buffer) const noexcept;
    bool GetFileSystemRepresentation(std::string& text) const noexcept;
    // At most 255 units; true only when the string has no more.
    bool GetCharacters(HFSUniStr255& name) const;
    // Every unit into a buffer the caller made large enough.
    void GetCharacters(UniChar* buffer) const;
    bool EndsWith(CFStringRef suffix, CFStringCompareFlags options) const;
};

class CFStringClass : public CFStringCommonOps<CFStringRef> {
public:
    explicit CFStringClass(CFStringRef ref, bool mustExist = true)
        : CFStringCommonOps(ref, mustExist) {}
};

class CFMutableStringClass : public CFStringCommonOps<CFMutableStringRef> {
public:
    explicit CFMutableStringClass(CFMutableStringRef ref, bool mustExist = true)
        : CFStringCommonOps(ref, mustExist) {}
    // Every "/" becomes ":", left to right.
    CFMutableStringClass& SlashToColon();
    CFMutableStringClass& Append(CFDictionaryRef formatOptions, CFStringRef format, ...);
};

class AutoCFString : public AutoCFHolder<CFStringClass> {
public:
    using AutoCFHolder::AutoCFHolder;
    // A new string from bytes; -108 when it cannot be made.
    AutoCFString(const UInt8* bytes, CFIndex length, CFStringEncoding encoding,
                 bool externalRepresentation, CFAllocatorRef allocator = nullptr);
};

class AutoCFMutableString : public AutoCFHolder<CFMutableStringClass> {
public:
    using AutoCFHolder::AutoCFHolder;
    // A mutable copy; -108 when it cannot be made.
    AutoCFMutableString(CFStringRef string, CFIndex maxLength, CFAllocatorRef allocator = nullptr);
};

// Deletes a suffix that matches case-insensitively and non-literally.
void RemoveSuffix(CFMutableStringRef string, CFStringRef suffix);

// `==` with a string: case-insensitive, non-literal.
bool operator==(const HFSUniStr255& name, CFStringRef string);
bool operator!=(const HFSUniStr255& name, CFStringRef string);

// ---- Data -------------------------------------------------------------------------------------

template <class T>
class CFDataCommonOps : public CFTypeTemplClass<T> {
public:
    using CFTypeTemplClass<T>::CFTypeTemplClass;
    CFIndex GetLength() const { return CFDataGetLength(this->ref_); }
    const UInt8* GetBytePtr() const { return CFDataGetBytePtr(this->ref_); }
    // True when the pattern's bytes occur anywhere in the data.
    bool Seach(CFDataRef pattern) const;
};

class CFDataClass : public CFDataCommonOps<CFDataRef> {
public:
    explicit CFDataClass(CFDataRef ref, bool mustExist = true) : CFDataCommonOps(ref, mustExist) {}
};
class CFMutableDataClass : public CFDataCommonOps<CFMutableDataRef> {
public:
    explicit CFMutableDataClass(CFMutableDataRef ref, bool mustExist = true)
        : CFDataCommonOps(ref, mustExist) {}
};
using AutoCFData = AutoCFHolder<CFDataClass>;
using AutoCFMutableData = AutoCFHolder<CFMutableDataClass>;

// ---- Arrays and dictionaries ------------------------------------------------------------------

template <class T>
class CFArrayCommonOps : public CFTypeTemplClass<T> {
public:
    using CFTypeTemplClass<T>::CFTypeTemplClass;
    CFIndex GetCount() const { return CFArrayGetCount(this->ref_); }
    const void* GetValueAtIndex(CFIndex index) const {
        return CFArrayGetValueAtIndex(this->ref_, index);
    }
};

class CFArrayClass : public CFArrayCommonOps<CFArrayRef> {
public:
    explicit CFArrayClass(CFArrayRef ref, bool mustExist = true)
        : CFArrayCommonOps(ref, mustExist) {}
};
class CFMutableArrayClass : public CFArrayCommonOps<CFMutableArrayRef> {
public:
    explicit CFMutableArrayClass(CFMutableArrayRef ref, bool mustExist = true)
        : CFArrayCommonOps(ref, mustExist) {}
    // Appends the values up to, not including, the first null argument.
    void AppendValues(const void* first, ...);
};
using AutoCFArray = AutoCFHolder<CFArrayClass>;
using AutoCFMutableArray = AutoCFHolder<CFMutableArrayClass>;

// Yields element `index` of an array view, or null outside it.
template <class ArrayView, class Element>
class _CFArrayIterator {
public:
    explicit _CFArrayIterator(const ArrayView& array) : array_(array) {}
    Element operator*() const {
        if (index_ < 0 || index_ >= array_.GetCount()) return nullptr;
        return static_cast<Element>(array_.GetValueAtIndex(index_));
    }
    _CFArrayIterator& operator++() {
        if (index_ < array_.GetCount()) ++index_;
        return *this;
    }
    CFIndex Index() const { return index_; }

private:
    const ArrayView& array_;
    CFIndex index_ = 0;
};

template <class T>
class CFDictionaryCommonOps : public CFTypeTemplClass<T> {
public:
    using CFTypeTemplClass<T>::CFTypeTemplClass;
    CFIndex GetCount() const { return CFDictionaryGetCount(this->ref_); }
    const void* GetValue(const void* key) const { return CFDictionaryGetValue(this->ref_, key); }
};

class CFDictionaryClass : public CFDictionaryCommonOps<CFDictionaryRef> {
public:
    explicit CFDictionaryClass(CFDictionaryRef ref, bool mustExist = true)
        : CFDictionaryCommonOps(ref, mustExist) {}
};
using AutoCFDictionary = AutoCFHolder<CFDictionaryClass>;

class CFMutableDictionaryClass : public CFDictionaryCommonOps<CFMutableDictionaryRef> {
public:
    explicit CFMutableDictionaryClass(CFMutableDictionaryRef ref, bool mustExist = true)
        : CFDictionaryCommonOps(ref, mustExist) {}
};
// (dictionary, throw-if-null): null with the flag set throws std::bad_alloc.
class AutoCFMutableDictionary : public AutoCFHolder<CFMutableDictionaryClass> {
public:
    explicit AutoCFMutableDictionary(CFMutableDictionaryRef owned = nullptr,
                                     bool throwIfNull = false)
        : AutoCFHolder(owned, throwIfNull) {}
};

// ---- Other kinds ------------------------------------------------------------------------------

#define MAC_UTILITIES_VIEW(View, Ref)                                                        \
    class View : public CFTypeTemplClass<Ref> {                                             \
    public:                                                                                 \
        explicit View(Ref ref, bool mustExist = true) : CFTypeTemplClass(ref, mustExist) {} \
    }

MAC_UTILITIES_VIEW(CFBundleClass, CFBundleRef);
MAC_UTILITIES_VIEW(CFPropertyListClass, CFPropertyListRef);
MAC_UTILITIES_VIEW(CFBooleanClass, CFBooleanRef);
MAC_UTILITIES_VIEW(CFNumberClass, CFNumberRef);
MAC_UTILITIES_VIEW(CFTypeClass, CFTypeRef);
MAC_UTILITIES_VIEW(CFTimeZoneClass, CFTimeZoneRef);
MAC_UTILITIES_VIEW(CFUUIDClass, CFUUIDRef);
#undef MAC_UTILITIES_VIEW

class AutoCFBundle : public AutoCFHolder<CFBundleClass> {
public:
    using AutoCFHolder::AutoCFHolder;
    // The bundle of a folder URL; -108 when there is none.
    AutoCFBundle(CFURLRef url, CFAllocatorRef allocator);
};
using AutoCFPropertyList = AutoCFHolder<CFPropertyListClass>;
class AutoCFNumber : public AutoCFHolder<CFNumberClass> {
public:
    using AutoCFHolder::AutoCFHolder;
    // A signed 16-bit number holding the value's bits; -108 when it cannot be made.
    AutoCFNumber(std::uint16_t value, CFAllocatorRef allocator);
};
using AutoCFType = AutoCFHolder<CFTypeClass>;
using AutoCFTimeZone = AutoCFHolder<CFTimeZoneClass>;
using AutoCFUUID = AutoCFHolder<CFUUIDClass>;

// Holds a copy of the system time zone.
class AutoCFSystemTimeZone : public AutoCFTimeZone {
public:
    AutoCFSystemTimeZone();
};

// A string converted to an encoding, NUL-terminated, "?" for characters it lacks.
class CStringBuffer {
public:
    CStringBuffer(CFStringRef string, CFStringEncoding encoding);
    const char* c_str() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size() - 1; }

private:
    std::vector<char> bytes_;
};

}  // namespace MacUtilities
