// The model of the device about to be read: found in the bundle's model list by USB ids, by the
// Bonjour name chosen in the device list or by the product name the device reports, and its
// address-book properties handed to the facade with the destination.
#include <semaphore>

#include "Contavel/AddBookClass/MRVAddressDocument.h"
#include "FWKCTVCommon/Controller/MRVFacadeTexts.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"
#include "Logger/Logger.h"
#include "platform/bundle/BundleResources.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/text/Text.h"

using platform::PlistValue;
using DeviceInformation = comKorvalenNdLoomfieldScannerMRVDeviceInformation;

namespace {

// Finds the properties of the connected model before a read, since the protocol version and the
// flags depend on it. getDeviceAnsiFlagAndPabVersionInfo picks one key by connection method, looks
// it up in the device list, stores the result in connectingDeviceInfor_ and sets the destination
// again so that the facade gets it. A device that is not in the list gets the values of a new
// information object. For a network address without a Bonjour name, the product name is first
// asked of the device in a background task behind a progress dialog.
constexpr std::uint32_t kProductNameUnreadable = 0x20000102;

const std::string* nonEmptyText(const PlistValue& entry, std::string_view key) {
    const auto* value = entry.find(key);
    const std::string* text = value ? value->asString() : nullptr;
    return text != nullptr && !text->empty() ? text : nullptr;
}

// Ids are compared as numbers, so the spelling of the hex text does not matter: "00ff" and "FF"
// are both 255. An entry lacking either id, or with one that can't be parsed, never matches.
bool matchesUsb(const PlistValue& entry, std::uint32_t vendorID, std::uint32_t productID) {
    const std::string* productText = nonEmptyText(entry, "ProductID");
    const std::string* vendorText = nonEmptyText(entry, "VendorID");
    if (productText == nullptr || vendorText == nullptr) return false;
    const auto product = platform::text::scanHexInt(*productText);
    if (!product) {
        MRV_LOG_DEBUGF("productHexStr is not a hex valid string: %s", productText->c_str());
        return false;
    }
    const auto vendor = platform::text::scanHexInt(*vendorText);
    if (!vendor) {
        MRV_LOG_DEBUGF("vendorHexStr is not a hex valid string: %s", vendorText->c_str());
        return false;
    }
    return *product == productID && *vendor == vendorID;
}

bool matchesBonjour(const PlistValue& entry, const std::string& bonjourName) {
    const auto* names = entry.find("ICABonjourTXTRecordKey");
    if (names == nullptr || names->asArray() == nullptr) return false;
    for (const PlistValue& name : *names->asArray()) {
        const std::string* text = name.asString();
        // An empty text is a suffix of every name and would match any device.
        if (text == nullptr || text->empty()) continue;
        // The chosen name has to end with the listed text, not the other way round: a listed
        // "Model 20" fits "Office model 20", but a listed "Office model 20" does not fit "Model
        // 20".
        if (*text == bonjourName || platform::text::hasCaseInsensitiveSuffix(bonjourName, *text))
            return true;
    }
    return false;
}

bool matchesProductName(const PlistValue& entry, const std::string& productName) {
    const std::string* identification = nonEmptyText(entry, "ProductNameIdentification");
    if (identification == nullptr) return false;
    // Padding would defeat the comparison at the end of the name: "Model 20  " must become "Model
    // 20" first.
    const std::string name = platform::text::trimWhitespace(productName);
    const std::string wanted = platform::text::trimWhitespace(*identification);
    // Tested again after trimming, because a listed text of blanks only becomes empty here and
    // would fit every name.
    if (wanted.empty()) return false;
    return name == wanted || platform::text::hasCaseInsensitiveSuffix(name, wanted);
}

// The fallback covers a missing key as well as a value that is no boolean; number() does the same
// for integers.
bool flag(const PlistValue& entry, std::string_view key, bool missing) {
    const auto* value = entry.find(key);
    const auto answer = value ? value->asBoolean() : std::nullopt;
    return answer.value_or(missing);
}

std::int64_t number(const PlistValue& entry, std::string_view key, std::int64_t missing) {
    const auto* value = entry.find(key);
    const auto answer = value ? value->asInteger() : std::nullopt;
    return answer.value_or(missing);
}

// The model list's defaults, which are not those of a new information object.
DeviceInformation informationFrom(const PlistValue& entry) {
    DeviceInformation info;
    info.setServerAddrSmbAnsiOnly(flag(entry, "ServerAddrSmbAnsiOnly", false));
    info.setServerAddrFtpAnsiOnly(flag(entry, "ServerAddrFtpAnsiOnly", false));
    // An entry without a version counts as 3, which keeps it out of the password certification
    // that readFromDevice and updateDevice_error use up to version 2.
    info.setPabVersion(static_cast<std::uint32_t>(number(entry, "PabVersion", 3)));
    info.setIsUseMethod_NS_ZU(flag(entry, "isUseMethod_NS_ZU", false));
    info.setIsUseBF_K(flag(entry, "isUseBF_K", false));
    info.setIsUseBF_I(flag(entry, "isUseBF_I", false));
    info.setIsUseBF_X(flag(entry, "isUseBF_X", false));
    info.setIsUseH1Encd(flag(entry, "isUseH1Encd", false));
    // The one flag here that is on when the entry leaves it out.
    info.setIsUseConnMthdZU(flag(entry, "isUseConnMthdZU", true));
    info.setBackupSignatureFlag(static_cast<std::int32_t>(number(entry, "backupSignatureFlag", 0)));
    return info;
}

// None keeps an absent id apart from a stored 0. That matters because setupDocumentAfterShowing
// removes both ids.
std::optional<std::uint32_t> storedNumber(const platform::defaults::UserDefaults& defaults,
                                          std::string_view key) {
    const auto value = defaults.objectForKey(key);
    const auto answer = value ? value->asInteger() : std::nullopt;
    if (!answer) return std::nullopt;
    return static_cast<std::uint32_t>(*answer);
}

bool isEmpty(const std::optional<std::string>& text) { return !text || text->empty(); }

}  // namespace

// Each missing piece, from the bundle to the "devices" array, gives none, which the lookup treats
// like an unknown device. The array is returned by value because the list it comes from ends with
// this call.
std::optional<PlistValue::Array> MRVAddressDocument::deviceListFromDeviceMatching() {
    const auto bundle = platform::mainBundle();
    if (!bundle) return std::nullopt;
    const auto path = platform::pathForResource_ofType(*bundle, "DeviceMatching", "plist");
    if (!path) return std::nullopt;
    const auto list = PlistValue::readFile(*path);
    if (!list || !list->asDictionary() || list->asDictionary()->empty()) return std::nullopt;
    const auto* devices = list->find("devices");
    if (devices == nullptr || devices->asArray() == nullptr) return std::nullopt;
    return *devices->asArray();
}

std::optional<DeviceInformation> MRVAddressDocument::
    getServerSMBAndFTPInfoWithUsbVendorID_UsbProductId_withBonjourName_WithProductName(
        std::optional<std::uint32_t> vendorID, std::optional<std::uint32_t> productID,
        const std::optional<std::string>& bonjourName,
        const std::optional<std::string>& productName) {
    // Both ids are needed; with only one of them the lookup goes by name. An id of 0 counts as
    // given.
    const bool usb = vendorID && productID;
    if (!usb && isEmpty(bonjourName) && isEmpty(productName)) return std::nullopt;
    const auto devices = deviceListFromDeviceMatching();
    if (!devices) return std::nullopt;
    // One kind of key serves the whole search, with no second try by another key, and the first
    // matching entry wins. Since names match by suffix, the order of the list matters: "20" placed
    // before "Model 20" would take that device.
    for (const PlistValue& entry : *devices) {
        bool matched = false;
        if (usb) {
            matched = matchesUsb(entry, *vendorID, *productID);
        } else if (!isEmpty(bonjourName)) {
            matched = matchesBonjour(entry, *bonjourName);
        } else {
            // productName surely has text here: the check at the top returned if there were
            // neither ids nor names.
            matched = matchesProductName(entry, *productName);
        }
        if (matched) return informationFrom(entry);
    }
    return std::nullopt;
}

// Overwrites the existing object instead of replacing it, so the pointer already given to the
// facade stays valid.
void MRVAddressDocument::saveServerSmbAnsiFtpAnsiPabVersionInformation(
    const DeviceInformation* information) {
    if (information == nullptr || !connectingDeviceInfor_) return;
    *connectingDeviceInfor_ = information->copyWithZone();
}

std::uint32_t MRVAddressDocument::getDeviceAnsiFlagAndPabVersionInfo() {
    DeviceInformation info;
    // While device data are hidden this does nothing and reports success, so a read then works
    // with the information and destination set earlier.
    if (!isDeviceDataShow()) return 0;
    auto& defaults = platform::defaults::UserDefaults::standardUserDefaults();
    std::optional<DeviceInformation> matched;
    const auto method = static_cast<std::uint16_t>(defaults.integerForKey("ConnectPrinterKey"));
    if (method == 1) {
        // A Bonjour name takes precedence over the address and spares the inquiry to the device.
        const auto bonjourName = defaults.stringForKey("BonjourProductName");
        if (!isEmpty(bonjourName)) {
            matched =
                getServerSMBAndFTPInfoWithUsbVendorID_UsbProductId_withBonjourName_WithProductName(
                    std::nullopt, std::nullopt, bonjourName, std::nullopt);
        } else if (!isEmpty(defaults.stringForKey("Address"))) {
            const std::string productName = getProductNameByIquiry();
            // Returns before anything is saved, so the previous information and destination stay
            // in force; readFromDevice passes the code on.
            if (productName.empty()) return kProductNameUnreadable;
            matched =
                getServerSMBAndFTPInfoWithUsbVendorID_UsbProductId_withBonjourName_WithProductName(
                    std::nullopt, std::nullopt, std::nullopt, productName);
        }
    } else if (method == 0) {
        const auto vendorID = storedNumber(defaults, "VendorID");
        const auto productID = storedNumber(defaults, "ProductID");
        // Without both ids no lookup is made and the values of the new object apply.
        if (vendorID && productID) {
            matched =
                getServerSMBAndFTPInfoWithUsbVendorID_UsbProductId_withBonjourName_WithProductName(
                    vendorID, productID, std::nullopt, std::nullopt);
        }
    }
    if (matched) info = *matched;
    // Saved even without a match, or the flags and version of the previous device would be used
    // for this one.
    saveServerSmbAnsiFtpAnsiPabVersionInformation(&info);
    // Has to follow the save, because the version and information given to the facade are taken
    // from connectingDeviceInfor_.
    setDestinationDeviceFromUserDefaults();
    return 0;
}

// Returns an empty name if the device gives none or the inquiry throws; the caller turns that into
// kProductNameUnreadable.
std::string MRVAddressDocument::getProductNameByIquiry() {
    comKorvalenNdLoomfieldScannerMRVAddressBookCommon facade;
    struct Query {
        std::string name;
        std::binary_semaphore done{0};
    };
    // Shared with the task, so the semaphore still exists while release() finishes, even if this
    // function has already returned.
    auto query = std::make_shared<Query>();
    // facade is captured by reference, which holds only because acquire() below keeps this
    // function from returning before the task has finished with it.
    platform::dispatch::async([this, query, &facade] {
        // The task is queued before the dialog is started, so it waits here; otherwise a quick
        // answer could end the progress display before it had begun.
        waitTillProgressDialogShow();
        try {
            // An exception must not leave the task: progressShowEnd and release would be skipped,
            // and acquire() would wait forever.
            query->name = facade.Lstk_GetProductNameByIquiry().value_or(std::string());
        } catch (...) {
            MRV_LOG_FATAL("appear exception in block processing.");
        }
        progressShowEnd();
        query->done.release();
    });
    const auto bundle = mrvLibraryBundle().value_or(platform::BundleInfo{});
    progressShowStart_andBundle_enableCancel_isIndeterminate(
        mrvLibraryString("IDS_DEV_STS_GETSTATUS"), bundle, true, true);
    // The name is written before release(), so after this wait it can be read without a lock.
    query->done.acquire();
    return query->name;
}
