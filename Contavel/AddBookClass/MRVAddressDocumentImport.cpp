// The document's import and export commands: CSV files through the facade, within the room the
// address book has left, and the LDAP import wizard (destination, select, confirm).
#include "Contavel/AddBookClass/Import/MRVImportConfirmDataController.h"
#include "Contavel/AddBookClass/Import/MRVImportPanelController.h"
#include "Contavel/AddBookClass/Import/MRVImportSelectDataController.h"
#include "Contavel/AddBookClass/MRVAddressDocument.h"
#include "Contavel/AddBookClass/MRVAddressDocumentView.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVAddressGlobals.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"
#include "Logger/Logger.h"
#include "platform/text/StringFormat.h"
#include "platform/ui/controls/Matrix.h"
#include "platform/ui/window/SavePanel.h"

using Facade = comKorvalenNdLoomfieldScannerMRVAddressBookCommon;
using Datas = comKorvalenNdLoomfieldScannerMRVRecordDatas;

namespace {

// A status of its own among the failures: no record could be taken from the file, which gets a
// different text than a file that could not be read.
constexpr std::uint32_t kNothingToImport = 0x20000013;
// Modal results of the wizard's steps. In the confirm step 0 cancels and a value other than 0 and
// 1 means Back; in the select step a value other than 1 and -1 ends the wizard.
constexpr int kConfirmFinish = 1;
constexpr int kSelectNext = 1;
constexpr int kSelectBack = -1;

// The import kinds: 0 device fax, 1 device e-mail, 2 PC fax.
bool isImportKind(int kind) { return kind >= 0 && kind <= 2; }

// The kind is used as an index as it stands, so callers must have passed it through isImportKind()
// first. Kind 2, for example, gives mask 16.
int kindMask(int kind) {
    static constexpr int kMasks[] = {2, 4, 16};
    return kMasks[kind];
}

// A message of the default table, or `fallbackKey`'s when it is missing.
std::string messageOr(const char* key, const char* fallbackKey) {
    // A missing message can come back empty or as its own key, so both are tested before the
    // fallback is looked up.
    std::string text = mrvMessageText(key);
    return text.empty() || text == key ? mrvMessageText(fallbackKey) : text;
}

}  // namespace

// Gives how many more records of `kind` fit: the kind's maximum less the records in the
// controller's current data. An unknown kind has no room, so callers that compare against the
// result add nothing for it.
std::uint32_t MRVAddressDocument::freeRoomOfKind(int kind) {
    const Datas& data = dataController_->currentData();
    std::int64_t max = 0, used = 0;
    switch (kind) {
        case 0:
            max = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::classKind().maxNumber();
            used = static_cast<std::int64_t>(data.deviceFaxAddrs().size());
            break;
        case 1:
            max = comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress::classKind().maxNumber();
            used = static_cast<std::int64_t>(data.deviceEmailAddrs().size());
            break;
        case 2:
            max = comKorvalenNdLoomfieldScannerMRVMyFaxAddress::classKind().maxNumber();
            used = static_cast<std::int64_t>(data.myFaxAddrs().size());
            break;
        default:
            return 0;
    }
    // The comparison comes before the cast because a book at or over its maximum would otherwise
    // turn a negative difference into a huge unsigned room. A maximum of 200 with 195 used gives
    // 5.
    return max > used ? static_cast<std::uint32_t>(max - used) : 0;
}

// Returns -1 when the accessory or the matrix is not there. isImportKind() rejects that value, so
// callers need no separate check for a missing control.
int MRVAddressDocument::selectedCellOf(QWidget* accessory, const char* matrixName) {
    auto* matrix =
        accessory != nullptr ? accessory->findChild<platform::ui::Matrix*>(matrixName) : nullptr;
    return matrix != nullptr ? matrix->selectedTag() : -1;
}

// `done` chooses between the information and the warning style. The sheet has no follow-up, so
// nothing may depend on when the user closes it.
void MRVAddressDocument::showMessageSheet(const std::string& message, bool done) {
    showSheet(done ? mrvInfoAlert(message, "", {OKButtonLabel()})
                   : mrvWarningAlert(message, "", {OKButtonLabel()}),
              {});
}

void MRVAddressDocument::import_() {
    setupControlTitles();
    std::shared_ptr<platform::ui::SavePanel> panel = platform::ui::OpenPanel::openPanel();
    panel->setAccessoryView(importAccessory());
    panel->setPrompt(mrvMessageText("IDIMPORT"));
    panel->setAllowedFileTypes({"csv"});
    // The rest of the import runs from this callback once the panel is answered. It holds a plain
    // `this`, so the document must still exist then.
    showFilePanel(std::move(panel),
                  [this](platform::ui::SavePanel& shown, platform::ui::ModalResponse code) {
                      importPanelDidEnd_returnCode(shown, code);
                  });
}

void MRVAddressDocument::importPanelDidEnd_returnCode(platform::ui::SavePanel& panel,
                                                      platform::ui::ModalResponse code) {
    if (code != platform::ui::ModalResponseOK) return;
    // The kind is read when the panel closes, not when it opens, so it is the user's last choice
    // in the accessory.
    const int kind = selectedCellOf(importAccessory(), "importToMatrix");
    if (!isImportKind(kind)) {
        MRV_LOG_ERROR("input param invalid");
        return;
    }
    Facade facade(this);
    Datas data;
    // The room is fixed before the file is read and handed over as the limit of the matching kind.
    // With 195 of 200 faxes used, a file of ten rows brings in five.
    const std::uint32_t room = freeRoomOfKind(kind);
    if (kind == 0) facade.LSTKData_SetLimit_Fax_inLimit(&data, room);
    if (kind == 1) facade.LSTKData_SetLimit_Email_inLimit(&data, room);
    if (kind == 2) facade.LSTKData_SetLimit_MyFax_inLimit(&data, room);
    std::uint32_t imported = 0;
    const std::uint32_t status =
        facade.Lstk_Import_infilePath_inImportTo_outRecordData_withFlag_outImportedNumb(
            0, panel.path(), static_cast<std::uint32_t>(kind), &data, 0, &imported);
    if (status == kMRVFacadeCancelled) return;
    // Must come before the general test for failure: this status is not 0 either and would be
    // reported as a read error.
    if (status == kNothingToImport) {
        showMessageSheet(messageOr("IDS_IMPFILE_WRN_CANNOTIMPORT", "IDS_MSG_IMPORT_END"));
        return;
    }
    if (status != 0) {
        showMessageSheet(mrvMessageText("IDS_ERRMSG_FILE_READERROR"));
        return;
    }
    forEachView([kind](MRVAddressDocumentView& w) { w.selectTypesToGang(kindMask(kind)); });
    // PC fax records have an adding method of their own; both device kinds share the other one.
    if (kind == 2) {
        addMyFaxRecordsFrom_renumber(data, true);
    } else {
        addRecordsFrom_renumber(data, true);
    }
    // The text with the count is used if the table has it, else the plain closing message. An
    // absent text is recognised as in messageOr(), by being empty or equal to its key.
    const std::string format = mrvMessageText("IDS_MSG_IMPORT_NUM");
    showMessageSheet(format.empty() || format == "IDS_MSG_IMPORT_NUM"
                         ? mrvMessageText("IDS_MSG_IMPORT_END")
                         : platform::text::formatString(format, {static_cast<int>(imported)}),
                     true);
}

void MRVAddressDocument::export_() {
    setupControlTitles();
    std::shared_ptr<platform::ui::SavePanel> panel = platform::ui::SavePanel::savePanel();
    panel->setAllowedFileTypes({"csv"});
    panel->setAccessoryView(exportAccessory());
    panel->setPrompt(mrvMessageText("IDEXPORT"));
    panel->setNameFieldLabel(mrvMessageText("IDEXPORTTO_SAVE_PANEL"));
    showFilePanel(std::move(panel),
                  [this](platform::ui::SavePanel& shown, platform::ui::ModalResponse code) {
                      exportPanelDidEnd_returnCode(shown, code);
                  });
}

void MRVAddressDocument::exportPanelDidEnd_returnCode(platform::ui::SavePanel& panel,
                                                      platform::ui::ModalResponse code) {
    if (code != platform::ui::ModalResponseOK) return;
    const int kind = selectedCellOf(exportAccessory(), "exportFromMatrix");
    // No kind is no file: the facade writes nothing for it and would answer success.
    if (!isImportKind(kind)) {
        MRV_LOG_ERROR("input param invalid");
        showMessageSheet(mrvMessageText("IDS_ERRMSG_FILE_WRITEERROR"));
        return;
    }
    Facade facade(this);
    Datas data;
    // Both device kinds fill the data the same way, so the kind passed to the facade below is what
    // tells a fax export from an e-mail export.
    if (kind == 0 || kind == 1) {
        writeRecordsTo(data);
    } else {
        writeMyFaxRecordsTo(data);
    }
    const std::uint32_t status = facade.Lstk_Export_inImportFrom_inRecordData_withFlag(
        panel.path(), static_cast<std::uint32_t>(kind), &data, 0);
    if (status == kMRVFacadeCancelled) return;
    showMessageSheet(
        mrvMessageText(status == 0 ? "IDS_MSG_EXPORT_END" : "IDS_ERRMSG_FILE_WRITEERROR"),
        status == 0);
}

// Returns true when the records do not fit, after showing a warning that names the room left. With
// room for 2, two records give false and three give true. Without a valid kind in the import
// accessory the answer is false and no message appears.
bool MRVAddressDocument::checkMaxRecord(const Records& records) {
    const int kind = selectedCellOf(importAccessory(), "importToMatrix");
    if (!isImportKind(kind)) return false;
    const std::uint32_t room = freeRoomOfKind(kind);
    if (room >= records.size()) return false;
    showMessageSheet(platform::text::formatString(mrvMessageText("IDS_IMPFILE_WRN_LIMITOVERCUT"),
                                                  {static_cast<int>(room)}));
    return true;
}

// Runs destination, select and confirm on one shared `param`, so choices and picks survive going
// back and forth. Returns true only for Finish; cancelling any step returns false.
bool MRVAddressDocument::runImportWizard(comKorvalenNdLoomfieldScannerMRVImportInfo& param) {
    // Stays true until the confirm step is left by Back, which leads to the select step without
    // showing the destination panel. Back in the select step sets it again.
    bool atDestination = true;
    for (;;) {
        if (atDestination && !MRVImportPanelController::runModalWith(&param)) return false;
        const int selected = MRVImportSelectDataController::runModalWith(&param);
        if (selected == kSelectBack) {
            atDestination = true;
            continue;
        }
        if (selected != kSelectNext) return false;
        const int confirmed = MRVImportConfirmDataController::runModalWith(&param);
        if (confirmed == kConfirmFinish) return true;
        if (confirmed == 0) return false;
        atDestination = false;  // Back: the select step again
    }
}

void MRVAddressDocument::importDataLDAP() {
    auto param = comKorvalenNdLoomfieldScannerMRVImportInfo::info();
    param->setIsDeviceDataShowing(dataController_->isDeviceDataShowing());
    if (!runImportWizard(*param)) return;
    const int kind = param->importTo();
    if (!isImportKind(kind)) {
        MRV_LOG_ERROR("importTo invalid");
        return;
    }
    // A reference into the wizard's own list, so the cut below shortens that list itself.
    Records& picked = param->toArray();
    const std::uint32_t room = freeRoomOfKind(kind);
    if (picked.size() > room) {
        mrvRunWarningAlert(
            platform::text::formatString(mrvMessageText("IDS_IMPFILE_WRN_LIMITOVERCUT"),
                                         {static_cast<int>(room)}),
            "", {OKButtonLabel()});
        // Keeps the picks made first: with room for 3, seven picks become the first three. With no
        // room the list ends up empty, and the warning is the last thing the user sees.
        picked.resize(room);
    }
    if (picked.empty()) return;
    // Taken after the cut, so the views below select just the records that were added.
    const Records added = picked;
    addRecordsFromArray_renumber_rename(&added, true, false);
    forEachView([&](MRVAddressDocumentView& w) { w.selectAndScrollToRecords(added); });
    mrvInfoAlert(mrvMessageText("IDS_MSG_IMPORT_END"), "", {OKButtonLabel()}).runModal();
    forEachView([kind](MRVAddressDocumentView& w) { w.selectTypesToGang(kindMask(kind)); });
}
