// The dynamic network store as read by key ("State:/Network/Global/IPv4", "State:/Network/
// Interface/<if>/Link", "State:/Network/Service/<service>/IPv6", ...), each value a dictionary.
// The system source builds it from the interfaces and the default routes of the kernel; the
// fixture source reads one property list that maps the keys to their dictionaries.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/plist/PlistValue.h"

namespace platform::netstate {

class NetworkStateSource {
public:
    virtual ~NetworkStateSource() = default;
    // The dictionary under the key; none when the store has no such key.
    virtual std::optional<PlistValue> copyValue(std::string_view key) const = 0;
};

// A store of fixed keys (a dictionary of dictionaries).
class FixtureNetworkState final : public NetworkStateSource {
public:
    explicit FixtureNetworkState(PlistValue keys) : keys_(std::move(keys)) {}
    // None when the file is not a property list whose root is a dictionary.
    static std::unique_ptr<FixtureNetworkState> fromFile(const std::string& path);
    std::optional<PlistValue> copyValue(std::string_view key) const override;

private:
    PlistValue keys_;
};

// Paths of the kernel's tables, replaceable so that tests can give their own.
struct KernelTables {
    std::string ipv4Routes = "/proc/net/route";
    std::string ipv6Routes = "/proc/net/ipv6_route";
};

// The interfaces of getifaddrs: one service per interface, named by the interface; an
// interface up and running is "Active"; the primary interface of each family is the one of its
// default route.
class SystemNetworkState final : public NetworkStateSource {
public:
    explicit SystemNetworkState(KernelTables tables = {}) : tables_(std::move(tables)) {}
    std::optional<PlistValue> copyValue(std::string_view key) const override;

    // The interface of the first default route in a table's text; none without one.
    static std::optional<std::string> defaultRouteInterfaceV4(std::string_view table);
    static std::optional<std::string> defaultRouteInterfaceV6(std::string_view table);

private:
    PlistValue snapshot() const;
    KernelTables tables_;
};

// Names a fixture file that replaces the system store in every copy of this library.
inline constexpr char kNetworkStateFileVariable[] = "MFP_NETSTATE_FILE";

// The process store: one a test has installed, else the fixture file the environment names,
// else the system store.
const NetworkStateSource& networkState();
// Installs a store (not owned; nullptr restores the system store).
void setNetworkState(const NetworkStateSource* source);

}  // namespace platform::netstate
