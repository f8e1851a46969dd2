// The fax's target device as the printer's device URI names it: a Bonjour service to resolve,
// a host to look up, USB, or nothing the panel can use; and the address text of a resolved
// Bonjour service.
#pragma once

#include <sys/socket.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

struct BonjourTarget {
    std::string name, type, domain;
    bool operator==(const BonjourTarget&) const = default;
};
struct HostTarget {
    std::string host;
    bool operator==(const HostTarget&) const = default;
};
struct UsbTarget {
    bool operator==(const UsbTarget&) const = default;
};
// A scheme the panel does not know, or a URI without the part it needs.
struct NoTarget {
    bool operator==(const NoTarget&) const = default;
};
using DeviceTarget = std::variant<NoTarget, BonjourTarget, HostTarget, UsbTarget>;

// "mdns" and "dnssd" give the service; "lpd", "ipp" and "socket" the host; "usb" USB; the
// scheme is compared without regard to case.
DeviceTarget targetOfDeviceURI(const std::string& uri);

// The longest address text the panel keeps for a resolved service.
inline constexpr std::size_t kMaxResolvedAddressLength = 45;

// The first IPv4 or IPv6 address as text; a link-local IPv6 address carries "%" and its
// interface's name when the whole fits in 45 characters. None when no address converts.
std::optional<std::string> addressOfResolvedService(const std::vector<sockaddr_storage>& addresses);
// `address` followed by "%" and `interfaceName` when that fits in `limit` characters.
std::string withScopeWithin(const std::string& address, const std::string& interfaceName,
                            std::size_t limit);

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
