// The facade object, the process-wide target device, the device client, the USB look-up,
// the library check and the product name.
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"

#include <dlfcn.h>

#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "FWKCTVCommon/Controller/MRVFacadeTarget.h"
#include "FWKCTVCommon/Controller/MRVFacadeTexts.h"
#include "FWKCTVCommon/Controller/MRVWorkerRun.h"
#include "Logger/Logger.h"
#include "platform/bundle/BundleResources.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/plist/PlistValue.h"
#include "platform/text/Text.h"
#include "platform/usb/Usb.h"

using Facade = comKorvalenNdLoomfieldScannerMRVAddressBookCommon;

namespace {

// The communication library's installed file name, as the loader resolves it.
constexpr const char* kCommunicationLibrary = "libTELVARINZU.so";

std::mutex probeMutex;
std::function<bool()> libComProbe;

// RTLD_NOLOAD makes dlopen answer only for a library already resident and never loads it. A
// successful answer still raises the reference count, so the handle is closed again to leave the
// count unchanged.
bool communicationLibraryLoaded() {
    void* handle = dlopen(kCommunicationLibrary, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

struct SupportedModel {
    std::uint32_t vendor = 0;
    std::uint32_t product = 0;
};

// Reads the vendor and product pairs from the DeviceMatching plist. A missing bundle, file or
// "devices" array gives an empty list, which the USB look-up treats as no match; a bad entry is
// skipped without dropping the others.
std::vector<SupportedModel> supportedModels() {
    std::vector<SupportedModel> models;
    const auto bundle = mrvLibraryBundle();
    if (!bundle) return models;
    const auto path = platform::pathForResource_ofType(*bundle, "DeviceMatching", "plist");
    if (!path) return models;
    const auto list = platform::PlistValue::readFile(*path);
    const auto* devices = list ? list->find("devices") : nullptr;
    if (devices == nullptr || devices->asArray() == nullptr) return models;
    for (const auto& entry : *devices->asArray()) {
        const auto* productValue = entry.find("ProductID");
        const auto* vendorValue = entry.find("VendorID");
        const std::string* productText = productValue ? productValue->asString() : nullptr;
        const std::string* vendorText = vendorValue ? vendorValue->asString() : nullptr;
        if (productText == nullptr || vendorText == nullptr || productText->empty() ||
            vendorText->empty()) {
            continue;
        }
        // The plist holds the IDs as hexadecimal text, so "1a2b" becomes 0x1a2b, which is 6699 in
        // decimal.
        const auto product = platform::text::scanHexInt(*productText);
        if (!product) {
            MRV_LOG_DEBUGF("productHexStr is not a hex valid string: %s", productText->c_str());
            continue;
        }
        const auto vendor = platform::text::scanHexInt(*vendorText);
        if (!vendor) {
            MRV_LOG_DEBUGF("vendorHexStr is not a hex valid string: %s", vendorText->c_str());
            continue;
        }
        models.push_back({*vendor, *product});
    }
    return models;
}

}  // namespace

// The one target that the setter fills and the client and product-name calls read. Its
// construction is thread-safe, but its fields have no lock, so they rely on the callers staying on
// one thread.
MRVFacadeTarget& mrvFacadeTarget() {
    static MRVFacadeTarget target;
    return target;
}

// Builds the record a client is constructed from. It is cleared first, so fields of the other
// connection type stay zero; on a false return it is only partly filled and must not be used.
bool mrvFillConnectionRecord(const MRVFacadeTarget& target,
                             const comKorvalenNdLoomfieldScannerMRVDeviceInformation& information,
                             _MRVDeviceInfor* record) {
    *record = _MRVDeviceInfor{};
    // Every nonzero type is taken as network here; getAddressBookPabObject lets only 0 and 1
    // through before calling.
    if (target.connectionType == 0) {
        record->type = kMRVDeviceTypeUSB;
        record->usbLocationID = target.locationID;
    } else {
        record->type = kMRVDeviceTypeNetwork;
        const std::string address = target.ipAddress.value_or(std::string());
        const std::size_t length = std::min(address.size(), std::strlen(address.c_str()));
        // The field must keep its terminator: an address that does not fit makes no client.
        if (length >= sizeof record->ip) return false;
        // No terminator is copied; the zeroed record already supplies it after the last byte.
        std::memcpy(record->ip, address.data(), length);
    }
    record->isUseMethod_NS_ZU = information.isUseMethod_NS_ZU() ? 1 : 0;
    record->isUseBF_K = information.isUseBF_K() ? 1 : 0;
    record->isUseBF_I = information.isUseBF_I() ? 1 : 0;
    record->isUseBF_X = information.isUseBF_X() ? 1 : 0;
    record->isUseH1Encd = information.isUseH1Encd() ? 1 : 0;
    record->isUseConnMthdZU = information.isUseConnMthdZU() ? 1 : 0;
    return true;
}

bool Facade::libComIsInstalled() {
    std::function<bool()> probe;
    {
        // Copied under the lock and called outside it, so a probe may replace itself without
        // deadlock.
        std::lock_guard lock(probeMutex);
        probe = libComProbe;
    }
    return probe ? probe() : communicationLibraryLoaded();
}

void Facade::setLibComProbeForTesting(std::function<bool()> probe) {
    std::lock_guard lock(probeMutex);
    libComProbe = std::move(probe);
}

void Facade::setPauseForTesting(std::function<void()> pause) {
    mrvSetRunPauseForTesting(std::move(pause));
}

// Type, version and information are stored before the type is checked. After an unknown type the
// call fails and the target keeps that type, so later client requests are refused until a valid
// destination is set.
std::uint32_t
Facade::LstkDevice_SetDestinationDevice_inConnectType_inAddress_inVersion_inDeviceInformation(
    const void*, std::uint32_t connectType, const std::optional<std::string>& address,
    std::uint32_t version, const DeviceInformation* information) {
    MRV_LOG_TRACE("Begin");
    MRV_LOG_DEBUGF("connectionType:%d, ipAddress:%s, ifVersion:%d", static_cast<int>(connectType),
                   address ? address->c_str() : "(null)", static_cast<int>(version));
    MRVFacadeTarget& target = mrvFacadeTarget();
    target.connectionType = static_cast<std::int32_t>(connectType);
    target.interfaceVersion = version;
    // Cleared first, so a null argument leaves no information from the previous device behind.
    target.information.reset();
    if (information != nullptr) target.information = information->copyWithZone();
    if (connectType == 1) {
        target.connectionType = 1;
        target.ipAddress = address;
    } else if (connectType == 0) {
        // Looked up again at each USB selection. Success is returned even when no device matches,
        // with the location then 0. The address of an earlier network target stays stored but is
        // not read for USB.
        target.locationID = locationIDOfMatchingUSBDevice();
        MRV_LOG_DEBUGF("locationID:%d", static_cast<int>(target.locationID));
    } else {
        return kMRVPABGeneralError;
    }
    MRV_LOG_TRACE("End");
    return kMRVPABSuccess;
}

std::uint32_t Facade::LstkDevice_GetIfVersion_inAddress_outVersion(const void*, const std::string*,
                                                                   std::uint32_t* outVersion) {
    // Answers the version last stored for the target; the address argument is not consulted and no
    // device is contacted.
    if (outVersion != nullptr) *outVersion = mrvFacadeTarget().interfaceVersion;
    return kMRVPABSuccess;
}

// Returns the location of the first attached device, in host order, that matches a supported
// model, and 0 when there is no model list, no USB host or no match.
std::uint32_t Facade::locationIDOfMatchingUSBDevice() {
    MRV_LOG_DEBUG("Begin");
    const std::vector<SupportedModel> models = supportedModels();
    if (models.empty()) return 0;
    const auto host = platform::usb::host();
    if (!host) return 0;
    for (auto& device : host->devices()) {
        if (!device) continue;
        const auto properties = device->properties();
        if (!properties.idVendor || !properties.idProduct) continue;
        const auto vendorID = static_cast<std::uint16_t>(*properties.idVendor);
        const auto productID = static_cast<std::uint16_t>(*properties.idProduct);
        for (const SupportedModel& model : models) {
            // Both sides are compared in their low 16 bits, so a listed 0x11a2b would match a
            // device reporting 0x1a2b.
            if (static_cast<std::uint16_t>(model.vendor) != vendorID ||
                static_cast<std::uint16_t>(model.product) != productID) {
                continue;
            }
            // Starts at 0, so a query that writes nothing gives the same answer as finding no
            // device.
            std::uint32_t location = 0;
            device->getLocationID(location);
            auto& defaults = platform::defaults::UserDefaults::standardUserDefaults();
            // The matched model is remembered in the user defaults with its full listed values,
            // not the 16-bit ones. Without a match the earlier entries stay as they were.
            defaults.setInteger_forKey(model.vendor, "VendorID");
            defaults.setInteger_forKey(model.product, "ProductID");
            defaults.synchronize();
            MRV_LOG_DEBUG("End");
            return location;
        }
    }
    MRV_LOG_DEBUG("End");
    return 0;
}

std::unique_ptr<Facade::PAB> Facade::getAddressBookPabObject(const DeviceInformation* information) {
    if (information == nullptr) {
        MRV_LOG_ERROR("invalid param: inDeviceInfo is null");
        return nullptr;
    }
    const MRVFacadeTarget& target = mrvFacadeTarget();
    // Must come before the record is filled, because mrvFillConnectionRecord would treat any other
    // nonzero type as a network device.
    if (target.connectionType != 0 && target.connectionType != 1) {
        MRV_LOG_ERRORF("invalid mConnectionType: %d", static_cast<int>(target.connectionType));
        return nullptr;
    }
    _MRVDeviceInfor record{};
    if (!mrvFillConnectionRecord(target, *information, &record)) {
        MRV_LOG_ERROR("invalid param: device address too long");
        return nullptr;
    }
    return std::make_unique<PAB>(record);
}

// Asks the device for its name, and on a network connection asks a second time with the NS_ZU
// setting inverted if the first answer is missing or empty. No exception leaves it; failures give
// no name.
std::optional<std::string> Facade::Lstk_GetProductNameByIquiry() {
    try {
        const MRVFacadeTarget& target = mrvFacadeTarget();
        const DeviceInformation* information = target.information ? &*target.information : nullptr;
        auto client = getAddressBookPabObject(information);
        if (!client) return std::nullopt;
        auto name = client->getProductNameByIquiry();
        client->closeConnection();
        // A USB answer is final even when empty; only a network target goes on to the second
        // attempt.
        if ((name && !name->empty()) || target.connectionType == 0) return name;
        // The pointer is not null here, since a null one would have produced no client above. The
        // switch is made on a local object, so the stored target keeps its setting even if the
        // second attempt succeeds.
        DeviceInformation other = information->copyWithZone();
        other.setIsUseMethod_NS_ZU(!other.isUseMethod_NS_ZU());
        auto retry = getAddressBookPabObject(&other);
        if (!retry) return std::nullopt;
        name = retry->getProductNameByIquiry();
        retry->closeConnection();
        return name;
    } catch (...) {
        MRV_LOG_FATAL("appear exception in block processing.");
        return std::nullopt;
    }
}
