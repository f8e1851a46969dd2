// How a strict device reads the Host field of a request (and the authority of an absolute
// request target).
#pragma once

#include <string_view>

namespace device_emulator {

// A name or IPv4 address with an optional port, or an IPv6 literal in brackets whose zone, if
// any, follows "%25". An unbracketed IPv6 address, a bare "%" before a zone, and a link-local
// literal with an interface index inside the address (not an address any device has) are not.
bool isWellFormedHost(std::string_view host);

}  // namespace device_emulator
