// Creating, reading and changing strings.
#include <algorithm>
#include <functional>
#include <map>
#include <mutex>

#include "platform/cf/CFStringObject.h"

// Matches UTF-16 units one by one, with no normalization: a precomposed é (one unit) differs from
// e plus a combining accent (two units). Mutability plays no part. The cast is unchecked, so the
// caller must already know that the other object is a string.
bool CFStringObject::equals(const Object& other) const {
    return text == static_cast<const CFStringObject&>(other).text;
}

// Hashes the same units that equals compares, so equal strings hash alike whether mutable or not.
// Editing a mutable string changes its hash, so it must not be edited while it serves as a key in
// a hashed collection.
CFHashCode CFStringObject::hash() const { return std::hash<std::u16string>{}(text); }

std::string CFStringObject::describe() const { return cfimpl::utf8FromUtf16Lossy(text); }

namespace cfimpl {

// Takes the text by value: callers pass a temporary or a moved string to avoid a copy, or an
// existing object's text to get an independent one. The allocation can throw, so the C entry
// points call this inside guarded.
CFStringObject* newString(std::u16string text, bool isMutable) {
    auto* s = new CFStringObject;
    s->text = std::move(text);
    s->isMutable = isMutable;
    return s;
}

// A null result means the UTF-8 could not be converted; empty text is not a failure. Nothing is
// caught here, so exceptions reach the caller.
CFStringRef newStringFromUtf8(std::string_view text) {
    auto units = utf16FromUtf8(text);
    return units ? newString(std::move(*units)) : nullptr;
}

namespace {

// A range is usable when it lies inside the string.
bool validRange(const CFStringObject& s, CFRange range) {
    // The location is checked first so that the subtraction cannot wrap, and the length is held
    // against what remains because location + length could overflow. With 5 units, {5, 0} passes
    // as an empty range at the end, while {3, 3} fails because only 2 units remain.
    return range.location >= 0 && range.length >= 0 &&
           static_cast<std::size_t>(range.location) <= s.text.size() &&
           static_cast<std::size_t>(range.length) <= s.text.size() - range.location;
}

// Returns a view into the object's own text, so it must be used before that text changes. Check
// the range with validRange first: substr throws when the location is past the end.
std::u16string_view slice(const CFStringObject& s, CFRange range) {
    return std::u16string_view(s.text).substr(range.location, range.length);
}

}  // namespace

}  // namespace cfimpl

using cfimpl::guarded;
using cfimpl::guardedVoid;

extern "C" {

CFTypeID CFStringGetTypeID(void) { return cfimpl::kStringType; }

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding encoding) {
    // The text carries no length and ends at its first zero byte. Input that may hold zero bytes,
    // such as UTF-16, belongs in CFStringCreateWithBytes.
    if (text == nullptr) return nullptr;
    return guarded<CFStringRef>(nullptr, [&]() -> CFStringRef {
        auto units = cfimpl::decode(text, encoding, false);
        return units ? cfimpl::newString(std::move(*units)) : nullptr;
    });
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex length,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation) {
    // A null pointer is accepted with length 0. Negative lengths must be stopped here, since the
    // cast to size_t below would turn -1 into a huge size.
    if (length < 0 || (bytes == nullptr && length > 0)) return nullptr;
    return guarded<CFStringRef>(nullptr, [&]() -> CFStringRef {
        const std::string_view view(reinterpret_cast<const char*>(bytes),
                                    static_cast<std::size_t>(length));
        auto units = cfimpl::decode(view, encoding, isExternalRepresentation);
        return units ? cfimpl::newString(std::move(*units)) : nullptr;
    });
}

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* characters,
                                         CFIndex count) {
    if (count < 0 || (characters == nullptr && count > 0)) return nullptr;
    return guarded<CFStringRef>(nullptr, [&]() -> CFStringRef {
        // The units are copied as they are, so an unpaired surrogate is kept. The count is in
        // UTF-16 units: an emoji outside the basic plane takes two.
        return cfimpl::newString(
            std::u16string(reinterpret_cast<const char16_t*>(characters), count));
    });
}

CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef string) {
    const CFStringObject* s = cfimpl::string(string);
    if (s == nullptr) return nullptr;
    // An immutable string can be shared, so the copy is the same object with one more reference;
    // only a mutable one is duplicated. Either way the caller owes one release.
    if (!s->isMutable) return static_cast<CFStringRef>(CFRetain(string));
    return guarded<CFStringRef>(nullptr, [&] { return cfimpl::newString(s->text); });
}

CFStringRef CFStringCreateWithSubstring(CFAllocatorRef, CFStringRef string, CFRange range) {
    const CFStringObject* s = cfimpl::string(string);
    if (s == nullptr || !cfimpl::validRange(*s, range)) return nullptr;
    return guarded<CFStringRef>(nullptr, [&] {
        return cfimpl::newString(std::u16string(cfimpl::slice(*s, range)));
    });
}

CFStringRef CFStringMakeConstantString(const char* text) {
    if (text == nullptr) return nullptr;
    // The return type is spelled out because the body returns both object pointers and nullptr,
    // from which a lambda cannot deduce one type.
    return guarded<CFStringRef>(nullptr, [&]() -> CFStringRef {
        // One immortal string per text, so CFSTR results need no release.
        static std::mutex lock;
        // The map is allocated and never deleted, so its strings stay usable while static objects
        // are destroyed at exit. The transparent std::less<> allows lookup by string_view without
        // building a std::string.
        static std::map<std::string, CFStringObject*, std::less<>>* strings =
            new std::map<std::string, CFStringObject*, std::less<>>;
        // Held across both lookup and insertion, so two threads asking for the same text get the
        // same pointer.
        const std::lock_guard<std::mutex> hold(lock);
        const auto found = strings->find(std::string_view(text));
        if (found != strings->end()) return found->second;
        auto units = cfimpl::utf16FromUtf8(text);
        if (!units) return nullptr;
        CFStringObject* s = cfimpl::newString(std::move(*units));
        // The map keeps a plain pointer and hands it to every later caller with the same text, so
        // no caller's release may free the object.
        s->makeImmortal();
        strings->emplace(text, s);
        return s;
    });
}

// Counts UTF-16 units, not characters: U+1F600 counts as 2. Null gives 0, just like an empty
// string.
CFIndex CFStringGetLength(CFStringRef string) {
    const CFStringObject* s = cfimpl::string(string);
    return s == nullptr ? 0 : static_cast<CFIndex>(s->text.size());
}

UniChar CFStringGetCharacterAtIndex(CFStringRef string, CFIndex index) {
    const CFStringObject* s = cfimpl::string(string);
    // The negative test must come before the cast. A result of 0 can mean a bad index or a real
    // U+0000 in the text.
    if (s == nullptr || index < 0 || static_cast<std::size_t>(index) >= s->text.size()) return 0;
    return s->text[index];
}

void CFStringGetCharacters(CFStringRef string, CFRange range, UniChar* buffer) {
    const CFStringObject* s = cfimpl::string(string);
    if (s == nullptr || buffer == nullptr || !cfimpl::validRange(*s, range)) return;
    // Writes exactly range.length units and no terminator, so the buffer needs room for that many.
    std::copy_n(s->text.data() + range.location, range.length, buffer);
}

CFIndex CFStringGetBytes(CFStringRef string, CFRange range, CFStringEncoding encoding,
                         UInt8 lossByte, Boolean isExternalRepresentation, UInt8* buffer,
                         CFIndex maximumLength, CFIndex* usedLength) {
    const CFStringObject* s = cfimpl::string(string);
    // Both counts start at zero, so a null string, bad range or negative capacity reports nothing
    // converted and nothing used.
    CFIndex converted = 0, used = 0;
    if (s != nullptr && cfimpl::validRange(*s, range) && maximumLength >= 0) {
        const auto result = cfimpl::encode(cfimpl::slice(*s, range), encoding, lossByte,
                                           isExternalRepresentation, buffer, maximumLength);
        converted = result.unitsConverted;
        used = result.bytesUsed;
    }
    if (usedLength != nullptr) *usedLength = used;
    return converted;
}

Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex size,
                           CFStringEncoding encoding) {
    const CFStringObject* s = cfimpl::string(string);
    if (s == nullptr || buffer == nullptr || size < 1) return false;
    auto* out = reinterpret_cast<UInt8*>(buffer);
    // One byte is held back for the terminator: a size of 6 leaves room for the 5 bytes of "hello"
    // but not for "hello!".
    const auto result = cfimpl::encode(s->text, encoding, 0, false, out, size - 1);
    // A partial conversion counts as failure, and the buffer is made an empty string so that the
    // caller cannot read truncated text.
    if (result.unitsConverted != static_cast<CFIndex>(s->text.size())) {
        buffer[0] = '\0';
        return false;
    }
    buffer[result.bytesUsed] = '\0';
    return true;
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
    if (length < 0) return kCFNotFound;
    switch (encoding) {
        case kCFStringEncodingUTF8:
            // Three bytes per unit is the worst case: a surrogate pair takes 4 bytes for its 2
            // units, below the 6 allowed. No room for a terminator is included.
            return length * 3;
        case kCFStringEncodingUTF16:
        case kCFStringEncodingUTF16BE:
        case kCFStringEncodingUTF16LE:
            return length * 2;
        default:
            return length;
    }
}

Boolean CFStringGetFileSystemRepresentation(CFStringRef string, char* buffer, CFIndex size) {
    return CFStringGetCString(string, buffer, size, kCFStringEncodingUTF8);
}

CFIndex CFStringGetMaximumSizeOfFileSystemRepresentation(CFStringRef string) {
    // The extra byte is the terminator that CFStringGetCString holds back. Four units give 4 * 3 +
    // 1 = 13.
    return CFStringGetMaximumSizeForEncoding(CFStringGetLength(string), kCFStringEncodingUTF8) + 1;
}

CFStringEncoding CFStringGetSystemEncoding(void) { return kCFStringEncodingUTF8; }

CFDataRef CFStringCreateExternalRepresentation(CFAllocatorRef, CFStringRef string,
                                               CFStringEncoding encoding, UInt8 lossByte) {
    const CFStringObject* s = cfimpl::string(string);
    if (s == nullptr || !cfimpl::isSupportedEncoding(encoding)) return nullptr;
    return guarded<CFDataRef>(nullptr, [&]() -> CFDataRef {
        // The first pass has no buffer and only measures; the second writes. Both need the same
        // text, encoding, loss byte and representation flag, or the measured size would not fit
        // the output.
        const auto size = cfimpl::encode(s->text, encoding, lossByte, true, nullptr, 0);
        // Text that cannot be converted whole yields null instead of shortened data.
        if (size.unitsConverted != static_cast<CFIndex>(s->text.size())) return nullptr;
        std::basic_string<UInt8> bytes(static_cast<std::size_t>(size.bytesUsed), 0);
        cfimpl::encode(s->text, encoding, lossByte, true, bytes.data(), size.bytesUsed);
        return CFDataCreate(nullptr, bytes.data(), size.bytesUsed);
    });
}

// The length argument is ignored, so it neither reserves space nor limits growth.
CFMutableStringRef CFStringCreateMutable(CFAllocatorRef, CFIndex) {
    return guarded<CFMutableStringRef>(nullptr, [] { return cfimpl::newString({}, true); });
}

CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef, CFIndex, CFStringRef string) {
    const CFStringObject* s = cfimpl::string(string);
    if (s == nullptr) return nullptr;
    // Copies even an immutable source, unlike CFStringCreateCopy, because the result must be
    // editable without touching the original.
    return guarded<CFMutableStringRef>(nullptr, [&] { return cfimpl::newString(s->text, true); });
}

void CFStringAppend(CFMutableStringRef string, CFStringRef appended) {
    CFStringObject* s = cfimpl::mutableString(string);
    const CFStringObject* a = cfimpl::string(appended);
    if (s == nullptr || a == nullptr) return;
    // Appending a string to itself works, as std::u16string handles its own text as the argument.
    // If growing throws, the old text is kept.
    guardedVoid([&] { s->text += a->text; });
}

void CFStringAppendCString(CFMutableStringRef string, const char* text,
                           CFStringEncoding encoding) {
    CFStringObject* s = cfimpl::mutableString(string);
    if (s == nullptr || text == nullptr) return;
    guardedVoid([&] {
        // Text that fails to decode appends nothing, and the caller gets no signal.
        if (auto units = cfimpl::decode(text, encoding, false)) s->text += *units;
    });
}

void CFStringAppendCharacters(CFMutableStringRef string, const UniChar* characters,
                              CFIndex count) {
    CFStringObject* s = cfimpl::mutableString(string);
    if (s == nullptr || characters == nullptr || count <= 0) return;
    guardedVoid([&] { s->text.append(reinterpret_cast<const char16_t*>(characters), count); });
}

void CFStringDelete(CFMutableStringRef string, CFRange range) {
    CFStringObject* s = cfimpl::mutableString(string);
    if (s == nullptr || !cfimpl::validRange(*s, range)) return;
    // Needs no guard: erase throws only for a position past the end, which validRange has ruled
    // out. Deleting {1, 2} from "abcd" leaves "ad".
    s->text.erase(range.location, range.length);
}

void CFStringReplace(CFMutableStringRef string, CFRange range, CFStringRef replacement) {
    CFStringObject* s = cfimpl::mutableString(string);
    const CFStringObject* r = cfimpl::string(replacement);
    if (s == nullptr || r == nullptr || !cfimpl::validRange(*s, range)) return;
    // A zero-length range makes this an insertion: {2, 0} puts the replacement before the unit at
    // index 2.
    guardedVoid([&] { s->text.replace(range.location, range.length, r->text); });
}

void CFStringSetLength(CFMutableStringRef string, CFIndex length) {
    CFStringObject* s = cfimpl::mutableString(string);
    if (s == nullptr || length < 0) return;
    // Shrinking cuts the tail; growing pads with spaces, where resize alone would add zero units.
    guardedVoid([&] { s->text.resize(static_cast<std::size_t>(length), u' '); });
}

}  // extern "C"
