/*
 * Implements the conversions, comparisons and edits that the views offer, and the holder
 * constructors that create their own object. Byte conversions call CFStringGetBytes twice: first
 * without a buffer to learn the size, then to fill storage of that size. GetString turns
 * exceptions into false, whereas GetBytes and the constructors throw. The member templates are
 * defined here and instantiated explicitly for the immutable and mutable reference types, so use
 * with another type needs a further instantiation.
 */
#include "Listernak/Common/MacUtilities/CFWrappers.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

namespace MacUtilities {

namespace {

constexpr const char* kThrowSourceName = "Common/MacUtilities/CFWrappers";

// Case-insensitive and non-literal, the comparison of names and suffixes.
constexpr CFStringCompareFlags kNameCompare = 33;

}  // namespace

template <class T>
bool CFStringCommonOps<T>::GetString(std::vector<char>& buffer, CFStringEncoding encoding,
                                     UInt8 lossByte, bool externalRepresentation) const noexcept {
    try {
        const CFRange all = CFRangeMake(0, CFStringGetLength(this->ref_));
        CFIndex size = 0;
        const CFIndex converted = CFStringGetBytes(this->ref_, all, encoding, lossByte,
                                                   externalRepresentation, nullptr, 0, &size);
        // The second call is told of `size` bytes only, so the extra one stays NUL.
        buffer.assign(static_cast<std::size_t>(size) + 1, '\0');
        CFStringGetBytes(this->ref_, all, encoding, lossByte, externalRepresentation,
                         reinterpret_cast<UInt8*>(buffer.data()), size, nullptr);
        // With lossByte 0 the conversion stops at the first character the encoding lacks: 6 of 7
        // converted gives false, and the buffer keeps those six. A non-zero lossByte stands in for
        // such characters, which then count as converted.
        return converted == all.length;
    } catch (...) {
        return false;
    }
}

template <class T>
bool CFStringCommonOps<T>::GetString(std::string& text, CFStringEncoding encoding,
                                     UInt8 lossByte, bool externalRepresentation) const noexcept {
    try {
        std::vector<char> buffer;
        const bool complete = GetString(buffer, encoding, lossByte, externalRepresentation);
        // Takes the length from the buffer, less its terminator, so NULs inside the string
        // survive.
        text.assign(buffer.data(), buffer.size() - 1);
        return complete;
    } catch (...) {
        return false;
    }
}

template <class T>
bool CFStringCommonOps<T>::GetBytes(CFRange range, CFMutableDataRef data,
                                    CFStringEncoding encoding, UInt8 lossByte,
                                    bool externalRepresentation) const {
    CFIndex size = 0;
    const CFIndex converted = CFStringGetBytes(this->ref_, range, encoding, lossByte,
                                               externalRepresentation, nullptr, 0, &size);
    CFDataSetLength(data, size);
    // CFDataSetLength reports no result, so the length is read back before the bytes are written
    // into the data.
    if (CFDataGetLength(data) != size) throw std::bad_alloc();
    CFStringGetBytes(this->ref_, range, encoding, lossByte, externalRepresentation,
                     CFDataGetMutableBytePtr(data), size, nullptr);
    return converted == range.length;
}

template <class T>
bool CFStringCommonOps<T>::GetFileSystemRepresentation(char* buffer, CFIndex size) const noexcept {
    return CFStringGetFileSystemRepresentation(this->ref_, buffer, size);
}

template <class T>
bool CFStringCommonOps<T>::GetFileSystemRepresentation(std::vector<char>& buffer) const noexcept {
    try {
        buffer.assign(
            static_cast<std::size_t>(CFStringGetMaximumSizeOfFileSystemRepresentation(this->ref_)),
            '\0');
        return GetFileSystemRepresentation(buffer.data(), static_cast<CFIndex>(buffer.size()));
    } catch (...) {
        return false;
    }
}

template <class T>
bool CFStringCommonOps<T>::GetFileSystemRepresentation(std::string& text) const noexcept {
    try {
        std::vector<char> buffer;
        if (!GetFileSystemRepresentation(buffer)) return false;
        // The buffer has the maximum size the path could need; assigning it as a C string ends the
        // text at its NUL. On failure `text` keeps its old value.
        text = buffer.data();
        return true;
    } catch (...) {
        return false;
    }
}

// A string of 300 units fills the name with the first 255 and gives false. The name gets no
// terminator; its length field marks the end.
template <class T>
bool CFStringCommonOps<T>::GetCharacters(HFSUniStr255& name) const {
    const CFIndex length = CFStringGetLength(this->ref_);
    const CFIndex copied = std::min<CFIndex>(length, 255);
    CFStringGetCharacters(this->ref_, CFRangeMake(0, copied), name.unicode);
    name.length = static_cast<UInt16>(copied);
    return length <= 255;
}

// Writes no terminator; the buffer needs room for GetLength() units.
template <class T>
void CFStringCommonOps<T>::GetCharacters(UniChar* buffer) const {
    CFStringGetCharacters(this->ref_, CFRangeMake(0, CFStringGetLength(this->ref_)), buffer);
}

template <class T>
bool CFStringCommonOps<T>::EndsWith(CFStringRef suffix, CFStringCompareFlags options) const {
    const CFIndex length = CFStringGetLength(this->ref_);
    const CFIndex tail = CFStringGetLength(suffix);
    // Without this check the start of the range would be negative: "t" against ".txt" gives 1 - 4
    // = -3.
    if (tail > length) return false;
    return CFStringCompareWithOptions(this->ref_, suffix, CFRangeMake(length - tail, tail),
                                      options) == kCFCompareEqualTo;
}

template class CFStringCommonOps<CFStringRef>;
template class CFStringCommonOps<CFMutableStringRef>;

// Search and replacement are both one unit long, so the string keeps its length.
CFMutableStringClass& CFMutableStringClass::SlashToColon() {
    CFStringFindAndReplace(ref_, CFSTR("/"), CFSTR(":"), CFRangeMake(0, CFStringGetLength(ref_)),
                           0);
    return *this;
}

// The variable arguments must match the specifiers of `format` in number and type.
CFMutableStringClass& CFMutableStringClass::Append(CFDictionaryRef formatOptions,
                                                   CFStringRef format, ...) {
    va_list arguments;
    va_start(arguments, format);
    CFStringAppendFormatAndArguments(ref_, formatOptions, format, arguments);
    va_end(arguments);
    return *this;
}

AutoCFString::AutoCFString(const UInt8* bytes, CFIndex length, CFStringEncoding encoding,
                           bool externalRepresentation, CFAllocatorRef allocator)
    : AutoCFHolder(CFStringCreateWithBytes(allocator, bytes, length, encoding,
                                           externalRepresentation)) {
    // The base is built with must-exist off, so a failed creation, for example from invalid UTF-8,
    // arrives here and throws -108 instead of std::bad_alloc.
    if (ref_ == nullptr) THROW_ERROR_CODE(memFullErr);
}

// A maxLength of 0 sets no limit on later growth.
AutoCFMutableString::AutoCFMutableString(CFStringRef string, CFIndex maxLength,
                                         CFAllocatorRef allocator)
    : AutoCFHolder(CFStringCreateMutableCopy(allocator, maxLength, string)) {
    if (ref_ == nullptr) THROW_ERROR_CODE(memFullErr);
}

// Edits the caller's string in place. "list.txt" with ".TXT" loses the range (4, 4) and becomes
// "list"; a string equal to its suffix becomes empty.
void RemoveSuffix(CFMutableStringRef string, CFStringRef suffix) {
    const CFMutableStringClass view(string);
    if (!view.EndsWith(suffix, kNameCompare)) return;
    const CFIndex length = CFStringGetLength(string);
    const CFIndex tail = CFStringGetLength(suffix);
    CFStringDelete(string, CFRangeMake(length - tail, tail));
}

bool operator==(const HFSUniStr255& name, CFStringRef string) {
    // Must-exist is set, so a failed creation throws std::bad_alloc rather than passing for an
    // unequal name.
    const AutoCFString text(CFStringCreateWithCharacters(nullptr, name.unicode, name.length), true);
    return CFStringCompare(text, string, kNameCompare) == kCFCompareEqualTo;
}

bool operator!=(const HFSUniStr255& name, CFStringRef string) { return !(name == string); }

template <class T>
bool CFDataCommonOps<T>::Seach(CFDataRef pattern) const {
    const CFIndex length = CFDataGetLength(this->ref_);
    const CFIndex wanted = CFDataGetLength(pattern);
    if (length < wanted) return false;
    const UInt8* data = CFDataGetBytePtr(this->ref_);
    const UInt8* bytes = CFDataGetBytePtr(pattern);
    // For an empty pattern std::search returns `data`, which in empty data is also the end and
    // would read as not found.
    if (wanted == 0) return true;
    return std::search(data, data + length, bytes, bytes + wanted) != data + length;
}

template class CFDataCommonOps<CFDataRef>;
template class CFDataCommonOps<CFMutableDataRef>;

// The argument list must end with a null pointer, the loop's one stop condition. A null `first`
// appends nothing.
void CFMutableArrayClass::AppendValues(const void* first, ...) {
    va_list arguments;
    va_start(arguments, first);
    for (const void* value = first; value != nullptr; value = va_arg(arguments, const void*)) {
        CFArrayAppendValue(ref_, value);
    }
    va_end(arguments);
}

AutoCFBundle::AutoCFBundle(CFURLRef url, CFAllocatorRef allocator)
    : AutoCFHolder(CFBundleCreate(allocator, url)) {
    if (ref_ == nullptr) THROW_ERROR_CODE(memFullErr);
}

// The Copy call yields an owned reference, which the holder releases; a null one throws
// std::bad_alloc.
AutoCFSystemTimeZone::AutoCFSystemTimeZone() : AutoCFTimeZone(CFTimeZoneCopySystem(), true) {}

CStringBuffer::CStringBuffer(CFStringRef string, CFStringEncoding encoding) {
    CFStringClass(string).GetString(bytes_, encoding, '?');
    // The vector is empty if the conversion threw before filling it. The lone NUL keeps c_str() a
    // valid empty string and stops size(), which subtracts 1, from wrapping around.
    if (bytes_.empty()) bytes_.push_back('\0');
}

}  // namespace MacUtilities
