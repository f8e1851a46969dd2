// Address selection from the network store and the address text the printer reads.
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "VRT-CocoaPDE/AccountPDE/ClientInformation.h"
#include "platform/netstate/NetworkState.h"

namespace account {
namespace {

using platform::PlistValue;

std::optional<PlistValue> storeValue(const std::string& key) {
    return platform::netstate::networkState().copyValue(key);
}

// A missing dictionary, a missing key and a value that is not text all give null. The pointer
// leads into the dictionary, which must outlive it.
const std::string* textOf(const std::optional<PlistValue>& dictionary, std::string_view key) {
    if (!dictionary) return nullptr;
    const PlistValue* value = dictionary->find(key);
    return value != nullptr ? value->asString() : nullptr;
}

// The service's "Addresses" when the primary interface of the global dictionary is active.
const PlistValue::Array* activeAddresses(const std::optional<PlistValue>& global,
                                         const char* family, std::optional<PlistValue>* service) {
    // The result points into *service, so the caller must keep that object unchanged while using
    // the addresses. Both names are needed: the interface for the link state, the service for the
    // addresses.
    const std::string* interface = textOf(global, "PrimaryInterface");
    const std::string* serviceName = textOf(global, "PrimaryService");
    if (interface == nullptr || serviceName == nullptr) return nullptr;
    const std::optional<PlistValue> link =
        storeValue("State:/Network/Interface/" + *interface + "/Link");
    const PlistValue* active = link ? link->find("Active") : nullptr;
    // An absent link entry or anything but a true "Active" counts as inactive.
    if (active == nullptr || active->asBoolean() != true) return nullptr;
    *service = storeValue("State:/Network/Service/" + *serviceName + "/" + family);
    const PlistValue* addresses = *service ? (*service)->find("Addresses") : nullptr;
    return addresses != nullptr ? addresses->asArray() : nullptr;
}

bool isLinkLocal(const std::string& address) {
    if (address.size() < 4) return false;
    std::string head = address.substr(0, 4);
    // The cast avoids passing a negative char to toupper, which is undefined; "fe80::1" and
    // "FE80::1" compare alike.
    for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return head == "FE80";
}

bool isDigits(std::string_view text) {
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

void formatIPv4(std::string_view address, char (&out)[kClientAddressSize]) {
    std::string result = "I";
    std::size_t start = 0;
    for (int group = 0; group < 4 && start <= address.size(); ++group) {
        std::size_t end = address.find('.', start);
        if (end == std::string_view::npos) end = address.size();
        const std::string_view digits = address.substr(start, end - start);
        // At most three digits keep the value below 1000, so it cannot overflow before the test
        // against 255.
        if (digits.size() > 3 || !isDigits(digits)) return;
        int value = 0;
        for (char c : digits) value = value * 10 + (c - '0');
        if (value > 255) return;
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", value);
        result += pair;
        if (end >= address.size() || end > 15) break;
        start = end + 1;
    }
    std::memcpy(out, result.c_str(), result.size() + 1);
}

// The groups of one side of "::": each 1 to 4 hexadecimal digits; false otherwise.
bool splitGroups(std::string_view side, std::vector<std::string_view>* groups) {
    // An empty side is valid: in "::1" nothing stands before the gap.
    if (side.empty()) return true;
    std::size_t start = 0;
    while (true) {
        // When no colon is left, find gives npos and the minimum turns it into the end of the
        // text.
        const std::size_t end = std::min(side.find(':', start), side.size());
        const std::string_view group = side.substr(start, end - start);
        // An empty group catches a stray colon, as in "1:". The count is tested before the push,
        // so a side never holds more than eight groups.
        if (group.empty() || group.size() > 4 || groups->size() >= 8) return false;
        for (char c : group) {
            if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        }
        groups->push_back(group);
        if (end == side.size()) return true;
        start = end + 1;
    }
}

void formatIPv6(std::string_view address, char (&out)[kClientAddressSize]) {
    // Drops a zone suffix: "fe80::1%en0" becomes "fe80::1". Without "%", npos makes substr keep
    // everything.
    address = address.substr(0, address.find('%'));
    std::vector<std::string_view> head, tail;
    const std::size_t gap = address.find("::");
    const bool compressed = gap != std::string_view::npos;
    if (compressed) {
        // Searching from gap + 1 rather than gap + 2 also finds the overlapping pair in ":::",
        // which is refused.
        if (address.find("::", gap + 1) != std::string_view::npos) return;
        if (!splitGroups(address.substr(0, gap), &head) ||
            !splitGroups(address.substr(gap + 2), &tail))
            return;
        // "::" stands for at least one group.
        if (head.size() + tail.size() > 7) return;
    } else if (!splitGroups(address, &head) || head.size() != 8) {
        // Without "::" there is nothing to fill up, so exactly eight groups must be present.
        return;
    }
    std::string result = "6";
    // Each group is padded to four digits and keeps its letter case. "fe80::1" becomes "6fe80",
    // six groups of "0000" and "0001".
    auto append = [&](std::string_view group) {
        result.append(4 - group.size(), '0');
        result.append(group);
    };
    for (std::string_view group : head) append(group);
    for (std::size_t zeros = 8 - head.size() - tail.size(); compressed && zeros > 0; --zeros)
        result += "0000";
    for (std::string_view group : tail) append(group);
    // The result is "6" and 32 digits, so with its terminating zero it takes 34 bytes.
    std::memcpy(out, result.c_str(), result.size() + 1);
}

}  // namespace

// Prefers the first IPv4 address of an active primary interface, and turns to IPv6 only when that
// yields no text. Exceptions are answered like a missing address.
std::optional<std::string> getHostIPv4Address() {
    try {
        const std::optional<PlistValue> ipv4 = storeValue("State:/Network/Global/IPv4");
        const std::optional<PlistValue> ipv6 = storeValue("State:/Network/Global/IPv6");
        std::optional<PlistValue> service;
        if (const PlistValue::Array* addresses = activeAddresses(ipv4, "IPv4", &service)) {
            if (!addresses->empty() && addresses->front().asString() != nullptr)
                return *addresses->front().asString();
        }
        if (!ipv6) return std::nullopt;
        const PlistValue::Array* addresses = activeAddresses(ipv6, "IPv6", &service);
        if (addresses == nullptr) return std::nullopt;
        std::optional<std::string> chosen, linkLocal;
        // The loop does not stop at a match, so the last address of each kind wins; a link-local
        // one is used only when there is no other.
        for (const PlistValue& item : *addresses) {
            const std::string* text = item.asString();
            if (text == nullptr) continue;
            (isLinkLocal(*text) ? linkLocal : chosen) = *text;
        }
        return chosen ? chosen : linkLocal;
    } catch (...) {
        return std::nullopt;
    }
}

void GetClientIPAddress(std::string_view address, char (&out)[kClientAddressSize]) {
    // Cleared first, so text that is neither form, or that a formatter refuses, leaves an empty
    // string.
    std::memset(out, 0, sizeof out);
    if (address.find('.') != std::string_view::npos) {
        formatIPv4(address, out);
    } else if (address.find(':') != std::string_view::npos) {
        formatIPv6(address, out);
    }
}

}  // namespace account
