/*
 * Takes the interface index out of link-local IPv6 addresses, both in socket addresses and in URL
 * text. The URL version parses the bracketed literal, lets moveEmbeddedScope() change it and
 * prints it back, so fe80:3::1 becomes fe80::1%253; input it can't convert is returned unchanged.
 */
#include "platform/http/EmbeddedScope.h"

#include <arpa/inet.h>

namespace platform::http {

void moveEmbeddedScope(sockaddr_in6& a) {
    auto* b = a.sin6_addr.s6_addr;
    if (b[0] == 0xfe && (b[1] & 0xc0) == 0x80 && a.sin6_scope_id == 0 && (b[2] | b[3]) != 0) {
        a.sin6_scope_id = (static_cast<unsigned>(b[2]) << 8) | b[3];
        b[2] = b[3] = 0;
    }
}

std::string urlWithEmbeddedScopeUndone(std::string_view url) {
    const std::size_t scheme = url.find("://[");
    if (scheme == std::string_view::npos) return std::string(url);
    const std::size_t open = scheme + 4;
    const std::size_t close = url.find(']', open);
    // The constant counts the terminating zero, so a literal this long can't be an address.
    if (close == std::string_view::npos || close - open >= INET6_ADDRSTRLEN) {
        return std::string(url);
    }
    // inet_pton() needs a zero-terminated string, which a view doesn't give.
    const std::string literal(url.substr(open, close - open));
    sockaddr_in6 address{};
    if (::inet_pton(AF_INET6, literal.c_str(), &address.sin6_addr) != 1) return std::string(url);
    moveEmbeddedScope(address);
    if (address.sin6_scope_id == 0) return std::string(url);
    char text[INET6_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET6, &address.sin6_addr, text, sizeof text) == nullptr) {
        return std::string(url);
    }
    return std::string(url.substr(0, open)) + text + "%25" + std::to_string(address.sin6_scope_id) +
           std::string(url.substr(close));
}

}  // namespace platform::http
