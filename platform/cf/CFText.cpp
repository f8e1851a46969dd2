/*
 * Turns runtime strings into UTF-8 std::string and back; input that cannot be converted comes out
 * as none or NULL, not as altered text.
 */
#include "platform/cf/CFText.h"

namespace platform::cf {

std::optional<std::string> toText(CFStringRef string) {
    if (string == nullptr || CFGetTypeID(string) != CFStringGetTypeID()) return std::nullopt;
    const CFRange all = CFRangeMake(0, CFStringGetLength(string));
    CFIndex size = 0;
    // With a null buffer the call only measures, leaving the byte count in size. It returns the
    // UTF-16 units it converted, so a count below the length means it stopped at a lone surrogate.
    if (CFStringGetBytes(string, all, kCFStringEncodingUTF8, 0, false, nullptr, 0, &size) !=
        all.length) {
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    CFStringGetBytes(string, all, kCFStringEncodingUTF8, 0, false,
                     reinterpret_cast<UInt8*>(text.data()), size, nullptr);
    return text;
}

CFStringRef createString(std::string_view text) {
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                   static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8,
                                   false);
}

CFStringRef createString(const std::optional<std::string>& text) {
    return text ? createString(std::string_view(*text)) : nullptr;
}

}  // namespace platform::cf
