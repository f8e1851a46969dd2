// Backup and restore of the device address book the document shows: a backup file written from
// the records as shown (after an optional save to the device), and a backup file read back in
// place of the device records. Neither talks to the device; a restored book reaches it with
// the next save.
#include "Contavel/AddBookClass/MRVAddressDocument.h"
#include "Contavel/AddBookClass/MRVAddressDocumentView.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVAddressGlobals.h"
#include "FWKCTVCommon/Controller/MRVBackupFile.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"
#include "platform/ui/window/SavePanel.h"

using Facade = comKorvalenNdLoomfieldScannerMRVAddressBookCommon;
using Datas = comKorvalenNdLoomfieldScannerMRVRecordDatas;

namespace {

constexpr platform::ui::ModalResponse kFirstButton = 1000;

}  // namespace

void MRVAddressDocument::showFilePanel(
    std::shared_ptr<platform::ui::SavePanel> panel,
    std::function<void(platform::ui::SavePanel&, platform::ui::ModalResponse)> completion) {
    QWidget* window = windowControllers().empty() ? nullptr : windowControllers().front()->window();
    if (window == nullptr) {
        const platform::ui::ModalResponse code = panel->runModal();
        completion(*panel, code);
        return;
    }
    // The panel lives until its sheet has ended.
    platform::ui::SavePanel& shown = *panel;
    shown.beginSheetModalForWindow(
        *window, [panel = std::move(panel), completion = std::move(completion)](
                     platform::ui::ModalResponse code) { completion(*panel, code); });
}

void MRVAddressDocument::backupDeviceAddrs() {
    if (!dataController_->isDeviceDataChanged()) {
        backupAddressDocument();
        return;
    }
    showSheet(mrvWarningAlert(mrvMessageText("IDS_MSG_UPDATEBACKUP"), "",
                              {YesButtonLabel(), NoButtonLabel()}),
              [this](platform::ui::ModalResponse code) {
                  saveForBackupSheetDidEnd_returnCode_contextInfo(code);
              });
}

void MRVAddressDocument::saveForBackupSheetDidEnd_returnCode_contextInfo(
    platform::ui::ModalResponse code) {
    if (code != kFirstButton) {
        backupAddressDocument();
        return;
    }
    saveDocumentWithDelegate_didSaveSelector_contextInfo(
        this,
        platform::ui::documentSelector(&MRVAddressDocument::document_didSaveForBackup_contextInfo),
        nullptr);
}

void MRVAddressDocument::document_didSaveForBackup_contextInfo(platform::ui::Document&, bool,
                                                               void*) {
    // A failed save has shown its own alert; the records as shown are backed up either way.
    backupAddressDocument();
}

void MRVAddressDocument::backupAddressDocument() {
    std::shared_ptr<platform::ui::SavePanel> panel = platform::ui::SavePanel::savePanel();
    panel->setAllowedFileTypes({"ndk"});
    panel->setPrompt(mrvMessageText("IDBACKUP"));
    panel->setNameFieldLabel(mrvMessageText("IDBACKUPTO_SAVE_PANEL"));
    showFilePanel(std::move(panel), [this](platform::ui::SavePanel& shown,
                                           platform::ui::ModalResponse code) {
        if (code != platform::ui::ModalResponseOK) return;
        Facade facade(this);
        Datas data;
        writeRecordsTo(data);
        const std::string password;
        const std::uint32_t status =
            facade.Lstk_Backup_inRecordData_withFlag_inPassword(shown.path(), &data, 0, &password);
        showSheet(status == 0
                      ? mrvInfoAlert(mrvMessageText("IDS_MSG_BACKUP_END"), "", {OKButtonLabel()})
                      : mrvWarningAlert(mrvMessageText("IDS_ERRMSG_FILE_WRITEERROR"), "",
                                        {OKButtonLabel()}),
                  {});
    });
}

void MRVAddressDocument::restoreDeviceAddrs() {
    std::shared_ptr<platform::ui::SavePanel> panel = platform::ui::OpenPanel::openPanel();
    panel->setPrompt(mrvMessageText("IDRESTORE"));
    panel->setAllowedFileTypes({"ndk"});
    showFilePanel(std::move(panel), [this](platform::ui::SavePanel& shown,
                                           platform::ui::ModalResponse code) {
        if (code != platform::ui::ModalResponseOK) return;
        const std::string message = restoreFromBackupFile(shown.path());
        const std::string text = mrvMessageText(message);
        showSheet(message == "IDS_MSG_RESTORE_END" ? mrvInfoAlert(text, "", {OKButtonLabel()})
                                                   : mrvWarningAlert(text, "", {OKButtonLabel()}),
                  {});
    });
}

const char* MRVAddressDocument::restoreFromBackupFile(const std::string& path) {
    Facade facade(this);
    Datas data;
    const std::string password;
    std::uint32_t status =
        facade.Lstk_Restore_outRecordData_withFlag_inPassword_connectingDeviceInfo(
            path, &data, 0, &password, connectingDeviceInfor_.get());
    if (status == kMRVBackupFormatError) return "IDS_ERRMSG_FILE_BROKEN";
    if (status != 0) return "IDS_ERRMSG_FILE_READERROR";
    forEachView([](MRVAddressDocumentView& w) { w.selectTypesToGang(kMRVAddressTypeAllDevice); });
    removeRecordsInArray(recordsOfTypes(kMRVAddressTypeAllDevice));
    // The numbers are what the device dials by: kept as stored, and every restored record
    // counts as changed so that the next save writes it.
    addRecordsFrom_renumber(data, false);
    for (const Pointer& record : recordsOfTypes(kMRVAddressTypeAllDevice)) {
        record->setChangeCount(1);
    }
    forEachView([](MRVAddressDocumentView& w) { w.refreshListView(); });
    return "IDS_MSG_RESTORE_END";
}
