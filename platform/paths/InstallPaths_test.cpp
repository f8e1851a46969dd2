/*
 * Checks the path functions by setting environment variables and comparing the returned strings,
 * using real folders under /tmp where the file system matters. The environment is shared by the
 * whole process, so the fixtures change it in SetUp or the test body and clean up in TearDown.
 * These tests therefore cannot run at the same time on several threads of one process.
 */
#include "platform/paths/InstallPaths.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace {

class InstallPathsTest : public ::testing::Test {
protected:
    // The trailing slash is deliberate input: the expected paths below have none, so they also
    // check that installRoot cuts it.
    void SetUp() override { ::setenv("MFP_INSTALL_ROOT", "/tmp/root/", 1); }
    void TearDown() override { ::unsetenv("MFP_INSTALL_ROOT"); }
};

TEST_F(InstallPathsTest, MapsOriginalPrefixOntoTheRoot) {
    EXPECT_EQ(platform::paths::installRoot(), "/tmp/root");
    EXPECT_EQ(platform::paths::gantrelAppPath(), "/tmp/root/Utilities/gantrel.app");
    // This path lies outside the mapped prefix, so its full original form is kept below the root.
    EXPECT_EQ(platform::paths::icaDevicesFrameworkPath(),
              "/tmp/root/System/Library/Frameworks/ICADevices.framework/ICADevices");
    EXPECT_EQ(platform::paths::mapInstallPath("/Library/Printers/KORVALEN"), "/tmp/root");
    EXPECT_EQ(platform::paths::mapInstallPath("/Library/Printers/KORVALEN/Frameworks/x"),
              "/tmp/root/Frameworks/x");
    // The shared leading text is not enough: the character after the prefix must be "/" or the
    // path must end there.
    EXPECT_FALSE(platform::paths::mapInstallPath("/Library/Printers/KORVALENX/a"));
    EXPECT_FALSE(platform::paths::mapInstallPath("/usr/lib"));
}

TEST_F(InstallPathsTest, EmptyOverrideFallsBackToBuildSetting) {
    ::setenv("MFP_INSTALL_ROOT", "", 1);
    // installRoot trims trailing slashes from the build setting too, so this macro has to hold the
    // same path without one.
    EXPECT_EQ(platform::paths::installRoot(), MFP_INSTALL_ROOT_DEFAULT);
}

}  // namespace

namespace {

struct UserFolderCase {
    // Becomes the suffix of the generated test name, so it must be unique in the table and consist
    // of characters GoogleTest accepts in names.
    const char* name;
    const char* home;
    const char* dataHome;  // nullptr: unset
    // The expected result of userLibraryFolder.
    const char* library;
};

class UserLibraryFolderTest : public ::testing::TestWithParam<UserFolderCase> {
protected:
    void TearDown() override {
        ::unsetenv("XDG_DATA_HOME");
        ::setenv("HOME", savedHome_.c_str(), 1);
    }
    // Initialized when the fixture object is constructed, which happens anew for each test and
    // before the body replaces HOME.
    std::string savedHome_ = std::getenv("HOME") ? std::getenv("HOME") : "/";
};

TEST_P(UserLibraryFolderTest, MapsTheUsersLibrary) {
    const UserFolderCase& c = GetParam();
    ::setenv("HOME", c.home, 1);
    // Unset and empty are separate cases: getenv gives null for the first and "" for the second,
    // and both must lead to the fallback.
    if (c.dataHome != nullptr) {
        ::setenv("XDG_DATA_HOME", c.dataHome, 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
    EXPECT_EQ(platform::paths::userLibraryFolder(), c.library);
}

// The "Empty" row also gives HOME a trailing slash, which must not show up as "//" in the result.
// "RootHome" covers the home folder "/", where plain joining would give "//.local/share".
INSTANTIATE_TEST_SUITE_P(
    Table, UserLibraryFolderTest,
    ::testing::Values(UserFolderCase{"Unset", "/home/u", nullptr, "/home/u/.local/share"},
                      UserFolderCase{"Empty", "/home/u/", "", "/home/u/.local/share"},
                      UserFolderCase{"Absolute", "/home/u", "/data/", "/data"},
                      UserFolderCase{"Relative", "/home/u", "rel", "/home/u/.local/share"},
                      UserFolderCase{"RootHome", "/", nullptr, "/.local/share"}),
    [](const ::testing::TestParamInfo<UserFolderCase>& info) { return info.param.name; });

TEST(HomeFolderTest, FallsBackToThePasswordDatabase) {
    std::string saved = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::unsetenv("HOME");
    // The result is taken while HOME is unset, and HOME is put back before the checks run.
    std::string home = platform::paths::homeFolder();
    ::setenv("HOME", saved.c_str(), 1);
    EXPECT_FALSE(home.empty());
    // The actual folder depends on the machine, so the test asks just for an absolute path. The
    // "/" fallback for a missing entry passes as well.
    EXPECT_EQ(home.front(), '/');
}

// TMPDIR points at a fresh folder, so each test sees its own "mfp-<uid>".
class PrivateTemporaryFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the X characters, so this must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/paths-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        const char* saved = std::getenv("TMPDIR");
        // The optional keeps an unset TMPDIR apart from an empty one, so TearDown can restore
        // either state.
        saved_ = saved ? std::optional<std::string>(saved) : std::nullopt;
        ::setenv("TMPDIR", root_.c_str(), 1);
        expected_ = root_ + "/mfp-" + std::to_string(::getuid());
    }
    void TearDown() override {
        if (saved_) {
            ::setenv("TMPDIR", saved_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
        // remove_all deletes links themselves without following them, and it clears whatever the
        // test left below root_.
        std::filesystem::remove_all(root_);
    }
    std::string root_;
    std::string expected_;
    std::optional<std::string> saved_;
};

TEST_F(PrivateTemporaryFolderTest, CreatedOwnerOnlyAndStableAcrossCalls) {
    auto folder = platform::paths::privateTemporaryFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, expected_);
    struct stat info {};
    ASSERT_EQ(::lstat(folder->c_str(), &info), 0);
    // The mask drops the file-type bits but keeps the set-id and sticky bits, so the permissions
    // must be exactly 0700.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    // The second call finds the folder already there, so its mkdir fails and the existing folder
    // has to pass the same check.
    EXPECT_EQ(platform::paths::privateTemporaryFolder(), folder);
}

TEST_F(PrivateTemporaryFolderTest, PlantedLinkOrSharedFolderGivesNone) {
    const std::string target = root_ + "/elsewhere";
    ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
    // The target is a 0700 folder of the same user and would pass by itself, so the refusal below
    // comes from the link alone.
    ASSERT_EQ(::symlink(target.c_str(), expected_.c_str()), 0);
    EXPECT_FALSE(platform::paths::privateTemporaryFolder());
    // Removes the link and not its target, which frees the name for the real folder made next.
    ASSERT_EQ(::unlink(expected_.c_str()), 0);

    ASSERT_EQ(::mkdir(expected_.c_str(), 0700), 0);
    // chmod sets the mode exactly, whereas the mode given to mkdir is reduced by the umask.
    ASSERT_EQ(::chmod(expected_.c_str(), 0750), 0);
    EXPECT_FALSE(platform::paths::privateTemporaryFolder());
    ASSERT_EQ(::chmod(expected_.c_str(), 0700), 0);
    // The same folder is accepted once its mode is narrowed: the verdict rests on its current
    // state, not on who made it.
    EXPECT_EQ(platform::paths::privateTemporaryFolder(), expected_);
}

// HOME and XDG_CONFIG_HOME point into a fresh folder.
class DesktopFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/desktop-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        savedHome_ = std::getenv("HOME") ? std::getenv("HOME") : "";
        ::setenv("HOME", root_.c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override {
        ::setenv("HOME", savedHome_.c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(root_);
    }
    // Creates the folder if needed and replaces any earlier file, so a test can call it repeatedly
    // with new contents.
    void writeUserDirs(const std::string& folder, const std::string& text) {
        std::filesystem::create_directories(folder);
        std::FILE* f = std::fopen((folder + "/user-dirs.dirs").c_str(), "w");
        // A fatal assertion leaves just this helper; the calling test goes on to its next
        // statement.
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    std::string root_;
    std::string savedHome_;
};

TEST_F(DesktopFolderTest, FromUserDirsElseHomeDesktop) {
    // No user-dirs.dirs exists yet, so this is the plain fallback.
    EXPECT_EQ(platform::paths::desktopFolder(), root_ + "/Desktop");

    writeUserDirs(root_ + "/.config",
                  "# written by xdg-user-dirs-update\n"
                  "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                  "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    EXPECT_EQ(platform::paths::desktopFolder(), root_ + "/Schreibtisch");

    // XDG_CONFIG_HOME wins over ~/.config; an absolute entry is taken as it stands.
    ::setenv("XDG_CONFIG_HOME", (root_ + "/cfg").c_str(), 1);
    writeUserDirs(root_ + "/cfg", "XDG_DESKTOP_DIR=\"/srv/desk/\"\n");
    EXPECT_EQ(platform::paths::desktopFolder(), "/srv/desk");

    // A relative or unterminated entry is not usable.
    writeUserDirs(root_ + "/cfg", "XDG_DESKTOP_DIR=\"desk\"\nXDG_DESKTOP_DIR=\"$HOME/x\n");
    // The usable entry still present in ~/.config is not consulted: XDG_CONFIG_HOME replaces that
    // folder and is not searched in addition to it.
    EXPECT_EQ(platform::paths::desktopFolder(), root_ + "/Desktop");
}

TEST_F(DesktopFolderTest, ExpandsOnlyALeadingTilde) {
    EXPECT_EQ(platform::paths::expandTilde("~"), root_);
    EXPECT_EQ(platform::paths::expandTilde("~/Scans"), root_ + "/Scans");
    // A tilde followed by a user name is left as it stands; no other user's home is looked up.
    EXPECT_EQ(platform::paths::expandTilde("~other/Scans"), "~other/Scans");
    EXPECT_EQ(platform::paths::expandTilde("/a/~"), "/a/~");
    EXPECT_EQ(platform::paths::expandTilde(""), "");
}

}  // namespace
