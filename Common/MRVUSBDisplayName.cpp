/*
 * Finds the attached device at a USB location and joins its vendor and product names for display.
 * The search ends at the first match, and a location with no device leaves both names empty, so it
 * ends in the same failure branch as a nameless device.
 */
#include "Common/MRVUSBDisplayName.h"

#include "Logger/Logger.h"
#include "platform/usb/Usb.h"

std::optional<std::string> GetDisplayName_FromUSBLocation(std::uint32_t locationID) {
    if (locationID == 0) return std::nullopt;
    std::string product, vendor;
    for (const auto& device : platform::usb::host()->devices()) {
        const auto properties = device->properties();
        if (properties.locationID != locationID) continue;
        // The registry entry's name and its product-name property are the same string here.
        product = properties.registryName.value_or("");
        MRV_LOG_DEBUGF("product name by IORegistryEntryGetName: %s", product.c_str());
        vendor = properties.vendorName.value_or("");
        break;
    }
    std::optional<std::string> name;
    // "Korvalen" and "RK730" give "Korvalen RK730"; a product alone stands by itself, but a vendor
    // alone is not enough for a name.
    if (!product.empty() && !vendor.empty()) {
        name = vendor + " " + product;
    } else if (!product.empty()) {
        name = product;
    } else {
        MRV_LOG_FATAL("*** GetDisplayName_FromUSBLocation can not get display name ***");
        MRV_LOG_FATALF("   strVendorName = %s", vendor.c_str());
        MRV_LOG_FATALF("   strProductName = %s", product.c_str());
        return std::nullopt;
    }
    MRV_LOG_DEBUGF("usb displayname: %s", name->c_str());
    return name;
}
