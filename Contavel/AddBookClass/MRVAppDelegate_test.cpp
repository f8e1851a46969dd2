// Start-up: the library check and its alert, the one document, quitting after its window
// closed and refusing a reopen meanwhile (each in a process of its own, since a terminated
// application stays terminated), and the registered defaults.
#include "Contavel/AddBookClass/MRVAppDelegate.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "Contavel/AddBookClass/MRVAddressDocument.h"
#include "Contavel/testing/MRVEditorTestBundle.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/testing/ShellCommand.h"

namespace {

shell_test::CommandResult runChild(bool facade, bool libcom) {
    return shell_test::runCommand(std::string(std::getenv("MFP_STARTUP_CHILD")) + " " +
                                  (facade ? "1" : "0") + " " + (libcom ? "1" : "0"));
}

class Startup : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/contavel_startup_test.XXXXXX";
        folder = ::mkdtemp(pattern);
        // TMPDIR too: the one-instance claim of each child lives there, apart from other tests.
        for (const char* name :
             {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
            ::setenv(name, folder.c_str(), 1);
        }
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder); }
    void SetUp() override { installEditorTestBundle(); }
    static inline std::string folder;
};

TEST_F(Startup, TheLibraryCheckAlertsAndQuitsOrOpensExactlyOneDocument) {
    struct Case {
        bool facade, libcom;
        const char* expected;
    } const cases[] = {
        {true, true, "documents: 1\nunexpected: 0\n"},
        {false, true,
         "alert: QUANDRELZU.framework not Installed\\nTELVARINZU.framework not Installed | 1 "
         "button(s)\ndocuments: 0\nunexpected: 0\n"},
        {false, false,
         "alert: QUANDRELZU.framework not Installed\\nTELVARINZU.framework not Installed | 1 "
         "button(s)\ndocuments: 0\nunexpected: 0\n"},
        {true, false,
         "alert: TELVARINZU.framework not Installed | 1 button(s)\ndocuments: 0\nunexpected: 0\n"},
    };
    for (const Case& c : cases) {
        // Each run ends by itself: after the alert, or once its shown window was closed.
        const auto run = runChild(c.facade, c.libcom);
        EXPECT_EQ(run.output, c.expected) << c.facade << c.libcom;
        EXPECT_EQ(run.status, 0);
    }
}

TEST_F(Startup, AReopenIsRefusedOnlyWhileTheDocumentOpens) {
    MRVAppDelegate delegate({[] { return true; }, [] { return true; }});
    auto& app = platform::ui::Application::sharedApplication();
    delegate.awakeFromNib();
    auto& documents = platform::ui::DocumentController::sharedDocumentController();
    std::vector<bool> answers;
    documents.setDocumentFactory([&] {
        answers.push_back(delegate.applicationShouldHandleReopen_hasVisibleWindows(app, true));
        return std::make_unique<MRVAddressDocument>();
    });
    MRVAddressDocument::setFirstDocumentOpened(false);
    // Offline: the document reads no device and asks for no connection method.
    auto& defaults = platform::defaults::UserDefaults::standardUserDefaults();
    defaults.setInteger_forKey(2, "ConnectPrinterKey");
    EXPECT_FALSE(delegate.applicationShouldTerminateAfterLastWindowClosed(app))
        << "no window was shown yet";
    EXPECT_TRUE(delegate.applicationOpenUntitledFile(app));
    EXPECT_EQ(answers, (std::vector<bool>{false}));
    EXPECT_TRUE(delegate.applicationShouldHandleReopen_hasVisibleWindows(app, true));
    EXPECT_TRUE(delegate.applicationShouldTerminateAfterLastWindowClosed(app));
    EXPECT_EQ(documents.documents().size(), 1u);
    // Gone before the static document controller: the window layer ends first.
    documents.removeDocument(*documents.documents().front());
    defaults.removeObjectForKey("ConnectPrinterKey");
}

TEST_F(Startup, RegisteredDefaultsGiveWayToStoredOnes) {
    auto& defaults = platform::defaults::UserDefaults::standardUserDefaults();
    for (const char* key : {"ConnectPrinterKey", "AllocateNumberFromLargest",
                            "ToolbarSendsWholeSearchString", "ConfigMyFaxFileNameKey"}) {
        defaults.removeObjectForKey(key);
    }
    MRVAppDelegate(MRVLibraryProbe{}).awakeFromNib();
    EXPECT_EQ(defaults.integerForKey("ConnectPrinterKey"), 3);
    EXPECT_FALSE(defaults.boolForKey("AllocateNumberFromLargest"));
    EXPECT_FALSE(defaults.boolForKey("ToolbarSendsWholeSearchString"));
    EXPECT_EQ(defaults.stringForKey("ConfigMyFaxFileNameKey"), "default_zu.pxd");
    defaults.setObject_forKey(platform::PlistValue::integer(2), "ConnectPrinterKey");
    EXPECT_EQ(defaults.integerForKey("ConnectPrinterKey"), 2);
    defaults.removeObjectForKey("ConnectPrinterKey");
}

}  // namespace
