// The device URL builder writes a link-local IPv6 address with its interface index in the
// second 16-bit group. Sockets and other URL readers want the index as the scope id instead;
// these undo the embedding, for our HTTP client and for URLs handed to other libraries.
#pragma once

#include <netinet/in.h>

#include <string>
#include <string_view>

namespace platform::http {

// Moves an embedded interface index of a link-local address into the scope id, unless the
// address already has one.
void moveEmbeddedScope(sockaddr_in6& address);

// The URL with a bracketed link-local host that embeds its interface index written in the
// standard form "[fe80::...%25INDEX]"; every other URL as it is.
std::string urlWithEmbeddedScopeUndone(std::string_view url);

}  // namespace platform::http
