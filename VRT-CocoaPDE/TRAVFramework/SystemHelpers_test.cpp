/*
 * Tests the helpers around the plug-in: system version numbers, group membership, the help book
 * registry and the plug-in's identity. Group checks run mostly against a fake database that is
 * installed for the length of a test, with one test on the real system accounts. The help tests
 * build a small plug-in bundle in a temporary folder and read the registry back as XML.
 * Environment variables and the list of loaded bundles are shared by the whole process, so the
 * tests set or reset them before relying on them.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "VRT-CocoaPDE/TRAVFramework/HelpBook.h"
#include "VRT-CocoaPDE/TRAVFramework/PlugInIdentity.h"
#include "VRT-CocoaPDE/TRAVFramework/SystemVersion.h"
#include "platform/bundle/Bundle.h"
#include "platform/help/HelpViewer.h"
#include "platform/identity/testing/FakeGroupDatabase.h"
#include "platform/plist/PlistValue.h"
#include "platform/testing/ShellCommand.h"

namespace trav {
namespace {

using platform::PlistValue;
using platform::identity::GroupEntry;
using platform::identity::UserEntry;
using platform::identity::testing::FakeGroupDatabase;
using platform::identity::testing::ScopedGroupDatabase;

// The major release less 4 gives the third hex digit and the minor release the last: 11.4.2 gives
// 7 and 4, so 0x1074. An unreadable major part or an empty text counts as 0, and so does a
// negative minor part. The 20 in "11.20" leaves 4 in the last digit without changing the 7.
TEST(SystemVersion, FromReleaseTexts) {
    struct {
        const char* release;
        std::int32_t version;
    } const cases[] = {{"11.4.2", 0x1074}, {"13.0.0", 0x1090}, {"7.0.0", 0x1030},
                       {"10.8", 0x1068},   {"x.5", 0x1005},    {"12.-1", 0x1080},
                       {"", 0x1000},       {"11.20", 0x1074}};
    for (const auto& c : cases) {
        EXPECT_EQ(SystemVersionFromRelease(c.release), c.version) << c.release;
    }
    std::int32_t value = 77;
    ::testing::internal::CaptureStderr();
    // The selector is printed as the hex codes of its four characters, "abcd" being 61626364. The
    // 77 shows that the output value is left alone on failure.
    EXPECT_EQ(Gestalt_ALT(FourCharCode("abcd"), &value), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Gestalt_ALT : selector '61626364' not supported.\n");
    EXPECT_EQ(value, 77);
}

class Groups : public ::testing::Test {
protected:
    // The two users cover both ways into a group: ana is in printing only through her primary
    // number 500, while bo is in staff through number 20 and in the other two by being listed.
    void SetUp() override {
        database.users["ana"] = UserEntry{"ana", 500};
        database.users["bo"] = UserEntry{"bo", 20};
        database.groups["staff"] = GroupEntry{"staff", 20, {}};
        database.groups["printing"] = GroupEntry{"printing", 500, {"bo"}};
        database.groups["lpadmin"] = GroupEntry{"lpadmin", 600, {"bo"}};
        ::unsetenv("MFP_ADMIN_GROUP");
    }
    // Must be declared before the object that installs it, which refers to it and is destroyed
    // first.
    FakeGroupDatabase database;
    ScopedGroupDatabase installed{database};
};

TEST_F(Groups, PrimaryGroupOrMemberList) {
    EXPECT_TRUE(CheckUserGroups("bo", "staff"));      // primary group, not listed
    EXPECT_TRUE(CheckUserGroups("bo", "printing"));   // listed
    EXPECT_TRUE(CheckUserGroups("ana", "printing"));  // primary group
    EXPECT_FALSE(CheckUserGroups("ana", "staff"));
    EXPECT_FALSE(CheckUserGroups("ana", "nogroup"));
    // Five lookups were made, and each is expected to start again from the beginning of the
    // database.
    EXPECT_GE(database.rewinds, 5);
    ::testing::internal::CaptureStderr();
    // An unknown user is told apart from a non-member only by the printed line, as both answer
    // false.
    EXPECT_FALSE(CheckUserGroups("nobody-here", "staff"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "groups: no such user.\n");
}

// With the variable unset, bo passes and ana does not; naming printing in it lets ana in. A null
// or unknown user is never an administrator.
TEST_F(Groups, AdministratorsAreTheSettingsGroup) {
    EXPECT_TRUE(checkIfAdminUser("bo"));
    EXPECT_FALSE(checkIfAdminUser("ana"));
    EXPECT_FALSE(checkIfAdminUser(nullptr));
    EXPECT_FALSE(checkIfAdminUser("nobody-here"));
    ::setenv("MFP_ADMIN_GROUP", "printing", 1);
    EXPECT_TRUE(checkIfAdminUser("ana"));  // primary group counts
    ::unsetenv("MFP_ADMIN_GROUP");

    struct {
        bool FakeGroupDatabase::*failure;
        const char* line;
    } const failures[] = {
        {&FakeGroupDatabase::failGroups, "UtilityService - CSIdentityQueryExecute failed.\n"},
        {&FakeGroupDatabase::failGroupLists,
         "UtilityService - CSIdentityCreateGroupMembershipQuery failed.\n"},
    };
    // Uses bo, who passes without a failure, so the false answer comes from the failing query.
    // Each flag is cleared again so that the next failure is tested alone.
    for (const auto& f : failures) {
        database.*f.failure = true;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(checkIfAdminUser("bo"));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), f.line);
        database.*f.failure = false;
    }
}

// The system database, through a user and group made for the test (root only).
TEST(SystemGroups, PrimaryGroupOfARealUser) {
    // Making accounts needs root and the useradd tool; elsewhere the test is skipped, not failed.
    if (::geteuid() != 0 || ::access("/usr/sbin/useradd", X_OK) != 0) {
        GTEST_SKIP() << "needs root and useradd";
    }
    // The process number keeps the names apart from those of another run at the same time.
    const std::string group = "travgrp" + std::to_string(::getpid());
    const std::string user = "travusr" + std::to_string(::getpid());
    // The user gets no home folder and no group of its own name, so the new group is its primary
    // one.
    ASSERT_EQ(
        std::system(("groupadd " + group + " && useradd -M -N -g " + group + " " + user).c_str()),
        0);
    EXPECT_TRUE(CheckUserGroups(user, group));
    EXPECT_FALSE(CheckUserGroups(user, "root"));
    ::setenv("MFP_ADMIN_GROUP", group.c_str(), 1);
    EXPECT_TRUE(checkIfAdminUser(user.c_str()));
    ::unsetenv("MFP_ADMIN_GROUP");
    EXPECT_FALSE(checkIfAdminUser(user.c_str()));
    // The user goes first, because groupdel refuses to remove a group that is still some user's
    // primary group.
    std::system(("userdel " + user + "; groupdel " + group).c_str());
}

// Each test gets its own bundle and data folder, which are removed afterwards, so no registry
// entry passes from one test to the next.
class Help : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name into this array, so it cannot be a constant text.
        char pattern[] = "/tmp/trav_help.XXXXXX";
        root_ = ::mkdtemp(pattern);
        ::setenv("XDG_DATA_HOME", (root_ + "/library").c_str(), 1);
        bundle_ = root_ + "/ImageOptionsRSLW.plugin";
        std::filesystem::create_directories(bundle_ + "/Contents/Resources/en.lproj/Help");
        std::ofstream(bundle_ + "/Contents/Resources/en.lproj/Help/Graphics.htm") << "<html/>";
        // Maps "Book Key" to the book's name, which the page tests look up through the localised
        // strings.
        PlistValue::dictionary({{"Book Key", PlistValue::string("Image Options Help")}})
            .writeFile(bundle_ + "/Contents/Resources/en.lproj/Localizable.strings",
                       platform::PlistFormat::Xml);
        std::filesystem::create_directories(root_ + "/library/Preferences");
        PlistValue::dictionary(
            {{"CFBundleIdentifier", PlistValue::string(GetAppBundleIdentifier())},
             {"CFBundleHelpBookName", PlistValue::string("Image Options Help")},
             {"CFBundleHelpBookFolder", PlistValue::string("Help")}})
            .writeFile(bundle_ + "/Contents/Info.plist", platform::PlistFormat::Xml);
        // Clears bundles registered by earlier tests, so that only the one built here is found.
        platform::resetBundlesForTesting();
        platform::registerLoadedFramework({GetAppBundleIdentifier(), bundle_});
    }
    void TearDown() override {
        platform::resetBundlesForTesting();
        std::filesystem::remove_all(root_);
    }
    // The registry may be stored as binary, so it is converted to XML before a text search.
    std::string registry() {
        return shell_test::commandOutput("plistutil -f xml -i '" +
                                         platform::help::helpRegistryPath() + "'");
    }

    std::string root_, bundle_;
};

TEST_F(Help, RegisterOpenAndRemove) {
    EXPECT_EQ(RegisterMyHelpBook(), 0);
    const std::string xml = registry();
    EXPECT_NE(xml.find("<key>RegistrationOrder</key>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("en.lproj/Help/"), std::string::npos) << xml;

    const platform::BundleInfo bundle{GetAppBundleIdentifier(), bundle_};
    EXPECT_EQ(GotoHelpPage(&bundle, "Graphics.htm", std::string("colour"), "Book Key"), 0);
    // A missing page, an unknown book key and a missing bundle all give -43. A path that climbs
    // out of the help folder with ".." is refused with -50 instead, although the file it names
    // exists in the bundle.
    EXPECT_EQ(GotoHelpPage(&bundle, "Missing.htm", std::nullopt, "Book Key"), -43);
    EXPECT_EQ(GotoHelpPage(&bundle, "../Info.plist", std::nullopt, "Book Key"), -50);
    EXPECT_EQ(GotoHelpPage(&bundle, "Graphics.htm", std::nullopt, "Unknown Key"), -43);
    EXPECT_EQ(GotoHelpPage(nullptr, "Graphics.htm", std::nullopt, "Book Key"), -43);

    // Removing the book takes its identifier out of the registry but keeps the surrounding
    // RegisteredBooks entry.
    RemoveHelpCacheForBundleID(GetAppBundleIdentifier());
    const std::string after = registry();
    EXPECT_EQ(after.find(GetAppBundleIdentifier()), std::string::npos) << after;
    EXPECT_NE(after.find("<key>RegisteredBooks</key>"), std::string::npos) << after;
}

// This book's address has no language folder such as en.lproj in it, so the removal must leave its
// entry in place.
TEST_F(Help, ABookOutsideALanguageFolderStays) {
    PlistValue::dictionary(
        {{"RegisteredBooks",
          PlistValue::dictionary(
              {{"com.example.other", PlistValue::array({PlistValue::dictionary(
                                         {{"url", PlistValue::string("file:///opt/help/")}})})}})},
         {"RegistrationOrder", PlistValue::array({PlistValue::string("com.example.other")})}})
        .writeFile(platform::help::helpRegistryPath(), platform::PlistFormat::Binary);
    RemoveHelpCacheForBundleID("com.example.other");
    EXPECT_NE(registry().find("com.example.other"), std::string::npos);
    // A call without an identifier must simply return.
    RemoveHelpCacheForBundleID(std::nullopt);
    std::filesystem::remove(platform::help::helpRegistryPath());
    RemoveHelpCacheForBundleID("com.example.other");  // no file: nothing happens
    EXPECT_FALSE(std::filesystem::exists(platform::help::helpRegistryPath()));
}

TEST(Identity, ThisBuildIsTheImageOptionsPlugIn) {
    EXPECT_EQ(GetAppClientID(), "com.korvalen.nd.trav15.ImageOptionsKind");
    // With no bundle registered as loaded, the plug-in cannot find itself, and registering its
    // help book gives -43.
    platform::resetBundlesForTesting();
    EXPECT_FALSE(GetAppBundleRef().has_value());
    EXPECT_EQ(RegisterMyHelpBook(), -43);
}

}  // namespace
}  // namespace trav
