// The address-book button with a fake editor installed under the editor's identifier: the
// device in its arguments, one instance that a second press brings to the front, and the
// alert when the editor cannot be found.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "VRT-CocoaPDE/DirectFaxPDE/DirectFaxPdeInterface.h"
#include "VRT-CocoaPDE/DirectFaxPDE/testing/FakeFaxHost.h"
#include "VRT-CocoaPDE/DirectFaxPDE/testing/FaxTestSupport.h"
#include "platform/syslog/SystemLog.h"
#include "platform/ui/testing/ScriptedUser.h"
#include "platform/ui/window/Application.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {
namespace {

namespace fs = std::filesystem;
using testing::FakeFaxHost;

// installEditor gives the fake application this identifier, the key by which the panel is to find
// it.
constexpr char kEditorIdentifier[] = "com.korvalen.nd.loomfield.app.ContavelZU";

void writeInfo(const std::string& path, const std::string& entries) {
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
                           "<dict>"
                        << entries << "</dict></plist>\n";
}

// Gives each test a fresh root directory and points the environment at it, so the fake editor is
// there only after installEditor has run. The process-wide hooks for log and alerts point into the
// fixture and are undone in TearDown.
class AddressBookLaunch : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/mfp-fax-editor-XXXXXX";
        root_ = ::mkdtemp(pattern);
        fs::create_directories(root_ + "/tmp");
        ::setenv("MFP_INSTALL_ROOT", root_.c_str(), 1);
        ::setenv("TMPDIR", (root_ + "/tmp").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root_ + "/user").c_str(), 1);
        ::setenv("MFP_FAKE_EDITOR_LOG", log().c_str(), 1);
        ::setenv("MFP_FAKE_EDITOR_SECONDS", "60", 1);
        // Works on a copy of the plug-in bundle, since one test overwrites its Info.plist.
        bundle_ = {"com.korvalen.nd.o.pde.tsrk730cdirectfax", root_ + "/fax.plugin"};
        fs::copy(std::getenv("MFP_DIRECTFAX_BUNDLE"), bundle_.path, fs::copy_options::recursive);
        platform::setSystemLogForTesting(&syslog_);
        platform::ui::Application::sharedApplication().setModalResponder(&user_);
    }
    // The responder and the log are members, so the global pointers to them are reset before the
    // fixture is destroyed.
    void TearDown() override {
        platform::ui::Application::sharedApplication().setModalResponder(nullptr);
        platform::setSystemLogForTesting(nullptr);
        // The fake editor this test started, by the pid it wrote.
        std::istringstream lines(testing::readFile(log()));
        // For a line "pid 4321" the first four characters are skipped, which gives 4321. The log
        // has to be read before remove_all deletes it.
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("pid ", 0) == 0) ::kill(std::atoi(line.c_str() + 4), SIGTERM);
        }
        for (const char* name : {"MFP_INSTALL_ROOT", "TMPDIR", "XDG_DATA_HOME",
                                 "MFP_FAKE_EDITOR_LOG", "MFP_FAKE_EDITOR_SECONDS"}) {
            ::unsetenv(name);
        }
        fs::remove_all(root_);
    }

    std::string log() const { return root_ + "/editor.log"; }
    void installEditor() {
        const std::string app = root_ + "/Applications/ContavelZU.app/Contents";
        fs::create_directories(app + "/MacOS");
        writeInfo(app + "/Info.plist", std::string("<key>CFBundleIdentifier</key><string>") +
                                           kEditorIdentifier +
                                           "</string><key>CFBundleExecutable</key>"
                                           "<string>ContavelZU</string>");
        // The link's name matches the CFBundleExecutable entry above, while the program behind it
        // comes from the environment.
        fs::create_symlink(std::getenv("MFP_FAKE_EDITOR"), app + "/MacOS/ContavelZU");
    }
    // Waits until the editor's log holds the line; the log as it then reads.
    std::string waitForLine(const std::string& line) const {
        // Polls every 50 ms for up to 20 s, because the editor runs as a separate process and
        // writes its log at its own pace.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::string text;
        while (std::chrono::steady_clock::now() < until) {
            text = testing::readFile(log());
            // The added newlines force a whole-line match: "start" does not match "start
            // -DFAXConnectionType USB", the very first line can match, and a last line still
            // missing its newline cannot.
            if (("\n" + text).find("\n" + line + "\n") != std::string::npos) return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "no line \"" << line << "\" in:\n" << text;
        return text;
    }
    std::string pressFor(const std::string& uri) {
        FakeFaxHost host(std::string(std::getenv("MFP_SOURCE_DIR")) + "/testdata/fax/fax.ppd");
        host.setDeviceURI(uri);
        DirectFaxPdeInterface panel(&host, bundle_);
        panel.launchAddressBook();
        return root_;
    }
    bool logged(const std::string& line) const { return testing::hasLogLine(syslog_, line); }

    std::string root_;
    platform::BundleInfo bundle_;
    platform::RecordingSystemLog syslog_;
    platform::ui::testing::ScriptedUser user_;
};

TEST_F(AddressBookLaunch, TheNetworkDeviceIsPassedAndASecondPressOnlyActivates) {
    installEditor();
    FakeFaxHost host(std::string(std::getenv("MFP_SOURCE_DIR")) + "/testdata/fax/fax.ppd");
    host.setDeviceURI("socket://127.0.0.1:9100");
    DirectFaxPdeInterface panel(&host, bundle_);
    panel.launchAddressBook();
    // Waiting for the first start keeps the second press from arriving before there is an instance
    // to activate.
    waitForLine("start -DFAXConnectionType NET -DFAXAddress 127.0.0.1");
    panel.launchAddressBook();
    const std::string text = waitForLine("activate");
    // First and last occurrence at the same position means "start" was logged once.
    EXPECT_EQ(text.find("start"), text.rfind("start")) << text;
    EXPECT_EQ(user_.shownAlerts().size(), 0u);
}

TEST_F(AddressBookLaunch, UsbGivesOnlyTheConnectionType) {
    installEditor();
    pressFor("usb://KORVALEN/RK730");
    // Since whole lines are compared, this also shows that no address argument follows.
    waitForLine("start -DFAXConnectionType USB");
}

TEST_F(AddressBookLaunch, WithoutADeviceTheEditorStartsByIdentifierWithoutArguments) {
    installEditor();
    pressFor("file:///dev/null");
    // A bare line, so a start with arguments would let the wait run out and fail.
    waitForLine("start");
    EXPECT_TRUE(logged("Failed to resolve the current printer URI!"));
}

TEST_F(AddressBookLaunch, AMissingEditorOrIdentifierIsReported) {
    // The answer is queued before the press, because nobody can click once launchAddressBook shows
    // the alert.
    user_.answerNextAlertWithButton("OK");
    pressFor("socket://127.0.0.1:9100");  // nothing installed
    // Replaces the plug-in's property list by one holding just its own identifier. The editor is
    // installed next, so the second alert comes from the missing lookup entry and not from a
    // missing application.
    writeInfo(bundle_.path + "/Contents/Info.plist",
              "<key>CFBundleIdentifier</key><string>com.korvalen.nd.o.pde.tsrk730cdirectfax"
              "</string>");
    installEditor();
    user_.answerNextAlertWithButton("OK");
    pressFor("socket://127.0.0.1:9100");  // no identifier to look for
    ASSERT_EQ(user_.shownAlerts().size(), 2u);
    for (const auto& alert : user_.shownAlerts()) {
        EXPECT_EQ(alert.message, "Contavel not found.");
        EXPECT_EQ(alert.buttons, std::vector<std::string>{"OK"});
    }
    EXPECT_EQ(user_.unexpected(), 0u);
    // No log file means the fake editor was never started.
    EXPECT_FALSE(fs::exists(log()));
}

}  // namespace
}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
