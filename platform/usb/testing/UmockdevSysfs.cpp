/*
 * Builds the text record from which umockdev's test bed makes the device: paths, udev properties,
 * sysfs attributes and the descriptors as hex. The node path and the sysfs path each come from one
 * function, because the ioctl handler and the uevents must name the same device as the record. The
 * descriptors join the identity's ids to a fixed table of interfaces.
 */
#include "platform/usb/testing/UmockdevSysfs.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace platform::usb::testing {
namespace {

// Descriptors store 16-bit values low byte first: 512 is 0x0200, so lo gives 0x00 and hi gives
// 0x02.
std::uint8_t lo(unsigned v) { return static_cast<std::uint8_t>(v & 0xFF); }
std::uint8_t hi(unsigned v) { return static_cast<std::uint8_t>((v >> 8) & 0xFF); }

// Device, configuration, interface and endpoint descriptors, as sysfs gives them.
std::vector<std::uint8_t> descriptors(const UmockdevIdentity& id) {
    // clang-format off
    const std::vector<std::uint8_t> interfaces = {
        9, 4, 0, 0, 2, 7, 1, 2, 0,           // printer interface (class 7), 2 endpoints
        7, 5, 0x04, 2, lo(512), hi(512), 0,  //   bulk out
        7, 5, 0x85, 2, lo(512), hi(512), 0,  //   bulk in
        9, 4, 1, 0, 3, 0xFF, 0xFF, 0xFF, 0,  // scanner interface (vendor class), 3 endpoints
        7, 5, 0x01, 2, lo(512), hi(512), 0,  //   bulk out
        7, 5, 0x82, 2, lo(512), hi(512), 0,  //   bulk in
        7, 5, 0x83, 3, 8, 0, 10,             //   interrupt in, 8 bytes
    };
    // The configuration's total length counts its own 9 bytes and the table's 53, so 62, but not
    // the 18 of the device descriptor. It follows changes to the table; the interface and endpoint
    // counts are literals and must be kept in step by hand.
    const unsigned total = 9 + static_cast<unsigned>(interfaces.size());
    std::vector<std::uint8_t> out = {
        18, 1, 0x00, 0x02, 0, 0, 0, 64,                          // device: USB 2.0
        lo(id.vendorId), hi(id.vendorId), lo(id.productId), hi(id.productId),
        0x00, 0x01, 1, 2, 0, 1,                                  // one configuration
        9, 2, lo(total), hi(total), 2, 1, 0, 0xC0, 50,           // configuration 1
    };
    // clang-format on
    out.insert(out.end(), interfaces.begin(), interfaces.end());
    return out;
}

std::string hex(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    char pair[3];
    for (const auto b : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        out += pair;
    }
    return out;
}

}  // namespace

std::string devNodeOf(const UmockdevIdentity& id) {
    char node[64];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", id.bus, id.address);
    return node;
}

std::string sysPathOf(const UmockdevIdentity& id) {
    return "/sys/devices/" + std::to_string(id.bus) + "-" + std::to_string(id.port);
}

std::string sysfsRecord(const UmockdevIdentity& id) {
    char numbers[128];
    std::snprintf(numbers, sizeof numbers,
                  "E: BUSNUM=%03u\nE: DEVNUM=%03u\nA: busnum=%u\nA: devnum=%u\n"
                  "A: idVendor=%04x\nA: idProduct=%04x\n",
                  id.bus, id.address, id.bus, id.address, id.vendorId, id.productId);
    const std::string node = devNodeOf(id);
    // substr(4) drops "/sys" and substr(5) drops "/dev/", so the default identity gives P:
    // /devices/1-2 and N: bus/usb/001/005.
    return "P: " + sysPathOf(id).substr(4) + "\nN: " + node.substr(5) + "\nE: DEVNAME=" + node +
           "\nE: DEVTYPE=usb_device\nE: SUBSYSTEM=usb\n" + numbers +
           "A: speed=480\nA: bConfigurationValue=1\nA: manufacturer=" + id.manufacturer +
           "\nA: product=" + id.product + "\nH: descriptors=" + hex(descriptors(id)) + "\n";
}

}  // namespace platform::usb::testing
