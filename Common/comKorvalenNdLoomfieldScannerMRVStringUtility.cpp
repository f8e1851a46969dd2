/*
 * Text helpers that cut, count and delete by user-perceived character, plus the checks and
 * assembly behind device URLs and the parsing of name-value lines. The character functions share
 * one ICU iterator per thread: each points it at its own text and finishes with it before
 * returning, so no position may be kept across calls. Counting and byte limiting run on UTF-8
 * offsets, deletion on a UTF-16 copy because its positions are UTF-16 units. URL building first
 * passes the host through the delimiter check, then rewrites numeric IPv6 addresses and leaves
 * other hosts as given.
 */
#include "Common/comKorvalenNdLoomfieldScannerMRVStringUtility.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "Logger/Logger.h"
#include "platform/text/Text.h"

// Works in one pass over the input, so the "&" of an entity just written is not escaped again: a<b
// becomes a&lt;b. The apostrophe is left as it is, so the result belongs between double quotes.
std::string escapeXmlAttribute(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

bool isValidUtf8(std::string_view text) { return platform::text::isValidUtf8(text); }

namespace {

// One grapheme iterator per thread: building one loads the break rules.
icu::BreakIterator* characterIterator() {
    // The initializer runs once per thread and its result is kept even when it is null, so after a
    // failure callers on that thread keep getting null and must handle it. The pointer belongs to
    // the thread and must not be handed to another.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) it.reset();
        return it;
    }();
    return iterator.get();
}

// Points the iterator at UTF-8 text; boundaries are then byte offsets.
icu::BreakIterator* iterateUtf8(std::string_view text) {
    icu::BreakIterator* it = characterIterator();
    if (it == nullptr) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    UText* ut =
        utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
    if (U_FAILURE(status)) return nullptr;
    // The clone still refers to the caller's bytes, so closing ut is fine but the text must
    // outlive the iteration.
    it->setText(ut, status);  // keeps a shallow clone of ut
    utext_close(ut);
    return U_SUCCESS(status) ? it : nullptr;
}

// Validity is checked first because fromUTF8 replaces malformed bytes with U+FFFD instead of
// failing, which would silently change the text.
std::optional<icu::UnicodeString> toUtf16(std::string_view text) {
    if (!isValidUtf8(text)) return std::nullopt;
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

// Drops the whole real character that covers the code-unit position (0 <= position < length).
std::optional<std::string> deleteRealCharAt(icu::UnicodeString& text, std::int32_t position) {
    icu::BreakIterator* it = characterIterator();
    if (it == nullptr) return std::nullopt;
    it->setText(text);
    // following() gives the first boundary after the position, and previous() then steps back to
    // the start of the same character. For "xe", a combining acute and "y" with position 1, end is
    // 3 and start is 1, so both units go and "xy" remains. Both offsets are read before remove()
    // changes the text the iterator refers to.
    const auto end = it->following(position);
    const auto start = it->previous();
    if (end == icu::BreakIterator::DONE || start == icu::BreakIterator::DONE) return std::nullopt;
    text.remove(start, end - start);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string_view trimSpacesAndTabs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    // Cannot be npos here, since the search from the front already found a character to keep.
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Frees the whole getaddrinfo list on every return path once a unique_ptr owns it.
struct AddrInfoFree {
    void operator()(addrinfo* info) const { freeaddrinfo(info); }
};

// The numeric IPv6 form of the URL host: all eight groups, the zone's interface index in the
// second group of a link-local address. None when the address is not numeric IPv6.
std::optional<std::string> bracketedIPv6Host(std::string_view address) {
    // An embedded NUL would end the C string early, and only the part before it would be parsed as
    // the address.
    if (address.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string host(address);
    addrinfo hints{};
    // Numeric parsing only: a host name fails here at once instead of starting a DNS lookup. IPv4
    // does parse under AF_UNSPEC and is turned away by the family check below.
    hints.ai_flags = AI_NUMERICHOST;
    hints.ai_family = AF_UNSPEC;
    addrinfo* raw = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &raw) != 0 || raw == nullptr) {
        return std::nullopt;
    }
    std::unique_ptr<addrinfo, AddrInfoFree> info(raw);
    if (info->ai_family != AF_INET6 || info->ai_addr == nullptr ||
        info->ai_addrlen < sizeof(sockaddr_in6)) {
        return std::nullopt;
    }
    sockaddr_in6 sa{};
    std::memcpy(&sa, info->ai_addr, sizeof sa);
    std::uint32_t groups[8];
    for (int i = 0; i < 8; ++i) {
        // The address bytes are in network order, high byte first: 0x20 and 0x01 make group
        // 0x2001.
        groups[i] = static_cast<std::uint32_t>(sa.sin6_addr.s6_addr[2 * i] << 8) |
                    sa.sin6_addr.s6_addr[2 * i + 1];
    }
    if (groups[0] == 0xfe80) {
        std::uint32_t zone = sa.sin6_scope_id;
        const auto percent = host.find('%');
        // The name lookup is only a fallback for when the parsed address carries no scope id;
        // if_nametoindex returns 0 for an unknown interface.
        if (zone == 0 && percent != std::string::npos) {
            zone = if_nametoindex(host.c_str() + percent + 1);
        }
        // Overwrites whatever the second group held, also when there is no zone: "fe80::1%4" gives
        // fe80:4:..., while "fe80:7::1" gives fe80:0:...
        groups[1] = zone;
    }
    // Room for eight values of up to 8 hex digits (64), 7 colons, 2 brackets and the terminator,
    // 74 in all. A group needs at most 4 digits, but an interface index may need 8.
    char text[8 * 9 + 3];
    std::snprintf(text, sizeof text, "[%x:%x:%x:%x:%x:%x:%x:%x]", groups[0], groups[1], groups[2],
                  groups[3], groups[4], groups[5], groups[6], groups[7]);
    return std::string(text);
}

// A numeric IPv6 address, with or without a zone (known or not) after "%".
bool isNumericIPv6(std::string_view text) {
    if (text.empty() || text.find('\0') != std::string_view::npos) return false;
    // The zone is cut off before parsing, because getaddrinfo may fail on an interface this
    // machine does not have. Without a "%", find gives npos and substr keeps the whole text.
    const std::string host(text.substr(0, text.find('%')));
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;
    hints.ai_family = AF_INET6;
    addrinfo* raw = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &raw) != 0 || raw == nullptr) return false;
    std::unique_ptr<addrinfo, AddrInfoFree> info(raw);
    return true;
}

// 1 to 5 digits valued 1 to 65535.
bool isPortSuffix(std::string_view digits) {
    // The length cap also keeps value at 99999 or less, so the sum cannot overflow. Leading zeros
    // are accepted within the five digits.
    if (digits.empty() || digits.size() > 5) return false;
    unsigned value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value >= 1 && value <= 65535;
}

}  // namespace

// The class holds no data; an instance is needed only to call the name-value parser, which is not
// static.
comKorvalenNdLoomfieldScannerMRVStringUtility
comKorvalenNdLoomfieldScannerMRVStringUtility::createDefault() {
    return {};
}

std::uint64_t comKorvalenNdLoomfieldScannerMRVStringUtility::getRealCharLengthOfString(
    std::optional<std::string_view> text) {
    if (!text || text->empty() || !isValidUtf8(*text)) return 0;
    icu::BreakIterator* it = iterateUtf8(*text);
    if (it == nullptr) return 0;
    std::uint64_t count = 0;
    // From offset 0 each next() lands on the end of one character, so the number of steps before
    // DONE is the number of characters.
    it->first();
    while (it->next() != icu::BreakIterator::DONE) ++count;
    return count;
}

std::optional<std::string>
comKorvalenNdLoomfieldScannerMRVStringUtility::stringByRemoveLastRealChar(
    std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    if (text->empty()) return std::string();
    auto utf16 = toUtf16(*text);
    if (!utf16) return std::nullopt;
    // The last code unit is enough to name the character, as deleteRealCharAt widens it to the
    // whole: "ae" plus a combining acute has length 3, position 2 lies in the range 1 to 3, and
    // "a" remains.
    return deleteRealCharAt(*utf16, utf16->length() - 1);
}

std::optional<std::string>
comKorvalenNdLoomfieldScannerMRVStringUtility::stringByDeleteSingleRealCharOfString_AtPosition(
    std::optional<std::string_view> text, std::uint64_t position) {
    if (!text || text->empty()) return std::nullopt;
    auto utf16 = toUtf16(*text);
    // Also covers the "not found" position, the largest signed 64-bit value.
    if (!utf16 || position >= static_cast<std::uint64_t>(utf16->length())) return std::nullopt;
    // The narrowing is sound only because the unsigned comparison above has already bounded the
    // position by an int32 length.
    return deleteRealCharAt(*utf16, static_cast<std::int32_t>(position));
}

std::optional<std::string>
comKorvalenNdLoomfieldScannerMRVStringUtility::stringByLimitString_numberOfUtf8ByteMaxLength(
    std::optional<std::string_view> text, std::uint64_t maxBytes) {
    if (!text) return std::nullopt;
    // Comes before the validity check, so a limit of 0 gives "" even for malformed text.
    if (maxBytes == 0 || text->empty()) return std::string();
    if (!isValidUtf8(*text)) return std::nullopt;
    if (text->size() <= maxBytes) return std::string(*text);
    icu::BreakIterator* it = iterateUtf8(*text);
    if (it == nullptr) return std::nullopt;
    // maxBytes < size <= INT32_MAX here, so the offset fits. The iterator moves an offset
    // inside a character back to its start, so the boundary after maxBytes is found first and
    // the one before it is the last that fits.
    auto cut = it->following(static_cast<std::int32_t>(maxBytes));
    if (cut != icu::BreakIterator::DONE) cut = it->previous();
    if (cut == icu::BreakIterator::DONE) cut = 0;
    return std::string(text->substr(0, static_cast<std::size_t>(cut)));
}

std::vector<std::uint64_t> comKorvalenNdLoomfieldScannerMRVStringUtility::realCharBoundariesOfUtf16(
    std::u16string_view text) {
    std::vector<std::uint64_t> boundaries{0};
    if (text.empty()) return boundaries;
    icu::BreakIterator* it = characterIterator();
    // Without the break rules every unit stands alone.
    if (it == nullptr || text.size() > static_cast<std::size_t>(INT32_MAX)) {
        for (std::size_t i = 1; i <= text.size(); ++i) boundaries.push_back(i);
        return boundaries;
    }
    // A read-only alias over the caller's units, without a copy; false says the text need not be
    // NUL-terminated. Both the alias and the text must live until the loop ends.
    const icu::UnicodeString alias(false, text.data(), static_cast<std::int32_t>(text.size()));
    it->setText(alias);
    it->first();
    // The last offset before DONE is the text length, which supplies the closing entry of the
    // list.
    for (auto at = it->next(); at != icu::BreakIterator::DONE; at = it->next()) {
        boundaries.push_back(static_cast<std::uint64_t>(at));
    }
    return boundaries;
}

bool comKorvalenNdLoomfieldScannerMRVStringUtility::isHostFreeOfURLDelimiters(
    std::string_view host) {
    for (const char ch : host) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control
        // characters; the cast lets non-ASCII UTF-8 through.
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7F ||
            std::string_view("/?#@\\").find(ch) != std::string_view::npos) {
            return false;
        }
    }
    // In "[fe80::1]:8080" close is 8, the inner text is "fe80::1" and rest is ":8080". A name in
    // brackets fails the numeric test.
    if (host.starts_with('[')) {
        const auto close = host.find(']');
        if (close == std::string_view::npos || !isNumericIPv6(host.substr(1, close - 1))) {
            return false;
        }
        // Brackets only around a literal that a port follows; a bare literal goes unbracketed.
        const std::string_view rest = host.substr(close + 1);
        return rest.size() > 1 && rest[0] == ':' && isPortSuffix(rest.substr(1));
    }
    if (host.find_first_of("[]") != std::string_view::npos) return false;
    // Must precede the colon test, which would take the first colon of a bare literal such as
    // "2001:db8::1" for the start of a port.
    if (isNumericIPv6(host)) return true;
    const auto colon = host.find(':');
    if (colon == std::string_view::npos) return true;
    // Everything after the first colon must be the port, so "host:80:81" fails on its second colon
    // and ":80" for want of a host.
    return colon > 0 && isPortSuffix(host.substr(colon + 1));
}

std::optional<std::string>
comKorvalenNdLoomfieldScannerMRVStringUtility::BuildURLString_inAddress_inPort_inPath(
    std::string_view scheme, std::string_view address, std::int32_t port,
    std::optional<std::string_view> path) {
    if (scheme.empty() || address.empty()) return std::nullopt;
    if (!isHostFreeOfURLDelimiters(address)) {
        // The host itself is not logged: it may hold line breaks.
        MRV_LOG_ERRORF("%s", "refused host with URL delimiters");
        return std::nullopt;
    }
    try {
        std::string url;
        url.append(scheme).append("://");
        if (auto host = bracketedIPv6Host(address)) {
            url += *host;
        } else {
            url.append(address);  // host name or IPv4, as given
        }
        // Zero and negative ports mean that no port is written.
        if (port > 0) url.append(":").append(std::to_string(port));
        // Only an absent path becomes "/"; an empty one adds nothing, so the URL then ends after
        // the host or port.
        url.append(path ? *path : std::string_view("/"));
        return url;
    } catch (const std::exception& e) {
        MRV_LOG_ERRORF("exception : %s", e.what());
        return std::nullopt;
    }
}

std::optional<std::string> comKorvalenNdLoomfieldScannerMRVStringUtility::
    getValueFromNameValueLine_requestName_withSeparator_allowToTrimSpace(
        std::string_view line, std::string_view requestName, std::string_view separator,
        bool trim) const {
    if (line.empty() || requestName.empty() || separator.empty()) return std::nullopt;
    if (!isValidUtf8(line) || !isValidUtf8(requestName) || !isValidUtf8(separator)) {
        return std::nullopt;
    }
    // The first occurrence splits the line, so a value may contain the separator: "key=>value=>x"
    // yields "value=>x".
    const auto at = line.find(separator);
    // Not found, or nothing after the separator.
    if (at == std::string_view::npos || at + separator.size() >= line.size()) return std::nullopt;
    std::string_view key = line.substr(0, at);
    if (key.empty()) return std::nullopt;
    if (trim) key = trimSpacesAndTabs(key);
    const auto keyU = icu::UnicodeString::fromUTF8(
        icu::StringPiece(key.data(), static_cast<std::int32_t>(key.size())));
    const auto nameU = icu::UnicodeString::fromUTF8(
        icu::StringPiece(requestName.data(), static_cast<std::int32_t>(requestName.size())));
    // Full case folding on UTF-16 also matches non-ASCII letters, such as É with é, which a byte
    // comparison would miss. requestName is never trimmed, so blanks around it prevent a match
    // when trim is on.
    if (keyU.caseCompare(nameU, U_FOLD_CASE_DEFAULT) != 0) return std::nullopt;
    std::string_view value = line.substr(at + separator.size());
    // A value of blanks alone becomes "", which differs from the none returned when nothing
    // follows the separator.
    if (trim) value = trimSpacesAndTabs(value);
    return std::string(value);
}
