// A USB scanner on umockdev's test bed, so that the real libusb back end runs without
// hardware: the device's sysfs entry and descriptors (a printer interface, then the scanner
// interface with bulk-out, bulk-in and interrupt-in endpoints), and a usbdevfs handler that
// answers what libusb asks of the device node (capabilities, driver query, claim and release,
// URB submit, reap and discard) and carries the transfers to a wire.
//
// Needs umockdev's preload library in the process (run under umockdev-wrapper); create()
// answers none otherwise. Create it before the first use of the USB host: libusb reads the
// test bed when it starts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/usb/Usb.h"

namespace platform::usb::testing {

struct UsbWire {
    // Bytes the host wrote to the bulk-out pipe.
    std::function<void(std::span<const std::uint8_t>)> bulkOut;
    // A bulk-in read of up to `requested` bytes; kIOUSBTransactionTimeout leaves the read
    // pending (the device has nothing to say), another failure ends it with an error.
    std::function<IOReturn(std::uint32_t requested, std::vector<std::uint8_t>& out)> bulkIn;
};

struct UmockdevIdentity {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string manufacturer;
    std::string product;
    unsigned bus = 1;
    unsigned port = 2;  // on the root hub: sysfs name "<bus>-<port>"
    unsigned address = 5;
};

class UmockdevScanner {
public:
    static std::unique_ptr<UmockdevScanner> create(const UmockdevIdentity& identity, UsbWire wire,
                                                   std::string* whyNot);
    ~UmockdevScanner();
    UmockdevScanner(const UmockdevScanner&) = delete;
    UmockdevScanner& operator=(const UmockdevScanner&) = delete;

    // Into sysfs with an "add" event.
    void plug();
    // A "remove" event; every later request on a handle opened before answers ENODEV.
    void unplug();
    // Completes the pending interrupt-in read with the message, or the next one to come.
    void sendInterrupt(std::span<const std::uint8_t> message);
    // What the host asked, in order: "claim 1", "bulk-out 8", "bulk-in 512", "discard", ...
    std::vector<std::string> requests() const;
    // The location id the host gives the device (bus and port).
    std::uint32_t locationID() const;

    struct State;

private:
    explicit UmockdevScanner(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace platform::usb::testing
