#include "platform/settings/testing/DevicesFile.h"

#include <cstdlib>
#include <memory>

#include "platform/plist/PlistValue.h"
#include "platform/usb/UsbDouble.h"

namespace {

std::shared_ptr<platform::usb::Host> published;

std::optional<std::uint32_t> hexOf(const platform::PlistValue* value) {
    const std::string* text = value != nullptr ? value->asString() : nullptr;
    if (text == nullptr || text->empty()) return std::nullopt;
    char* end = nullptr;
    const unsigned long id = std::strtoul(text->c_str(), &end, 16);
    if (end == nullptr || *end != '\0' || id > 0xFFFFFFFFul) return std::nullopt;
    return static_cast<std::uint32_t>(id);
}

}  // namespace

// The pane modules' copies of the USB layer ask for this by name.
extern "C" __attribute__((visibility("default"))) std::shared_ptr<platform::usb::Host>*
mfpPublishedUsbHost() {
    return &published;
}

namespace platform::settings::testing {

bool publishDevicesFile(const std::string& path, std::string* error) {
    const auto file = PlistValue::readFile(path);
    const auto* usb = file ? file->find("USB") : nullptr;
    if (usb == nullptr || usb->asArray() == nullptr) {
        *error = "no \"USB\" array in " + path;
        return false;
    }
    auto host = std::make_shared<usb::testing::FakeHost>();
    for (const PlistValue& entry : *usb->asArray()) {
        usb::DeviceProperties p;
        p.idVendor = hexOf(entry.find("VendorID"));
        p.idProduct = hexOf(entry.find("ProductID"));
        const auto* location = entry.find("LocationID");
        const auto locationValue = location != nullptr ? location->asInteger() : std::nullopt;
        if (!p.idVendor || !p.idProduct || !locationValue || *locationValue <= 0 ||
            *locationValue > 0xFFFFFFFF) {
            *error = "a device of " + path + " lacks VendorID, ProductID or LocationID";
            return false;
        }
        p.locationID = static_cast<std::uint32_t>(*locationValue);
        p.sessionID = *p.locationID;
        if (const auto* name = entry.find("USBProductName"); name && name->asString())
            p.registryName = *name->asString();
        if (const auto* vendor = entry.find("USBVendorName"); vendor && vendor->asString())
            p.vendorName = *vendor->asString();
        host->plug(std::make_shared<usb::testing::FakeDevice>(
            p, std::vector{usb::testing::scannerInterface()}));
    }
    published = host;
    usb::setHostForTesting(host);
    return true;
}

}  // namespace platform::settings::testing
