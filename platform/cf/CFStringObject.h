// Strings: UTF-16 code units, as the C interface counts them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/cf/CFObject.h"

struct CFStringObject final : cfimpl::Object {
    std::u16string text;
    bool isMutable = false;

    CFTypeID typeID() const override { return cfimpl::kStringType; }
    bool equals(const Object& other) const override;
    CFHashCode hash() const override;
    std::string describe() const override;
};

namespace cfimpl {

inline const CFStringObject* string(CFTypeRef ref) { return as<CFStringObject>(ref, kStringType); }
inline CFStringObject* mutableString(CFMutableStringRef ref) {
    const CFStringObject* s = string(ref);
    return (s != nullptr && s->isMutable) ? const_cast<CFStringObject*>(s) : nullptr;
}

CFStringObject* newString(std::u16string text, bool isMutable = false);
// None for text that is not well-formed UTF-8.
std::optional<std::u16string> utf16FromUtf8(std::string_view text);
// Lone surrogates become U+FFFD.
std::string utf8FromUtf16Lossy(std::u16string_view text);
// nullptr for text that is not well-formed UTF-8.
CFStringRef newStringFromUtf8(std::string_view text);

bool isSupportedEncoding(CFStringEncoding encoding);
// The units of bytes in an encoding; none when the bytes are not valid in it.
std::optional<std::u16string> decode(std::string_view bytes, CFStringEncoding encoding,
                                     bool isExternalRepresentation);

struct EncodeResult {
    CFIndex unitsConverted = 0;
    CFIndex bytesUsed = 0;
};
// Encodes whole characters of `units` into `out` (nullptr: count only) until maxBytes would be
// passed or a character cannot be represented and lossByte is 0. A byte-order mark leads UTF-16
// external representations.
EncodeResult encode(std::u16string_view units, CFStringEncoding encoding, UInt8 lossByte,
                    bool isExternalRepresentation, UInt8* out, CFIndex maxBytes);

}  // namespace cfimpl
