/*
 * Turns a property list of USB devices and Bonjour services into test doubles and publishes them
 * for the whole process. fromFile fills a fake USB host and a fake network, and sets the globals
 * only once both lists have proved valid; the exported C functions give out the addresses of those
 * globals. The returned object owns the fake network and withdraws everything when destroyed, so
 * it must outlive the use of the doubles. Only one should exist at a time, because a second
 * overwrites the globals and the end of either clears them.
 */
#include "platform/settings/testing/DevicesFile.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdlib>
#include <memory>

#include "platform/bonjour/testing/BonjourDouble.h"
#include "platform/plist/PlistValue.h"
#include "platform/usb/testing/UsbDouble.h"

namespace {

using platform::PlistValue;

std::shared_ptr<platform::usb::Host> published;
platform::bonjour::Factories publishedBonjour;

// The whole text must be hexadecimal: "1a2b" gives 6699, while "1a2bz" is refused because parsing
// stops before its end. A missing, non-string or empty value gives none as well.
std::optional<std::uint32_t> hexOf(const PlistValue* value) {
    const std::string* text = value != nullptr ? value->asString() : nullptr;
    if (text == nullptr || text->empty()) return std::nullopt;
    char* end = nullptr;
    const unsigned long id = std::strtoul(text->c_str(), &end, 16);
    if (end == nullptr || *end != '\0' || id > 0xFFFFFFFFul) return std::nullopt;
    return static_cast<std::uint32_t>(id);
}

// Treats a missing, non-string or empty value alike, as null. The pointer refers into `entry` and
// is valid only as long as that is.
const std::string* stringOf(const PlistValue& entry, const char* key) {
    const PlistValue* value = entry.find(key);
    const std::string* text = value != nullptr ? value->asString() : nullptr;
    return text != nullptr && !text->empty() ? text : nullptr;
}

// The entries of an array the file may leave out; false when it is there but no array.
bool entriesOf(const PlistValue& file, const char* key,
               const std::vector<PlistValue>** entries) {
    // Static, because the caller keeps a pointer to it after the return.
    static const std::vector<PlistValue> none;
    const PlistValue* value = file.find(key);
    *entries = value != nullptr ? value->asArray() : &none;
    return *entries != nullptr;
}

// Stops at the first bad entry with the earlier devices already plugged in; the caller then drops
// the whole host.
bool plugUsb(const std::vector<PlistValue>& entries, platform::usb::testing::FakeHost& host) {
    namespace usb = platform::usb;
    for (const PlistValue& entry : entries) {
        usb::DeviceProperties p;
        p.idVendor = hexOf(entry.find("VendorID"));
        p.idProduct = hexOf(entry.find("ProductID"));
        const auto* location = entry.find("LocationID");
        const auto locationValue = location != nullptr ? location->asInteger() : std::nullopt;
        // The location must lie between 1 and 0xFFFFFFFF, so the cast below loses nothing.
        if (!p.idVendor || !p.idProduct || !locationValue || *locationValue <= 0 ||
            *locationValue > 0xFFFFFFFF) {
            return false;
        }
        p.locationID = static_cast<std::uint32_t>(*locationValue);
        // The session takes the location's value, so entries that share a location share a session
        // too.
        p.sessionID = *p.locationID;
        if (const auto* name = stringOf(entry, "USBProductName")) p.registryName = *name;
        if (const auto* vendor = stringOf(entry, "USBVendorName")) p.vendorName = *vendor;
        host.plug(std::make_shared<usb::testing::FakeDevice>(
            p, std::vector{usb::testing::scannerInterface()}));
    }
    return true;
}

// The address with the port set; none for a text that is no numeric address.
std::optional<sockaddr_storage> addressOf(const std::string& numeric, std::int64_t port) {
    sockaddr_storage address = platform::bonjour::testing::socketAddress(numeric);
    // Socket addresses hold the port in network byte order: 8080 is 0x1F90 and is stored as the
    // bytes 1F 90. The cast relies on the caller having checked the range.
    const auto networkPort = htons(static_cast<std::uint16_t>(port));
    if (address.ss_family == AF_INET) {
        reinterpret_cast<sockaddr_in&>(address).sin_port = networkPort;
    } else if (address.ss_family == AF_INET6) {
        reinterpret_cast<sockaddr_in6&>(address).sin6_port = networkPort;
    } else {
        return std::nullopt;
    }
    return address;
}

// A missing record is an empty one, while none means a malformed one, which refuses the file.
// Values are stored as bare bytes without a terminator: "abc" becomes 61 62 63.
std::optional<platform::bonjour::TxtRecord> txtOf(const PlistValue* value) {
    platform::bonjour::TxtRecord txt;
    if (value == nullptr) return txt;
    if (value->asDictionary() == nullptr) return std::nullopt;
    for (const auto& [key, text] : *value->asDictionary()) {
        if (key.empty() || text.asString() == nullptr) return std::nullopt;
        txt.emplace(key, std::vector<std::uint8_t>(text.asString()->begin(),
                                                   text.asString()->end()));
    }
    return txt;
}

bool announceBonjour(const std::vector<PlistValue>& entries,
                     platform::bonjour::testing::FakeBonjour& network) {
    for (const PlistValue& entry : entries) {
        const std::string* name = stringOf(entry, "Name");
        const std::string* type = stringOf(entry, "Type");
        const std::string* domain = stringOf(entry, "Domain");
        const std::string* numeric = stringOf(entry, "Address");
        const PlistValue* portValue = entry.find("Port");
        const auto port = portValue != nullptr ? portValue->asInteger() : std::nullopt;
        // Ports from 1 to 65535 pass; this check comes first because the next lines dereference
        // these values.
        if (!name || !type || !domain || !numeric || !port || *port <= 0 || *port > 0xFFFF)
            return false;
        const auto address = addressOf(*numeric, *port);
        auto txt = txtOf(entry.find("TXT"));
        if (!address || !txt) return false;
        auto service =
            std::make_shared<platform::bonjour::testing::FakeService>(*name, *type, *domain);
        // Filled in before the announcement, which gives the service away.
        service->resolvedAddresses = {*address};
        service->resolvedTxt = std::move(*txt);
        network.announce(std::move(service));
    }
    return true;
}

}  // namespace

// The pane modules' copies of the USB and Bonjour layers ask for these by name.
extern "C" __attribute__((visibility("default"))) std::shared_ptr<platform::usb::Host>*
mfpPublishedUsbHost() {
    // Gives the address and not a copy, so a caller that keeps it sees the host appear and
    // disappear.
    return &published;
}

extern "C" __attribute__((visibility("default"))) platform::bonjour::Factories*
mfpPublishedBonjourFactories() {
    return &publishedBonjour;
}

namespace platform::settings::testing {

std::unique_ptr<PublishedDevices> PublishedDevices::fromFile(const std::string& path,
                                                             std::string* error) {
    const auto file = PlistValue::readFile(path);
    const std::vector<PlistValue>* usbEntries = nullptr;
    const std::vector<PlistValue>* bonjourEntries = nullptr;
    // The order of the tests matters: the file is looked into only once it is known to be a
    // dictionary. Both entry pointers refer into `file` or to the static empty list, so `file`
    // must stay alive while they are used.
    if (!file || file->asDictionary() == nullptr || !entriesOf(*file, "USB", &usbEntries) ||
        !entriesOf(*file, "Bonjour", &bonjourEntries)) {
        *error = "no device list in " + path + " (\"USB\" and \"Bonjour\" arrays)";
        return nullptr;
    }
    auto host = std::make_shared<usb::testing::FakeHost>();
    if (!plugUsb(*usbEntries, *host)) {
        *error = "a USB device of " + path + " lacks VendorID, ProductID or LocationID";
        return nullptr;
    }
    auto network = std::make_unique<bonjour::testing::FakeBonjour>();
    if (!announceBonjour(*bonjourEntries, *network)) {
        *error = "a Bonjour service of " + path +
                 " lacks Name, Type, Domain, a numeric Address or a Port, or has a TXT value "
                 "that is no string";
        return nullptr;
    }
    // Nothing above touches the globals, so a refused file leaves them as they were.
    published = host;
    usb::setHostForTesting(host);
    publishedBonjour = network->factories();
    return std::unique_ptr<PublishedDevices>(new PublishedDevices(std::move(network)));
}

PublishedDevices::PublishedDevices(std::unique_ptr<bonjour::testing::FakeBonjour> network)
    : network_(std::move(network)) {}

// The body runs before the members are destroyed, so the factories are withdrawn while the network
// still exists.
PublishedDevices::~PublishedDevices() {
    publishedBonjour = {};
    usb::setHostForTesting(nullptr);
    published.reset();
}

}  // namespace platform::settings::testing
