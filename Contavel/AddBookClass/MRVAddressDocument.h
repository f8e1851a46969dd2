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

#include "Contavel/AddBookClass/MainWindow/MRVMainWindowControllerDelegate.h"
#include "Contavel/AddBookClass/PanelController/MRVEmailSettingsDocument.h"
#include "Contavel/AddBookClass/PanelController/MRVRecordChangeDelegate.h"
#include "Contavel/AddBookClass/comKorvalenNdLoomfieldScannerMRVDataController.h"
#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVDeviceInformation.h"
#include "FWKCTVCommon/Model/MRVRecordDelegate.h"
#include "platform/ui/window/Document.h"

class MRVMainWindowController;

namespace platform::ui {
class Pasteboard;
}

class MRVAddressDocument : public platform::ui::Document,
                           public MRVRecordChangeDelegate,
                           public MRVRecordDelegate,
                           public MRVMainWindowControllerDelegate,
                           public MRVEmailSettingsDocument {
public:
    using Record = comKorvalenNdLoomfieldScannerMRVAddressRecord;
    using Pointer = MRVAddressRecordPointer;
    using Records = std::vector<Pointer>;
    using Text = Record::Text;

    MRVAddressDocument();
    ~MRVAddressDocument() override;

    // Set once a document window has been shown; never cleared.
    static bool firstDocumentOpened();
    static void setFirstDocumentOpened(bool opened);

    std::string windowNibName() const { return "Document"; }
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

    // The pasteboard copy and paste use (not owned; nullptr: the general one). For tests.
    void setPasteboardForTesting(platform::ui::Pasteboard* pasteboard);

private:
    void forEachMainWindow(const std::function<void(MRVMainWindowController&)>& call);
    void refreshAfterAdding();
    void refreshAfterRemoving(const Records& removed);
    void refreshChangedRecord(Record& record, bool rebuildList);
    void registerUndo(std::function<void()> action);
    bool fitsEveryKind(const Records& records);
    void showAddMultiSheet();
    platform::ui::Pasteboard& pasteboard();

    std::unique_ptr<comKorvalenNdLoomfieldScannerMRVDataController> dataController_;
    std::unique_ptr<comKorvalenNdLoomfieldScannerMRVDeviceInformation> connectingDeviceInfor_;
    std::vector<std::function<void()>> saveCallbackArray_;
    platform::ui::Pasteboard* pasteboard_ = nullptr;
};
