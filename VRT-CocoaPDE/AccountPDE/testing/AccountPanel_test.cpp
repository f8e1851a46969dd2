// The PPD interface is deprecated in libcups 2.4 but is the interface the plug-ins use.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

// The factory's choice of panels, the installable-option control, and the job-accounting panel
// with its windows and fields through a scripted user, on the in-memory keychain.
#include <cups/ppd.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "QTRLib/library/qtrenclib.h"
#include "VRT-CocoaPDE/AccountPDE/InstallableControlTRAVAccount.h"
#include "VRT-CocoaPDE/AccountPDE/JBARSLWTRAVPDEmrdak15.h"
#include "VRT-CocoaPDE/AccountPDE/PanelChoice.h"
#include "VRT-CocoaPDE/AccountPDE/PlugInBundle.h"
#include "VRT-CocoaPDE/AccountPDE/PrintAccountRSLWTRAVPDEPlugInmrdak15.h"
#include "VRT-CocoaPDE/AccountPDE/testing/AccountTestHost.h"
#include "VRT-CocoaPDE/AccountPDE/testing/OpenedPanel.h"
#include "VRT-CocoaPDE/AccountPDE/testing/UnreachableKeychain.h"
#include "VRT-CocoaPDE/TRAVFramework/testing/PPDFixture.h"
#include "platform/keychain/testing/InMemoryKeychain.h"
#include "platform/ui/controls/ButtonState.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/testing/ScriptedUser.h"
#include "platform/ui/window/Layout.h"

namespace trav::account {
namespace {

using ::account::testing::AccountTestBundle;
using ::account::testing::AccountTestHost;
using ::account::testing::UnreachableKeychain;
using platform::ui::ModalResponseStop;
using platform::ui::testing::ScriptedUser;

constexpr char kPrefix[] = "com.korvalen.nd.kqm.printsettings.";
constexpr char kQtrKey[] = "t3K9";

// Builds the name of a job entry. Entries kept per printer have the printer id in front of it, so
// the tests put "T" before the result for those.
std::string key(const char* name) { return std::string(kPrefix) + name; }

// The header supplies what a PPD needs to open at all; the attributes follow it directly, so each
// has to end its own line.
std::string ppdWith(const std::string& attributes) {
    return trav::testing::PPDHeader() + attributes;
}

// Every row is asked twice, once of the choice function and once of the factory, and both must
// agree on whether a panel is offered.
TEST(AccountFactory, PanelChoiceFollowsThePPDAndTheBundle) {
    AccountTestBundle bundle;
    // A product the table lacks still needs its own layout and help page to be offered.
    platform::ui::registerLayout("ZRPrintJBA_Other", [](platform::ui::Layout&) {});
    std::ofstream(bundle.resources() / "Help/JBA_Other.htm") << "<html></html>";
    // "False" switches the panel off but "false" does not, so the value is compared with its case.
    // The two Selvane00 rows share type 3 and differ only in the device model, which alone decides
    // the driver family. Printer00-Gone names a known product and is still refused, so the part
    // after the hyphen counts too.
    const struct {
        const char* attributes;
        bool offered;
        int type;
        bool otherFamily;
    } cases[] = {
        {"*ZRXAccountingSettings: \"Printer00-Main\"\n", true, 4, false},
        {"*ZRXEnableAccounting: \"False\"\n*ZRXAccountingSettings: \"Printer00-Main\"\n", false, 0,
         false},
        {"*ZRXEnableAccounting: \"false\"\n*ZRXAccountingSettings: \"Printer00-Main\"\n", true, 4,
         false},
        {"*ZRXAccountingSettings: \"Selvane00-Main\"\n", true, 3, false},
        {"*ZRXAccountingSettings: \"Selvane00-Main\"\n*ZRDeviceModel: \"Selvane\"\n", true, 3,
         true},
        {"*ZRXAccountingSettings: \"Other-Main\"\n", true, 0, false},
        {"*ZRXAccountingSettings: \"Other-Other\"\n", true, 0, false},
        {"*ZRXAccountingSettings: \"Missing-Main\"\n", false, 0, false},
        {"*ZRXAccountingSettings: \"Printer00-Gone\"\n", false, 0, false},
        {"*ZRXAccountingSettings: \"Custom00-Main\"\n", true, 5, false},
        {"", false, 0, false},
    };
    ::account::PrintAccountRSLWTRAVPDEPlugInmrdak15 factory;
    // One factory serves all rows, so a choice wrongly carried over from one PPD to the next would
    // show up as a failure in a later row.
    factory.initWithBundle(bundle.info());
    for (const auto& c : cases) {
        trav::testing::PPDFixture fixture(ppdWith(c.attributes));
        ASSERT_NE(fixture.ppd(), nullptr) << c.attributes;
        const auto choice = ::account::ChooseJobAccountingPanel(fixture.ppd(), bundle.info());
        EXPECT_EQ(choice.has_value(), c.offered) << c.attributes;
        // Reading an empty optional is undefined, hence the guard. The type and family given in
        // the refused rows are fillers that no check reads.
        if (choice) {
            EXPECT_EQ(choice->panelType, c.type) << c.attributes;
            EXPECT_EQ(choice->otherDriverFamily, c.otherFamily) << c.attributes;
        }
        AccountTestHost host(fixture.ppd());
        const auto panels = factory.PDEPanelsForType_withHostInfo(
            std::string(platform::print::kPDEDialogType), &host);
        EXPECT_EQ(panels.has_value(), c.offered) << c.attributes;
        if (panels) {
            EXPECT_EQ(panels->size(), 1u);
        }
        // The dialog type is tested on each PPD, so even a printer that earns a panel gets none in
        // another kind of dialog.
        EXPECT_FALSE(factory.PDEPanelsForType_withHostInfo("other type", &host).has_value());
    }
    // The fixture PPDs of the black box.
    for (const char* name : {"jba.ppd", "selvane.ppd"}) {
        ppd_file_s* ppd = ppdOpenFile(
            (std::string(std::getenv("MFP_SOURCE_DIR")) + "/testdata/account/" + name).c_str());
        ASSERT_NE(ppd, nullptr);
        EXPECT_TRUE(::account::ChooseJobAccountingPanel(ppd, bundle.info()).has_value()) << name;
        ppdClose(ppd);
    }
}

// The marked choice has to begin with the entry's name. "HardDiskInstalled" begins with "HardDisk"
// and gives 1000; "HardDis" is one letter short of it and gives 0. A match without a tag list
// still gives 1000 but leaves the field enabled.
TEST(InstallableControl, MarkedChoicePrefixDisablesItsControls) {
    const std::string option =
        "*OpenUI *ZRHardDisk/Hard Disk: PickOne\n"
        "*OrderDependency: 30 AnySetup *ZRHardDisk\n"
        "*DefaultZRHardDisk: %s\n"
        "*ZRHardDisk HardDiskInstalled/Installed: \"\"\n"
        "*ZRHardDisk HardDis/Short: \"\"\n"
        "*CloseUI: *ZRHardDisk\n";
    static constexpr std::int32_t kTarget = 9001;
    // The tag list ends with a null pointer and the entry lists below end with a pair of nulls; a
    // new tag or entry goes before that end mark.
    static const std::int32_t* const kTargets[] = {&kTarget, nullptr};
    const InstallableOptionEntry withTags[] = {{"HardDisk", kTargets}, {nullptr, nullptr}};
    const InstallableOptionEntry withoutTags[] = {{"HardDisk", nullptr}, {nullptr, nullptr}};
    const struct {
        const char* marked;
        std::span<const InstallableOptionEntry> entries;
        int result;
        bool disabled;
    } cases[] = {
        {"HardDiskInstalled", withTags, 1000, true},
        {"HardDis", withTags, 0, false},
        {"HardDiskInstalled", withoutTags, 1000, false},
    };
    for (const auto& c : cases) {
        std::string text = option;
        text.replace(text.find("%s"), 2, c.marked);
        trav::testing::PPDFixture fixture(ppdWith(text));
        ASSERT_NE(fixture.ppd(), nullptr);
        // Opening a PPD marks no choice. Without this call the option would have nothing marked,
        // and the matching rows would give 0 like the plain PPD at the end.
        ppdMarkDefaults(fixture.ppd());
        BasePrintPanelTRAVAccount panel;
        QWidget window;
        panel.CreatePanel(&window);
        auto* field = new platform::ui::TextField(&window);
        // The tag ties the field to the entry's list: kTarget is the number that list holds, and
        // the control is found by it.
        platform::ui::setTag(*field, kTarget);
        auto target = std::make_unique<TextEditCtrlTRAVAccount>();
        target->CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData(
            field, nullptr, nullptr, nullptr, std::nullopt, nullptr);
        // The plain pointer is taken before the move, because the unique_ptr is empty afterwards
        // and the panel owns the control. The installable control below is handled the same way.
        BaseControlTRAVAccount* targetPtr = target.get();
        panel.RunTimeAddNewControl(std::move(target));
        auto control = std::make_unique<InstallableControlTRAVAccount>();
        control->CreateControl_withConstrain("ZRHardDisk", c.entries);
        InstallableControlTRAVAccount* installable = control.get();
        panel.RunTimeAddNewInstallableControl(std::move(control));
        EXPECT_EQ(installable->ConstrainPanelControlFromPPD(fixture.ppd()), c.result) << c.marked;
        // The field counts as disabled while at least one constraint is held on it, so the count
        // is compared with zero and not with an exact number.
        EXPECT_EQ(targetPtr->constrainCount() > 0, c.disabled) << c.marked;
    }
    // An option without a marked choice applies nothing.
    trav::testing::PPDFixture plain(ppdWith(""));
    // This control belongs to no panel, which is enough here: with the option absent from the PPD
    // there is nothing to apply and no field to look for.
    InstallableControlTRAVAccount control;
    control.CreateControl_withConstrain("ZRHardDisk", withTags);
    EXPECT_EQ(control.ConstrainPanelControlFromPPD(plain.ppd()), 0);
}

// The panel on testdata/account/jba.ppd for printer "T", its stores and keychain in memory.
class PanelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("MFP_QTR_KEY", kQtrKey, 1);
        // Has to happen before a panel is opened, so that whatever it reads or stores goes to the
        // in-memory keychain and not to the one of the user who runs the tests.
        platform::keychain::setDefaultKeychainForTesting(&keychain);
        ::account::pluginBundle() = bundle.info();
    }
    // Undoes the process-wide settings, which would otherwise reach into the next test; the
    // keychain object is a member of this fixture and goes away with it.
    void TearDown() override {
        platform::keychain::setDefaultKeychainForTesting(nullptr);
        ::unsetenv("MFP_QTR_KEY");
    }

    // Type 4 is the Printer00 row of the job-accounting table. The call overwrites ppd, so a test
    // that opens again must first end the panel, close the PPD and clear the pointer. A failed
    // opening is reported with EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    JBARSLWTRAVPDEmrdak15& open(const char* ppdName = "jba.ppd", int type = 4, bool vrt = false) {
        const char* source = std::getenv("MFP_SOURCE_DIR");
        ppd = ppdOpenFile((std::string(source) + "/testdata/account/" + ppdName).c_str());
        EXPECT_NE(ppd, nullptr);
        host = std::make_unique<AccountTestHost>(ppd);
        panel = ::account::testing::openedPanel<JBARSLWTRAVPDEmrdak15>(*host, type, vrt);
        return *panel;
    }
    // The panel is ended and destroyed before the PPD is closed, as it works on that PPD through
    // its host. Both checks for null allow for tests that have already cleaned up or never opened
    // anything.
    ~PanelFixture() override {
        if (panel) panel->terminate();
        panel.reset();
        if (ppd != nullptr) ppdClose(ppd);
    }

    // The expectation puts the tag in the log, so a field missing from the layout can be
    // identified by its number.
    static QWidget* tagged(QWidget& window, int tag) {
        QWidget* found = platform::ui::findViewWithTag(window, tag);
        EXPECT_NE(found, nullptr) << tag;
        return found;
    }
    // Replaces the whole text in one step. Qt reports that as textChanged but not as textEdited,
    // so code that listens for the latter would not notice it.
    static void type(QWidget& window, int tag, const char* text) {
        static_cast<QLineEdit*>(tagged(window, tag))->setText(text);
    }
    // Setting the index from code does not emit activated, which Qt keeps for a choice made by the
    // user, so the signal is sent by hand. Indexes start at 0: 1 is the second item.
    static void choose(QWidget& window, int tag, int index) {
        auto* box = static_cast<QComboBox*>(tagged(window, tag));
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // Qt ignores click() on a disabled button, so a press that has no effect can mean that the
    // button was not enabled.
    static void press(QWidget& window, int tag) {
        static_cast<QAbstractButton*>(tagged(window, tag))->click();
    }
    // Opens the per-user window with the detail button and works in it.
    void inUserWindow(const std::function<void(QWidget&)>& act) {
        // The answer must be queued before the button is pressed: the press opens the modal window
        // and comes back only when that has ended, so act runs inside the press.
        user.answerNextModalRun(ModalResponseStop, act);
        press(*panel->panelView(), 1002);
    }
    // Null when the job has no such entry. The pointer leads into the host's settings, so it
    // should be read before the next print changes them.
    const std::string* ticket(const char* name) { return host->settings().find(key(name)); }
    // Decodes the Base64 text and runs QtrEncrypt over the bytes in place; the same routine that
    // scrambles also restores the text. A missing or undecodable entry gives a marker text, so the
    // comparison in the test fails with a readable value.
    std::string unscrambled(const char* name) {
        const std::string* encoded = ticket(name);
        if (encoded == nullptr) return "<none>";
        unsigned char bytes[256];
        std::int32_t length = 0;
        if (QtrB64ToBin(encoded->c_str(), static_cast<std::int32_t>(encoded->size()), bytes,
                        &length, sizeof bytes) != 0 ||
            QtrEncrypt(bytes, length, bytes, &length, sizeof bytes) != 0)
            return "<bad>";
        // The length is passed along because the decoded bytes have no terminating zero.
        return std::string(reinterpret_cast<char*>(bytes), static_cast<std::size_t>(length));
    }
    // Looks through the values of all entries, whatever their key, and finds the secret inside
    // longer text too. The secret must therefore be a text that no other entry could contain by
    // chance.
    bool anyClearValue(const std::string& secret) {
        for (const auto& entry : host->settings().entries()) {
            if (entry.value.find(secret) != std::string::npos) return true;
        }
        return false;
    }

    // Members are destroyed in reverse order, so the bundle, the keychain and the scripted user
    // outlast the host and the panel declared after them.
    AccountTestBundle bundle;
    platform::keychain::InMemoryKeychain keychain;
    ScriptedUser user;
    ppd_file_s* ppd = nullptr;
    std::unique_ptr<AccountTestHost> host;
    std::unique_ptr<JBARSLWTRAVPDEmrdak15> panel;
};

// Follows one typed name and password from the per-user window to the places they may end up in:
// the name in clear in the job, the password scrambled in the job, in clear in the keychain, and
// masked in the summary.
TEST_F(PanelFixture, TypedNameAndPasswordReachTheJobAndTheKeychainOnly) {
    open();
    EXPECT_EQ(panel->getAccountMode(), 1);
    inUserWindow([&](QWidget& window) {
        // Default state: login name shown and disabled, typed user ID hidden.
        EXPECT_TRUE(tagged(window, 3007)->isHidden());
        EXPECT_FALSE(tagged(window, 3008)->isEnabled());
        // Something has to be typed first; otherwise the check for an empty field after the switch
        // would pass without proving anything.
        type(window, 3009, "pw");
        choose(window, 3006, 1);
        // Switching the source empties the password.
        EXPECT_EQ(static_cast<QLineEdit*>(tagged(window, 3009))->text(), "");
        EXPECT_FALSE(tagged(window, 3007)->isHidden());
        EXPECT_TRUE(tagged(window, 3008)->isHidden());
        type(window, 3007, "ann");
        // Typed only after the source was chosen, as choosing it empties the field.
        type(window, 3009, "secret1");
        press(window, 3001);
    });
    // The single run is the window opened above. It is counted before printing, so the later
    // shouldPrint is not covered by it.
    EXPECT_EQ(user.modalRuns(), 1u);
    EXPECT_TRUE(panel->shouldPrint());
    EXPECT_EQ(*ticket("JBAUserIDTextEditTicket"), "ann");
    // The entry counts from 1 while the box counts from 0, so the item chosen with index 1 is
    // written as 2.
    EXPECT_EQ(*ticket("JBAUserIDListCtrlTicket"), "2");
    EXPECT_EQ(*ticket("JBAManageTypeListTicketKey"), "2");
    EXPECT_EQ(unscrambled("JBAUserPasswordTextEditTicket"), "secret1");
    EXPECT_NE(ticket("JBAHostNameStringTicket"), nullptr);
    EXPECT_NE(ticket("JBALdraPrintTimeTicketKey"), nullptr);
    EXPECT_FALSE(anyClearValue("secret1"));
    platform::keychain::SecretText kept;
    // The keychain item goes by the per-printer name, "T" before the key, under the current user.
    // A result of 0 means that it was found.
    EXPECT_EQ(
        keychain.findGenericPassword(std::string("T") + key("JBAUserPasswordTextEditReference"),
                                     platform::kCFPreferencesCurrentUser, &kept),
        0);
    EXPECT_EQ(kept.view(), "secret1");
    // The summary masks the password, one middle dot a character.
    const auto summary = panel->summaryInfo();
    std::string dots;
    // "secret1" has seven characters, so seven dots are expected. Each dot takes three bytes in
    // UTF-8, which makes 21 bytes in all.
    for (int i = 0; i < 7; ++i) dots += "\xEF\xBD\xA5";
    // at() throws for a missing key, so the test stops here with a clear message instead.
    ASSERT_TRUE(summary.count("Password"));
    EXPECT_EQ(*summary.at("Password").asString(), dots);
    EXPECT_EQ(*summary.at("User ID").asString(), "ann");
}

// The rows sit on the edges of the limits: for type 4, 3 characters are refused, 4 accepted and 13
// refused; for type 5, 1 and 128 are accepted and 129 refused. Four spaces count as four
// characters, and an empty password passes for both types.
TEST_F(PanelFixture, WrongFieldsKeepTheWindowOpen) {
    // The table keeps only the c_str() pointers of these strings, so they have to be declared
    // before it and live as long as it does.
    const std::string long128(128, 'p'), long129(129, 'p');
    const struct {
        int panelType;
        const char* password;
        bool refused;
        const char* message;
    } cases[] = {
        {4, "abc", true, "Enter a password of 4 to 12 characters, or leave it empty."},
        {4, "abcd", false, ""},
        {4, "    ", false, ""},
        {4, "", false, ""},
        {4, "abcdefghijklm", true, "Enter a password of 4 to 12 characters, or leave it empty."},
        {5, "a", false, ""},
        {5, "", false, ""},
        {5, long128.c_str(), false, ""},
        {5, long129.c_str(), true, "Enter a password of 1 to 128 characters, or leave it empty."},
    };
    for (const auto& c : cases) {
        open("jba.ppd", c.panelType);
        // A new scripted user for each row starts with no recorded alerts, so the count below
        // belongs to this row alone. The OK answer is queued for accepted rows too, where it goes
        // unused.
        ScriptedUser answers;
        answers.answerNextAlertWithButton("OK");
        answers.answerNextModalRun(ModalResponseStop, [&](QWidget& window) {
            choose(window, 3006, 1);
            type(window, 3007, "ann");
            type(window, 3009, c.password);
            press(window, 3001);
        });
        press(*panel->panelView(), 1002);
        // ASSERT is needed here because the next lines read the first alert, which must exist.
        ASSERT_EQ(answers.shownAlerts().size(), c.refused ? 1u : 0u) << c.password;
        if (c.refused) {
            EXPECT_EQ(answers.shownAlerts()[0].informativeText, c.message);
        }
        // A refused value is not committed; an accepted one reaches the job.
        EXPECT_TRUE(panel->shouldPrint());
        if (*c.password != '\0') {
            // Two yes-or-no values are compared: "abcd" is accepted and must be in the job, "abc"
            // is refused and must not be.
            EXPECT_EQ(unscrambled("JBAUserPasswordTextEditTicket") == c.password, !c.refused)
                << c.password;
        }
        panel->terminate();
        panel.reset();
        ppdClose(ppd);
        // Cleared so that the fixture's destructor does not close the same PPD a second time after
        // the last row.
        ppd = nullptr;
    }
}

// Printing twice on one panel shows that a cancelled print leaves the setting in force: the window
// opens again and the second job goes through.
TEST_F(PanelFixture, PrintTimeWindowOpensOnlyWhenAskedAndItsCancelStopsThePrint) {
    open();
    inUserWindow([&](QWidget& window) {
        // Chooses entry at print time, which makes the name and password fields of this window
        // pointless and is read back below by getbInputWndVisible.
        press(window, 3017);
        // Everything but the radio buttons and the buttons is disabled.
        for (int tag : {3006, 3010, 3011, 3007, 3012, 3009})
            EXPECT_FALSE(tagged(window, tag)->isEnabled()) << tag;
        press(window, 3001);
    });
    EXPECT_TRUE(panel->getbInputWndVisible());
    user.answerNextModalRun(ModalResponseStop, [&](QWidget& window) { press(window, 4002); });
    EXPECT_FALSE(panel->shouldPrint());
    EXPECT_EQ(panel->getJobStatus(), 2002);
    // Cancelling must leave the job without accounting entries. The host name is checked as well
    // because it is written even where no user entry is.
    EXPECT_EQ(ticket("JBAInputUserIDTextEditTicket"), nullptr);
    EXPECT_EQ(ticket("JBAHostNameStringTicket"), nullptr);

    ScriptedUser answers;
    answers.answerNextAlertWithButton("OK");
    answers.answerNextModalRun(ModalResponseStop, [&](QWidget& window) {
        // An empty user ID is refused before the other checks; then the print goes on.
        press(window, 4001);
        type(window, 4006, "bob");
        type(window, 4008, "pass9");
        press(window, 4001);
    });
    EXPECT_TRUE(panel->shouldPrint());
    EXPECT_EQ(answers.shownAlerts().size(), 1u);
    EXPECT_EQ(*ticket("JBAInputUserIDTextEditTicket"), "bob");
    EXPECT_EQ(unscrambled("JBAInputUserPasswordTextEditTicket"), "pass9");
    EXPECT_EQ(*ticket("JBAUserInputRadioBtnTicket"), "1");
}

TEST_F(PanelFixture, FileDestinationWritesNoAccountingEntry) {
    open();
    // Must be set before shouldPrint, which is where the entries are written.
    host->session().setDestinationType(platform::print::kPMDestinationFile);
    EXPECT_TRUE(panel->shouldPrint());
    for (const auto& entry : host->settings().entries())
        EXPECT_EQ(entry.key.find(kPrefix), std::string::npos) << entry.key;
}

TEST_F(PanelFixture, OtherDriverFamilyWritesOnlyClientEntries) {
    // The last argument marks the other driver family. The panel then has no account mode (-1) and
    // prints without opening a window, and the job still carries the host name.
    open("selvane.ppd", 3, true);
    EXPECT_EQ(panel->getAccountMode(), -1);
    EXPECT_TRUE(panel->shouldPrint());
    EXPECT_EQ(user.modalRuns(), 0u);
    EXPECT_NE(ticket("JBAHostNameStringTicket"), nullptr);
    EXPECT_EQ(ticket("JBAUserIDListCtrlTicket"), nullptr);
    EXPECT_EQ(ticket("JBAManageTypeListTicketKey"), nullptr);
}

// Covers a password that the settings still hold in clear under the per-printer key. It has to
// leave the settings and still reach the job, whether or not the keychain can take it.
TEST_F(PanelFixture, ClearPasswordOfAnEarlierVersionMovesToTheKeychain) {
    const std::string perPrinter = std::string("T") + key("JBAUserPasswordTextEditReference");
    const struct { bool reachable; } cases[] = {{true}, {false}};
    for (const auto& c : cases) {
        UnreachableKeychain unreachable;
        // This keychain lives only for one pass of the loop, so the in-memory one has to be put
        // back before the pass ends, or the default would point at a destroyed object.
        if (!c.reachable) platform::keychain::setDefaultKeychainForTesting(&unreachable);
        ppd = ppdOpenFile(
            (std::string(std::getenv("MFP_SOURCE_DIR")) + "/testdata/account/jba.ppd").c_str());
        host = std::make_unique<AccountTestHost>(ppd);
        host->settings().set(perPrinter, "old1pw", false);
        // Built by hand and not through open(), because the old password has to be in the settings
        // before the panel reads its values for the first time.
        panel = std::make_unique<JBARSLWTRAVPDEmrdak15>(host.get());
        panel->setFirstInitialize(true);
        panel->panelView();
        panel->restoreValuesAndReturnError();
        // Expected in both rows: the clear copy is removed even when the keychain could not store
        // the password.
        EXPECT_EQ(host->settings().find(perPrinter), nullptr);
        EXPECT_TRUE(panel->shouldPrint());
        EXPECT_FALSE(anyClearValue("old1pw"));
        // The value read from the old store is still what the job carries.
        EXPECT_EQ(unscrambled("JBAUserPasswordTextEditTicket"), "old1pw");
        platform::keychain::SecretText kept;
        // Only a reachable keychain can hold the moved password, so the second row has nothing to
        // look up.
        if (c.reachable) {
            EXPECT_EQ(keychain.findGenericPassword(perPrinter, platform::kCFPreferencesCurrentUser,
                                                   &kept),
                      0);
            EXPECT_EQ(kept.view(), "old1pw");
        }
        platform::keychain::setDefaultKeychainForTesting(&keychain);
        panel->terminate();
        panel.reset();
        ppdClose(ppd);
        ppd = nullptr;
    }
}

}  // namespace
}  // namespace trav::account
