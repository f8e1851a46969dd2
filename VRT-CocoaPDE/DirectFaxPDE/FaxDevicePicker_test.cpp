// The picker's device tab through the interface library against the device emulator program
// over loopback HTTP: its fax book, the fax lock and the passcode, and a stopped device, each
// checked in the emulator's command trace.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QPushButton>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "VRT-CocoaPDE/DirectFaxPDE/FaxSettingController.h"
#include "VRT-CocoaPDE/DirectFaxPDE/FaxSettingLayout.h"
#include "VRT-CocoaPDE/DirectFaxPDE/MainPanelLayout.h"
#include "VRT-CocoaPDE/DirectFaxPDE/testing/FaxTestSupport.h"
#include "platform/spawn/ChildProcess.h"
#include "platform/ui/testing/ScriptedUser.h"
#include "platform/ui/views/TableView.h"
#include "platform/ui/window/Layout.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {
namespace {

namespace fs = std::filesystem;

// Needs MFP_SOURCE_DIR in the environment, as a null pointer cannot become a std::string.
std::string source(const std::string& path) {
    return std::string(std::getenv("MFP_SOURCE_DIR")) + "/" + path;
}

// Binding to port 0 lets the kernel pick a free port, and getsockname reads back which one. The
// socket is closed again so that the emulator can bind the same number, which is returned in host
// byte order.
int freeLoopbackPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(s, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(s);
    return ntohs(address.sin_port);
}

// Tells whether something accepts connections on the port; the connection is dropped at once
// without sending anything.
bool answers(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    return connected;
}

// The emulator with the checked-in book, the fax lock on and the fax passcode 1234.
class DevicePicker : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/mfp-fax-device-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        // Builds the framework's folder layout under a private install root, with the property
        // list and English strings copied from the source tree.
        const std::string bundle = folder_ + "/root/Frameworks/Listernak.framework/Contents";
        fs::create_directories(bundle + "/Resources/en.lproj");
        fs::copy(source("Listernak/Resources/Info.plist"), bundle);
        fs::copy(source("Listernak/Resources/en.lproj/Localizable.strings"),
                 bundle + "/Resources/en.lproj");
        ::setenv("MFP_INSTALL_ROOT", (folder_ + "/root").c_str(), 1);
        // The port is chosen here and passed to the emulator, so the test knows the address
        // without having to read it from the emulator's output.
        port_ = freeLoopbackPort();
        const auto started = platform::spawn::startKeepingSocket(
            std::getenv("MFP_DEVICE_EMULATOR"),
            {"--port", std::to_string(port_), "--abook", source("testdata/abook/book.bin"),
             "--lock", "fax", "--fax-password", "1234", "--log", trace()},
            3);
        ASSERT_TRUE(started.started);
        pid_ = started.pid;
        ::close(started.socket);
        // The process having started does not mean it is listening yet. This waits up to 300
        // rounds of 20 ms, about 6 seconds, and the assertion below reports an emulator that still
        // does not answer.
        for (int i = 0; i < 300 && !answers(port_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(answers(port_));

        registerFaxSettingLayout();
        ASSERT_TRUE(platform::ui::buildLayout(kFaxSettingLayout, layout_));
        // The cast gives null both for a missing outlet and for one of another type, so the
        // assertion covers both.
        sheet_ = dynamic_cast<FaxSettingController*>(layout_.outlet("detailedFaxSettingContoller"));
        ASSERT_NE(sheet_, nullptr);
    }
    // gtest runs this even after a fatal failure in SetUp, so pid_ may still be -1 here. The
    // emulator is stopped before the folder goes, because its trace file lives there.
    void TearDown() override {
        stopEmulator();
        ::unsetenv("MFP_INSTALL_ROOT");
        fs::remove_all(folder_);
        EXPECT_EQ(user_.unexpected(), 0u);
    }
    void stopEmulator() {
        // The guard makes a second call harmless, as happens when a test stops the emulator and
        // TearDown does so again. It also matters because kill with -1 would signal every process
        // the user may signal.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        platform::spawn::waitForKeptChild(pid_, std::chrono::seconds(10));
        pid_ = -1;
    }
    std::string trace() const { return folder_ + "/trace.log"; }

    // Opens the device tab with the passcode (none: never typed); the device list's names.
    std::vector<std::string> lookUp(std::optional<std::string> passcode) {
        // The port is part of the address, since the emulator listens on whichever port was free.
        sheet_->setIPAddress("127.0.0.1:" + std::to_string(port_));
        if (passcode) sheet_->setPassword(*passcode);
        std::vector<std::string> names;
        // The answer is queued before lookupDeviceData, which blocks in the picker's modal run.
        // The callback therefore reads the table while the picker is open, then clicks cancel to
        // let that call return.
        user_.answerNextModalRun(platform::ui::ModalResponseStop, [&](QWidget& picker) {
            auto* table = picker.findChild<platform::ui::TableView*>("deviceAddressTableView");
            for (int row = 0; row < table->model()->rowCount(); ++row)
                names.push_back(table->model()->index(row, 0).data().toString().toStdString());
            picker.findChild<QPushButton*>("cancelButton")->click();
        });
        sheet_->lookupDeviceData();
        return names;
    }
    // Looks at the latest alert, so a test with two lookups reads the text belonging to the
    // second; without an alert it is empty.
    std::string informative() const {
        return user_.shownAlerts().empty() ? "" : user_.shownAlerts().back().informativeText;
    }

    std::string folder_;
    int port_ = 0;
    // -1 stands for no running emulator.
    int pid_ = -1;
    platform::ui::testing::ScriptedUser user_;
    platform::ui::Layout layout_;
    FaxSettingController* sheet_ = nullptr;
};

TEST_F(DevicePicker, TheRightPasscodeReadsTheFaxBookZToA) {
    // The names come back in descending order, as the picker's table shows them.
    EXPECT_EQ(lookUp("1234"), (std::vector<std::string>{"Office", "Home", "All"}));
    EXPECT_TRUE(user_.shownAlerts().empty());
    // Over the network, to the resolved address.
    EXPECT_NE(testing::readFile(trace()).find("net 0xD0 GetPAB path=aio-svc/abook"),
              std::string::npos);
}

TEST_F(DevicePicker, NoPasscodeOrAWrongOneIsAnInvalidPassword) {
    user_.answerNextAlertWithButton("OK");
    EXPECT_TRUE(lookUp(std::nullopt).empty());
    EXPECT_EQ(informative(), "Invalid Password");
    // Without a passcode the lookup fails before the book is requested. This also proves that the
    // request found further down was caused by the wrong passcode.
    EXPECT_EQ(testing::readFile(trace()).find("GetPAB"), std::string::npos);  // no read

    user_.answerNextAlertWithButton("OK");
    EXPECT_TRUE(lookUp("9999").empty());
    EXPECT_EQ(informative(), "Invalid Password");
    EXPECT_NE(testing::readFile(trace()).find("GetPAB"), std::string::npos);
}

TEST_F(DevicePicker, AStoppedDeviceFailsToRetrieveData) {
    // port_ keeps its value, so the lookup goes to a port where the emulator no longer listens.
    stopEmulator();
    user_.answerNextAlertWithButton("OK");
    EXPECT_TRUE(lookUp("1234").empty());
    EXPECT_EQ(informative(), "Failed to retrieve data");
}

}  // namespace
}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
