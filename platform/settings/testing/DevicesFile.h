// The devices of a settings host run on the discovery doubles (--devices FILE): a property list
// {"USB": [{"VendorID": "0x0B6E", "ProductID": "0x0730", "LocationID": 42,
// "USBProductName": "Scanner A", "USBVendorName": "..."}]}, each entry a device plugged into a
// USB double that the host publishes to the pane modules it loads.
#pragma once

#include <string>

namespace platform::settings::testing {

// False, with the reason, when the file cannot be read or an entry lacks its ids.
bool publishDevicesFile(const std::string& path, std::string* error);

}  // namespace platform::settings::testing
