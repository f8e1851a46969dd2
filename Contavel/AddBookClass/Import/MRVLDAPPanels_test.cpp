// The LDAP panels offscreen, driven as a user would: the server settings' checks, limits, tests
// and storing, the attribute names' checks, and the import destination; each window's
// screenshot is written for review.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QtTest/QTest>
#include <filesystem>

#include "Contavel/AddBookClass/Import/MRVImportConfirmDataController.h"
#include "Contavel/AddBookClass/Import/MRVImportPanelController.h"
#include "Contavel/AddBookClass/Import/MRVImportSelectDataController.h"
#include "Contavel/AddBookClass/Import/MRVLDAPAttributeController.h"
#include "Contavel/AddBookClass/Import/MRVLDAPPreferencesController.h"
#include "Contavel/AddBookClass/testing/MRVEditorDefaultsTest.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress.h"
#include "platform/keychain/testing/InMemoryKeychain.h"
#include "platform/text/StringFormat.h"
#include "platform/ui/testing/ScriptedUser.h"
#include "platform/ui/window/Screenshot.h"

namespace {

namespace fs = std::filesystem;
using Info = comKorvalenNdLoomfieldScannerMRVLDAPInfo;

// The expected texts are looked up by the keys the panels themselves use, so a change of wording
// or language does not break these tests.
std::string text(const char* key) { return mrvMessageText(key); }

// The fill-in alert: its heading, then each missing item on a line.
std::string fillIn(std::initializer_list<const char*> items) {
    // Built the way the panel's mandatoryCheck builds its message, so the items must be given in
    // the order in which the panel checks its fields. With no trimming the last item's line break
    // would remain and the comparison with the alert would fail.
    std::string message = text("IDS_ERRMSG_FILL_IN");
    for (const char* item : items) message += text(item) + "\n";
    const auto begin = message.find_first_not_of(" \t\r\n");
    const auto end = message.find_last_not_of(" \t\r\n");
    return message.substr(begin, end - begin + 1);
}

// Fixture for all the panel tests: it adds a screenshot folder, a keychain held in memory and a
// scripted user to the base fixture's editor defaults. GoogleTest builds a new fixture object for
// each test, so the keychain items and the recorded alerts do not carry over from one test to the
// next.
class LDAPPanels : public MRVEditorDefaultsTest {
protected:
    void SetUp() override {
        MRVEditorDefaultsTest::SetUp();
        // The base SetUp runs first because the screenshot folder is made inside folder_. The
        // environment variable then points the screenshots there.
        fs::create_directories(folder_ / "shots");
        ::setenv("UI_SCREENSHOT_DIR", (folder_ / "shots").c_str(), 1);
        // From here on the default keychain is this object, so the password a panel stores can be
        // counted and read back without touching the user's own keychain.
        platform::keychain::setDefaultKeychainForTesting(&keychain_);
    }
    void TearDown() override {
        ::unsetenv("UI_SCREENSHOT_DIR");
        // Taken out before the fixture is destroyed, since the default would otherwise keep
        // pointing at a destroyed keychain_.
        platform::keychain::setDefaultKeychainForTesting(nullptr);
        MRVEditorDefaultsTest::TearDown();
    }
    // Gives an empty string when no alert was shown, because back() on an empty list is undefined.
    std::string lastAlert() const {
        return user_.shownAlerts().empty() ? "" : user_.shownAlerts().back().message;
    }
    // A failed ASSERT_TRUE leaves this helper only, and the calling test goes on. The assertion
    // has to come before the file size is read, which dereferences the path.
    void expectScreenshot(QWidget& window, const std::string& moment) {
        window.show();
        // Lets the pending layout and paint events run, so that the picture shows the finished
        // window.
        QApplication::processEvents();
        const auto path = platform::ui::writeScreenshot(window, moment);
        ASSERT_TRUE(path) << moment;
        EXPECT_GT(fs::file_size(*path), 1000u) << moment;
    }
    // A settings panel whose fields hold what the user typed.
    struct Typed {
        const char* server;
        const char* port;
        const char* base;
        const char* seconds;
        const char* limit;
    };
    // Fills five fields only. The check boxes, the two matrices, the user name and the password
    // keep what they had, which matters where a test calls this more than once on the same panel.
    void type(MRVLDAPPreferencesController& panel, const Typed& typed) {
        panel.field("serverNameField")->setStringValue(typed.server);
        panel.field("portNumberField")->setStringValue(typed.port);
        panel.field("searchDNField")->setStringValue(typed.base);
        panel.field("searchSecondField")->setStringValue(typed.seconds);
        panel.field("sizeLimitField")->setStringValue(typed.limit);
    }

    platform::keychain::InMemoryKeychain keychain_;
    platform::ui::testing::ScriptedUser user_;
};

TEST_F(LDAPPanels, PortsSecondsAndLimitsAreCheckedOnTheirTab) {
    MRVLDAPPreferencesController panel;
    ASSERT_NE(panel.window(), nullptr);
    expectScreenshot(*panel.window(), "server-tab");
    panel.tabView()->selectTabViewItemAtIndex(1);
    expectScreenshot(*panel.window(), "search-tab");
    // Each refused row has a single bad value, so its message can come from one check only. The
    // ports lie on both sides of the limits: 4999 is refused and 5000 accepted, 65535 accepted and
    // 65536 refused. For the seconds, 4 and 121 lie just outside 5 to 120.
    const struct {
        Typed typed;
        const char* message;  // nullptr: accepted
        int tab;
    } cases[] = {
        {{"ldap.example.com", "3269", "ou=people", "30", "100"}, nullptr, 0},
        {{"ldap.example.com", "5000", "ou=people", "30", "100"}, nullptr, 0},
        {{"ldap.example.com", "65535", "ou=people", "30", "100"}, nullptr, 0},
        {{"ldap.example.com", "0", "ou=people", "30", "100"}, "IDLDAP_PORTNUMBER_ERROR", 0},
        {{"ldap.example.com", "390", "ou=people", "30", "100"}, "IDLDAP_PORTNUMBER_ERROR", 0},
        {{"ldap.example.com", "4999", "ou=people", "30", "100"}, "IDLDAP_PORTNUMBER_ERROR", 0},
        {{"ldap.example.com", "65536", "ou=people", "30", "100"}, "IDLDAP_PORTNUMBER_ERROR", 0},
        {{"ldap.example.com", "70000", "ou=people", "30", "100"}, "IDLDAP_PORTNUMBER_ERROR", 0},
        {{"ldap.example.com", "389", "ou=people", "4", "100"}, "IDLDAP_TIMEOUTSEC_ERROR", 1},
        {{"ldap.example.com", "389", "ou=people", "121", "100"}, "IDLDAP_TIMEOUTSEC_ERROR", 1},
        {{"ldap.example.com", "389", "ou=people", "30", "0"}, "IDLDAP_SIZELIMIT_ERROR", 1},
        {{"ldap.example.com", "389", "ou=people", "30", "999"}, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed.port) + " " + c.typed.seconds + " " + c.typed.limit);
        // A refused row starts on the other tab, so the tab check below passes only if checkValue
        // switched tabs itself. For a bad port (tab 0) the start is 1 - 0 = 1, the search tab.
        panel.tabView()->selectTabViewItemAtIndex(c.message == nullptr ? 0 : 1 - c.tab);
        type(panel, c.typed);
        // The alerts add up over the whole loop, so an accepted row is recognised by an unchanged
        // count and not by an empty list.
        const std::size_t before = user_.shownAlerts().size();
        EXPECT_EQ(panel.checkValue(), c.message == nullptr);
        if (c.message == nullptr) {
            EXPECT_EQ(user_.shownAlerts().size(), before);
            continue;
        }
        EXPECT_EQ(lastAlert(), text(c.message));
        EXPECT_EQ(panel.tabView()->indexOfSelectedTabViewItem(), c.tab);
    }
    // A sixth digit and a 128th password byte cannot be typed.
    panel.field("portNumberField")->clear();
    // Real key events, one for each character, so the formatter judges every keystroke: after
    // "12345" the "6" is refused.
    QTest::keyClicks(panel.field("portNumberField"), "123456");
    EXPECT_EQ(panel.field("portNumberField")->stringValue(), "12345");
    // The password field is disabled while authentication is off, and a disabled widget takes no
    // key events.
    panel.field("passwordField")->setEnabled(true);
    panel.field("passwordField")->clear();
    QTest::keyClicks(panel.field("passwordField"), QString(128, 'p'));
    EXPECT_EQ(panel.field("passwordField")->stringValue().size(), 127u);
    // One beep at least for the sixth digit and one for the 128th character. They come from the
    // panel acting as the fields' delegate.
    EXPECT_GE(user_.beeps(), 2u);
}

TEST_F(LDAPPanels, RequiredValuesDependOnTheButton) {
    MRVLDAPPreferencesController panel;
    ASSERT_NE(panel.window(), nullptr);
    // "Same as Server Time-Out" with no seconds: nothing is missing, but 0 is out of range.
    type(panel, {"ldap.example.com", "389", "ou=people", "", "100"});
    // Tag 0 makes the seconds optional for mandatoryCheck. checkValue still reads the field, where
    // empty text counts as 0, below the minimum of 5.
    panel.window()->findChild<platform::ui::Matrix*>("searchTimeoutMatrix")->selectCellWithTag(0);
    EXPECT_TRUE(panel.mandatoryCheck(true));
    EXPECT_FALSE(panel.checkValue());
    EXPECT_EQ(lastAlert(), text("IDLDAP_TIMEOUTSEC_ERROR"));

    // Without a search base the connection test runs (and fails: nobody answers), the search
    // test is refused.
    type(panel, {"127.0.0.1", "5000", "", "30", "100"});
    // Port 5000 is one that checkValue accepts, so the action gets past both checks and really
    // tries to connect.
    panel.connectionTestAction();
    EXPECT_EQ(lastAlert(), text("IDLDAP_CERTIFICATION_SIMPLEERROR"));
    // The same values stop here at the first check, because this action also asks for the search
    // base. No search is started.
    panel.searchTestAction();
    EXPECT_EQ(lastAlert(), fillIn({"IDS_FILL_IN_SEARCHDN"}));

    // Both missing at OK: one alert naming both, the server tab shown; nothing stored.
    type(panel, {"", "389", "", "30", "100"});
    // Starts on the search tab, so that ending on tab 0 proves the switch to the first missing
    // field.
    panel.tabView()->selectTabViewItemAtIndex(1);
    const std::size_t before = user_.shownAlerts().size();
    panel.btnOk();
    ASSERT_EQ(user_.shownAlerts().size(), before + 1);
    // The order counts: the server name is checked before the search base, and the first one
    // missing also decides which tab is shown.
    EXPECT_EQ(lastAlert(), fillIn({"IDS_FILL_IN_SERVERNAME", "IDS_FILL_IN_SEARCHDN"}));
    EXPECT_EQ(panel.tabView()->indexOfSelectedTabViewItem(), 0);
    EXPECT_EQ(defaults().stringForKey("serverName"), "") << "only the missing defaults stored";
}

// Two panels in turn, each in its own block so that it is gone before the storage is read. The
// first stores its settings with OK, the second changes them and is cancelled.
TEST_F(LDAPPanels, OkStoresTheSettingsAndThePasswordOnlyInTheKeychainCancelNothing) {
    {
        MRVLDAPPreferencesController panel;
        ASSERT_NE(panel.window(), nullptr);
        type(panel, {"ldap.example.com", "636", "ou=people", "30", "100"});
        // A click, unlike setChecked, emits the signal that enables the user name and password
        // fields.
        panel.window()->findChild<QCheckBox*>("needCertificationCheck")->click();
        panel.field("userNameField")->setStringValue("cn=reader");
        panel.field("passwordField")->setStringValue("s3cret");
        panel.btnOk();
    }
    // Kept as a snapshot too: after the cancelled panel the whole text must be the same.
    const std::string stored = storedEditorDefaults();
    for (const char* key :
         {"serverName", "portNumber", "useSSL", "needCertification", "userName", "kerberos",
          "useReference", "searchDN", "searchScopeMatrix", "searchTimeoutMatrix", "searchSecond",
          "searchSizeLimit", "LDAPItemNameString", "LDAPItemPPhoneNumberString",
          "LDAPItemMailString", "LDAPItemCompanyNameString", "LDAPItemNoteString"}) {
        EXPECT_NE(stored.find("<key>" + std::string(key) + "</key>"), std::string::npos) << key;
    }
    // Looks for the key and then for the value, so the password would be found even if it were
    // stored under another key.
    EXPECT_EQ(stored.find("<key>password</key>"), std::string::npos);
    EXPECT_EQ(stored.find("s3cret"), std::string::npos);
    EXPECT_EQ(defaults().integerForKey("portNumber"), 636);
    EXPECT_TRUE(defaults().boolForKey("needCertification"));
    // A new object holds nothing from the panel, so the password it reads must have come from
    // storage.
    Info read;
    read.readLDAPPreference();
    EXPECT_EQ(read.LDAPpassword(), "s3cret");

    {
        MRVLDAPPreferencesController panel;
        ASSERT_NE(panel.window(), nullptr);
        // The second panel starts from the stored password. The "changed" set below therefore
        // differs from it, and a Cancel that stored something would be noticed.
        EXPECT_EQ(panel.field("passwordField")->stringValue(), "s3cret");
        type(panel, {"other.example.com", "389", "ou=people", "30", "100"});
        panel.field("passwordField")->setStringValue("changed");
        panel.btnCancel();
    }
    // Opening the second panel also ran its initial loading of the preferences, so this shows that
    // neither loading nor cancelling altered the stored settings.
    EXPECT_EQ(storedEditorDefaults(), stored);
    Info again;
    again.readLDAPPreference();
    EXPECT_EQ(again.LDAPpassword(), "s3cret");
    // Still the one item from the first OK.
    EXPECT_EQ(keychain_.itemCount(), 1u);
}

TEST_F(LDAPPanels, SslProposesItsPortAndAuthenticationEnablesItsFields) {
    MRVLDAPPreferencesController panel;
    ASSERT_NE(panel.window(), nullptr);
    auto* ssl = panel.window()->findChild<QCheckBox*>("useSSLCheck");
    // A port of the user's own, to show that the check box replaces whatever is in the field.
    // Clearing the box gives 389, not the 5000 that was there before.
    panel.field("portNumberField")->setStringValue("5000");
    ssl->click();
    EXPECT_EQ(panel.field("portNumberField")->stringValue(), "636");
    ssl->click();
    EXPECT_EQ(panel.field("portNumberField")->stringValue(), "389");
    EXPECT_FALSE(panel.field("userNameField")->isEnabled());
    panel.window()->findChild<QCheckBox*>("needCertificationCheck")->click();
    EXPECT_TRUE(panel.field("userNameField")->isEnabled());
    EXPECT_TRUE(panel.field("passwordField")->isEnabled());
    panel.window()->findChild<platform::ui::Matrix*>("searchTimeoutMatrix")->selectCellWithTag(0);
    // The cell was selected in code and not by a click, so the test runs the action itself.
    panel.searchTimeoutMatrixAction();
    EXPECT_FALSE(panel.field("searchSecondField")->isEnabled());
}

TEST_F(LDAPPanels, AttributeNamesAreRequiredAndDistinctCaseCounting) {
    comKorvalenNdLoomfieldScannerMRVAttributeInfo model;
    MRVLDAPAttributeController panel;
    ASSERT_NE(panel.window(), nullptr);
    panel.attachParamModel(&model);
    expectScreenshot(*panel.window(), "attribute");
    EXPECT_EQ(panel.box(0)->stringValue(), "cn");
    EXPECT_EQ(panel.box(1)->count(), 2);
    EXPECT_EQ(panel.box(1)->itemText(1).toStdString(), "Fax");

    // Box 0 already holds "cn", so the note in box 4 now repeats the name's attribute. "CN" below
    // differs in case only and is accepted.
    panel.box(4)->setStringValue("cn");
    EXPECT_FALSE(panel.checkValues());
    EXPECT_EQ(lastAlert(), text("IDS_ERRMSG_DUPLICATEATTRIBUTE"));
    panel.box(4)->setStringValue("CN");
    EXPECT_TRUE(panel.checkValues());
    panel.btnOk();
    EXPECT_EQ(model.LDAPItemNote(), "CN");

    // Five empty names are also equal to one another. The single alert shows that the missing
    // names are reported and no duplicate alert follows.
    for (int i = 0; i < kMRVAttributeBoxes; ++i) panel.box(i)->setStringValue("");
    const std::size_t before = user_.shownAlerts().size();
    EXPECT_FALSE(panel.checkValues());
    ASSERT_EQ(user_.shownAlerts().size(), before + 1) << "one alert for all five";
    EXPECT_EQ(lastAlert(), fillIn({"IDS_FILL_IN_ITEM_NAME", "IDS_FILL_IN_ITEM_FAXNUMBER",
                                   "IDS_FILL_IN_ITEM_EMAIL", "IDS_FILL_IN_ITEM_COMPANYNAME",
                                   "IDS_FILL_IN_ITEM_NOTE"}));
}

// Three parts that build on each other through the stored "ImportLDAPTo" and "serverName": device
// data hidden, device data showing, then no server settings at all.
TEST_F(LDAPPanels, TheDestinationFollowsTheDeviceDataAndResetsWhatAnotherOneFound) {
    // With a server name stored, btnOk is not held up by the prompt for missing settings that the
    // last part provokes.
    defaults().setObject_forKey(platform::PlistValue::string("ldap.example.com"), "serverName");
    comKorvalenNdLoomfieldScannerMRVImportInfo hidden;
    {
        MRVImportPanelController panel;
        ASSERT_NE(panel.window(), nullptr);
        panel.attachParamModel(&hidden);
        expectScreenshot(*panel.window(), "destination");
        // With the device data hidden, destinations 0 and 1 cannot be chosen, which leaves 2 as
        // the selected one.
        for (int tag : {0, 1}) {
            EXPECT_FALSE(panel.importToMatrix()
                             ->findChild<QRadioButton*>(QString("cell%1").arg(tag))
                             ->isEnabled());
        }
        EXPECT_EQ(panel.importToMatrix()->selectedTag(), 2);
        panel.btnOk();
    }
    EXPECT_EQ(defaults().integerForKey("ImportLDAPTo"), 2);

    comKorvalenNdLoomfieldScannerMRVImportInfo shown;
    shown.setIsDeviceDataShowing(true);
    // The first pass picks 1 after 2 was stored, so both lists and the search filter are emptied.
    // The second picks 1 again, and what was found stays.
    for (const auto& [tag, keeps] : {std::pair{1, false}, std::pair{1, true}}) {
        // Filled anew in each pass, since the first one empties the lists. Without this the second
        // pass would have nothing to keep.
        shown.fromArray().push_back(comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::create());
        shown.toArray().push_back(comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::create());
        shown.setInSearchFilter(std::string("Ann"));
        MRVImportPanelController panel;
        ASSERT_NE(panel.window(), nullptr);
        panel.attachParamModel(&shown);
        panel.importToMatrix()->selectCellWithTag(tag);
        panel.btnOk();
        EXPECT_EQ(shown.fromArray().empty(), !keeps);
        EXPECT_EQ(shown.toArray().empty(), !keeps);
        EXPECT_EQ(shown.inSearchFilter(), keeps ? "Ann" : "");
        EXPECT_EQ(defaults().integerForKey("ImportLDAPTo"), tag);
    }

    // Neither a server nor a search base: the prompt, and the panel stays.
    defaults().removeObjectForKey("serverName");
    // The answer has to be waiting before the check runs, because the alert is answered while
    // noSettingCheck is still being carried out.
    user_.answerNextAlertWithCode(platform::ui::AlertSecondButtonReturn);
    MRVImportPanelController panel;
    ASSERT_NE(panel.window(), nullptr);
    panel.attachParamModel(&hidden);
    EXPECT_FALSE(panel.noSettingCheck());
    EXPECT_EQ(lastAlert(), text("IDLDAP_NOSETTINGS_ERROR"));
}

// The identifiers are compared as a list, so the order of the columns is tested as well as their
// presence.
std::vector<std::string> identifiers(const platform::ui::TableView& table) {
    std::vector<std::string> out;
    for (const auto& column : table.tableColumns()) out.push_back(column.identifier);
    return out;
}

TEST_F(LDAPPanels, TheWizardStepsShowTheDestinationsColumns) {
    comKorvalenNdLoomfieldScannerMRVImportInfo param;
    // Set before the panel gets the parameters. Destination 1 gives the name and mail address
    // columns, and destination 2, used for the confirm step below, gives the name, fax number,
    // company and memo.
    param.setImportTo(1);
    param.setInSearchFilter(std::string("Ann"));
    auto picked = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::create();
    picked->setName(std::string("Zed"));
    param.toArray().push_back(picked);
    MRVImportSelectDataController select;
    ASSERT_NE(select.window(), nullptr);
    select.attachParamModel(&param);
    expectScreenshot(*select.window(), "select");
    EXPECT_EQ(identifiers(*select.leftTable()),
              (std::vector<std::string>{"leftName", "leftMailAddress"}));
    EXPECT_EQ(identifiers(*select.rightTable()),
              (std::vector<std::string>{"rightName", "rightMailAddress"}));
    EXPECT_EQ(select.keywordField()->stringValue(), "Ann");
    // Nothing is selected in either table yet. Selecting the one picked row enables the delete
    // button.
    EXPECT_FALSE(select.addButton()->isEnabled());
    EXPECT_FALSE(select.deleteButton()->isEnabled());
    select.rightTable()->selectRowIndexes_byExtendingSelection({0}, false);
    EXPECT_TRUE(select.deleteButton()->isEnabled());
    // The keyword holds 64 bytes at most.
    select.keywordField()->clear();
    // The letters are one byte each, so 65 of them go one byte over the limit and the last is
    // refused.
    QTest::keyClicks(select.keywordField(), QString(65, 'k'));
    EXPECT_EQ(select.keywordField()->stringValue().size(), 64u);

    // A header click sorts the table's list by its column, a second one the other way.
    for (const char* name : {"bob", "Cid", "ann"}) {
        auto candidate = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::create();
        candidate->setName(std::string(name));
        param.fromArray().push_back(candidate);
    }
    // The candidates were added straight to the parameters' list, so the table has to be told to
    // read it again.
    select.leftTable()->reloadData();
    // Reads the parameters' list and not the table, so the checks show that a header click
    // reorders the data itself.
    const auto shownNames = [&] {
        std::vector<std::string> out;
        for (const auto& r : param.fromArray()) out.push_back(r->name().value_or(""));
        return out;
    };
    select.leftTable()->clickHeaderOfColumn(0);
    // The sorting ignores case: by character code the capital C of "Cid" would come before "ann".
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"ann", "bob", "Cid"}));
    select.leftTable()->clickHeaderOfColumn(0);
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"Cid", "bob", "ann"}));

    param.setImportTo(2);
    MRVImportConfirmDataController confirm;
    ASSERT_NE(confirm.window(), nullptr);
    confirm.attachParamModel(&param);
    expectScreenshot(*confirm.window(), "confirm");
    EXPECT_EQ(
        identifiers(*confirm.confirmTable()),
        (std::vector<std::string>{"rightName", "rightFaxNumber", "rightCompany", "rightMemo"}));
    // Only "Zed" is in the list of picked items. The three candidates added above do not count.
    EXPECT_EQ(
        confirm.countLabel()->text().toStdString(),
        platform::text::formatString(
            mrvUIString("ConfirmDataToImport.Message2.Label", "%d items will be imported."), {1}));
}

}  // namespace
