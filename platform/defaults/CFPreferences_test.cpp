/*
 * Checks the preference functions against real files: how an application, user and host turn into
 * a path, how a value comes back after a reset, and what is left when a write fails. The fixture
 * points the user and install roots at a new temporary folder, so each test starts without files.
 * The round trips share one order: set a value, synchronize to bring it to the file, reset, then
 * copy it again so that the answer has to come from the file.
 */
#include "platform/defaults/CFPreferences.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/spawn/ChildProcess.h"

namespace platform {
namespace {

class CFPreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/mfp-cfprefs-XXXXXX";
        root_ = ::mkdtemp(pattern);
        ::setenv("XDG_DATA_HOME", (root_ + "/user").c_str(), 1);
        ::setenv("MFP_INSTALL_ROOT", (root_ + "/install").c_str(), 1);
        // Reset once both variables are set, so that nothing kept from an earlier test's folder
        // can answer for this one.
        CFPreferencesResetForTesting();
    }
    void TearDown() override {
        CFPreferencesResetForTesting();
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("MFP_INSTALL_ROOT");
        std::filesystem::remove_all(root_);
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string root_;
};

TEST_F(CFPreferencesTest, DomainsMapToTheirFiles) {
    // A path of nullopt stands for a refused domain: an application name with a slash in it, or a
    // user or host that is none of the constants.
    struct Case {
        std::string_view application, user, host;
        std::optional<std::string> path;
    } const cases[] = {
        {"com.x.App", kCFPreferencesCurrentUser, kCFPreferencesAnyHost,
         root_ + "/user/Preferences/com.x.App.plist"},
        {kCFPreferencesAnyApplication, kCFPreferencesAnyUser, kCFPreferencesAnyHost,
         root_ + "/install/Library/Preferences/.GlobalPreferences.plist"},
        {"../evil", kCFPreferencesCurrentUser, kCFPreferencesAnyHost, std::nullopt},
        {"com.x.App", "someone", kCFPreferencesAnyHost, std::nullopt},
        {"com.x.App", kCFPreferencesCurrentUser, "otherhost", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFPreferencesDomainPath(c.application, c.user, c.host), c.path);
    const auto byHost = CFPreferencesDomainPath(
        kCFPreferencesAnyApplication, kCFPreferencesCurrentUser, kCFPreferencesCurrentHost);
    ASSERT_TRUE(byHost);
    // Only the start is compared and the rest of the file name is left open; rfind with position 0
    // matches at the very start or not at all.
    EXPECT_EQ(byHost->rfind(root_ + "/user/Preferences/ByHost/.GlobalPreferences.", 0), 0u);
}

TEST_F(CFPreferencesTest, AnyApplicationCurrentHostValueRoundTrips) {
    const auto app = kCFPreferencesAnyApplication;
    const auto user = kCFPreferencesCurrentUser;
    const auto host = kCFPreferencesCurrentHost;
    CFPreferencesSetValue("TWMARKOnlyFirstCboxReference", PlistValue::string("1"), app, user, host);
    // Read before any synchronize: a value that was set is visible to the same process at once.
    EXPECT_EQ(CFPreferencesCopyValue("TWMARKOnlyFirstCboxReference", app, user, host),
              PlistValue::string("1"));
    ASSERT_TRUE(CFPreferencesSynchronize(app, user, host));

    // Another process's view: the file, and an outside reader of it.
    CFPreferencesResetForTesting();
    EXPECT_EQ(CFPreferencesCopyValue("TWMARKOnlyFirstCboxReference", app, user, host),
              PlistValue::string("1"));
    const auto path = CFPreferencesDomainPath(app, user, host);
    // plistutil parses the file without PlistValue, so this check does not rest on our reader
    // agreeing with our own writer.
    const auto shown = spawn::runCapturingOutput("/usr/bin/plistutil", {"-i", *path},
                                                 std::chrono::seconds(10), 1 << 20);
    ASSERT_EQ(shown.exitStatus, 0);
    EXPECT_NE(shown.output.find("<key>TWMARKOnlyFirstCboxReference</key>"), std::string::npos);

    // Removing takes the key out of the file; keys other writers left stay.
    CFPreferencesSetValue("Other", PlistValue::integer(7), app, user, host);
    ASSERT_TRUE(CFPreferencesSynchronize(app, user, host));
    // A value of nullopt asks for removal, and the next synchronize has to carry that to a file
    // which already holds the key.
    CFPreferencesSetValue("TWMARKOnlyFirstCboxReference", std::nullopt, app, user, host);
    ASSERT_TRUE(CFPreferencesSynchronize(app, user, host));
    CFPreferencesResetForTesting();
    EXPECT_FALSE(CFPreferencesCopyValue("TWMARKOnlyFirstCboxReference", app, user, host));
    EXPECT_EQ(CFPreferencesCopyValue("Other", app, user, host), PlistValue::integer(7));
}

TEST_F(CFPreferencesTest, FailedWriteAnswersFailureAndKeepsTheOldFile) {
    const auto app = "com.korvalen.nd.test";
    const auto user = kCFPreferencesAnyUser;
    const auto host = kCFPreferencesCurrentHost;
    // A first successful write gives the failing one something to lose; `before` keeps its exact
    // bytes.
    CFPreferencesSetValue("Kept", PlistValue::string("old"), app, user, host);
    ASSERT_TRUE(CFPreferencesSynchronize(app, user, host));
    const auto path = *CFPreferencesDomainPath(app, user, host);
    const std::string before = read(path);

    // A file-size limit makes the write fail even for root.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write call fails with EFBIG instead, and the code under test can report it.
    auto* previous = ::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved;
    // Only the soft limit drops to 16 bytes, far below the 200 characters written next. The hard
    // limit stays, so the saved soft limit can be put back without privileges.
    tiny.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    CFPreferencesSetValue("Kept", PlistValue::string(std::string(200, 'n')), app, user, host);
    // The result is checked only after limit and signal handler are restored, because the limit
    // covers each file this process writes, including test output sent to a file.
    const bool written = CFPreferencesSynchronize(app, user, host);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);

    EXPECT_FALSE(written);
    EXPECT_EQ(read(path), before);
    // The reset drops the value that was never saved, so "old" must come from the file.
    CFPreferencesResetForTesting();
    EXPECT_EQ(CFPreferencesCopyValue("Kept", app, user, host), PlistValue::string("old"));
}

}  // namespace
}  // namespace platform
