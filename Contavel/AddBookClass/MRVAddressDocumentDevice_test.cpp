// The document's device road against the emulator over loopback HTTP: the destination from
// the launch arguments, the defaults or the connection panel, the read with its command trace,
// the no-device panel, saving and closing, the PC-fax file at start and the progress window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "Contavel/AddBookClass/MRVAddressDocument.h"
#include "Contavel/AddBookClass/testing/MRVEditorDefaultsTest.h"
#include "Contavel/AddBookClass/testing/MRVEmulatedDocumentTest.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxAddress.h"
#include "platform/bundle/Bundle.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/testing/DocumentAnswer.h"
#include "platform/ui/testing/ScriptedUser.h"
#include "platform/ui/views/TableView.h"
#include "platform/usb/testing/UsbDouble.h"
#include "tools/device-emulator/DeviceEmulator.h"
#include "tools/device-emulator/FaultRules.h"
#include "tools/device-emulator/HttpFrontEnd.h"
#include "tools/device-emulator/UsbFrontEnd.h"

namespace {

namespace fs = std::filesystem;
using device_emulator::EmulatorConfig;
using Facade = comKorvalenNdLoomfieldScannerMRVAddressBookCommon;
using Datas = comKorvalenNdLoomfieldScannerMRVRecordDatas;
using MyFax = comKorvalenNdLoomfieldScannerMRVMyFaxAddress;

// Goes to the USB double as a number and to the launch arguments as decimal text; the document
// stores it under "LocationID".
constexpr std::uint32_t kLocation = 0x14500000;
// Controls that name the panels the scripted user answers.
constexpr char kNoDevicePanel[] = "yesButton";
// The scripted user recognises a panel by a control it holds, so an answer meant for one panel is
// not spent on another.
constexpr char kMethodPanel[] = "selectPrinterMatrix";
// Serves twice in the passcode test: to recognise the dialog and to find the field to type in.
constexpr char kPasswordDialog[] = "passwordTextField";

// Runs a document against an emulated device, over HTTP or over the USB double. A test first
// starts the emulator and sets the defaults or launch arguments, then queues the user's answers,
// then calls `open`. The answers must be queued first, because panels and alerts run inside the
// call under test and are answered there.
class DeviceRoad : public MRVEmulatedDocumentTest {
protected:
    // Each test chooses the device's road itself.
    void SetUp() override { prepareHome(); }
    // The document goes first, while the USB host and the device it may talk to still exist. The
    // process-wide host is cleared only where a test has set one, and the base class cleans up
    // last.
    void TearDown() override {
        document_.reset();
        if (host_) platform::usb::setHostForTesting(nullptr);
        MRVEmulatedDocumentTest::TearDown();
    }

    // The emulated device on the USB double; plugged in later by `plugIn`.
    void startUsbEmulator(EmulatorConfig config = {}) {
        // The device must exist before the front end, which is built on `*device_`. Nothing is
        // attached yet, so the bus looks empty until `plugIn`.
        makeDevice(std::move(config));
        host_ = std::make_shared<platform::usb::testing::FakeHost>();
        platform::usb::setHostForTesting(host_);
        usb_ = std::make_unique<device_emulator::UsbFrontEnd>(*device_);
    }
    // Needs `startUsbEmulator` first, as both pointers are dereferenced.
    void plugIn() { usb_->attach(*host_, kLocation); }
    // A model list whose entry for the emulated model says protocol version 2.
    void useVersionTwoModelList() {
        const fs::path bundle = folder_ / "Editor.app";
        fs::create_directories(bundle / "Contents/Resources");
        // The entry has neither USB ids nor Bonjour names, so only the product name can match it.
        // The namespace flag is stated because a key missing from the list counts as false, while
        // the emulated model needs true.
        const auto list = platform::PlistValue::dictionary(
            {{"devices", platform::PlistValue::array({platform::PlistValue::dictionary(
                             {{"ProductNameIdentification",
                               platform::PlistValue::string("Tessaline RK730 tq")},
                              {"PabVersion", platform::PlistValue::integer(2)},
                              {"isUseMethod_NS_ZU", platform::PlistValue::boolean(true)}})})}});
        // A failed assertion leaves this helper only: the bundle is then not switched, and the
        // calling test runs on.
        ASSERT_TRUE(list.writeFile((bundle / "Contents/Resources/DeviceMatching.plist").string(),
                                   platform::PlistFormat::Xml));
        platform::setMainBundle({kEditorBundleIdentifier, bundle.string()});
    }
    // The command names in the order the device got them, parted by blanks, such as "Inquiry
    // PabDownload". Without a device the text is empty, so a test may ask for the trace at any
    // time.
    std::string trace() const {
        std::string names;
        if (!device_) return names;
        for (const auto& command : device_->commands()) {
            if (!names.empty()) names += ' ';
            names += command.name;
        }
        return names;
    }
    // The directory and the name are joined without a separator, so the directory must already end
    // with one. The default argument is the name of the PC-fax file a new home starts with.
    std::string myFaxFile(const std::string& name = "default_zu.pxd") const {
        return *MRVAddressDocument::getMyFaxFileDirectory() + name;
    }

    // Set only by `startUsbEmulator`; TearDown takes a null pointer to mean that the test never
    // touched the USB host.
    std::shared_ptr<platform::usb::testing::FakeHost> host_;
    // Built on the device, so it is let go before the device whenever a test starts over.
    std::unique_ptr<device_emulator::UsbFrontEnd> usb_;
};

TEST_F(DeviceRoad, FirstStartCancelledLeavesOnlyTheDefaultPCFaxFile) {
    user_.answerNextModalRun(platform::ui::ModalResponseCancel);  // the connection panel
    open();
    // With no destination stored and none in the arguments, the document asks once and does not
    // ask again after Cancel.
    EXPECT_EQ(user_.modalRuns(), 1u);
    EXPECT_FALSE(document_->isDeviceDataShow());
    EXPECT_EQ(user_.unexpected(), 0u);
    // Device commands wait for device data; reload and save do not.
    EXPECT_EQ(document_->validateUserInterfaceItem("backupDeviceAddrs:"), false);
    EXPECT_EQ(document_->validateUserInterfaceItem("restoreDeviceAddrs:"), false);
    EXPECT_EQ(document_->validateUserInterfaceItem("editEmailSettings:"), false);
    EXPECT_EQ(document_->validateUserInterfaceItem("reloadFromDevice:"), true);
    EXPECT_EQ(document_->validateUserInterfaceItem("saveDocument:"), true);
    // No value is a different answer from false: the document does not judge this command at all.
    EXPECT_FALSE(document_->validateUserInterfaceItem("copy:").has_value());
    // "KORVALEN_AIO_ADDRESS_BOOK_1000" in UTF-16LE, then 04 00.
    std::ifstream in(myFaxFile(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // 30 characters at two bytes each make 60, and the closing pair makes 62.
    ASSERT_EQ(bytes.size(), 62u);
    std::string expected;
    // Appends two bytes for each character, so 'K' becomes 4B 00. The list form is needed because
    // a string literal would end at its zero byte.
    for (char c : std::string("KORVALEN_AIO_ADDRESS_BOOK_1000")) expected += {c, '\0'};
    expected += {'\x04', '\0'};
    EXPECT_EQ(bytes, expected);
}

TEST_F(DeviceRoad, NetworkLaunchArgumentsReadTheDeviceAndHoldForTheNextLaunch) {
    startEmulator();
    // `address_` is the emulator's own address, so these arguments can be put together only after
    // `startEmulator`.
    launchWith({"-DFAXConnectionType", "NET", "-DFAXAddress", address_});
    // Code 1000 confirms an alert, while 1001 is Cancel or No in the tests for closing and
    // discarding.
    user_.answerNextAlertWithCode(1000);  // the retrieval success sheet
    open();
    EXPECT_EQ(user_.modalRuns(), 0u) << "no panel";
    EXPECT_TRUE(document_->isDeviceDataShow());
    EXPECT_EQ(user_.unexpected(), 0u);
    // The product name by Inquiry picks the model's entry: the bulk download.
    EXPECT_NE(trace().find("Inquiry"), std::string::npos) << trace();
    EXPECT_NE(trace().find("PabDownload"), std::string::npos) << trace();
    // The argument selects the kind of record: 2 for the fax entries here, 4 for the e-mail
    // entries and 16 for the PC-fax entries in later tests.
    EXPECT_EQ(document_->recordsOfTypes(2).size(), 3u);  // two fax addresses and one group
    const std::string stored = storedEditorDefaults();
    // Searches the stored XML as text, so the key, the line break, the tab and the value must
    // stand exactly like this. The value 1 means network, 0 means USB and 2 means off line.
    EXPECT_NE(stored.find("<key>ConnectPrinterKey</key>\n\t<integer>1</integer>"),
              std::string::npos)
        << stored;
    EXPECT_NE(stored.find("<string>" + address_ + "</string>"), std::string::npos) << stored;

    // The next launch has no arguments and reads the same device.
    document_.reset();
    // An empty argument list takes the first launch's arguments away, so the address can come only
    // from the stored defaults.
    launchWith({});
    user_.answerNextAlertWithCode(1000);
    open();
    EXPECT_TRUE(document_->isDeviceDataShow());
    EXPECT_EQ(user_.modalRuns(), 0u);
}

TEST_F(DeviceRoad, ProtocolVersionTwoReadsEveryInfoIdByEntries) {
    useVersionTwoModelList();
    startEmulator();
    launchWith({"-DFAXConnectionType", "NET", "-DFAXAddress", address_});
    user_.answerNextAlertWithCode(1000);
    open();
    ASSERT_TRUE(document_->isDeviceDataShow());
    // Confirms that the replaced model list was used; with the editor's own list this model has
    // version 3 and is read in bulk.
    EXPECT_EQ(document_->connectingDeviceInfor().pabVersion(), 2u);
    // Collects each id once, in the order of its first request, however many requests the entries
    // of that id take.
    std::vector<int> ids;
    for (const auto& command : device_->commands()) {
        EXPECT_NE(command.name, "PabDownload");
        // The blank in front keeps the search from stopping at a longer field name that ends in
        // "id". The text is four characters long, so the number starts at `at + 4`, and stoi ends
        // at the first character that is no digit.
        const auto at = command.fields.find(" id=");
        if (command.name != "GetPAB" || at == std::string::npos) continue;
        const int id = std::stoi(command.fields.substr(at + 4));
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    // The order counts as well as the set, since the vectors are compared element by element.
    EXPECT_EQ(ids, (std::vector<int>{7, 3, 4, 0, 1, 2, 5, 6})) << trace();
    EXPECT_EQ(document_->recordsOfTypes(2).size(), 3u);
}

TEST_F(DeviceRoad, VersionTwoCertifiesThePasscodeAndReadsAgain) {
    useVersionTwoModelList();
    EmulatorConfig config;
    config.lockInfo = {1, 0, 0, 0};
    config.adminPassword = 1234;
    startEmulator(config);
    launchWith({"-DFAXConnectionType", "NET", "-DFAXAddress", address_});
    // The callback fills in the field while the dialog is up, so the passcode is there when OK
    // ends it.
    user_.answerNextModalRunOfWindowHolding(
        kPasswordDialog, platform::ui::ModalResponseOK, [](QWidget& dialog) {
            dialog.findChild<platform::ui::TextField*>(kPasswordDialog)->setText("1234");
        });
    user_.answerNextAlertWithCode(1000);  // the retrieval success sheet
    open();
    // A refused read must lead to the passcode dialog. A second modal run would mean that the
    // document took the locked device for a missing one.
    EXPECT_EQ(user_.modalRuns(), 1u) << "the passcode dialog, no no-device panel";
    ASSERT_TRUE(document_->isDeviceDataShow());
    EXPECT_EQ(document_->recordsOfTypes(2).size(), 3u);
    EXPECT_EQ(user_.unexpected(), 0u);
    // The passcode must not appear in plain digits in the fields of any command the device
    // received.
    for (const auto& command : device_->commands()) {
        EXPECT_EQ(command.fields.find("1234"), std::string::npos) << command.fields;
    }
}

TEST_F(DeviceRoad, AChecksumErrorShowsItsSheetAndNoPanel) {
    // The device refuses the download with the data checksum status.
    EmulatorConfig config;
    std::string error;
    // The rule is given as text and parsed, so a mistake in it stops the test here with the
    // parser's message and not later with a puzzling trace.
    const auto fault = device_emulator::parseFaultRule("PabDownload status=0x86", &error);
    ASSERT_TRUE(fault) << error;
    config.faults.push_back(*fault);
    startEmulator(config);
    launchWith({"-DFAXConnectionType", "NET", "-DFAXAddress", address_});
    user_.answerNextAlertWithCode(1000);  // the checksum sheet
    open();
    // The device did answer, so one alert reports the error, and the panel for a missing device
    // stays away.
    EXPECT_EQ(user_.modalRuns(), 0u);
    EXPECT_EQ(user_.shownAlerts().size(), 1u);
    EXPECT_FALSE(document_->isDeviceDataShow());
    EXPECT_EQ(user_.unexpected(), 0u);
}

// A USB device off line at start: Yes finds the device again through the USB ids and retries,
// No opens the connection method panel, Cancel gives up; without the device data in the last
// two.
TEST_F(DeviceRoad, UsbDeviceOffLineBringsTheNoDevicePanel) {
    // `read` tells whether the device's data arrives in the end, and `modalRuns` how many panels
    // it takes: No counts 2, the no-device panel and then the connection method panel.
    struct Case {
        const char* name;
        platform::ui::ModalResponse answer;
        bool read;
        std::size_t modalRuns;
    };
    const Case cases[] = {
        {"Yes", platform::ui::ModalResponseOK, true, 1},
        {"No", platform::ui::ModalResponseStop, false, 2},
        {"Cancel", platform::ui::ModalResponseCancel, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A user of its own for each round, so that the counts below start from zero.
        platform::ui::testing::ScriptedUser user;
        startUsbEmulator();
        // Zero is USB. With nothing attached, the first attempt to read has to fail.
        defaults().setInteger_forKey(0, "ConnectPrinterKey");
        // Yes: the user plugs the device in before answering.
        user.answerNextModalRunOfWindowHolding(kNoDevicePanel, c.answer, [&](QWidget&) {
            // Plugging in from inside the panel puts the device on the bus after the first attempt
            // and before the retry that Yes starts.
            if (c.read) plugIn();
        });
        // No leads on to the method panel, which needs an answer of its own; cancelling it ends
        // the start without device data.
        if (c.answer == platform::ui::ModalResponseStop) {
            user.answerNextModalRunOfWindowHolding(kMethodPanel, platform::ui::ModalResponseCancel);
        }
        if (c.read) user.answerNextAlertWithCode(1000);  // the retrieval success sheet
        open();
        EXPECT_EQ(user.modalRuns(), c.modalRuns);
        EXPECT_EQ(user.unexpected(), 0u);
        EXPECT_EQ(document_->isDeviceDataShow(), c.read);
        if (c.read) {
            // The retry found the device again and stored where it is.
            EXPECT_EQ(defaults().integerForKey("LocationID"), kLocation);
            EXPECT_NE(trace().find("PabDownload"), std::string::npos) << trace();
            EXPECT_EQ(document_->recordsOfTypes(2).size(), 3u);
            for (const auto& command : device_->commands()) {
                EXPECT_EQ(command.transport, device_emulator::Transport::Usb) << command.name;
            }
        } else {
            // The device was not plugged in for these answers, so it must not have seen a single
            // command.
            EXPECT_EQ(trace(), "");
        }
        // Takes the round apart from the user of the device down to the device itself: document,
        // host, front end, double, device. The file is removed as well, so that the next round's
        // emulator does not meet what this one left.
        document_.reset();
        platform::usb::setHostForTesting(nullptr);
        usb_.reset();
        host_.reset();
        device_.reset();
        fs::remove(folder_ / "book.bin");
    }
}

TEST_F(DeviceRoad, UsbLaunchArgumentsReadAndSaveTheDeviceOverUsb) {
    startUsbEmulator();
    // The arguments name a location, so the device must be on the bus before `open` looks there.
    plugIn();
    launchWith({"-DFAXConnectionType", "USB", "-DFAXLocationID", std::to_string(kLocation)});
    user_.answerNextAlertWithCode(1000);  // the retrieval success sheet
    open();
    ASSERT_TRUE(document_->isDeviceDataShow());
    // The type "USB" from the arguments is stored as 0.
    EXPECT_EQ(defaults().integerForKey("ConnectPrinterKey"), 0);
    EXPECT_EQ(document_->recordsOfTypes(2).size(), 3u);
    document_->setEmailSubject("Edited over USB");
    // Receives the outcome through its selector. Its `answer` has no value until the document
    // calls back, so comparing it with true also proves that the call came.
    platform::ui::testing::DocumentAnswer saved;
    user_.answerNextAlertWithCode(1000);  // the success sheet
    document_->saveDocumentWithDelegate_didSaveSelector_contextInfo(&saved, saved.selector(),
                                                                    nullptr);
    EXPECT_EQ(saved.answer, true);
    EXPECT_NE(trace().find("PabDownload"), std::string::npos) << trace();
    EXPECT_NE(trace().find("PabUpload"), std::string::npos) << trace();
    // Both the read and the save must stay on USB.
    for (const auto& command : device_->commands()) {
        EXPECT_EQ(command.transport, device_emulator::Transport::Usb) << command.name;
    }
    EXPECT_EQ(user_.modalRuns(), 0u);
    EXPECT_EQ(user_.unexpected(), 0u);

    // The device holds the edit: a new document reads it back.
    document_.reset();
    // A fresh document with no arguments takes the USB destination from the defaults, so the
    // subject checked below comes from the device and not from memory.
    launchWith({});
    user_.answerNextAlertWithCode(1000);
    open();
    ASSERT_TRUE(document_->isDeviceDataShow());
    EXPECT_EQ(document_->emailSubject(), "Edited over USB");
}

// The first launch has an unknown type, the second a path after the host, the third a blank in the
// host. Each set of arguments is dropped as a whole, so neither the type nor the address in the
// defaults changes.
TEST_F(DeviceRoad, LaunchArgumentsThatNameNoHostOrNoTypeLeaveTheDefaultsInCharge) {
    const std::vector<std::vector<std::string>> launches = {
        {"-DFAXConnectionType", "LPT", "-DFAXAddress", "10.0.0.1"},
        {"-DFAXConnectionType", "NET", "-DFAXAddress", "10.0.0.1/x"},
        {"-DFAXConnectionType", "NET", "-DFAXAddress", "10.0.0.1 x"},
    };
    for (const auto& arguments : launches) {
        // Off line as the stored choice lets `open` finish without a panel or a read; the values
        // are set again in each round so that no round leans on the one before.
        defaults().setInteger_forKey(2, "ConnectPrinterKey");  // offline
        defaults().setObject_forKey(platform::PlistValue::string("old.host"), "Address");
        launchWith(arguments);
        open();
        // The address from the arguments labels the failing round.
        EXPECT_FALSE(document_->isDeviceDataShow()) << arguments[3];
        EXPECT_EQ(defaults().integerForKey("ConnectPrinterKey"), 2) << arguments[3];
        EXPECT_EQ(defaults().stringForKey("Address"), "old.host") << arguments[3];
        document_.reset();
    }
    // Counts over all three launches: bad arguments do not bring up the connection panel either.
    EXPECT_EQ(user_.modalRuns(), 0u);
}

TEST_F(DeviceRoad, StoredAddressThatIsNoHostBringsTheNoDevicePanel) {
    startEmulator();
    defaults().setInteger_forKey(1, "ConnectPrinterKey");
    // The front part is the emulator's real address. Had the document cut off the rest and
    // connected, the trace below would show it.
    defaults().setObject_forKey(platform::PlistValue::string(address_ + "/evil?x="), "Address");
    user_.answerNextModalRun(platform::ui::ModalResponseCancel);  // the no-device panel
    open();
    EXPECT_EQ(user_.modalRuns(), 1u);
    EXPECT_FALSE(document_->isDeviceDataShow());
    EXPECT_EQ(trace(), "");
}

TEST_F(DeviceRoad, NetworkDeviceWithoutProductNameFailsTheRead) {
    EmulatorConfig config;
    config.productName = "";
    startEmulator(config);
    // Opens off line first, so that `open` does not read. The destination is then switched to the
    // network and the read is called directly, which gives the test its status.
    defaults().setInteger_forKey(2, "ConnectPrinterKey");
    open();
    defaults().setInteger_forKey(1, "ConnectPrinterKey");
    defaults().setObject_forKey(platform::PlistValue::string(address_), "Address");
    // The look-up of the device's model does nothing while device data is hidden, so it has to be
    // turned on before the read.
    document_->setDeviceDataShowing(true);
    // Starts at zero, so the status checked below must have been set by the read.
    std::uint32_t status = 0;
    EXPECT_EQ(document_->readFromDevice(&status), nullptr);
    EXPECT_EQ(status, 0x20000102u);
    // The read has to end before any address data is asked for, because the protocol follows from
    // the model.
    EXPECT_EQ(trace().find("PabDownload"), std::string::npos) << trace();
}

TEST_F(DeviceRoad, SavingWritesTheEditsAndClosingAsksAfterAnEmailOnlyEdit) {
    startEmulator();
    launchWith({"-DFAXConnectionType", "NET", "-DFAXAddress", address_});
    user_.answerNextAlertWithCode(1000);
    open();
    ASSERT_TRUE(document_->isDeviceDataShow());

    // Nothing changed: closes at once.
    platform::ui::testing::DocumentAnswer answer;
    // No alert is queued here, so a question at this point would be counted as unexpected at the
    // end.
    document_->canCloseDocumentWithDelegate_shouldCloseSelector_contextInfo(
        &answer, answer.selector(), nullptr);
    EXPECT_EQ(answer.answer, true);

    // Only the subject changed: the question comes; Cancel keeps everything.
    document_->setEmailSubject("Edited subject");
    // The answer object is used for every attempt. Without the reset, an old value could pass for
    // a callback that never came.
    answer.answer.reset();
    user_.answerNextAlertWithCode(1001);
    document_->canCloseDocumentWithDelegate_shouldCloseSelector_contextInfo(
        &answer, answer.selector(), nullptr);
    // False tells the caller that the window must stay open.
    EXPECT_EQ(answer.answer, false);
    ASSERT_FALSE(user_.shownAlerts().empty());
    EXPECT_EQ(user_.shownAlerts().back().buttons.size(), 3u);
    EXPECT_EQ(document_->emailSubject(), "Edited subject");

    // Save all: the PC-fax file, then the device; the window may close after the sheet.
    answer.answer.reset();
    // Answers are used up in the order they are queued: first the question, then the sheet that
    // follows the save.
    user_.answerNextAlertWithCode(1000);  // save all
    user_.answerNextAlertWithCode(1000);  // the success sheet
    document_->canCloseDocumentWithDelegate_shouldCloseSelector_contextInfo(
        &answer, answer.selector(), nullptr);
    EXPECT_EQ(answer.answer, true);
    EXPECT_NE(trace().find("PabUpload"), std::string::npos) << trace();
    EXPECT_TRUE(fs::exists(myFaxFile()));
    // A save that reached the device empties the undo list; compare the test with a pending fax
    // job, where the list is kept.
    EXPECT_FALSE(document_->undoManager().canUndo());
    answer.answer.reset();
    document_->canCloseDocumentWithDelegate_shouldCloseSelector_contextInfo(
        &answer, answer.selector(), nullptr);
    EXPECT_EQ(answer.answer, true) << "nothing left unsaved";

    // Off line: the failure alert, and the window stays.
    http_->stop();
    document_->setEmailBody("Edited body");
    answer.answer.reset();
    user_.answerNextAlertWithCode(1000);  // save all
    user_.answerNextAlertWithCode(1000);  // the failure alert
    document_->canCloseDocumentWithDelegate_shouldCloseSelector_contextInfo(
        &answer, answer.selector(), nullptr);
    // A failed save must not let the window close, or the edited body would be lost with it.
    EXPECT_EQ(answer.answer, false);
    EXPECT_EQ(document_->emailBody(), "Edited body");
    EXPECT_EQ(user_.unexpected(), 0u);
}

// The save reports success, so a window waiting for it may go on, yet the edits stay undoable.
TEST_F(DeviceRoad, AFaxJobOnTheDeviceStillCountsAsWrittenAndKeepsTheEdits) {
    EmulatorConfig config;
    config.faxJobReserved = true;
    startEmulator(config);
    launchWith({"-DFAXConnectionType", "NET", "-DFAXAddress", address_});
    user_.answerNextAlertWithCode(1000);
    open();
    ASSERT_TRUE(document_->isDeviceDataShow());
    document_->setEmailSubject("Edited subject");
    // Closes the group the subject edit was registered in, so the edit stands as a finished undo
    // step before the save.
    document_->undoManager().endEventGroup();
    platform::ui::testing::DocumentAnswer saved;
    user_.answerNextAlertWithCode(1000);  // the pending fax job
    document_->saveDocumentWithDelegate_didSaveSelector_contextInfo(&saved, saved.selector(),
                                                                    nullptr);
    EXPECT_EQ(saved.answer, true);
    // An ordinary save would have cleared this; what is left shows that the edits are still held.
    EXPECT_TRUE(document_->undoManager().canUndo());
    EXPECT_EQ(user_.unexpected(), 0u);
}

TEST_F(DeviceRoad, AnotherModelsFileIsTakenOverIntoTheDefaultFileAndLinked) {
    // Each model has its own folder below this root; here only the folder of a different model
    // holds a file when the editor starts.
    const fs::path root = folder_ / "data/Application Support/KORVALEN";
    fs::create_directories(root / "Tessaline RK620 tq");
    {
        // The block ends the life of the data and the record before the document opens, so the
        // document can know them only through the file.
        Datas data;
        auto record = MyFax::create();
        record->setNumber(1);
        record->setName("Ann");
        record->setFaxNumber("123");
        Facade facade;
        ASSERT_EQ(facade.LSTKData_Add_MyFax_inNum_inMyFax(&data, 1, record), 0u);
        ASSERT_EQ(facade.LstkGADFile_Write_inRecordData_withFlag(
                      (root / "Tessaline RK620 tq/old.pxd").string(), &data, 0x1000),
                  0u);
    }
    defaults().setInteger_forKey(2, "ConnectPrinterKey");
    open();
    EXPECT_EQ(user_.modalRuns(), 0u) << "a single file is taken without asking";
    ASSERT_EQ(document_->recordsOfTypes(16).size(), 1u);
    Datas saved;
    // Reads the default file from disk, since the records shown by the document would not prove
    // that they were written.
    ASSERT_EQ(Facade().LstkGADFile_Read_outRecordData_withFlag(myFaxFile(), &saved, 1), 0u);
    EXPECT_EQ(Facade().LSTKData_GetCount_MyFax(&saved), 1u);
    // Every other model's folder sees the current file.
    EXPECT_EQ(fs::read_symlink(root / "Orbanel LT8846/default_zu.pxd").string(), myFaxFile());
    // `symlink_status` does not follow links, so this fails if the old file had been replaced by a
    // link to the current one. The source of the takeover must stay as it was.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root / "Tessaline RK620 tq/old.pxd")));
}

TEST_F(DeviceRoad, ACurrentFileDeletedOutsideIsWrittenAgainOnSave) {
    defaults().setInteger_forKey(2, "ConnectPrinterKey");
    open();
    ASSERT_TRUE(fs::exists(myFaxFile()));
    // Removed behind the document's back, while its folder is still there; the save can therefore
    // create the file again without asking for a new name.
    fs::remove(myFaxFile());
    auto record = MyFax::create();
    record->setNumber(1);
    record->setName("Ann");
    record->setFaxNumber("123");
    document_->addRecord(record);
    platform::ui::testing::DocumentAnswer saved;
    user_.answerNextAlertWithCode(1000);  // the success sheet
    document_->saveDocumentWithDelegate_didSaveSelector_contextInfo(&saved, saved.selector(),
                                                                    nullptr);
    EXPECT_EQ(saved.answer, true);
    ASSERT_FALSE(user_.shownAlerts().empty());
    // Off line there is no device to write, so the message must speak of the PC-fax file only.
    EXPECT_EQ(user_.shownAlerts().back().message, "The PC-fax address book was saved.")
        << "nothing was written to the device";
    EXPECT_FALSE(user_.shownAlerts().back().warningStyle);
    Datas written;
    // Reads the file with a separate data object, so the count comes from disk.
    ASSERT_EQ(Facade().LstkGADFile_Read_outRecordData_withFlag(myFaxFile(), &written, 1), 0u);
    EXPECT_EQ(Facade().LSTKData_GetCount_MyFax(&written), 1u);
    EXPECT_EQ(user_.unexpected(), 0u);
}

// New and Open with unsaved PC-fax edits ask whether to discard them; No keeps them.
TEST_F(DeviceRoad, NewAndOpenAskBeforeUnsavedPCFaxEditsAreDiscarded) {
    defaults().setInteger_forKey(2, "ConnectPrinterKey");
    open();
    auto record = MyFax::create();
    record->setNumber(1);
    record->setName("Ann");
    record->setFaxNumber("123");
    // The document keeps this same object, so the `setName` below changes its record in place
    // without another call to the document.
    document_->addRecord(record);
    record->setName("Ann Edited");  // an edit of the document's record
    // Without an unsaved change neither command would have anything to ask, and the loop would
    // prove nothing.
    ASSERT_TRUE(document_->dataController().isMyFaxDataChanged());
    const struct {
        // Both commands have the same signature, so one loop can run them through a member
        // pointer.
        void (MRVAddressDocument::*command)();
        const char* question;
    } cases[] = {
        {&MRVAddressDocument::newMyFaxFile,
         "Discard the changes to the PC-fax address book and create a new file?"},
        {&MRVAddressDocument::openMyFaxFile,
         "Discard the changes to the PC-fax address book and open another file?"},
    };
    for (const auto& c : cases) {
        user_.answerNextAlertWithCode(1001);  // No
        (document_.get()->*c.command)();
        ASSERT_FALSE(user_.shownAlerts().empty());
        EXPECT_EQ(user_.shownAlerts().back().message, c.question);
        // The entry must outlast the first round, because the second question depends on the same
        // unsaved edit.
        EXPECT_EQ(document_->recordsOfTypes(16).size(), 1u);
    }
    EXPECT_EQ(user_.modalRuns(), 0u) << "no file panel after No";
    EXPECT_EQ(user_.unexpected(), 0u);
}

// A PC-fax file that cannot be written says so, with the file and the cause, rather than
// calling a group full.
TEST_F(DeviceRoad, APCFaxFileThatCannotBeWrittenSaysWhy) {
    defaults().setInteger_forKey(2, "ConnectPrinterKey");
    open();
    const fs::path folder = fs::path(myFaxFile()).parent_path();
    // A plain file takes the place of the folder, so nothing can be created below that path,
    // whatever rights the test runs with.
    fs::remove_all(folder);
    std::ofstream(folder.string()) << "not a folder";
    auto record = MyFax::create();
    record->setNumber(1);
    record->setName("Ann");
    record->setFaxNumber("123");
    document_->addRecord(record);
    // The file is gone: the editor asks for a new name, which cannot be written either.
    user_.answerNextModalRunOfWindowHolding(
        "fileNameField", platform::ui::ModalResponseStop, [](QWidget& window) {
            // The callback does what the user would do: it types a name and presses the panel's
            // own button, which ends the modal run.
            window.findChild<platform::ui::TextField*>("fileNameField")->setStringValue("other");
            window.findChild<QPushButton*>("ok")->click();
        });
    user_.answerNextAlertWithCode(1000);
    platform::ui::testing::DocumentAnswer saved;
    document_->saveDocumentWithDelegate_didSaveSelector_contextInfo(&saved, saved.selector(),
                                                                    nullptr);
    // A write that fails answers false. A cancelled panel for a new name is no failure, as the
    // test with a directory in place of the file shows.
    EXPECT_EQ(saved.answer, false);
    ASSERT_FALSE(user_.shownAlerts().empty());
    const auto& alert = user_.shownAlerts().back();
    EXPECT_EQ(alert.message, "The file could not be written.");
    // The text must carry the cause with its status number, not just the general message above.
    EXPECT_NE(alert.informativeText.find("the file cannot be read or written (0x20000102)"),
              std::string::npos)
        << alert.informativeText;
    EXPECT_EQ(user_.unexpected(), 0u);
}

// Writes a PC-fax file holding one person, as another program would.
void writeMyFaxFile(const std::string& path, const std::string& name) {
    Datas data;
    auto record = MyFax::create();
    record->setNumber(1);
    record->setName(name);
    record->setFaxNumber("123");
    Facade facade;
    // Zero is success in these calls. A failed assertion leaves only this function, so the calling
    // test goes on and fails at its own checks.
    ASSERT_EQ(facade.LSTKData_Add_MyFax_inNum_inMyFax(&data, 1, record), 0u);
    ASSERT_EQ(facade.LstkGADFile_Write_inRecordData_withFlag(path, &data, 0x1000), 0u);
}

// The names in the file, sorted so that a test need not know the order in which a merge stores
// them. A file that cannot be read gives an empty list, the same as a file without entries.
std::vector<std::string> myFaxNames(const std::string& path) {
    Datas data;
    Facade facade;
    std::vector<std::string> names;
    if (facade.LstkGADFile_Read_outRecordData_withFlag(path, &data, 1) != 0) return names;
    for (std::uint32_t i = 0, n = facade.LSTKData_GetCount_MyFax(&data); i < n; ++i) {
        std::shared_ptr<MyFax> record;
        // An entry that cannot be fetched is left out, while one without a name still counts, as
        // an empty text.
        if (facade.LSTKData_GetAt_MyFax_inIndex_outMyFax(&data, i, &record) == 0 && record) {
            names.push_back(record->name().value_or(""));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The file changed by another program since the editor read it: the save merges entry by
// entry, so the other program's entry stays beside the editor's new one.
TEST_F(DeviceRoad, AFileChangedByAnotherProgramSinceTheReadKeepsBothPrograms) {
    defaults().setInteger_forKey(2, "ConnectPrinterKey");
    open();
    // The moment matters: written before `open`, Bob would simply be part of what the editor read,
    // and there would be nothing to merge.
    writeMyFaxFile(myFaxFile(), "Bob");  // after the editor read the empty file
    auto record = MyFax::create();
    // Bob has number 1 and fax number 123, Ann has 2 and 456, so the two entries do not compete
    // and the merge needs no decision.
    record->setNumber(2);
    record->setName("Ann");
    record->setFaxNumber("456");
    document_->addRecord(record);
    platform::ui::testing::DocumentAnswer saved;
    user_.answerNextAlertWithCode(1000);  // the success sheet
    document_->saveDocumentWithDelegate_didSaveSelector_contextInfo(&saved, saved.selector(),
                                                                    nullptr);
    EXPECT_EQ(saved.answer, true);
    EXPECT_EQ(myFaxNames(myFaxFile()), (std::vector<std::string>{"Ann", "Bob"}));
    // The document takes over the merged result, so Bob is shown too, although the editor had
    // never read him.
    EXPECT_EQ(document_->recordsOfTypes(16).size(), 2u) << "the document shows the file as written";
    EXPECT_EQ(user_.unexpected(), 0u) << "no question: not the same entry";
}

// A save that edits only device data keeps what another program added to the PC-fax file
// after the read; the document then shows the file as it stands.
TEST_F(DeviceRoad, ASaveWithoutPCFaxEditsKeepsAnotherProgramsEntry) {
    startEmulator();
    launchWith({"-DFAXConnectionType", "NET", "-DFAXAddress", address_});
    user_.answerNextAlertWithCode(1000);  // the retrieval success sheet
    open();
    ASSERT_TRUE(document_->isDeviceDataShow());
    // The document knows of no PC-fax entry at this point, so writing back its own view would wipe
    // Bob out.
    ASSERT_TRUE(document_->recordsOfTypes(16).empty());
    writeMyFaxFile(myFaxFile(), "Bob");  // after the editor read the empty file
    const auto emails = document_->recordsOfTypes(4);
    ASSERT_FALSE(emails.empty());
    // Changes the document's record through the shared pointer, which gives the save a device edit
    // and leaves the PC-fax side alone.
    emails[0]->setName(std::string("Edited"));
    platform::ui::testing::DocumentAnswer saved;
    user_.answerNextAlertWithCode(1000);  // the success sheet
    document_->saveDocumentWithDelegate_didSaveSelector_contextInfo(&saved, saved.selector(),
                                                                    nullptr);
    EXPECT_EQ(saved.answer, true);
    const std::string commands = trace();
    // Either command writes entries to the device, and the test leaves the choice between them to
    // the document.
    EXPECT_TRUE(commands.find("PabUpload") != std::string::npos ||
                commands.find("DelAndSetPAB") != std::string::npos)
        << "the device is written: " << commands;
    EXPECT_EQ(myFaxNames(myFaxFile()), (std::vector<std::string>{"Bob"}));
    const auto shown = document_->recordsOfTypes(16);
    ASSERT_EQ(shown.size(), 1u);
    // Bob was never loaded by `open`, so his name here shows that the save read the file again.
    EXPECT_EQ(shown[0]->name(), "Bob");
    EXPECT_EQ(user_.unexpected(), 0u);
}

TEST_F(DeviceRoad, OneUndoAfterOpeningAnotherFileReturnsToThePreviousName) {
    defaults().setInteger_forKey(2, "ConnectPrinterKey");
    open();
    writeMyFaxFile(myFaxFile("abc.pxd"), "Bob");
    // Empties the undo list, so that the single undo below can only belong to the opening of the
    // file.
    document_->undoManager().removeAllActions();
    user_.answerNextModalRunOfWindowHolding(
        "openButton", platform::ui::ModalResponseStop, [](QWidget& panel) {
            // Row 0 has to be the added file; the stored name checked after the command confirms
            // it.
            panel.findChild<platform::ui::TableView*>("myFaxView")
                ->selectRowIndexes_byExtendingSelection({0}, false);
            panel.findChild<QPushButton*>("openButton")->click();
        });
    document_->openMyFaxFile();
    EXPECT_EQ(defaults().stringForKey("ConfigMyFaxFileNameKey"), "abc.pxd");
    EXPECT_EQ(document_->recordsOfTypes(16).size(), 1u);
    // Closes the open undo group, so that everything the command registered is taken back as one
    // step.
    document_->undoManager().endEventGroup();
    ASSERT_TRUE(document_->undoManager().canUndo());
    document_->undoManager().undo();
    // The stored file name must go back together with the records, or the next save would go to
    // the wrong file.
    EXPECT_EQ(defaults().stringForKey("ConfigMyFaxFileNameKey"), "default_zu.pxd");
    EXPECT_EQ(user_.modalRuns(), 1u);
    EXPECT_EQ(user_.unexpected(), 0u);
}

// A directory in place of the current file (the tests run as root, so no mode bits keep it
// from being written): saving asks for a new file, and the device is written either way.
TEST_F(DeviceRoad, AnUnwritablePCFaxFileBringsTheNewFilePanelAndTheDeviceIsStillWritten) {
    startEmulator();
    launchWith({"-DFAXConnectionType", "NET", "-DFAXAddress", address_});
    user_.answerNextAlertWithCode(1000);
    open();
    ASSERT_TRUE(document_->isDeviceDataShow());
    fs::remove(myFaxFile());
    fs::create_directory(myFaxFile());
    // Takes the command list once into a local, so begin and end belong to the same list.
    // Counting, not searching, is needed because the second save must add an upload to the first.
    const auto uploads = [&] {
        const auto commands = device_->commands();
        return std::count_if(commands.begin(), commands.end(),
                             [](const auto& command) { return command.name == "PabUpload"; });
    };

    // Cancelled: the PC-fax file is not written, the device is.
    document_->setEmailSubject("Edited subject");
    user_.answerNextModalRunOfWindowHolding("fileNameField", platform::ui::ModalResponseCancel);
    user_.answerNextAlertWithCode(1000);  // the success sheet
    platform::ui::testing::DocumentAnswer saved;
    document_->saveDocumentWithDelegate_didSaveSelector_contextInfo(&saved, saved.selector(),
                                                                    nullptr);
    // Cancelling the new name gives up the PC-fax file only; the save goes on to the device and
    // reports success.
    EXPECT_EQ(saved.answer, true);
    EXPECT_EQ(uploads(), 1);
    EXPECT_EQ(user_.modalRuns(), 1u);

    // A new name: the records go to the new current file.
    document_->setEmailSubject("Second subject");
    user_.answerNextModalRunOfWindowHolding(
        "fileNameField", platform::ui::ModalResponseStop, [](QWidget& panel) {
            // Typed without an extension; the stored name below is "Fresh.pxd", so the editor adds
            // it.
            panel.findChild<platform::ui::TextField*>("fileNameField")->setStringValue("Fresh");
            panel.findChild<QPushButton*>("ok")->click();
        });
    user_.answerNextAlertWithCode(1000);
    // Removes the first save's true, which would otherwise hide a missing callback.
    saved.answer.reset();
    document_->saveDocumentWithDelegate_didSaveSelector_contextInfo(&saved, saved.selector(),
                                                                    nullptr);
    EXPECT_EQ(saved.answer, true);
    EXPECT_EQ(defaults().stringForKey("ConfigMyFaxFileNameKey"), "Fresh.pxd");
    EXPECT_TRUE(fs::is_regular_file(myFaxFile("Fresh.pxd")));
    // Both counts are totals over the two saves: one upload and one panel for each.
    EXPECT_EQ(uploads(), 2);
    EXPECT_EQ(user_.modalRuns(), 2u);
    EXPECT_EQ(user_.unexpected(), 0u);
}

TEST_F(DeviceRoad, ProgressStartThatShowsNothingDoesNotHangItsWorker) {
    // Never opened, so it has no window to show progress in. Declared before the worker, it also
    // outlives it, as the future is destroyed first and waits for its thread.
    MRVAddressDocument document;
    // The worker blocks in its first call until the start below wakes it, even though the start
    // shows nothing; the calls after it must return without a dialog.
    auto worker = std::async(std::launch::async, [&] {
        document.waitTillProgressDialogShow();
        document.progressShowUpdateWithPercent(50);
        EXPECT_FALSE(document.progressShowIfHasReqCancel());
        document.progressShowEnd();
    });
    document.progressShowStart_andBundle_enableCancel_isIndeterminate("Reading", {}, true, true);
    // The limit turns a wait that is never woken into a failed check.
    ASSERT_EQ(worker.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // The wait answers from the state it is woken for, not from a timed poll.
    document.progressShowStart_andBundle_enableCancel_isIndeterminate("Reading", {}, true, true);
    const auto start = std::chrono::steady_clock::now();
    // Twenty waits in under two seconds leave less than 100 ms for each, so a wait that slept that
    // long before looking at the state would fail.
    for (int i = 0; i < 20; ++i) document.waitTillProgressDialogShow();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // Without a window the worker's calls do nothing, and a later end is harmless.
    document.progressShowEnd();
    EXPECT_FALSE(document.progressShowIfHasReqCancel());
}

}  // namespace
