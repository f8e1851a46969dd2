// The editor's one document: the device's address book and the current PC-fax file in a record
// store. It adopts every record it holds (their delegate), so every edit goes to its undo
// manager; adding and removing records is undoable too, and each change reaches the main window.
// It also carries the new, edit, copy and paste commands of the main window. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Contavel/AddBookClass/MRVMainWindowControllerDelegate.h"
#include "Contavel/AddBookClass/PanelController/MRVEmailSettingsDocument.h"
#include "Contavel/AddBookClass/PanelController/MRVRecordChangeDelegate.h"
#include "Contavel/AddBookClass/comKorvalenNdLoomfieldScannerMRVDataController.h"
#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVDeviceInformation.h"
#include "FWKCTVCommon/Controller/MRVPasswordAndProgressDelegate.h"
#include "FWKCTVCommon/Model/MRVRecordDelegate.h"
#include "platform/plist/PlistValue.h"
#include "platform/ui/window/Document.h"
#include "platform/ui/window/ModalResponse.h"

class MRVAddressDocumentView;
class comKorvalenNdLoomfieldScannerMRVImportInfo;
class QWidget;
class MRVProgressDialogController;

namespace platform::ui {
class Alert;
class Pasteboard;
class SavePanel;
}  // namespace platform::ui

class MRVAddressDocument : public platform::ui::Document,
                           public MRVRecordChangeDelegate,
                           public MRVRecordDelegate,
                           public MRVMainWindowControllerDelegate,
                           public MRVEmailSettingsDocument,
                           public MRVPasswordAndProgressDelegate {
public:
    using Record = comKorvalenNdLoomfieldScannerMRVAddressRecord;
    using Pointer = MRVAddressRecordPointer;
    using Records = std::vector<Pointer>;
    using Text = Record::Text;
    using DeviceInformation = comKorvalenNdLoomfieldScannerMRVDeviceInformation;
    using Datas = comKorvalenNdLoomfieldScannerMRVRecordDatas;

    MRVAddressDocument();
    ~MRVAddressDocument() override;

    // Set once a document window has been shown; never cleared.
    static bool firstDocumentOpened();
    static void setFirstDocumentOpened(bool opened);

    std::string windowNibName() const { return "Document"; }
    // The main window with its menu bar, made and shown by the window layer, which builds on
    // the document; the document tells its windows what changed through MRVAddressDocumentView.
    void makeWindowControllers() override;
    void showWindows() override;

    comKorvalenNdLoomfieldScannerMRVDataController& dataController() { return *dataController_; }
    comKorvalenNdLoomfieldScannerMRVDeviceInformation& connectingDeviceInfor() {
        return *connectingDeviceInfor_;
    }

    // Queries, answered by the record store.
    Records recordsOfTypes(int mask) override;
    Records recordsOfClass(const MRVRecordKind& kind) override;
    Records sortedRecordsOfClass(const MRVRecordKind& kind) override;
    Pointer recordOfClass_number(const MRVRecordKind& kind, std::int32_t number) override;
    Pointer recordOfClass_name(const MRVRecordKind& kind, const Text& name) override;
    Pointer recordOfClass_number_excludes(const MRVRecordKind& kind, std::int32_t number,
                                          const Record* excluded) override;
    Pointer recordOfClass_name_faxNumber_excludes(const MRVRecordKind& kind, const Text& name,
                                                  const Text& faxNumber,
                                                  const Record* excluded) override;
    Pointer recordOfClass_name_mailAddress_excludes(const MRVRecordKind& kind, const Text& name,
                                                    const Text& mailAddress,
                                                    const Record* excluded) override;
    Pointer recordOfClass_name_mailAddress_faxNumber_excludes(const MRVRecordKind& kind,
                                                              const Text& name,
                                                              const Text& mailAddress,
                                                              const Text& faxNumber,
                                                              const Record* excluded) override;
    Pointer recordOfClass_name_server_excludes(const MRVRecordKind& kind, const Text& name,
                                               const Text& server, const Record* excluded) override;
    std::optional<MRVRecordSet> membershipOfAddress(const Pointer& record) override;
    Records sortedMembershipByNameOfAddress(const Pointer& record) override;

    // View state.
    Records& getRecordsInListView() override { return dataController_->recordsInListView(); }
    void setRecordsInListView(const Records& records);
    Pointer getRecordInDetailView() override { return dataController_->recordInDetailView(); }
    void setCurrentRecordInDetailView(const Pointer& record) override;
    bool isDeviceDataShow() override { return dataController_->isDeviceDataShowing(); }
    void setDeviceDataShowing(bool showing) override;
    void setDeviceDataDeleted(bool deleted) override;
    void setMyFaxDataDeleted(bool deleted) override;

    // Changes, each undoable; absent arguments are ignored.
    void addRecord(const Pointer& record) override;
    void addRecordsFromArray(const Records& records);
    // False, adding nothing, when renumbering would overflow a kind or there is no list.
    bool addRecordsFromArray_renumber_rename(const Records* records, bool renumber, bool rename);
    void removeRecord(const Pointer& record);
    void removeRecordsInArray(const Records& records) override;
    void prepareToRemove_fromAddresses_groups(const MRVRecordSet* removing,
                                              const Records* addresses, const Records& groups);
    void setMembership_ofAddress(const MRVRecordSet& groups, const Pointer& address) override;
    void validateGroupMembers() override;

    // E-mail settings: plain texts, so that saving can compare them with the last read ones.
    std::optional<std::string> emailSubject() override;
    std::optional<std::string> emailBody() override;
    void setEmailSubject(const std::optional<std::string>& subject) override;
    void setEmailBody(const std::optional<std::string>& body) override;
    void editEmailSettings();

    // MRVRecordDelegate.
    platform::ui::UndoManager* undoManagerRecord() override { return &undoManager(); }
    void recordDidChange(Record& record) override;
    void addressRecordChangedMembership(Record& record) override;
    void recordWillChangeNumber_number(Record& record, std::int32_t number) override;

    // New, edit, copy and paste.
    const MRVRecordKind* newRecordByTreeWithType(int mask) override;
    void newAddressRecord_andType(const MRVRecordKind* recordClass, int mask) override;
    void editRecord(const Pointer& record) override;
    void copyRecords_andBoardType(const Records& records,
                                  const std::optional<std::string>& boardType) override;
    void pasteRecords(int mask) override;
    bool pasteRecordsFromArchive_drop_andType(std::span<const std::uint8_t> archive,
                                              std::int32_t drop, int mask) override;
    bool validatePasteRecords(int mask) override;
    bool validatePasteRecordsPCFaxSelected() override;
    void resetCliboardData();

    // The application commands the document answers.
    void aboutApp();
    void preferencesApp();
    void helpApp();
    // The accessory views of the import and export file panels (layout "OpenSave", loaded on
    // first use), one chooser each: titled, and the fax and e-mail cells enabled only while
    // device data are shown; while they are hidden the PC-fax cell is selected. Called before
    // either panel shows.
    void setupControlTitles();
    QWidget* importAccessory();
    QWidget* exportAccessory();

    // Destination device: the launch arguments of the direct-fax plug-in, the user defaults or
    // the connection method panel. Addresses from either may only name a host (and port).
    void setupDocumentAfterShowing();
    std::uint32_t setDestinationDeviceFromDFAX();
    void saveDefaultsFromDFAX();
    std::uint32_t setDestinationDeviceFromUserDefaults();
    bool connectionMethodPanel();

    // Reading and updating the device; none on failure, its status through the pointer.
    std::shared_ptr<Datas> connectionLoop(std::uint32_t* status);
    std::shared_ptr<Datas> readFromDevice(std::uint32_t* status);
    std::shared_ptr<Datas> updateDevice_error(const Datas* newData, std::uint32_t* status);
    void addRecordsFrom_renumber(const Datas& data, bool renumber);
    void writeRecordsTo(Datas& data);

    // Commands: reload and change device, each asking first when device data changed.
    void reloadFromDevice();
    void reloadDataFromDevice();
    void connectionMethod();
    void selectConnectionDevice();
    std::uint32_t reloadConnectionDevice();
    void deviceDidChange();
    // Whether a command of the given action may run now; none: the inherited rule decides.
    std::optional<bool> validateUserInterfaceItem(std::string_view action);

    // Backup and restore of the device records through backup files (no device talk): backup
    // first offers to save unsaved device changes; restore replaces the device records, keeping
    // their numbers, and leaves them changed for the next save.
    void backupDeviceAddrs();
    void saveForBackupSheetDidEnd_returnCode_contextInfo(platform::ui::ModalResponse code);
    void document_didSaveForBackup_contextInfo(platform::ui::Document& document, bool didSave,
                                               void* contextInfo);
    void backupAddressDocument();
    void restoreDeviceAddrs();
    // The message key of the outcome; the document is unchanged unless it is the success one.
    const char* restoreFromBackupFile(const std::string& path);

    // CSV import into the kind chosen in the accessory (within the room left), export of the
    // chosen kind, and the LDAP import wizard.
    void import_();
    void importPanelDidEnd_returnCode(platform::ui::SavePanel& panel,
                                      platform::ui::ModalResponse code);
    void export_();
    void exportPanelDidEnd_returnCode(platform::ui::SavePanel& panel,
                                      platform::ui::ModalResponse code);
    void importDataLDAP();
    // True (after a warning sheet) when the records exceed the room of the import kind.
    bool checkMaxRecord(const Records& records);
    // Most records of the kind (0 device fax, 1 device e-mail, 2 PC fax) less those held.
    std::uint32_t freeRoomOfKind(int kind);

    // The message and informative texts of a device status.
    static std::pair<std::string, std::string> DeviceAlertMessage(std::uint32_t status);
    void showRetrievalSuccessSheet();

    // The edited state follows the records: cleared (after the current event) only when
    // neither side holds a change.
    void clearDeviceUpdateChangedCount();
    void clearMyFaxUpdateChangedCount();
    void clearUpdateChangeCount();
    // Closing and saving: the PC-fax file first, then the device while its data are shown.
    void canCloseDocumentWithDelegate_shouldCloseSelector_contextInfo(
        platform::ui::DocumentDelegate* delegate,
        platform::ui::DocumentSelector shouldCloseSelector, void* contextInfo) override;
    void saveDocumentWithDelegate_didSaveSelector_contextInfo(
        platform::ui::DocumentDelegate* delegate, platform::ui::DocumentSelector didSaveSelector,
        void* contextInfo) override;

    // The current PC-fax address file, in the folder the facade names.
    static std::string getInitMyFaxFileName();
    static std::optional<std::string> getMyFaxFileDirectory();
    static std::string getMyFaxFileNameFrom(const std::string& name);
    std::string getMyFaxFileNameFromConfig();
    // Undoable: each call registers the opposite step.
    void saveMyFaxFileNameToConfigFrom(const std::string& name);
    std::shared_ptr<Datas> readMyFaxFileFromLSTK(const std::string& path);
    bool readMyFaxFile(const std::string& path);
    void addMyFaxRecordsFrom_renumber(const Datas& data, bool renumber);
    std::uint32_t writeMyFaxRecordsTo(Datas& data);
    bool saveMyFaxData(bool interactive);
    void initMyFax();
    void newMyFaxFile();
    void openMyFaxFile();

    // Device model information: the model list entry of the device about to be read.
    std::uint32_t getDeviceAnsiFlagAndPabVersionInfo();
    std::optional<DeviceInformation>
    getServerSMBAndFTPInfoWithUsbVendorID_UsbProductId_withBonjourName_WithProductName(
        std::optional<std::uint32_t> vendorID, std::optional<std::uint32_t> productID,
        const std::optional<std::string>& bonjourName,
        const std::optional<std::string>& productName);
    // The entries under "devices" of the main bundle's "DeviceMatching"; none when missing.
    std::optional<platform::PlistValue::Array> deviceListFromDeviceMatching();
    void saveServerSmbAnsiFtpAnsiPabVersionInformation(const DeviceInformation* information);
    std::string getProductNameByIquiry();

    // The facade's password prompt and progress window (any thread, as the facade calls them).
    std::string requestCertificatePassword_andBundle_digitsModeOn_outCancel(
        const std::string& prompt, const platform::BundleInfo& bundle, bool digitsModeOn,
        bool* outCancel) override;
    void progressShowStart_andBundle_enableCancel_isIndeterminate(
        const std::string& caption, const platform::BundleInfo& bundle, bool enableCancel,
        bool isIndeterminate) override;
    void waitTillProgressDialogShow() override;
    void progressShowUpdateWithPercent(float percent) override;
    bool progressShowIfHasReqCancel() override;
    void progressShowEnd() override;

    // The pasteboard copy and paste use (not owned; nullptr: the general one). For tests.
    void setPasteboardForTesting(platform::ui::Pasteboard* pasteboard);

private:
    void forEachView(const std::function<void(MRVAddressDocumentView&)>& call);
    void refreshAfterAdding();
    void refreshAfterRemoving(const Records& removed);
    void refreshChangedRecord(Record& record, bool rebuildList);
    void registerUndo(std::function<void()> action);
    bool fitsEveryKind(const Records& records);
    void askBeforeDroppingDeviceEdits(void (MRVAddressDocument::*onYes)());
    bool emailSettingsChangedSinceRead();
    bool deviceEditsPending();
    void showDeviceData();
    // On the document window; application-modal when it has none.
    void showSheet(platform::ui::Alert alert,
                   std::function<void(platform::ui::ModalResponse)> completion);
    // On the document window; application-modal when it has none. The panel lives until
    // `completion` has run.
    void showFilePanel(
        std::shared_ptr<platform::ui::SavePanel> panel,
        std::function<void(platform::ui::SavePanel&, platform::ui::ModalResponse)> completion);
    bool runImportWizard(comKorvalenNdLoomfieldScannerMRVImportInfo& param);
    bool loadOpenSaveAccessories();
    static int selectedCellOf(QWidget* accessory, const char* matrixName);
    // `done`: news of a finished command (information icon), else a problem.
    void showMessageSheet(const std::string& message, bool done = false);
    void takeReadData(const std::shared_ptr<Datas>& data);
    std::uint32_t certifyPassword();
    static bool storedAddressIsHost();
    struct SaveCallback {
        platform::ui::DocumentDelegate* delegate = nullptr;
        platform::ui::DocumentSelector selector = nullptr;
        void* contextInfo = nullptr;
        bool flag = false;
    };
    // None without a delegate and a selector: nobody waits for the answer.
    std::shared_ptr<SaveCallback> makeCallback(platform::ui::DocumentDelegate* delegate,
                                               platform::ui::DocumentSelector selector,
                                               void* contextInfo);
    void answerCallback(const std::shared_ptr<SaveCallback>& callback, bool flag);
    void closeSheetDidEnd_returnCode(platform::ui::ModalResponse code,
                                     const std::shared_ptr<SaveCallback>& callback);
    void showSaveSuccessSheet(const std::shared_ptr<SaveCallback>& callback,
                              const char* messageKey);
    void savedSheetDidEnd(const std::shared_ptr<SaveCallback>& callback);
    void scheduleClearUpdateChangeCount();
    void changeMyFaxFileName(const std::string& name);
    void replaceMyFaxRecords(const Datas& data);
    std::uint32_t saveMyFaxAsNewFile(const Datas& data, Datas& result);
    void showDeviceAlertSheet(std::uint32_t status);
    void showAddMultiSheet();
    platform::ui::Pasteboard& pasteboard();

    std::unique_ptr<comKorvalenNdLoomfieldScannerMRVDataController> dataController_;
    std::unique_ptr<comKorvalenNdLoomfieldScannerMRVDeviceInformation> connectingDeviceInfor_;
    // Pending answers of the close question and of saves, kept until answered.
    std::vector<std::shared_ptr<SaveCallback>> saveCallbackArray_;
    // Late calls queued on the main loop check that the document still lives.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
    std::unique_ptr<QWidget> importAccessory_;
    std::unique_ptr<QWidget> exportAccessory_;
    // The progress window of the running device operation, under the dialog lock. A start
    // that could show no window is remembered until the operation ends it, so that its
    // worker does not wait for a window that never comes.
    std::shared_ptr<MRVProgressDialogController> processDialog_;
    bool progressStartFailed_ = false;
    platform::ui::Pasteboard* pasteboard_ = nullptr;
};
