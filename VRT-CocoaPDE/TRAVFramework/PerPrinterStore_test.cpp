// The per-printer stores of a control under the system release this binary runs with
// (MFP_SYSTEM_RELEASE, set per test binary): up to 0x106F the system preferences (the file read
// back with plistutil), from 0x1070 on only the job's print settings.
#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLineEdit>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "VRT-CocoaPDE/TRAVFramework/SystemVersion.h"
#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"
#include "VRT-CocoaPDE/TRAVFramework/testing/TextTestControl.h"
#include "platform/defaults/CFPreferences.h"
#include "platform/spawn/ChildProcess.h"

namespace trav::imageoptions {
namespace {

using platform::print::PrintSettings;

constexpr char kPreferenceKey[] = "com.korvalen.nd.kqm.printsettings.TestNameReference";
constexpr AccessInfo kAccess = {kAccessKindText, kAccessKindText, nullptr, kPreferenceKey};
// Fixed at compile time and used as the expected result wherever the two system generations
// differ, so one test body serves each binary.
constexpr bool kSystemPreferences = TRAV_TEST_SYSTEM_VERSION <= 0x106F;

// Gives each test a text control inside a panel with a session, print settings and a temporary
// directory tree of its own. The members are destroyed in reverse order, so the panel and its
// control go before the settings, session and window they were given.
class PerPrinterStore : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the pattern must be a writable array and
        // not a string literal.
        char pattern[] = "/tmp/mfp-trav-store-XXXXXX";
        root_ = ::mkdtemp(pattern);
        ::setenv("XDG_DATA_HOME", (root_ + "/user").c_str(), 1);
        ::setenv("MFP_INSTALL_ROOT", (root_ + "/install").c_str(), 1);
        // Comes after the two environment variables are set and before the control exists, so that
        // no preference state from an earlier test is carried into this one's directories.
        platform::CFPreferencesResetForTesting();
        // The printer id "T" becomes the prefix of the stored keys, which the tests look up as "T"
        // followed by kPreferenceKey.
        session.setCurrentPrinter({"T", ""});
        panel.CreatePanel(&window);
        auto owned = std::make_unique<testing::TextTestControl>(new QLineEdit(&window), &kAccess);
        // The raw pointer is taken before ownership moves into the panel; it stays usable only
        // while the panel keeps the control.
        control = owned.get();
        panel.RunTimeAddNewControl(std::move(owned));
        panel.InitializeUserPane_withPPD(nullptr, nullptr);
        // This call hands the control its settings and session through the panel. A failure here
        // is fatal, so the test body does not run against a half-built panel.
        ASSERT_TRUE(panel.SetCurrentPrintSettings_andPPD_andCallbackObj_withPrintSession(
            &settings, nullptr, nullptr, &session));
    }
    void TearDown() override {
        platform::CFPreferencesResetForTesting();
        ::unsetenv("MFP_ADMIN_GROUP");
        // The directory goes last, after the preference state that was used with it has been
        // reset.
        std::filesystem::remove_all(root_);
    }
    static std::string domainFile(std::string_view user) {
        return *platform::CFPreferencesDomainPath(platform::kCFPreferencesAnyApplication, user,
                                                  platform::kCFPreferencesCurrentHost);
    }
    // The file as XML, by a reader of its own.
    static std::string plistutil(const std::string& path) {
        const auto ran = platform::spawn::runCapturingOutput("/usr/bin/plistutil",
                                                             {"-i", path, "-f", "xml", "-o", "-"},
                                                             std::chrono::seconds(30), 1 << 16);
        EXPECT_EQ(ran.exitStatus, 0) << path;
        return ran.output;
    }

    std::string root_;
    QWidget window;
    platform::print::PrintSession session;
    PrintSettings settings;
    BasePrintPanelTRAVImageOptions panel;
    testing::TextTestControl* control = nullptr;
};

// Compares the release found at run time with the constant compiled into this binary; if they
// disagreed, the expectations built on kSystemPreferences would test the wrong store.
TEST_F(PerPrinterStore, RunsUnderTheSystemVersionOfItsRelease) {
    EXPECT_EQ(SystemVersion(), TRAV_TEST_SYSTEM_VERSION);
}

TEST_F(PerPrinterStore, SystemPreferencesHoldTheValueUnderPrinterAndKeyOnlyUpTo106F) {
    // The bytes C3 A9 are an accented e in UTF-8, so the round trip through the file covers
    // non-ASCII text as well.
    control->setText("Neil \xC3\xA9");
    // Success is expected under both generations, even where the next check finds that no file was
    // written.
    EXPECT_TRUE(control->SetValueToPreference());
    const std::string file = domainFile(platform::kCFPreferencesCurrentUser);
    ASSERT_EQ(std::filesystem::exists(file), kSystemPreferences) << file;
    // Overwrites the field so that the final text check can pass only if the value really came
    // back from the store.
    control->setText("changed");
    EXPECT_EQ(control->GetValueFromPreference(), kSystemPreferences);
    if (!kSystemPreferences) return;
    const std::string xml = plistutil(file);
    // Printer id and key are joined without a separator, so the entry starts with "Tcom.".
    EXPECT_NE(xml.find(std::string("<key>T") + kPreferenceKey + "</key>"), std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<string>Neil \xC3\xA9</string>"), std::string::npos) << xml;
    EXPECT_EQ(control->text(), "Neil \xC3\xA9");
}

TEST_F(PerPrinterStore, PrintSettingsStoreWorksUnderEverySystem) {
    // The apostrophe, comma and slash must come back unchanged: the entry is compared with the raw
    // text, so any escaping would fail the test.
    control->setText("O'Neil,/x");
    EXPECT_TRUE(control->SetValueToPreferenceWithPrinterSettings());
    const std::string* kept = settings.find(std::string("T") + kPreferenceKey);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(*kept, "O'Neil,/x");
    control->setText("changed");
    EXPECT_TRUE(control->GetValueFromPreferenceWithPrinterSettings());
    EXPECT_EQ(control->text(), "O'Neil,/x");
    // Writing to the job's settings must not touch the preference file, whatever the release.
    EXPECT_FALSE(std::filesystem::exists(domainFile(platform::kCFPreferencesCurrentUser)));

    settings.clear();
    // With the entry gone the read reports false, which shows that the earlier success depended on
    // the settings and not on a cached value.
    EXPECT_FALSE(control->GetValueFromPreferenceWithPrinterSettings());
}

TEST_F(PerPrinterStore, AnyUserValuesAreWrittenOnlyByAdministrators) {
    control->setPreferenceUser(std::string(platform::kCFPreferencesAnyUser));
    control->setText("shared");
    const std::string file = domainFile(platform::kCFPreferencesAnyUser);
    ::setenv("MFP_ADMIN_GROUP", "mfp-no-such-admin-group", 1);
    // A user outside the administrator group still gets true from both setters; only the absent
    // file and the empty settings show that the write was skipped.
    EXPECT_TRUE(control->SetValueToPreference());
    EXPECT_TRUE(control->SetValueToPreferenceWithPrinterSettings());
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(settings.entries().empty());

    // The process's own primary group serves as the administrator group, so the allowed case needs
    // no special account. getgrgid returns null for a group without a database entry, which is why
    // the pointer is checked before its name is used.
    const group* own = ::getgrgid(::getgid());
    ASSERT_NE(own, nullptr);
    ::setenv("MFP_ADMIN_GROUP", own->gr_name, 1);
    EXPECT_TRUE(control->SetValueToPreference());
    EXPECT_EQ(std::filesystem::exists(file), kSystemPreferences);
    EXPECT_TRUE(control->SetValueToPreferenceWithPrinterSettings());
    // The single entry comes from this last call alone, since the settings were empty after the
    // refused attempt.
    EXPECT_EQ(settings.entries().size(), 1u);
}

// A password would lie in clear text in either store: the framework keeps none.
TEST_F(PerPrinterStore, PasswordControlIsNeverRemembered) {
    // Keeps the same preference key as kAccess and changes only the kinds, so the refusal can only
    // come from the password kind.
    constexpr AccessInfo kPassword = {kAccessKindPassword, kAccessKindPassword, nullptr,
                                      kPreferenceKey};
    control->setAccessInfo(&kPassword);
    control->setText("s3cret-pass");
    // Refusing a password reports false, unlike the skipped write of a non-administrator, which
    // reports true.
    EXPECT_FALSE(control->SetValueToPreferenceWithPrinterSettings());
    EXPECT_FALSE(control->SetValueToPreference());
    EXPECT_TRUE(settings.entries().empty());
    EXPECT_FALSE(std::filesystem::exists(domainFile(platform::kCFPreferencesCurrentUser)));
}

TEST_F(PerPrinterStore, MissingKeyStoresNothingAndMissingPanelRefuses) {
    // Without a preference key both directions count as done: they return true, store nothing and
    // leave the text as it is.
    constexpr AccessInfo kNoKey = {0, 0, "Ticket", nullptr};
    control->setAccessInfo(&kNoKey);
    control->setText("kept");
    EXPECT_TRUE(control->SetValueToPreference());
    EXPECT_TRUE(control->GetValueFromPreference());
    EXPECT_TRUE(control->SetValueToPreferenceWithPrinterSettings());
    EXPECT_EQ(control->text(), "kept");
    EXPECT_TRUE(settings.entries().empty());

    // This control is initialised but not added to a panel, so it has no printer or settings to
    // work with and must report false. The field is declared first so that it outlives the control
    // pointing at it.
    QLineEdit field;
    testing::TextTestControl orphan(&field, &kAccess);
    orphan.InitializeCtrl_withPPD(nullptr, nullptr);
    EXPECT_FALSE(orphan.SetValueToPreference());
    EXPECT_FALSE(orphan.GetValueFromPreferenceWithPrinterSettings());
}

}  // namespace
}  // namespace trav::imageoptions
