// Lstk_Initialize and Lstk_SetHelpFileName. The bundle runtime keeps every bundle it has found
// for the life of the process, so the test without a bundle comes first and the others share
// one install root.
#include "Listernak/DeviceAccess/LstkStartup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Listernak/DeviceAccess/testing/LstkRecords.h"
#include "Listernak/Listernak.h"
#include "platform/cf/testing/CFTestSupport.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// The logger is one per process and keeps what a test set, and the settings file stays on disk, so
// each test that initializes with the bundle writes its own settings first.
class LstkStartup : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name :
             {"LSTK_LOG_FILE", "LSTK_LOG_LEVEL", "LSTK_LOG_CATEGORY", "LSTK_LOG_TIMESTAMP"}) {
            unsetenv(name);
        }
    }

    // The install root with the library's bundle, for every test but the first.
    static lstktest::InstallRoot& BundleRoot() {
        // Made by the first call, so the first test must not come here; it then lasts until the
        // process ends.
        static lstktest::InstallRoot root(true);
        return root;
    }

    // The logger's settings file as plistutil writes it from XML.
    static void WriteSettings(const std::string& entries) {
        const std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries +
            "</dict></plist>\n";
        const cftest::ScratchFolder folder;
        cftest::writeFile(folder / "settings.xml", xml);
        cftest::run("plistutil -f bin -i '" + (folder / "settings.xml") + "' -o '" +
                    BundleRoot().SettingsPath() + "'");
        // Binary property lists open with these 8 characters. ASSERT_EQ returns from this helper
        // alone, so the calling test goes on after a failure.
        ASSERT_EQ(cftest::readFile(BundleRoot().SettingsPath()).substr(0, 8), "bplist00");
    }
};

TEST_F(LstkStartup, WithoutTheBundleTheLoggerIsRegisteredAllTheSame) {
    const lstktest::InstallRoot empty(false);
    CaptureStderr();
    EXPECT_EQ(Lstk_Initialize(), 0x20000101u);
    EXPECT_EQ(GetCapturedStderr(),
              "Lstk_Initialize: can't get bundle (id=" LSTK_BUNDLE_IDENTIFIER ").\n");
    EXPECT_EQ(Lstk::LstkBundle(), nullptr);
    Lstk::LstkLogger* logger = Lstk::LibraryLogger();
    ASSERT_NE(logger, nullptr);
    // The values TheLibraryLogger constructs it with: without a bundle Lstk_Initialize returns
    // before ConfigureLogger.
    EXPECT_EQ(logger->CategoryMask(), 0xF00);
    EXPECT_EQ(logger->LevelThreshold(), 160);
    EXPECT_FALSE(logger->TimeStamps());

    // A second call makes no second logger: a message still comes out once.
    CaptureStderr();
    EXPECT_EQ(Lstk_Initialize(), 0x20000101u);
    EXPECT_EQ(Lstk::LibraryLogger(), logger);
    // The low byte, 0xA0, is 160 and so just at the threshold checked above.
    LogUtils::Log(0xF00A0, "once\n");
    EXPECT_EQ(GetCapturedStderr(),
              "Lstk_Initialize: can't get bundle (id=" LSTK_BUNDLE_IDENTIFIER ").\nonce\n");
}

TEST_F(LstkStartup, ThePropertyListWinsOverTheEnvironment) {
    BundleRoot();
    WriteSettings("<key>LogLevel</key><string>SEVERE</string>");
    setenv("LSTK_LOG_LEVEL", "DEBUG", 1);
    setenv("LSTK_LOG_CATEGORY", "DEVICE,IMPORT,GADFILE", 1);
    CaptureStderr();
    EXPECT_EQ(Lstk_Initialize(), 0u);
    // Level 100 and category 0x700 come from the environment, then 200 from the property list. The
    // list names no category, so the environment's stays.
    EXPECT_EQ(GetCapturedStderr(),
              "ScannerLogger::SetLevel: 100\n"
              "ScannerLogger::SetCategory: 00000700\n"
              "ScannerLogger::SetLevel: 200\n");
    EXPECT_NE(Lstk::LstkBundle(), nullptr);
    EXPECT_EQ(Lstk::LibraryLogger()->LevelThreshold(), 200);
    EXPECT_EQ(Lstk::LibraryLogger()->CategoryMask(), 0x700);
}

TEST_F(LstkStartup, ALogFileFromTheSettingsTakesTheMessages) {
    BundleRoot();
    const cftest::ScratchFolder folder;
    const std::string log = folder / "lstk.log";
    WriteSettings("<key>LogFile</key><string>" + log +
                  "</string><key>LogLevel</key><integer>20</integer>"
                  "<key>LogCategory</key><integer>4095</integer>"
                  "<key>LogTimeStamp</key><false/>");
    CaptureStderr();
    EXPECT_EQ(Lstk_Initialize(), 0u);
    // Ends the capture and drops the lines written during set-up; they are not compared in this
    // test.
    GetCapturedStderr();
    // The low byte, 0x14, is 20, equal to the LogLevel in the settings.
    LogUtils::Log(0x40014, "GADFileRead: %s\n", "trace");
    // The whole file is compared, so neither a time stamp nor a set-up line may be in it.
    EXPECT_EQ(cftest::readFile(log), "GADFileRead: trace\n");
    EXPECT_EQ(Lstk::LibraryLogger()->CategoryMask(), 0xFFF);
}

TEST_F(LstkStartup, AMalformedPropertyListLeavesTheEnvironmentsSettings) {
    BundleRoot();
    // Cut off inside the dictionary, so it does not parse and ConfigureLogger skips
    // SetupWithPropertyList.
    cftest::writeFile(BundleRoot().SettingsPath(), "<plist><dict><key>LogLevel");
    setenv("LSTK_LOG_LEVEL", "WARNING", 1);
    CaptureStderr();
    EXPECT_EQ(Lstk_Initialize(), 0u);
    EXPECT_EQ(GetCapturedStderr(), "ScannerLogger::SetLevel: 180\n");
    EXPECT_EQ(Lstk::LibraryLogger()->LevelThreshold(), 180);
}

// Needs neither bundle nor logger: the name is held on its own, so Lstk_Initialize is not called.
TEST_F(LstkStartup, HelpFolderIsCopiedAndCleared) {
    {
        const auto folder = cftest::str("/opt/korvalen/Help/WebHelp");
        EXPECT_EQ(Lstk_SetHelpFileName(folder.get()), 0u);
    }
    // The library's own reference outlives the caller's.
    ASSERT_NE(Lstk::LstkHelpBookName(), nullptr);
    EXPECT_EQ(cftest::utf8(Lstk::LstkHelpBookName()), "/opt/korvalen/Help/WebHelp");
    // NULL is a valid argument here: it releases the copy and reports success.
    EXPECT_EQ(Lstk_SetHelpFileName(nullptr), 0u);
    EXPECT_EQ(Lstk::LstkHelpBookName(), nullptr);
}

}  // namespace
