/*
 * Answers dynamic-store keys from a property list or from the live system. For the live system,
 * snapshot() turns the getifaddrs list into link and address dictionaries, adds a global entry per
 * address family from the kernel's route tables, and copyValue picks one key out of the result.
 * networkState() chooses the source at each call, in the order installed store, fixture file,
 * system. The only shared mutable state is the atomic pointer to the installed store, which is not
 * owned and must outlive its use.
 */
#include "platform/netstate/NetworkState.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace platform::netstate {
namespace {

// Bits of the flags column in both route tables. Flags 0003 has the up bit set; 00200200 has the
// reject bit set.
constexpr unsigned long kRouteUp = 0x1, kRouteReject = 0x200;

// A file that cannot be opened gives an empty string, which the route parsers treat as a table
// without a default route.
std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Splits on runs of whitespace, so the padding in the kernel's tables makes no empty fields.
std::vector<std::string> fields(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string field; in >> field;) out.push_back(field);
    return out;
}

// Succeeds only if the whole text is consumed. "12x" returns false although the value has been
// written, so callers use it only after true.
bool parseHex(const std::string& text, unsigned long* value) {
    // Sixteen hex digits fill 64 bits; anything longer could overflow.
    if (text.empty() || text.size() > 16) return false;
    char* end = nullptr;
    *value = std::strtoul(text.c_str(), &end, 16);
    return end != nullptr && *end == '\0';
}

struct InterfaceState {
    std::string name;
    bool active = false;
    PlistValue::Array ipv4, ipv6;
};

// Finds or appends the record for a name. The reference is good only until the next append, which
// may move the vector's elements.
InterfaceState& interfaceNamed(std::vector<InterfaceState>& all, const std::string& name) {
    for (auto& known : all) {
        if (known.name == name) return known;
    }
    all.push_back({name, false, {}, {}});
    return all.back();
}

std::vector<InterfaceState> readInterfaces() {
    std::vector<InterfaceState> all;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return all;
    // The list has an entry per address, so one interface can turn up several times and its
    // entries are merged by name.
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_name == nullptr) continue;
        InterfaceState& state = interfaceNamed(all, entry->ifa_name);
        const unsigned flags = entry->ifa_flags;
        state.active = state.active || ((flags & IFF_UP) != 0 && (flags & IFF_RUNNING) != 0);
        // An entry without an address still counts above, so an interface with no address gets its
        // link state.
        if (entry->ifa_addr == nullptr) continue;
        char text[INET6_ADDRSTRLEN] = {};
        if (entry->ifa_addr->sa_family == AF_INET) {
            const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr)
                state.ipv4.push_back(PlistValue::string(text));
        } else if (entry->ifa_addr->sa_family == AF_INET6) {
            const auto* address = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
            // Only the address bytes are formatted, so a link-local address appears without its
            // scope suffix.
            if (inet_ntop(AF_INET6, &address->sin6_addr, text, sizeof text) != nullptr)
                state.ipv6.push_back(PlistValue::string(text));
        }
    }
    freeifaddrs(list);
    return all;
}

PlistValue addresses(const PlistValue::Array& list) {
    PlistValue value = PlistValue::dictionary();
    value.set("Addresses", PlistValue::array(list));
    return value;
}

// The interface name doubles as the service name, so PrimaryService "eth0" leads to the key
// State:/Network/Service/eth0/IPv4.
PlistValue primary(const std::string& interface) {
    PlistValue value = PlistValue::dictionary();
    value.set("PrimaryInterface", PlistValue::string(interface));
    value.set("PrimaryService", PlistValue::string(interface));
    return value;
}

std::atomic<const NetworkStateSource*> installed{nullptr};

}  // namespace

std::unique_ptr<FixtureNetworkState> FixtureNetworkState::fromFile(const std::string& path) {
    std::optional<PlistValue> keys = PlistValue::readFile(path);
    if (!keys || keys->asDictionary() == nullptr) return nullptr;
    return std::make_unique<FixtureNetworkState>(std::move(*keys));
}

std::optional<PlistValue> FixtureNetworkState::copyValue(std::string_view key) const {
    const PlistValue* value = keys_.find(key);
    if (value == nullptr) return std::nullopt;
    return *value;
}

std::optional<std::string> SystemNetworkState::defaultRouteInterfaceV4(std::string_view table) {
    std::istringstream in{std::string(table)};
    std::string line;
    std::getline(in, line);  // the column titles
    while (std::getline(in, line)) {
        // Iface Destination Gateway Flags RefCnt Use Metric Mask ...
        const std::vector<std::string> row = fields(line);
        // Destination and mask start out non-zero, so neither can pass for a default route unless
        // it was parsed.
        unsigned long destination = 1, flags = 0, mask = 1;
        if (row.size() < 8 || !parseHex(row[1], &destination) || !parseHex(row[3], &flags) ||
            !parseHex(row[7], &mask))
            continue;
        // Both must be zero, since a zero destination with a longer mask covers only part of the
        // address space. The first match in table order wins; the metric is not compared.
        if (destination == 0 && mask == 0 && (flags & kRouteUp) != 0) return row[0];
    }
    return std::nullopt;
}

std::optional<std::string> SystemNetworkState::defaultRouteInterfaceV6(std::string_view table) {
    std::istringstream in{std::string(table)};
    for (std::string line; std::getline(in, line);) {
        // destination length source length next-hop metric refcount use flags interface
        const std::vector<std::string> row = fields(line);
        unsigned long flags = 0;
        // A default route is ::/0, that is 32 zero digits with prefix length 00. This table has no
        // title line, so the first line is examined too.
        if (row.size() < 10 || row[0] != std::string(32, '0') || row[1] != "00" ||
            !parseHex(row[8], &flags))
            continue;
        // The kernel also lists unreachable defaults on lo; the reject bit and the name check pass
        // over them.
        if ((flags & kRouteUp) != 0 && (flags & kRouteReject) == 0 && row[9] != "lo") return row[9];
    }
    return std::nullopt;
}

PlistValue SystemNetworkState::snapshot() const {
    PlistValue keys = PlistValue::dictionary();
    for (const InterfaceState& state : readInterfaces()) {
        PlistValue link = PlistValue::dictionary();
        link.set("Active", PlistValue::boolean(state.active));
        keys.set("State:/Network/Interface/" + state.name + "/Link", std::move(link));
        // A family without addresses gets no key at all, so looking it up gives none and not an
        // empty list.
        if (!state.ipv4.empty())
            keys.set("State:/Network/Service/" + state.name + "/IPv4", addresses(state.ipv4));
        if (!state.ipv6.empty())
            keys.set("State:/Network/Service/" + state.name + "/IPv6", addresses(state.ipv6));
    }
    // Without a default route the global key is absent, which is how a reader sees that the family
    // has no primary interface.
    if (auto v4 = defaultRouteInterfaceV4(readText(tables_.ipv4Routes)))
        keys.set("State:/Network/Global/IPv4", primary(*v4));
    if (auto v6 = defaultRouteInterfaceV6(readText(tables_.ipv6Routes)))
        keys.set("State:/Network/Global/IPv6", primary(*v6));
    return keys;
}

std::optional<PlistValue> SystemNetworkState::copyValue(std::string_view key) const {
    // Read afresh for each key: the store answers the state of the moment.
    const PlistValue keys = snapshot();
    const PlistValue* value = keys.find(key);
    if (value == nullptr) return std::nullopt;
    // Returned as a copy, because the snapshot ends with this call.
    return *value;
}

const NetworkStateSource& networkState() {
    static const SystemNetworkState system;
    if (const NetworkStateSource* source = installed.load()) return *source;
    // Each plug-in module carries its own copy of this store, so a host names its fixture in
    // the environment, where every copy finds it.
    if (const char* path = std::getenv(kNetworkStateFileVariable);
        path != nullptr && *path != '\0') {
        // The file is read once, when this line is first reached. A later change of the variable
        // to another path has no effect, and a failed read stays null and leads to the system
        // store.
        static const std::unique_ptr<FixtureNetworkState> fixture =
            FixtureNetworkState::fromFile(path);
        if (fixture) return *fixture;
    }
    return system;
}

void setNetworkState(const NetworkStateSource* source) { installed.store(source); }

}  // namespace platform::netstate
