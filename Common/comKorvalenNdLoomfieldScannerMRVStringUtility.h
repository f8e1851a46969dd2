// String helpers shared by the transports, the address-book code and the settings pane.
//
// Text is UTF-8. A "real character" is one user-perceived character (a base letter with its
// combining marks, an emoji sequence, a flag, a Hangul syllable...); positions and lengths
// handed in and out are counted in UTF-16 code units, as the device-facing text fields count
// them. Text that is not valid UTF-8 is refused (none, or 0 for the count).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Well-formed UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
bool isValidUtf8(std::string_view text);

// The text as an XML attribute value: "&", "<", ">" and the double quote escaped, so that text
// from outside (a tool's output) stays one value.
std::string escapeXmlAttribute(std::string_view text);

class comKorvalenNdLoomfieldScannerMRVStringUtility {
public:
    static comKorvalenNdLoomfieldScannerMRVStringUtility createDefault();

    // Number of real characters; 0 for none, an empty or a malformed text.
    static std::uint64_t getRealCharLengthOfString(std::optional<std::string_view> text);

    // The text without its last real character; "" for "", none for none.
    static std::optional<std::string> stringByRemoveLastRealChar(
        std::optional<std::string_view> text);

    // The text without the one real character that covers the UTF-16 position; none for none,
    // "", or a position at or past the UTF-16 length.
    static std::optional<std::string> stringByDeleteSingleRealCharOfString_AtPosition(
        std::optional<std::string_view> text, std::uint64_t position);

    // The longest run of whole real characters from the start whose UTF-8 form fits maxBytes.
    static std::optional<std::string> stringByLimitString_numberOfUtf8ByteMaxLength(
        std::optional<std::string_view> text, std::uint64_t maxBytes);

    // Where the real characters of UTF-16 text begin, and its length last: {0, 1, 3} for "a"
    // followed by a letter with a combining mark; {0} for the empty text.
    static std::vector<std::uint64_t> realCharBoundariesOfUtf16(std::u16string_view text);

    // True unless the host holds a URL delimiter ("/", "?", "#", "@", "\\", a bracket other than
    // those around an IPv6 literal that a port suffix follows, a ":" that is neither inside an
    // IPv6 literal nor the start of a port suffix of 1 to 5 digits valued 1 to 65535), a space
    // or a control character. So "printer.local:8080", "127.0.0.1:8080", "fe80::1%lo" and
    // "[fe80::1]:8080" pass, while "host/x", "a@b" and "[::1]" do not.
    static bool isHostFreeOfURLDelimiters(std::string_view host);

    // "scheme://host[:port]path"; a numeric IPv6 host goes in brackets, in full form, with the
    // zone's interface index in the second group of a link-local address. None unless scheme
    // and address are non-empty and the address passes isHostFreeOfURLDelimiters; path none
    // stands for "/".
    static std::optional<std::string> BuildURLString_inAddress_inPort_inPath(
        std::string_view scheme, std::string_view address, std::int32_t port,
        std::optional<std::string_view> path);

    // The value of a "name<separator>value" line when its name matches requestName ignoring
    // case; with trim, spaces and tabs around name and value are dropped.
    std::optional<std::string> getValueFromNameValueLine_requestName_withSeparator_allowToTrimSpace(
        std::string_view line, std::string_view requestName, std::string_view separator,
        bool trim) const;
};
