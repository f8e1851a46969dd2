// The devices of a settings host run on the discovery doubles (--devices FILE): a property list
// {"USB": [{"VendorID": "0x0B6E", "ProductID": "0x0730", "LocationID": 42,
// "USBProductName": "Scanner A", "USBVendorName": "..."}],
// "Bonjour": [{"Name": "Scanner B", "Type": "_scanner._tcp.", "Domain": "local.",
// "Address": "192.0.2.7", "Port": 9100, "TXT": {"product": "(RK730 tq)", "usb_MDL": "..."}}]},
// either array left out for none. Each USB entry is a device plugged into a USB double, each
// Bonjour entry a service on a scripted network that browsers find and that resolves to its
// address, port and TXT record; the host publishes both doubles to the pane modules it loads.
#pragma once

#include <memory>
#include <string>

namespace platform::bonjour::testing {
class FakeBonjour;
}

namespace platform::settings::testing {

// The doubles of one host run, published while it lives.
class PublishedDevices {
public:
    // None, with the reason, when the file cannot be read or an entry lacks what it needs.
    static std::unique_ptr<PublishedDevices> fromFile(const std::string& path,
                                                      std::string* error);
    ~PublishedDevices();
    PublishedDevices(const PublishedDevices&) = delete;
    PublishedDevices& operator=(const PublishedDevices&) = delete;

private:
    explicit PublishedDevices(std::unique_ptr<bonjour::testing::FakeBonjour> network);
    std::unique_ptr<bonjour::testing::FakeBonjour> network_;
};

}  // namespace platform::settings::testing
