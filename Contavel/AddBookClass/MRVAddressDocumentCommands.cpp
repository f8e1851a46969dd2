// The document's new, edit, copy and paste commands, and the three application commands it
// answers itself: About, Preferences and Help.
#include "Contavel/AddBookClass/MRVAddressDocument.h"
#include "Contavel/AddBookClass/MRVAddressDocumentView.h"
#include "Contavel/AddBookClass/PanelController/MRVAboutPanelController.h"
#include "Contavel/AddBookClass/PanelController/MRVPreferencesPanelController.h"
#include "Contavel/AddBookClass/PanelController/MRVRecordPanelController.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVAddressGlobals.h"
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVHelpUtils.h"
#include "FWKCTVCommon/Model/MRVRecordArchive.h"
#include "Logger/Logger.h"
#include "platform/ui/pasteboard/Pasteboard.h"
#include "platform/ui/window/Alert.h"

namespace {

// The texts of the "too many records" alert; a missing entry shows `fallback`.
std::string addMultiText(const char* key, const char* fallback) {
    std::string text = mrvMessageText(key);
    return text.empty() ? std::string(fallback) : text;
}

// Builds the alert without showing it, so that newAddressRecord_andType can run it modally while
// showAddMultiSheet can attach it to a window.
platform::ui::Alert addMultiAlert(const char* firstFallback, const char* secondFallback) {
    platform::ui::Alert alert;
    alert.addButtonWithTitle(OKButtonLabel());
    alert.setMessageText(addMultiText("IDS_ERRMSG_ADD_MULTI (part 1)", firstFallback));
    alert.setInformativeText(addMultiText("IDS_ERRMSG_ADD_MULTI (part 2)", secondFallback));
    alert.setAlertStyle(platform::ui::AlertStyle::Warning);
    return alert;
}

}  // namespace

// The data controller gets the same board because it answers the paste validation while this class
// does the reading and writing. The board is not owned here and must outlive its use; null brings
// back the general pasteboard.
void MRVAddressDocument::setPasteboardForTesting(platform::ui::Pasteboard* pasteboard) {
    pasteboard_ = pasteboard;
    dataController_->setPasteboardForTesting(pasteboard);
}

platform::ui::Pasteboard& MRVAddressDocument::pasteboard() {
    return pasteboard_ != nullptr ? *pasteboard_ : platform::ui::Pasteboard::generalPasteboard();
}

// The result goes to newAddressRecord_andType, which treats null as nothing to do.
const MRVRecordKind* MRVAddressDocument::newRecordByTreeWithType(int mask) {
    return dataController_->recClassData(mask);
}

// Reserves a number, lets the user fill in a new record in the panel for its kind, then shows it
// in the views. The record is not added to the document here: the panel gets this document as its
// delegate, and the code after it only selects the record.
void MRVAddressDocument::newAddressRecord_andType(const MRVRecordKind* recordClass, int mask) {
    MRV_LOG_DEBUG("new record");
    if (recordClass == nullptr) return;
    // A throwaway record, needed because the number is allocated for a record of the right kind.
    // If none can be made, the number stays 0 and the alert below appears.
    const Pointer sample = recordClass->make();
    const std::int32_t number = sample ? dataController_->allocateNewNumber(*sample) : 0;
    if (number < 1) {
        addMultiAlert("IDS_ERRMSG_ADD_MULTI (part 1)", "IDS_ERRMSG_ADD_MULTI (part 2)").runModal();
        return;
    }
    const Pointer record = recordClass->make();
    // A new record starts as changed, so that the next save writes it.
    record->setChangeCount(1);
    record->setNumber(number);
    auto panel = MRVRecordPanelController::recordPanelForClass(recordClass);
    if (!panel) {
        MRV_LOG_ERROR("MRVRecordPanelController can not be inited because recClass type is wrong");
        return;
    }
    panel->setDeviceInformation(connectingDeviceInfor_.get());
    const Records groups = sortedMembershipByNameOfAddress(record);
    // A result other than 1 ends the command with the view's selection untouched.
    if (panel->runModalWithRecord_allowMemberShip_withDelegate(record, &groups, this) != 1) return;
    const int kindMask = 1 << record->type();
    forEachView([&](MRVAddressDocumentView& w) {
        // Switches the view only if it would not list the new kind. With mask 15 and a record of
        // type 4, kindMask is 16 and 15 & 16 is 0, so the view changes to 16 before the record is
        // selected in it.
        if ((mask & kindMask) == 0) w.selectTypes(kindMask);
        w.selectAndScrollToRecords(Records{record});
    });
}

// Edits the record in place, so there is nothing to copy back afterwards. The views move to it
// only if the panel returned 1 and the change count rose; confirming without a change leaves the
// selection alone.
void MRVAddressDocument::editRecord(const Pointer& record) {
    if (!record) {
        MRV_LOG_ERROR("record is NULL, not valid");
        return;
    }
    MRV_LOG_DEBUG("edit Record");
    record->setDelegate(this);
    // Taken before the panel runs, since the record may already carry unsaved changes: a count
    // going from 1 to 2 is an edit, while one that stays at 1 is not.
    const std::int32_t countBefore = record->changeCount();
    auto panel = MRVRecordPanelController::recordPanelForClass(&record->kind());
    if (!panel) {
        MRV_LOG_ERROR(std::string("MRVRecordPanelController can not be inited because ") +
                      record->kind().className() + " type is wrong");
        return;
    }
    panel->setDeviceInformation(connectingDeviceInfor_.get());
    if (panel->runModalWithRecord_allowMemberShip_withDelegate(record, nullptr, this) == 1 &&
        record->changeCount() > countBefore) {
        forEachView([&](MRVAddressDocumentView& w) {
            w.selectAndScrollToRecordsOnUndoRedo(Records{record});
        });
    }
}

void MRVAddressDocument::copyRecords_andBoardType(const Records& records,
                                                  const std::optional<std::string>& boardType) {
    // Without a type the pasteboard keeps what it holds.
    if (!boardType) return;
    auto& board = pasteboard();
    // The type is declared before its data is stored. There is no owner because the bytes are
    // supplied at once, not on request.
    board.declareTypes_owner({*boardType}, nullptr);
    board.setData_forType(mrvArchiveRecords(records), *boardType);
}

void MRVAddressDocument::pasteRecords(int mask) {
    // The mask decides which pasteboard types are acceptable. If there are none, or the board has
    // none of them, the paste ends silently.
    const auto types = dataController_->pboardTypesForAddressTypes(mask);
    if (!types) return;
    auto& board = pasteboard();
    const auto type = board.availableTypeFromArray(*types);
    if (!type) return;
    if (const auto data = board.dataForType(*type)) {
        // The result can be ignored, as the called method shows its own alert when the records do
        // not fit.
        pasteRecordsFromArchive_drop_andType(*data, 0, mask);
    }
}

// Turns an archive into records for the target types and adds them with new numbers and names,
// unlike a restore, which keeps the numbers. Returns true only if the records were added. Group
// sizes are checked before the add, so an oversized group stops the paste with the document
// unchanged.
bool MRVAddressDocument::pasteRecordsFromArchive_drop_andType(std::span<const std::uint8_t> archive,
                                                              std::int32_t drop, int mask) {
    MRV_LOG_DEBUG("paste Records");
    const auto records = dataController_->pasteRecordsFromArchive_drop_andType(archive, drop, mask);
    // Data that is no record list is nothing to paste, not an overflow.
    if (!records) return false;
    // An archive from another program may hold a group the device cannot take whole.
    if (dataController_->groupsWithinMemberLimits(*records) &&
        addRecordsFromArray_renumber_rename(&*records, true, true)) {
        // Selects the same list that was handed to the add, so the pasted records are the ones
        // highlighted.
        forEachView([&](MRVAddressDocumentView& w) { w.selectAndScrollToRecords(*records); });
        return true;
    }
    // Reached both for a group that is too large and for records that could not be added; the two
    // share one message.
    showAddMultiSheet();
    return false;
}

void MRVAddressDocument::showAddMultiSheet() {
    auto alert = addMultiAlert("Error: Maximum number of data exceeded.",
                               "Delete unused data and try again.");
    // Uses the first window for a sheet, and a modal alert when the document has no window to
    // attach it to.
    QWidget* window = windowControllers().empty() ? nullptr : windowControllers().front()->window();
    if (window != nullptr) {
        alert.beginSheetModalForWindow(*window, [](platform::ui::ModalResponse) {});
    } else {
        alert.runModal();
    }
}

bool MRVAddressDocument::validatePasteRecords(int mask) {
    return dataController_->getValidatePasteRecords(mask);
}

bool MRVAddressDocument::validatePasteRecordsPCFaxSelected() {
    return dataController_->validatePasteRecordsPCFaxSelected();
}

void MRVAddressDocument::resetCliboardData() {
    // 31 is 15 for the device types plus 16 for PC-fax, so records of either sort are found.
    const auto types = dataController_->pboardTypesForAddressTypes(31);
    auto& board = pasteboard();
    if (!types) return;
    const auto type = board.availableTypeFromArray(*types);
    if (!type) return;
    const auto data = board.dataForType(*type);
    // Clears only when the board holds data in one of the editor's own types, so text or images
    // copied elsewhere stay available.
    if (data && !data->empty()) board.clearContents();
}

void MRVAddressDocument::aboutApp() { MRVAboutPanelController::aboutPanel().runModal(); }

void MRVAddressDocument::preferencesApp() {
    MRVPreferencesPanelController::preferencesPanel().runModal();
}

void MRVAddressDocument::helpApp() {
    comKorvalenNdLoomfieldScannerMRVHelpUtils::openPageFromHelpBook_withPath(std::nullopt,
                                                                             std::nullopt);
}
