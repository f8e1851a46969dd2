// Which device the document reads: the launch arguments of the direct-fax plug-in, the stored
// connection method or the connection method panel. Addresses come from other programs and
// from a file anyone may edit, and become the host of the request URL: only a host (with an
// optional port) is taken.
#include "Common/comKorvalenNdLoomfieldScannerMRVStringUtility.h"
#include "Contavel/AddBookClass/MRVAddressDocument.h"
#include "Contavel/AddBookClass/PanelController/MRVCVConnectionPanelController.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"
#include "Logger/Logger.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/text/Text.h"

namespace {

// Settles which device the document talks to and hands it to the facade. Opening the document
// clears the keys that describe an earlier device, tries the direct-fax arguments, falls back to
// the stored method and then starts the first read. The routes meet in
// setDestinationDeviceFromUserDefaults, with the user defaults as shared state: the direct-fax
// values are first copied into the ordinary keys and then read back. In ConnectPrinterKey 0 is
// USB, 1 a network address, 2 no device, and 3 brings up the panel when the document opens.
constexpr std::uint32_t kGeneralFailure = 0x20000001;

platform::defaults::UserDefaults& defaults() {
    return platform::defaults::UserDefaults::standardUserDefaults();
}

// A missing address passes; only a text that is present is checked.
bool isAcceptableHost(const std::optional<std::string>& address) {
    return !address ||
           comKorvalenNdLoomfieldScannerMRVStringUtility::isHostFreeOfURLDelimiters(*address);
}

}  // namespace

void MRVAddressDocument::setupDocumentAfterShowing() {
    setDeviceDataShowing(true);
    setDeviceDataDeleted(false);
    setMyFaxDataDeleted(false);
    auto& stored = defaults();
    // A name or ids left from an earlier device would pick the wrong entry of the model list, so
    // they go before the first read.
    stored.setObject_forKey(platform::PlistValue::string(""), "BonjourProductName");
    stored.removeObjectForKey("VendorID");
    stored.removeObjectForKey("ProductID");
    stored.synchronize();
    if (setDestinationDeviceFromDFAX() != 0) setDestinationDeviceFromUserDefaults();
    // A stored 3 was taken as USB by the call above. The panel now replaces that choice; ending it
    // without a usable device hides the device data, which also skips the read below.
    if (stored.integerForKey("ConnectPrinterKey") == 3 && !connectionMethodPanel()) {
        setDeviceDataShowing(false);
    }
    if (isDeviceDataShow()) {
        std::uint32_t status = 0;
        if (auto data = connectionLoop(&status)) takeReadData(data);
    }
    initMyFax();
    resetCliboardData();
}

std::uint32_t MRVAddressDocument::setDestinationDeviceFromDFAX() {
    const auto type = defaults().stringForKey("DFAXConnectionType");
    if (type != "USB" && type != "NET") return kGeneralFailure;
    // Checked before anything is saved, so a refused address leaves the stored settings intact for
    // the fallback.
    if (type == "NET" && !isAcceptableHost(defaults().stringForKey("DFAXAddress"))) {
        MRV_LOG_ERROR("DFAXAddress is not a host address");
        return kGeneralFailure;
    }
    saveDefaultsFromDFAX();
    return setDestinationDeviceFromUserDefaults();
}

void MRVAddressDocument::saveDefaultsFromDFAX() {
    auto& stored = defaults();
    const auto type = stored.stringForKey("DFAXConnectionType");
    if (type != "USB" && type != "NET") return;
    stored.setInteger_forKey(type == "USB" ? 0 : 1, "ConnectPrinterKey");
    if (const auto address = stored.stringForKey("DFAXAddress")) {
        stored.setObject_forKey(platform::PlistValue::string(*address), "Address");
    } else {
        // An old address must not survive here, or a NET launch without one would use it.
        stored.removeObjectForKey("Address");
    }
    const auto location = stored.objectForKey("DFAXLocationID");
    std::int64_t locationID = 0;
    // The location may be stored as text or as a number; without one, LocationID becomes 0.
    if (location) {
        if (const auto* text = location->asString()) {
            locationID = platform::text::intValue(*text);
        } else {
            locationID = location->asInteger().value_or(0);
        }
    }
    stored.setInteger_forKey(locationID, "LocationID");
    stored.synchronize();
}

std::uint32_t MRVAddressDocument::setDestinationDeviceFromUserDefaults() {
    auto method = static_cast<std::uint16_t>(defaults().integerForKey("ConnectPrinterKey"));
    // After the cut to 16 bits, whatever is above 2 counts as USB: 3 becomes 0, and so does -1,
    // which arrives as 65535.
    if (method > 2) method = 0;
    if (method == 2) {
        setDeviceDataShowing(false);
        return kGeneralFailure;
    }
    std::optional<std::string> address;
    if (method == 1) {
        if (!storedAddressIsHost()) return kGeneralFailure;
        address = defaults().stringForKey("Address");
    }
    comKorvalenNdLoomfieldScannerMRVAddressBookCommon facade(this);
    return facade
        .LstkDevice_SetDestinationDevice_inConnectType_inAddress_inVersion_inDeviceInformation(
            nullptr, method, address, connectingDeviceInfor_->pabVersion(),
            connectingDeviceInfor_.get());
}

bool MRVAddressDocument::storedAddressIsHost() {
    if (isAcceptableHost(defaults().stringForKey("Address"))) return true;
    MRV_LOG_ERROR("Address is not a host address");
    return false;
}

// True means a device was chosen and the facade accepted it. Cancelling, choosing no device and a
// failed destination all give false.
bool MRVAddressDocument::connectionMethodPanel() {
    if (MRVCVConnectionPanelController::connectionPanel().runModal() != 1) return false;
    bool answer = false;
    const auto method = defaults().integerForKey("ConnectPrinterKey");
    if (method == 0 || method == 1) {
        answer = setDestinationDeviceFromUserDefaults() == 0;
    } else if (method == 2) {
        setDeviceDataShowing(false);
        removeRecordsInArray(recordsOfTypes(kMRVAddressTypeAllDevice));
        if (!dataController_->isMyFaxDataDeleted()) clearMyFaxUpdateChangedCount();
    }
    // Reached whenever the panel was accepted, even if setting the destination failed; a cancelled
    // panel returned earlier and keeps undo and clipboard.
    if (undoManager().isUndoRegistrationEnabled()) undoManager().removeAllActions();
    resetCliboardData();
    return answer;
}
