// Closing and saving: the document has no file of its own; saving writes the PC-fax file first
// and then, while device data are shown, the device. The edited state follows the records.
#include "Contavel/AddBookClass/MRVAddressDocument.h"
#include "Contavel/AddBookClass/MRVAddressDocumentView.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVAddressGlobals.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/window/Alert.h"

namespace {

constexpr std::uint32_t kCancelled = 0x20000004;
constexpr std::uint32_t kFaxJobPending = 0x20000012;

// A key without a text is shown as itself, so the alert still says something.
std::string textOrKey(std::string_view key) {
    std::string text = mrvMessageText(key);
    return text.empty() ? std::string(key) : text;
}

platform::ui::Alert okAlert(const std::string& message, const std::string& informative) {
    platform::ui::Alert alert;
    alert.setAlertStyle(platform::ui::AlertStyle::Warning);
    alert.setMessageText(message);
    alert.setInformativeText(informative);
    alert.addButtonWithTitle(OKButtonLabel());
    return alert;
}

}  // namespace

// The deleted flag is reset before the check is scheduled, so the check already sees the new
// value. The PC-fax counterpart below works the same way.
void MRVAddressDocument::clearDeviceUpdateChangedCount() {
    dataController_->setIsDeviceDataDeleted(false);
    scheduleClearUpdateChangeCount();
}

void MRVAddressDocument::clearMyFaxUpdateChangedCount() {
    dataController_->setIsMyFaxDataDeleted(false);
    scheduleClearUpdateChangeCount();
}

void MRVAddressDocument::scheduleClearUpdateChangeCount() {
    // The block may run after the document is gone. It holds only a weak reference to `lifetime_`
    // and touches `this` only if that can still be locked.
    platform::runloop::performOnMainThread([alive = std::weak_ptr<int>(lifetime_), this] {
        if (alive.lock()) clearUpdateChangeCount();
    });
}

void MRVAddressDocument::clearUpdateChangeCount() {
    // Both sides must be free of changes: after a device save with PC-fax edits still open, the
    // document stays marked as edited.
    if (!deviceEditsPending() && !dataController_->isMyFaxDataChanged()) {
        updateChangeCount(platform::ui::DocumentChangeType::ChangeCleared);
    }
}

std::shared_ptr<MRVAddressDocument::SaveCallback> MRVAddressDocument::makeCallback(
    platform::ui::DocumentDelegate* delegate, platform::ui::DocumentSelector selector,
    void* contextInfo) {
    // Null means that nobody waits for an answer; answerCallback and savedSheetDidEnd both accept
    // it. Otherwise the flag starts as false, so an outcome counts as failed until a save sets it.
    if (delegate == nullptr || selector == nullptr) return nullptr;
    auto callback =
        std::make_shared<SaveCallback>(SaveCallback{delegate, selector, contextInfo, false});
    saveCallbackArray_.push_back(callback);
    return callback;
}

void MRVAddressDocument::answerCallback(const std::shared_ptr<SaveCallback>& callback, bool flag) {
    if (!callback) return;
    // Taken off the pending list before the delegate is told, since the answer may lead straight
    // to another close or save.
    std::erase(saveCallbackArray_, callback);
    platform::ui::sendDocumentAnswer(callback->delegate, callback->selector, *this, flag,
                                     callback->contextInfo);
}

// The subject and body count as changed too: closing after editing only them asks first.
void MRVAddressDocument::canCloseDocumentWithDelegate_shouldCloseSelector_contextInfo(
    platform::ui::DocumentDelegate* delegate, platform::ui::DocumentSelector shouldCloseSelector,
    void* contextInfo) {
    auto callback = makeCallback(delegate, shouldCloseSelector, contextInfo);
    // With nothing to save the question is answered with true at once and no sheet appears.
    if (!deviceEditsPending() && !dataController_->isMyFaxDataChanged()) {
        answerCallback(callback, true);
        return;
    }
    platform::ui::Alert alert;
    alert.setAlertStyle(platform::ui::AlertStyle::Warning);
    alert.setMessageText(textOrKey("IDS_CAUTION_SAVE"));
    alert.setInformativeText("");
    // The order of the buttons fixes the codes closeSheetDidEnd_returnCode compares: save all is
    // 1000, cancel 1001 and don't save 1002. Reordering them here without changing the codes there
    // would, for example, turn a cancel into a close.
    alert.addButtonWithTitle(mrvMessageText("ID_FILE_SAVE_ALL"));
    alert.addButtonWithTitle(CancelButtonLabel());
    alert.addButtonWithTitle(mrvMessageText("IDDONTSAVE"));
    showSheet(std::move(alert), [this, callback](platform::ui::ModalResponse code) {
        closeSheetDidEnd_returnCode(code, callback);
    });
}

void MRVAddressDocument::closeSheetDidEnd_returnCode(
    platform::ui::ModalResponse code, const std::shared_ptr<SaveCallback>& callback) {
    if (!callback) return;
    if (code == 1000) {
        // The save answers the pending question with its outcome.
        std::erase(saveCallbackArray_, callback);
        saveDocumentWithDelegate_didSaveSelector_contextInfo(callback->delegate, callback->selector,
                                                             callback->contextInfo);
    } else if (code == 1002) {
        answerCallback(callback, true);
    } else {
        // Cancel and any other code keep the document open.
        answerCallback(callback, false);
    }
}

// The PC-fax file is written first. With device data hidden its result decides the answer; with
// device data shown the records then go to the device, and the records it hands back replace those
// in the document. Outcomes that show a sheet are answered when the sheet ends, through
// savedSheetDidEnd, so the callback has to carry its flag until then.
void MRVAddressDocument::saveDocumentWithDelegate_didSaveSelector_contextInfo(
    platform::ui::DocumentDelegate* delegate, platform::ui::DocumentSelector didSaveSelector,
    void* contextInfo) {
    auto callback = makeCallback(delegate, didSaveSelector, contextInfo);
    const bool myFaxSaved = saveMyFaxData(true);
    forEachView([](MRVAddressDocumentView& w) { w.selectCurrentTreeItem(); });
    if (!isDeviceDataShow()) {
        if (!myFaxSaved) {
            answerCallback(callback, false);
            return;
        }
        if (callback) callback->flag = true;
        // Only the PC-fax file was written.
        showSaveSuccessSheet(callback, "IDS_MSG_SAVESUCCESS_MYFAX");
        return;
    }
    Datas collected;
    writeRecordsTo(collected);
    std::uint32_t status = 0;
    auto result = updateDevice_error(&collected, &status);
    if (!result) {
        // A cancelled update is answered with false straight away, without an alert.
        if (status == kCancelled) {
            answerCallback(callback, false);
            return;
        }
        const auto [message, informative] = DeviceAlertMessage(status);
        // The callback's flag is still false here, so the sheet's end reports a failed save.
        showSheet(okAlert(message, informative),
                  [this, callback](platform::ui::ModalResponse) { savedSheetDidEnd(callback); });
        return;
    }
    // The old device records go before the returned ones are added; otherwise the document would
    // hold both sets.
    removeRecordsInArray(recordsOfTypes(kMRVAddressTypeAllDevice));
    addRecordsFrom_renumber(*result, false);
    // Set before either sheet below is shown, because savedSheetDidEnd reads it. A pending fax job
    // therefore still answers true, although the changed state is not cleared.
    if (callback) callback->flag = true;
    if (status == kFaxJobPending) {
        // Written, but the device holds a fax job: the edits and their undo stay.
        showSheet(okAlert(textOrKey("IDS_ERRMSG_DEVICE_FAXBOOKING"), ""),
                  [this, callback](platform::ui::ModalResponse) { savedSheetDidEnd(callback); });
        return;
    }
    clearDeviceUpdateChangedCount();
    showSaveSuccessSheet(callback, "IDS_MSG_SAVESUCCESS");
}

void MRVAddressDocument::showSaveSuccessSheet(const std::shared_ptr<SaveCallback>& callback,
                                              const char* messageKey) {
    showSheet(mrvInfoAlert(textOrKey(messageKey), "", {OKButtonLabel()}),
              [this, callback](platform::ui::ModalResponse) { savedSheetDidEnd(callback); });
    // Undo is emptied here and not in the sheet's end handler. While undo registration is disabled
    // the recorded actions are kept.
    if (undoManager().isUndoRegistrationEnabled()) undoManager().removeAllActions();
}

void MRVAddressDocument::savedSheetDidEnd(const std::shared_ptr<SaveCallback>& callback) {
    if (callback) answerCallback(callback, callback->flag);
}
