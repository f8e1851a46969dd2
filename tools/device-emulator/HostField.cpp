/*
 * Decides from the text alone, with no lookup, whether a Host value is well formed. A leading "["
 * selects the IPv6 path, where inet_pton judges the address and the zone is checked separately;
 * anything else is read as a name with an optional port.
 */
#include "tools/device-emulator/HostField.h"

#include <arpa/inet.h>

#include <cctype>
#include <string>

namespace device_emulator {
namespace {

// The cast matters: the ctype functions are undefined for negative values, which bytes above 0x7F
// have where char is signed.
bool isUnreserved(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' ||
           c == '~';
}

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

bool isPort(std::string_view text) {
    // An empty port is refused, so "scanner:" is malformed.
    if (text.empty() || text.size() > 5) return false;
    for (const char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// One or more unreserved characters or percent-encoded bytes.
bool isZone(std::string_view zone) {
    if (zone.empty()) return false;
    for (std::size_t i = 0; i < zone.size(); ++i) {
        if (isUnreserved(zone[i])) continue;
        // The length test comes first, so the two digits are read only when they exist: in "a%4"
        // the index 1 + 2 reaches the size 3 and the zone is refused.
        if (zone[i] != '%' || i + 2 >= zone.size() || !isHex(zone[i + 1]) || !isHex(zone[i + 2]))
            return false;
        i += 2;
    }
    return true;
}

bool isIPv6Literal(std::string_view inner) {
    const std::size_t percent = inner.find('%');
    // "fe80::1%25eth0" splits into address "fe80::1" and zone "eth0". With a bare "%eth0" the
    // three characters are "%et", so it is refused.
    if (percent != std::string_view::npos &&
        (inner.substr(percent, 3) != "%25" || !isZone(inner.substr(percent + 3))))
        return false;
    // Copied because inet_pton needs a zero-terminated string, which a view does not promise.
    const std::string address(inner.substr(0, percent));
    in6_addr parsed{};
    if (::inet_pton(AF_INET6, address.c_str(), &parsed) != 1) return false;
    const auto* b = parsed.s6_addr;
    // Matches fe80::/10: the whole first byte and the top two bits of the second.
    const bool linkLocal = b[0] == 0xfe && (b[1] & 0xc0) == 0x80;
    if (!linkLocal) return true;
    // The bytes between the prefix and the interface part must be zero. In "fe80:4::1" byte 3 is
    // 4, so it is refused.
    for (int i = 2; i < 8; ++i)
        if (b[i] != 0) return false;
    return true;
}

}  // namespace

bool isWellFormedHost(std::string_view host) {
    if (host.empty()) return false;
    if (host.front() == '[') {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos || !isIPv6Literal(host.substr(1, close - 1)))
            return false;
        const std::string_view rest = host.substr(close + 1);
        return rest.empty() || (rest.front() == ':' && isPort(rest.substr(1)));
    }
    // Splitting at the first colon also catches unbracketed IPv6: "fe80::1" gives the name "fe80"
    // and the port ":1", which isPort refuses.
    const std::size_t colon = host.find(':');
    const std::string_view name = host.substr(0, colon);
    if (name.empty()) return false;
    for (const char c : name)
        if (!isUnreserved(c)) return false;
    return colon == std::string_view::npos || isPort(host.substr(colon + 1));
}

}  // namespace device_emulator
