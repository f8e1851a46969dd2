// Backup and restore commands of the document over the emulator's address book: the question
// before a backup with unsaved changes, the file read back by the tool, and restores that keep
// the stored numbers or refuse a set that cannot keep them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Common/testing/TestPaths.h"
#include "Contavel/AddBookClass/testing/MRVEmulatedDocumentTest.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxAddress.h"
#include "platform/testing/ShellCommand.h"
#include "tools/abook/AbookListing.h"

namespace {

namespace fs = std::filesystem;
using Facade = comKorvalenNdLoomfieldScannerMRVAddressBookCommon;
using Datas = comKorvalenNdLoomfieldScannerMRVRecordDatas;

std::string text(const char* key) { return mrvMessageText(key); }

// Fixture for driving the document's backup and restore commands without a person at the screen.
// Answers to panels and alerts are queued in user_ before a command runs, in the order the command
// will ask for them, and the tests then compare listings, alert texts and device command counts.
class BackupRestore : public MRVEmulatedDocumentTest {
protected:
    // Goes through writeRecordsTo, the same call the document's backup uses, so the listing shows
    // what a backup taken now would hold.
    std::string shownListing() {
        Datas data;
        document_->writeRecordsTo(data);
        return listingOf(data);
    }
    // A backup file of the listing's records, written by the facade.
    std::string backupOf(const std::string& listing) {
        std::string error;
        auto data = datasOfListing(listing, &error);
        EXPECT_TRUE(data) << error;
        // Every call uses the same path, so a test has to restore one set before it makes the
        // next.
        const std::string path = (folder_ / "set.ndk").string();
        const std::string password;
        // Written without a document, so sets that the document itself would refuse can still be
        // put in a file.
        EXPECT_EQ(Facade().Lstk_Backup_inRecordData_withFlag_inPassword(path, &*data, 0, &password),
                  0u);
        return path;
    }
    void restore(const std::string& path) {
        // Both answers must be queued first, because the command brings up the panel and then its
        // result alert. Success and failure each show one alert, so the same two answers fit every
        // outcome.
        user_.answerNextPanel(platform::ui::ModalResponseOK, {path});
        user_.answerNextAlertWithCode(1000);
        document_->restoreDeviceAddrs();
        // Lets pending sheet events run before the caller looks at the result.
        QApplication::processEvents();
    }
};

TEST_F(BackupRestore, WithoutChangesTheSavePanelComesAtOnceAndTheToolReadsTheFileBack) {
    const std::string path = (folder_ / "out.ndk").string();
    // Counted as a difference, so alerts shown before the command do not matter. Exactly one more
    // means that only the closing message appeared.
    const std::size_t alertsBefore = user_.shownAlerts().size();
    user_.answerNextPanel(platform::ui::ModalResponseOK, {path});
    user_.answerNextAlertWithCode(1000);
    document_->backupDeviceAddrs();
    QApplication::processEvents();
    ASSERT_EQ(user_.shownPanels().size(), 1u);
    EXPECT_TRUE(user_.shownPanels()[0].isSave);
    EXPECT_EQ(user_.shownPanels()[0].fileTypes, std::vector<std::string>{"ndk"});
    EXPECT_EQ(user_.shownPanels()[0].prompt, text("IDBACKUP"));
    ASSERT_EQ(user_.shownAlerts().size(), alertsBefore + 1) << "no question first";
    EXPECT_EQ(lastAlert(), text("IDS_MSG_BACKUP_END"));
    // The file is read by the separate command-line tool, so a mistake shared by the document's
    // own backup and restore would not hide here.
    EXPECT_EQ(shell_test::commandOutput(mfp::testing::BuildPath(MFP_ABOOK_TOOL) + " restore '" +
                                        path + "'"),
              shownListing());
    EXPECT_EQ(user_.unexpected(), 0u);
}

TEST_F(BackupRestore, YesSavesToTheDeviceFirstAndThePanelOpensAlsoAfterAFailedSave) {
    for (const bool deviceAnswers : {true, false}) {
        SCOPED_TRACE(deviceAnswers ? "saved" : "save failed");
        // The rename makes the device data count as changed, which is what brings up the question.
        // Each pass uses another name, so the second has a new change to save.
        document_->recordsOfTypes(2).front()->setName(std::string(deviceAnswers ? "Rita" : "Sam"));
        // With the server stopped the save cannot reach the device, which gives the failing pass.
        if (!deviceAnswers) http_->stop();
        const std::size_t commandsBefore = device_->commands().size();
        const std::size_t panelsBefore = user_.shownPanels().size();
        user_.answerNextAlertWithCode(1000);  // Yes: save first
        user_.answerNextAlertWithCode(1000);  // the save's own outcome
        // Cancelling ends the command before a file is written, so no backup result alert follows
        // and the save's outcome stays the last alert.
        user_.answerNextPanel(platform::ui::ModalResponseCancel);
        document_->backupDeviceAddrs();
        QApplication::processEvents();
        const auto& alerts = user_.shownAlerts();
        // Guards the index below: the question is the last but one alert, the save's outcome the
        // last.
        ASSERT_GE(alerts.size(), 2u);
        EXPECT_EQ(alerts[alerts.size() - 2].message, text("IDS_MSG_UPDATEBACKUP"));
        // Checks both directions: the success text must be last when the device answers, and must
        // not be when it does not.
        EXPECT_EQ(alerts.back().message == text("IDS_MSG_SAVESUCCESS"), deviceAnswers);
        // Holds in both passes because document_didSaveForBackup_contextInfo ignores whether the
        // save succeeded.
        EXPECT_EQ(user_.shownPanels().size(), panelsBefore + 1);
        if (deviceAnswers) {
            EXPECT_GT(device_->commands().size(), commandsBefore) << "written before the panel";
        }
    }
    EXPECT_EQ(user_.unexpected(), 0u);
}

TEST_F(BackupRestore, NoBacksUpTheRecordsAsShownWithTheirUnsavedChanges) {
    document_->recordsOfTypes(2).front()->setName(std::string("Unsaved Name"));
    const std::size_t commands = device_->commands().size();
    const std::string path = (folder_ / "shown.ndk").string();
    // A code other than 1000 goes straight to the backup without saving.
    user_.answerNextAlertWithCode(1001);  // No
    user_.answerNextPanel(platform::ui::ModalResponseOK, {path});
    user_.answerNextAlertWithCode(1000);
    document_->backupDeviceAddrs();
    QApplication::processEvents();
    EXPECT_EQ(lastAlert(), text("IDS_MSG_BACKUP_END"));
    EXPECT_EQ(device_->commands().size(), commands) << "nothing written to the device";
    const std::string restored = shell_test::commandOutput(mfp::testing::BuildPath(MFP_ABOOK_TOOL) +
                                                           " restore '" + path + "'");
    EXPECT_NE(restored.find("Unsaved Name"), std::string::npos) << restored;
    EXPECT_EQ(restored, shownListing());
    EXPECT_EQ(user_.unexpected(), 0u);
}

TEST_F(BackupRestore, RestoreKeepsTheStoredNumbersAndLeavesPCFaxRecordsAlone) {
    // Number 7 is not in the restored set, and the listing comparison further down also shows that
    // writeRecordsTo leaves this PC-fax record out.
    auto pc = comKorvalenNdLoomfieldScannerMRVMyFaxAddress::create();
    pc->setNumber(7);
    pc->setName(std::string("Office"));
    pc->setFaxNumber(std::string("0451555"));
    document_->addRecord(pc);
    // The numbers 1, 3 and 9 have gaps, so numbers handed out afresh would show up in the
    // comparison. The group refers to 3 and 9, which therefore have to stay as they are.
    const std::string listing =
        "fax\t1\tAnn\t0311\t0\t0\nfax\t3\tBob\t0312\t0\t0\nfax\t9\tCid\t0313\t0\t0\n"
        "fax-group\t2\tCrew\t3,9\n";
    const std::size_t commands = device_->commands().size();
    restore(backupOf(listing));
    EXPECT_EQ(lastAlert(), text("IDS_MSG_RESTORE_END"));
    EXPECT_NE(lastAlert().find("Save to write it to the device"), std::string::npos)
        << "the device is written by the next save, not by the restore";
    EXPECT_EQ(device_->commands().size(), commands);
    EXPECT_FALSE(user_.shownAlerts().back().warningStyle);
    EXPECT_EQ(shownListing(), listing);
    const auto pcRecords = document_->recordsOfTypes(16);
    ASSERT_EQ(pcRecords.size(), 1u);
    // Compares pointers: the record must be the same object, not an equal copy put back in its
    // place.
    EXPECT_EQ(pcRecords[0].get(), pc.get());
    EXPECT_TRUE(document_->dataController().isDeviceDataChanged());
    // Mask 15 covers the device types and 16 the PC-fax addresses. A count of 1 marks each
    // restored record for the next save.
    for (const auto& record : document_->recordsOfTypes(15)) EXPECT_EQ(record->changeCount(), 1);
    EXPECT_EQ(user_.unexpected(), 0u);
}

TEST_F(BackupRestore, SetsThatCannotKeepTheirNumbersAndDamagedFilesChangeNothing) {
    std::string overLimit;
    // The numbers 1 to 201 are distinct and above 0, so this set is not refused for the reason of
    // either case below.
    for (int number = 1; number <= 201; ++number) {
        overLimit +=
            "fax\t" + std::to_string(number) + "\tN" + std::to_string(number) + "\t0311\t0\t0\n";
    }
    const std::string before = shownListing();
    const struct {
        const char* what;
        std::string listing;
    } refused[] = {
        {"over the kind's limit", overLimit},
        {"one number twice", "fax\t4\tAnn\t0311\t0\t0\nfax\t4\tBob\t0312\t0\t0\n"},
        {"number 0", "fax\t0\tAnn\t0311\t0\t0\n"},
    };
    for (const auto& c : refused) {
        // The backup itself succeeds for these sets; the refusal comes on reading, before
        // restoreFromBackupFile removes a record.
        restore(backupOf(c.listing));
        EXPECT_EQ(lastAlert(), text("IDS_ERRMSG_FILE_BROKEN")) << c.what;
        EXPECT_EQ(shownListing(), before) << c.what;
    }

    const std::string good = backupOf("fax\t1\tAnn\t0311\t0\t0\n");
    const auto size = fs::file_size(good);
    // The set is valid before the cut, so the 40 missing bytes at the end are the only reason to
    // refuse it.
    fs::resize_file(good, size - 40);
    restore(good);
    EXPECT_EQ(lastAlert(), text("IDS_ERRMSG_FILE_BROKEN")) << "truncated";
    EXPECT_EQ(shownListing(), before);

    // A file that cannot be read gives another status than one with bad contents, and so another
    // message.
    restore((folder_ / "missing.ndk").string());
    EXPECT_EQ(lastAlert(), text("IDS_ERRMSG_FILE_READERROR"));
    EXPECT_EQ(shownListing(), before);
    // Checked after all the refusals: none of them may leave a record marked as changed.
    EXPECT_FALSE(document_->dataController().isDeviceDataChanged());
    EXPECT_EQ(user_.unexpected(), 0u);
}

}  // namespace
