// Backup and restore commands of the document over the emulator's address book: the question
// before a backup with unsaved changes, the file read back by the tool, and restores that keep
// the stored numbers or refuse a set that cannot keep them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Contavel/AddBookClass/MRVAddressDocument.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "Contavel/testing/MRVEditorTestBundle.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxAddress.h"
#include "platform/bundle/Bundle.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/ui/testing/ScriptedUser.h"
#include "tools/abook/AbookListing.h"
#include "tools/device-emulator/DeviceEmulator.h"
#include "tools/device-emulator/HttpFrontEnd.h"

namespace {

namespace fs = std::filesystem;
using device_emulator::DeviceEmulator;
using Facade = comKorvalenNdLoomfieldScannerMRVAddressBookCommon;
using Datas = comKorvalenNdLoomfieldScannerMRVRecordDatas;

platform::defaults::UserDefaults& defaults() {
    return platform::defaults::UserDefaults::standardUserDefaults();
}

std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
        ::pclose(pipe);
    }
    return out;
}

std::string text(const char* key) { return mrvMessageText(key); }

class BackupRestore : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("backup-restore-" + std::to_string(::getpid()) + "-" +
                   std::to_string(counter_++));
        for (const char* sub : {"home", "data", "config"}) fs::create_directories(folder_ / sub);
        ::setenv("HOME", (folder_ / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
        platform::resetBundlesForTesting();
        installEditorTestBundle();
        platform::registerLoadedFramework(
            {"com.korvalen.nd.loomfield.framework.QUANDRELZU", MFP_QUANDREL_BUNDLE});
        Facade::setPauseForTesting([] {});
        defaults().registerDefaults(
            {{"ConnectPrinterKey", platform::PlistValue::integer(3)},
             {"ConfigMyFaxFileNameKey", platform::PlistValue::string("default_zu.pxd")}});
        device_emulator::EmulatorConfig config;
        config.abookFile = copyOfFixture();
        device_ = std::make_unique<DeviceEmulator>(std::move(config));
        http_ = std::make_unique<device_emulator::HttpFrontEnd>(*device_);
        std::string error;
        const auto port = http_->start(0, false, &error);
        ASSERT_TRUE(port) << error;
        platform::defaults::setProcessArguments(
            {"-DFAXConnectionType", "NET", "-DFAXAddress", "127.0.0.1:" + std::to_string(*port)});
        defaults().synchronize();
        user_.answerNextAlertWithCode(1000);  // the retrieval success sheet
        document_ = std::make_unique<MRVAddressDocument>();
        document_->makeWindowControllers();
        document_->showWindows();
        QApplication::processEvents();
        ASSERT_TRUE(document_->isDeviceDataShow());
    }
    void TearDown() override {
        document_.reset();
        if (http_) http_->stop();
        Facade::setPauseForTesting(nullptr);
        platform::defaults::setProcessArguments({});
        defaults().synchronize();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    std::string copyOfFixture() {
        const fs::path book = folder_ / "book.bin";
        fs::copy_file(std::string(MFP_ABOOK_FIXTURES) + "/book.bin", book);
        return book.string();
    }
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
        const std::string path = (folder_ / "set.ndk").string();
        const std::string password;
        EXPECT_EQ(Facade().Lstk_Backup_inRecordData_withFlag_inPassword(path, &*data, 0, &password),
                  0u);
        return path;
    }
    std::string lastAlert() const {
        return user_.shownAlerts().empty() ? "" : user_.shownAlerts().back().message;
    }
    void restore(const std::string& path) {
        user_.answerNextPanel(platform::ui::ModalResponseOK, {path});
        user_.answerNextAlertWithCode(1000);
        document_->restoreDeviceAddrs();
        QApplication::processEvents();
    }

    static inline int counter_ = 0;
    fs::path folder_;
    std::unique_ptr<DeviceEmulator> device_;
    std::unique_ptr<device_emulator::HttpFrontEnd> http_;
    platform::ui::testing::ScriptedUser user_;
    std::unique_ptr<MRVAddressDocument> document_;
};

TEST_F(BackupRestore, WithoutChangesTheSavePanelComesAtOnceAndTheToolReadsTheFileBack) {
    const std::string path = (folder_ / "out.ndk").string();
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
    EXPECT_EQ(run(std::string(MFP_ABOOK_TOOL) + " restore '" + path + "'"), shownListing());
    EXPECT_EQ(user_.unexpected(), 0u);
}

TEST_F(BackupRestore, YesSavesToTheDeviceFirstAndThePanelOpensAlsoAfterAFailedSave) {
    for (const bool deviceAnswers : {true, false}) {
        SCOPED_TRACE(deviceAnswers ? "saved" : "save failed");
        document_->recordsOfTypes(2).front()->setName(std::string(deviceAnswers ? "Rita" : "Sam"));
        if (!deviceAnswers) http_->stop();
        const std::size_t commandsBefore = device_->commands().size();
        const std::size_t panelsBefore = user_.shownPanels().size();
        user_.answerNextAlertWithCode(1000);  // Yes: save first
        user_.answerNextAlertWithCode(1000);  // the save's own outcome
        user_.answerNextPanel(platform::ui::ModalResponseCancel);
        document_->backupDeviceAddrs();
        QApplication::processEvents();
        const auto& alerts = user_.shownAlerts();
        ASSERT_GE(alerts.size(), 2u);
        EXPECT_EQ(alerts[alerts.size() - 2].message, text("IDS_MSG_UPDATEBACKUP"));
        EXPECT_EQ(alerts.back().message == text("IDS_MSG_SAVESUCCESS"), deviceAnswers);
        EXPECT_EQ(user_.shownPanels().size(), panelsBefore + 1);
        if (deviceAnswers) {
            EXPECT_GT(device_->commands().size(), commandsBefore) << "written before the panel";
        }
    }
    EXPECT_EQ(user_.unexpected(), 0u);
}

TEST_F(BackupRestore, RestoreKeepsTheStoredNumbersAndLeavesPCFaxRecordsAlone) {
    auto pc = comKorvalenNdLoomfieldScannerMRVMyFaxAddress::create();
    pc->setNumber(7);
    pc->setName(std::string("Office"));
    pc->setFaxNumber(std::string("0451555"));
    document_->addRecord(pc);
    const std::string listing =
        "fax\t1\tAnn\t0311\t0\t0\nfax\t3\tBob\t0312\t0\t0\nfax\t9\tCid\t0313\t0\t0\n"
        "fax-group\t2\tCrew\t3,9\n";
    restore(backupOf(listing));
    EXPECT_EQ(lastAlert(), text("IDS_MSG_RESTORE_END"));
    EXPECT_EQ(shownListing(), listing);
    const auto pcRecords = document_->recordsOfTypes(16);
    ASSERT_EQ(pcRecords.size(), 1u);
    EXPECT_EQ(pcRecords[0].get(), pc.get());
    EXPECT_TRUE(document_->dataController().isDeviceDataChanged());
    for (const auto& record : document_->recordsOfTypes(15)) EXPECT_EQ(record->changeCount(), 1);
    EXPECT_EQ(user_.unexpected(), 0u);
}

TEST_F(BackupRestore, SetsThatCannotKeepTheirNumbersAndDamagedFilesChangeNothing) {
    std::string overLimit;
    for (int number = 1; number <= 201; ++number) {
        overLimit += "fax\t" + std::to_string(number) + "\tN" + std::to_string(number) +
                     "\t0311\t0\t0\n";
    }
    const std::string before = shownListing();
    const std::string overLimitFile = backupOf(overLimit);
    restore(overLimitFile);
    EXPECT_EQ(lastAlert(), text("IDS_ERRMSG_FILE_BROKEN")) << "over the kind's limit";
    EXPECT_EQ(shownListing(), before);

    const std::string good = backupOf("fax\t1\tAnn\t0311\t0\t0\n");
    const auto size = fs::file_size(good);
    fs::resize_file(good, size - 40);
    restore(good);
    EXPECT_EQ(lastAlert(), text("IDS_ERRMSG_FILE_BROKEN")) << "truncated";
    EXPECT_EQ(shownListing(), before);

    restore((folder_ / "missing.ndk").string());
    EXPECT_EQ(lastAlert(), text("IDS_ERRMSG_FILE_READERROR"));
    EXPECT_EQ(shownListing(), before);
    EXPECT_FALSE(document_->dataController().isDeviceDataChanged());
    EXPECT_EQ(user_.unexpected(), 0u);
}

}  // namespace
