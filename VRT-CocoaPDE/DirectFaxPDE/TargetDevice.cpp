/*
 * Turns a printer's device URI into the kind of target the panel can work with, and resolved
 * socket addresses into text. A URI is first split into scheme and host; the scheme then decides
 * whether the host is decoded as a Bonjour service name, kept as it stands or not needed. Input
 * that cannot be used ends as NoTarget or none, not as an exception. The functions share no state,
 * so they can be called in any order.
 */
#include "VRT-CocoaPDE/DirectFaxPDE/TargetDevice.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <charconv>

#include "platform/text/Text.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

namespace {

// None for a malformed escape.
std::optional<std::string> removePercentEscapes(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        unsigned value = 0;
        const char* digits = text.data() + i + 1;
        // The length is checked before the digits are read, so a text ending in "%2" gives none.
        // Both characters must be hex digits: "%zz" stops the conversion early and gives none too.
        if (i + 2 >= text.size() ||
            std::from_chars(digits, digits + 2, value, 16).ptr != digits + 2) {
            return std::nullopt;
        }
        out += static_cast<char>(value);
        i += 2;
    }
    // Checked only after all escapes are decoded, because one character may be spread over
    // several, as in "%C3%A9".
    if (!platform::text::isValidUtf8(out)) return std::nullopt;
    return out;
}

struct SplitURI {
    std::string scheme;
    std::string host;
};

// The scheme and the host of "scheme://[user@]host[:port][/...]"; an IPv6 host loses its
// brackets.
std::optional<SplitURI> splitURI(const std::string& uri) {
    const std::size_t colon = uri.find(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    SplitURI split{uri.substr(0, colon), ""};
    // A URI without "://" keeps its scheme and an empty host, which is enough for "usb" but not
    // for the schemes that need a host.
    if (uri.compare(colon, 3, "://") != 0) return split;
    const std::size_t from = colon + 3;
    // The authority is cut off first, so that a colon or "@" in the path or query is not taken for
    // a port or user separator.
    const std::size_t end = uri.find_first_of("/?#", from);
    std::string authority =
        uri.substr(from, end == std::string::npos ? std::string::npos : end - from);
    if (const std::size_t at = authority.rfind('@'); at != std::string::npos) {
        authority.erase(0, at + 1);
    }
    // Brackets are handled before the port, since the colons of an IPv6 address would otherwise
    // end the host: "[fe80::1]:9100" gives "fe80::1". Without the closing bracket the host stays
    // empty.
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos) return split;
        split.host = authority.substr(1, close - 1);
    } else {
        split.host = authority.substr(0, authority.find(':'));
    }
    return split;
}

// "My%20Fax._ipp._tcp.local." is decoded, then cut before "._tcp" to "My Fax._ipp". The last dot
// parts name and type, so the name itself may contain dots. The domain is "local." whatever the
// URI says.
DeviceTarget bonjourTarget(const std::string& host) {
    const auto name = removePercentEscapes(host);
    if (!name || name->empty()) return NoTarget{};
    const std::string service = name->substr(0, name->find("._tcp"));
    const std::size_t dot = service.rfind('.');
    if (dot == std::string::npos) return NoTarget{};
    return BonjourTarget{service.substr(0, dot), service.substr(dot + 1) + "._tcp.", "local."};
}

}  // namespace

DeviceTarget targetOfDeviceURI(const std::string& uri) {
    const auto split = splitURI(uri);
    if (!split) return NoTarget{};
    const auto is = [&](const char* scheme) {
        return platform::text::caseInsensitiveCompare(split->scheme, scheme) == 0;
    };
    if (is("mdns") || is("dnssd")) {
        if (split->host.empty()) return NoTarget{};
        return bonjourTarget(split->host);
    }
    if (is("lpd") || is("ipp") || is("socket")) {
        if (split->host.empty()) return NoTarget{};
        return HostTarget{split->host};
    }
    if (is("usb")) return UsbTarget{};
    return NoTarget{};
}

std::string withScopeWithin(const std::string& address, const std::string& interfaceName,
                            std::size_t limit) {
    // The extra 1 counts the "%". A name that does not fit is dropped whole, never shortened, as a
    // cut name would denote another interface.
    if (interfaceName.empty() || address.size() + 1 + interfaceName.size() > limit) return address;
    return address + "%" + interfaceName;
}

std::optional<std::string> addressOfResolvedService(
    const std::vector<sockaddr_storage>& addresses) {
    // Entries of other families are skipped, but a failed conversion ends the search with none.
    for (const sockaddr_storage& storage : addresses) {
        if (storage.ss_family == AF_INET) {
            const auto& v4 = reinterpret_cast<const sockaddr_in&>(storage);
            char text[INET_ADDRSTRLEN];
            if (inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text) == nullptr) return std::nullopt;
            return std::string(text);
        }
        if (storage.ss_family == AF_INET6) {
            const auto& v6 = reinterpret_cast<const sockaddr_in6&>(storage);
            char text[INET6_ADDRSTRLEN];
            if (inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text) == nullptr) {
                return std::nullopt;
            }
            // Link-local is fe80::/10: the mask keeps the top two bits of the second byte, so FE80
            // to FEBF match and FEC0 does not.
            const bool linkLocal =
                v6.sin6_addr.s6_addr[0] == 0xFE && (v6.sin6_addr.s6_addr[1] & 0xC0) == 0x80;
            char interface[IF_NAMESIZE];
            // When the system knows no interface for the index, the address is returned without a
            // scope.
            if (linkLocal && if_indextoname(v6.sin6_scope_id, interface) != nullptr) {
                return withScopeWithin(text, interface, kMaxResolvedAddressLength);
            }
            return std::string(text);
        }
    }
    return std::nullopt;
}

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
