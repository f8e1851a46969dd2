// The device commands of the document: reload, change device, their questions and result
// alerts, and which commands are enabled while device data are hidden.
#include "Contavel/AddBookClass/MRVAddressDocument.h"
#include "Contavel/AddBookClass/MRVAddressDocumentView.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVAddressGlobals.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/ui/window/Alert.h"

namespace {

// Runs the reload and change-device commands from question to result alert. Both pass through
// askBeforeDroppingDeviceEdits, which starts the real work at once or after a Yes. A reload reads
// first and exchanges the records only on success, whereas a change of device drops the old
// records even if the new device can't be read. Both finish a successful read the same way: take
// the data, clear the change count, report success and show the device data.
constexpr std::uint32_t kCancelled = 0x20000004;

// A text of the default table that falls back to its own key.
std::string textOrKey(std::string_view key) {
    std::string text = mrvMessageText(key);
    return text.empty() ? std::string(key) : text;
}

}  // namespace

// Gives the message and the informative text. A status without its own case, such as 0x20000001 or
// 0x20000102, gets the disconnect texts.
std::pair<std::string, std::string> MRVAddressDocument::DeviceAlertMessage(std::uint32_t status) {
    switch (status) {
        case 0x2000000e:
            return {textOrKey("IDS_ERRMSG_DEVICEBUSY"), ""};
        case 0x2000000f:
            return {mrvMessageText("IDS_ERRMSG_PABBUSY (part 1)"),
                    mrvMessageText("IDS_ERRMSG_PABBUSY (part 2)")};
        case 0x20000011:
            return {mrvMessageText("IDS_ERRMSG_DEVICE_CHECKSUMERROR"), ""};
        case 0x20000012:
            return {mrvMessageText("IDS_ERRMSG_DEVICE_FAXBOOKING"), ""};
        default:
            return {mrvMessageText("IDS_ERRMSG_DEVICE_DISCONNECT (part 1)"),
                    mrvMessageText("IDS_ERRMSG_DEVICE_DISCONNECT (part 2)")};
    }
}

// Without a window the alert runs modally and completion is called before the return; with one,
// the answer comes through the sheet. Work that depends on the answer therefore belongs in
// completion, which may be empty.
void MRVAddressDocument::showSheet(platform::ui::Alert alert,
                                   std::function<void(platform::ui::ModalResponse)> completion) {
    QWidget* window = windowControllers().empty() ? nullptr : windowControllers().front()->window();
    if (window == nullptr) {
        const platform::ui::ModalResponse code = alert.runModal();
        if (completion) completion(code);
        return;
    }
    alert.beginSheetModalForWindow(*window, [completion](platform::ui::ModalResponse code) {
        if (completion) completion(code);
    });
}

void MRVAddressDocument::showRetrievalSuccessSheet() {
    showSheet(mrvInfoAlert(textOrKey("IDS_MSG_RETRIEVALSUCCESS"), "", {OKButtonLabel()}), {});
}

void MRVAddressDocument::showDeviceAlertSheet(std::uint32_t status) {
    const auto [message, informative] = DeviceAlertMessage(status);
    showSheet(mrvWarningAlert(message, informative, {OKButtonLabel()}), {});
}

bool MRVAddressDocument::emailSettingsChangedSinceRead() {
    // Before the first read the comparison is with empty texts, so a subject typed then already
    // counts as an edit.
    const auto& last = dataController_->lastReadData();
    const std::string lastSubject = last ? last->emailSubject() : std::string();
    const std::string lastBody = last ? last->emailBody() : std::string();
    const auto& current = dataController_->currentData();
    return current.emailSubject() != lastSubject || current.emailBody() != lastBody;
}

// The subject and body carry no change count: an edit of only them counts as well.
bool MRVAddressDocument::deviceEditsPending() {
    return dataController_->isDeviceDataChanged() || emailSettingsChangedSinceRead();
}

// onYes runs at once when nothing would be lost. Otherwise it may run after this method has
// returned, so the document has to outlive the sheet.
void MRVAddressDocument::askBeforeDroppingDeviceEdits(void (MRVAddressDocument::*onYes)()) {
    if (!deviceEditsPending()) {
        (this->*onYes)();
        return;
    }
    auto alert =
        mrvWarningAlert(mrvMessageText("IDS_CONFIRM_MSG"), "", {YesButtonLabel(), NoButtonLabel()});
    showSheet(std::move(alert), [this, onYes](platform::ui::ModalResponse code) {
        // 1000 stands for the first button, Yes; with another code the edits stay and the command
        // is dropped.
        if (code == 1000) (this->*onYes)();
    });
}

void MRVAddressDocument::reloadFromDevice() {
    askBeforeDroppingDeviceEdits(&MRVAddressDocument::reloadDataFromDevice);
}

void MRVAddressDocument::connectionMethod() {
    askBeforeDroppingDeviceEdits(&MRVAddressDocument::selectConnectionDevice);
}

void MRVAddressDocument::reloadDataFromDevice() {
    auto& defaults = platform::defaults::UserDefaults::standardUserDefaults();
    if (defaults.integerForKey("ConnectPrinterKey") == 2) return;
    std::uint32_t status = 0;
    auto data = readFromDevice(&status);
    if (!data) {
        // A cancel was the user's own choice and needs no alert. In either case the old records
        // are still in place.
        if (status != kCancelled) {
            const auto [message, informative] = DeviceAlertMessage(status);
            mrvWarningAlert(message, informative, {OKButtonLabel()}).runModal();
        }
        return;
    }
    removeRecordsInArray(recordsOfTypes(kMRVAddressTypeAllDevice));
    takeReadData(data);
    // Cleared after the exchange, so nothing counted while records were removed and added is left
    // as a pending edit.
    clearDeviceUpdateChangedCount();
    showRetrievalSuccessSheet();
    showDeviceData();
}

void MRVAddressDocument::showDeviceData() {
    // Returning early keeps the types currently selected in the views when device data are already
    // visible.
    if (isDeviceDataShow()) return;
    forEachView([](MRVAddressDocumentView& w) { w.selectTypes(31); });
    setDeviceDataShowing(true);
}

void MRVAddressDocument::selectConnectionDevice() {
    if (connectionMethodPanel()) {
        reloadConnectionDevice();
        // connectionMethodPanel emptied the undo stack before the reload; this second pass drops
        // what the reload may have added.
        if (undoManager().isUndoRegistrationEnabled()) undoManager().removeAllActions();
    }
    // Also needed when the panel returned false, since choosing to work without a device has
    // removed the device records.
    deviceDidChange();
}

std::uint32_t MRVAddressDocument::reloadConnectionDevice() {
    std::uint32_t status = 0;
    auto data = connectionLoop(&status);
    // Done before looking at the result: the records belong to the previous device and must not
    // stay under the new one.
    removeRecordsInArray(recordsOfTypes(kMRVAddressTypeAllDevice));
    if (!data) return status;
    takeReadData(data);
    clearDeviceUpdateChangedCount();
    showRetrievalSuccessSheet();
    showDeviceData();
    return status;
}

void MRVAddressDocument::deviceDidChange() {
    forEachView([](MRVAddressDocumentView& w) { w.deviceDidChangeTreeView(); });
}

// None means the action is not decided here, unlike false, which disables it. Reload stays enabled
// while device data are hidden because a successful one shows them again.
std::optional<bool> MRVAddressDocument::validateUserInterfaceItem(std::string_view action) {
    if (action == "reloadFromDevice:" || action == "import:" || action == "export:" ||
        action == "saveDocument:") {
        return true;
    }
    if (action == "backupDeviceAddrs:" || action == "restoreDeviceAddrs:" ||
        action == "editEmailSettings:") {
        return isDeviceDataShow();
    }
    return std::nullopt;
}
