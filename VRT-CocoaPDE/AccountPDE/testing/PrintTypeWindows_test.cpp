// The set-up windows, their fields and the secure passcode through the scripted user, the
// input formatters, and the start-time control under an injected clock and time zone.
#include <QLabel>
#include <ctime>

#include "VRT-CocoaPDE/AccountPDE/ClockControlTRAV.h"
#include "VRT-CocoaPDE/AccountPDE/PTPasscode.h"
#include "VRT-CocoaPDE/AccountPDE/PTWindows.h"
#include "VRT-CocoaPDE/AccountPDE/testing/PrintTypeFixture.h"
#include "VRT-CocoaPDE/AccountPDE/testing/UnreachableKeychain.h"
#include "platform/clock/Clock.h"
#include "platform/ui/controls/TimePicker.h"

namespace trav::account {
namespace {

using platform::ui::ModalResponseStop;
using ::account::testing::UnreachableKeychain;
using PrintTypeWindows = PrintTypeFixture;

// Drives the print-type set-up windows as a user would and follows the entries into the job, the
// summary and the keychain. A ScriptedUser is given its answers first; then a choice in the list,
// the set-up button or shouldPrint() opens the window or alert that uses them up. The passcode may
// rest in the clear only in the keychain, which several tests check against the print settings.
// The later tests call the formatters and login control directly, and the start-time control under
// a fixed clock and time zone.
const std::string kDisk =
    "*OpenUI *ZRHardDisk/Hard Disk: PickOne\n*OrderDependency: 30 AnySetup *ZRHardDisk\n"
    "*DefaultZRHardDisk: HardDisk\n*ZRHardDisk HardDisk/Hard Disk: \"\"\n"
    "*ZRHardDisk None/None: \"\"\n*CloseUI: *ZRHardDisk\n";
// The marked default, 4Digits, makes the shortest accepted passcode 4 digits long.
const std::string kPasscodeOption =
    "*OpenUI *ZRPTPasswdLimit/Passcode: PickOne\n*OrderDependency: 40 AnySetup *ZRPTPasswdLimit\n"
    "*DefaultZRPTPasswdLimit: 4Digits\n*ZRPTPasswdLimit 4Digits/4 Digits: \"\"\n"
    "*ZRPTPasswdLimit 6Digits/6 Digits: \"\"\n*CloseUI: *ZRPTPasswdLimit\n";
// The largest mailbox number, 50, written with a leading zero.
const std::string kMailBox = "*ZRXMailBoxSettings: \"050\"\n";

constexpr char kPasscodeReference[] = "PrintTypePasswordReference";
constexpr char kDot[] = "\xEF\xBD\xA5";

// One mark stands for one digit and takes three bytes in UTF-8, so four digits give a text of 12
// bytes.
std::string dots(int count) {
    std::string shown;
    for (int i = 0; i < count; ++i) shown += kDot;
    return shown;
}

// Adds a passcode kept in the keychain to the fixture. openSecure() stores it before the panel
// opens, so that the panel starts on secure print with user "ann" and the passcode in place, with
// no window shown.
class SecureWindow : public PrintTypeFixture {
protected:
    // Needs an opened panel: the reference is into a window that the panel hands out, so it must
    // not be kept across another open().
    SecurePrintWindowTRAV& secure() {
        return *dynamic_cast<SecurePrintWindowTRAV*>(panel->getSetupWndPtr(kJobTypeSecure));
    }
    void keepPasscode(const char* passcode) {
        // Deleting first makes the helper work the same with or without an entry from an earlier
        // case.
        keychain.deleteGenericPassword("T" + ptKey(kPasscodeReference),
                                       platform::kCFPreferencesCurrentUser);
        keychain.addGenericPassword("T" + ptKey(kPasscodeReference),
                                    platform::kCFPreferencesCurrentUser, passcode);
    }
    // Opens with secure print remembered and the passcode in the keychain.
    void openSecure(const std::string& lines, const char* passcode) {
        // An empty passcode means no entry at all, not an entry with empty text; an older entry
        // would therefore stay.
        if (*passcode != '\0') keepPasscode(passcode);
        open(printTypePPD(kDisk + lines), 1, false, [](platform::print::PrintSettings& settings) {
            remember(settings, "PrintTypeReference", "2");
            remember(settings, "PrintTypeUserNameReference", "ann");
        });
        // Type 2 is index 1. An enabled secure item is needed for this, which the hard disk in
        // kDisk provides.
        ASSERT_EQ(list(view(), 101).currentIndex(), 1);
    }
};

TEST_F(SecureWindow, ChosenSecurePrintCarriesUserAndPasscodeToTheJobAndTheKeychainOnly) {
    open(printTypePPD(kDisk + kPasscodeOption));
    // Queued before choose(), because the window opens and closes within that call.
    user.answerNextModalRun(ModalResponseStop, [&](QWidget& window) {
        // Tag 1022 is the user ID, 1026 the passcode and 3023 the button that accepts them.
        type(window, 1022, "O'Neil");
        type(window, 1026, "1234");
        press(window, 3023);
    });
    choose(view(), 101, 1);
    // Choosing the type opened the window by itself; the set-up button was not needed.
    EXPECT_EQ(user.modalRuns(), 1u);
    EXPECT_TRUE(tagged(view(), 103)->isEnabled());
    EXPECT_TRUE(panel->shouldPrint());
    EXPECT_EQ(ticketOr("PrintTypeTicketKey"), "2");
    EXPECT_EQ(ticketOr("PrintTypeUserNameTicketKey"), "/79/39/78/101/105/108");
    // The job does carry the passcode, but scrambled, so it is decoded before the comparison.
    EXPECT_EQ(unscrambled("PrintTypePasswordTicketKey"), "1234");
    platform::keychain::SecretText kept;
    ASSERT_EQ(keychain.findGenericPassword("T" + ptKey(kPasscodeReference),
                                           platform::kCFPreferencesCurrentUser, &kept),
              0);
    EXPECT_EQ(kept.view(), "1234");
    // Looks through all the settings, job and remembered alike, for the clear digits.
    for (const auto& entry : host->settings().entries())
        EXPECT_EQ(entry.value.find("1234"), std::string::npos) << entry.key;
    // The secure window's entries are in the summary while secure print is chosen.
    auto summary = panel->summaryInfo();
    ASSERT_TRUE(summary.count("Passcode (4 to 12 digits)"));
    EXPECT_EQ(*summary.at("Passcode (4 to 12 digits)").asString(), dots(4));
    // The summary shows the name as typed, while the job holds it in escaped form.
    EXPECT_EQ(*summary.at("User ID").asString(), "O'Neil");
    EXPECT_EQ(*summary.at("Job Type").asString(), "Secure Print");
    // Back on normal print the secure entries leave the summary, though the window still exists.
    choose(view(), 101, 0);
    summary = panel->summaryInfo();
    EXPECT_FALSE(summary.count("User ID"));
    EXPECT_EQ(*summary.at("Job Type").asString(), "Normal Print");
}

TEST_F(SecureWindow, PanelButtonsRestoreDefaultsAndHelpHidesOnReopening) {
    openSecure(kPasscodeOption, "1234");
    // Tag 104 restores the defaults: normal print, and with it a disabled set-up button.
    press(view(), 104);
    EXPECT_EQ(list(view(), 101).currentIndex(), 0);
    EXPECT_FALSE(tagged(view(), 103)->isEnabled());
    EXPECT_FALSE(tagged(view(), 109)->isHidden());
    // Kept as the panel has always done it: hidden for good from the first reopening.
    panel->restoreValuesAndReturnError();
    EXPECT_TRUE(tagged(view(), 109)->isHidden());
    EXPECT_FALSE(panel->shouldShowHelp());
    // The message window shows its key's text until OK.
    user.answerNextModalRun(ModalResponseStop, [&](QWidget& window) {
        EXPECT_EQ(static_cast<QLabel*>(tagged(window, 205))->text().toStdString(),
                  "Enter a user ID.");
        press(window, 206);
    });
    // The caller passes a key, "Message42", and the window looks up the text to show in the
    // bundle.
    panel->getErrMsgWindow()->Present_withErrMsg(&bundle.info(), "Message42");
    EXPECT_EQ(user.modalRuns(), 1u);
}

TEST_F(SecureWindow, SummaryMasksEveryDigit) {
    openSecure(kPasscodeOption, "12345");
    const auto summary = panel->summaryInfo();
    ASSERT_TRUE(summary.count("Passcode (4 to 12 digits)"));
    // The mask has the passcode's own length, five marks here against four above, and shows none
    // of its digits.
    EXPECT_EQ(*summary.at("Passcode (4 to 12 digits)").asString(), dots(5));
}

// The option alone gives a minimum of 4, and the attribute beside it changes that to 6. Without
// either the minimum is 1. The title depends on the option only, so it reads "4 to 12" for both 4
// and 6.
TEST_F(SecureWindow, MinimumDigitsComeFromTheOptionAndTheAttribute) {
    const struct {
        std::string lines;
        std::uint32_t minimum;
        const char* title;
    } cases[] = {
        {kPasscodeOption, 4, "Passcode (4 to 12 digits):"},
        {kPasscodeOption + "*ZRPTPasswdLimit: \"6\"\n", 6, "Passcode (4 to 12 digits):"},
        {"", 1, "Passcode (0 to 12 digits):"},
    };
    for (const auto& c : cases) {
        open(printTypePPD(kDisk + c.lines));
        EXPECT_EQ(secure().getSecurePasscodePtr()->getMinPasscode(), c.minimum) << c.lines;
        EXPECT_EQ(static_cast<QLabel*>(tagged(*secure().GetPanelControlPtr(), 2026))
                      ->text()
                      .toStdString(),
                  c.title)
            << c.lines;
    }
}

// A passcode that is too short brings up a note window: with a minimum of 4, "123" prints as a
// normal job after button 201 and not at all after 202. One that is refused outright, such as
// "12a4", raises an alert and cancels. Without the option the minimum is 1, so "7" prints and an
// empty field does not.
TEST_F(SecureWindow, PasscodeIsCheckedAtPrintTime) {
    const struct {
        bool option;
        const char* passcode;
        int noteButton;  // 0: no note window
        bool prints;
        const char* jobType;
        std::size_t alerts;
    } cases[] = {
        {true, "123", 201, true, "1", 0},        // OK: a normal job
        {true, "123", 202, false, "<none>", 0},  // Cancel: no job
        {true, "1234", 0, true, "2", 0},
        {true, "12345678901", 0, true, "2", 0},
        // A refused passcode cancels the print; the field shows why.
        {true, "12a4", 0, false, "<none>", 1},
        {false, "", 0, false, "<none>", 1},
        {false, "7", 0, true, "2", 0},
    };
    for (const auto& c : cases) {
        // A new user for each case makes the counts of windows and alerts start from zero.
        platform::ui::testing::ScriptedUser answers;
        openSecure(c.option ? kPasscodeOption : "", c.passcode);
        if (c.noteButton != 0)
            answers.answerNextModalRun(ModalResponseStop,
                                       [&](QWidget& window) { press(window, c.noteButton); });
        if (c.alerts != 0) answers.answerNextAlertWithButton("OK");
        EXPECT_EQ(panel->shouldPrint(), c.prints) << c.passcode;
        EXPECT_EQ(panel->getJobStatus(), c.prints ? 2001 : 2002) << c.passcode;
        EXPECT_EQ(ticketOr("PrintTypeTicketKey"), c.jobType) << c.passcode;
        EXPECT_EQ(answers.modalRuns(), c.noteButton != 0 ? 1u : 0u) << c.passcode;
        EXPECT_EQ(answers.shownAlerts().size(), c.alerts) << c.passcode;
        // openSecure() stores nothing for an empty passcode, so the "12a4" of the case before
        // would otherwise still be found.
        keychain.deleteGenericPassword("T" + ptKey(kPasscodeReference),
                                       platform::kCFPreferencesCurrentUser);
    }
}

TEST_F(SecureWindow, ClearPasscodeOfAnEarlierVersionMovesToTheKeychain) {
    const std::string perPrinter = "T" + ptKey(kPasscodeReference);
    for (const bool reachable : {true, false}) {
        UnreachableKeychain unreachable;
        // Set before open(), because the move out of the print settings happens while the panel
        // opens.
        if (!reachable) platform::keychain::setDefaultKeychainForTesting(&unreachable);
        open(printTypePPD(kDisk + kPasscodeOption), 1, false,
             [&](platform::print::PrintSettings& settings) {
                 remember(settings, "PrintTypeReference", "2");
                 remember(settings, "PrintTypeUserNameReference", "ann");
                 // The clear passcode as an old print settings entry, under the same name that the
                 // keychain uses.
                 settings.set(perPrinter, "97531", false);
             });
        // Gone as soon as the panel is open, before a print, and also when the keychain could not
        // take it.
        EXPECT_EQ(host->settings().find(perPrinter), nullptr) << reachable;
        // The print goes on, also when the keychain cannot be reached.
        EXPECT_TRUE(panel->shouldPrint()) << reachable;
        // The panel holds the passcode itself, so the job gets it even where it could not be
        // stored.
        EXPECT_EQ(unscrambled("PrintTypePasswordTicketKey"), "97531") << reachable;
        for (const auto& entry : host->settings().entries())
            EXPECT_EQ(entry.value.find("97531"), std::string::npos) << entry.key;
        platform::keychain::SecretText kept;
        if (reachable) {
            ASSERT_EQ(keychain.findGenericPassword(perPrinter, platform::kCFPreferencesCurrentUser,
                                                   &kept),
                      0);
            EXPECT_EQ(kept.view(), "97531");
        }
        // `unreachable` ends with this pass of the loop, so the default must point to the
        // fixture's keychain again before that.
        platform::keychain::setDefaultKeychainForTesting(&keychain);
    }
}

// Cancelling leaves the remembered passcode as the only one. "12" is below the minimum of 4, so
// secure print cannot stay chosen and the list goes back to index 0; with "1234" it stays at 1.
TEST_F(SecureWindow, CancelWithATooShortRememberedPasscodeReturnsToNormalPrint) {
    openSecure(kPasscodeOption, "12");
    user.answerNextModalRun(ModalResponseStop, [&](QWidget& window) { press(window, 3024); });
    press(view(), 103);
    EXPECT_EQ(list(view(), 101).currentIndex(), 0);
    // Ends the first panel before openSecure() replaces the keychain entry, so that its
    // terminate() does not run after the new passcode is stored.
    close();
    openSecure(kPasscodeOption, "1234");
    platform::ui::testing::ScriptedUser answers;
    answers.answerNextModalRun(ModalResponseStop, [&](QWidget& window) { press(window, 3024); });
    press(view(), 103);
    EXPECT_EQ(list(view(), 101).currentIndex(), 1);
}

// The second text is a single wide space outside ASCII, so a check for the ASCII space alone would
// let it pass.
TEST_F(PrintTypeWindows, UserIDOfSpacesIsRefused) {
    for (const char* userID : {"   ", "\xE3\x80\x80"}) {
        open(printTypePPD(kDisk));
        platform::ui::testing::ScriptedUser answers;
        // The alert comes up while the set-up window is still running, so its answer must be
        // queued as well.
        answers.answerNextAlertWithButton("OK");
        answers.answerNextModalRun(ModalResponseStop, [&](QWidget& window) {
            type(window, 1022, userID);
            // A good passcode leaves the user ID as the only reason for the alert.
            type(window, 1026, "1234");
            press(window, 3023);
        });
        choose(view(), 101, 1);
        ASSERT_EQ(answers.shownAlerts().size(), 1u) << userID;
        EXPECT_EQ(answers.shownAlerts()[0].informativeText,
                  "Enter a user ID of up to 8 characters.");
    }
}

TEST_F(PrintTypeWindows, AutomaticDocumentNameDisablesTheField) {
    open(printTypePPD(kDisk));
    user.answerNextModalRun(ModalResponseStop, [&](QWidget& window) {
        // The list starts on the automatic name, where both the name field, 1025, and its label,
        // 2025, are disabled.
        EXPECT_EQ(list(window, 1024).currentIndex(), 0);
        EXPECT_FALSE(tagged(window, 1025)->isEnabled());
        EXPECT_FALSE(tagged(window, 2025)->isEnabled());
        choose(window, 1024, 1);
        EXPECT_TRUE(tagged(window, 1025)->isEnabled());
        type(window, 1025, "report");
        type(window, 1022, "ann");
        type(window, 1026, "1234");
        press(window, 3023);
    });
    choose(view(), 101, 1);
    EXPECT_TRUE(panel->shouldPrint());
    // The job holds the index plus one: Enter Name is index 1 and is written as "2".
    EXPECT_EQ(ticketOr("DocumentNameTypeTicketKey"), "2");
    EXPECT_EQ(ticketOr("DocumentNameTicketKey"), "report");
    // An entered name that the filter refuses keeps the list on Enter Name.
    platform::ui::testing::ScriptedUser answers;
    answers.answerNextAlertWithButton("OK");
    answers.answerNextModalRun(ModalResponseStop, [&](QWidget& window) {
        type(window, 1025, "caf\xC3\xA9");
        // The accented letter is refused only when the list is about to leave Enter Name, which
        // raises the alert and puts the list back to index 1.
        choose(window, 1024, 0);
        EXPECT_EQ(list(window, 1024).currentIndex(), 1);
    });
    press(view(), 103);
    EXPECT_EQ(answers.shownAlerts().size(), 1u);
}

// Nothing is entered here, so the "2" is the starting value of product type 2; type 3 starts with
// "1".
TEST_F(PrintTypeWindows, ProductTypeTwoStartsWithAnEnteredName) {
    open(printTypePPD(kDisk, "Default02-Main"), 2);
    EXPECT_TRUE(panel->shouldPrint());
    EXPECT_EQ(ticketOr("DocumentNameTypeTicketKey"), "2");
}

// The maximum of 50 comes from the PPD. "050" is just within it and is stored as "50", without the
// leading zero; "051" is just above it, and zero and an empty field are refused too.
TEST_F(PrintTypeWindows, MailBoxNumberLiesWithinThePrintersMaximum) {
    const struct {
        const char* number;
        bool refused;
        const char* stored;
    } cases[] = {{"0", true, ""},
                 {"", true, ""},
                 {"051", true, ""},
                 {"050", false, "50"},
                 {"7", false, "7"}};
    for (const auto& c : cases) {
        open(printTypePPD(kDisk + kMailBox));
        auto* mailBox = panel->getSetupWndPtr(kJobTypeMailBox);
        platform::ui::testing::ScriptedUser answers;
        if (c.refused) answers.answerNextAlertWithButton("OK");
        answers.answerNextModalRun(ModalResponseStop, [&](QWidget& window) {
            type(window, 1041, c.number);
            press(window, 3043);
        });
        // The window is run directly, since the job-type list has three items and none of them is
        // the mailbox.
        mailBox->ActivateWindow();
        ASSERT_EQ(answers.shownAlerts().size(), c.refused ? 1u : 0u) << c.number;
        if (c.refused) {
            EXPECT_EQ(answers.shownAlerts()[0].informativeText,
                      "Mailbox numbers run from 1 to 50 and have up to 3 digits.");
        }
        // The job is still a normal print, so a refused mailbox number does not hold it up.
        EXPECT_TRUE(panel->shouldPrint());
        // The empty default lets a key that was not written count the same as an empty number.
        EXPECT_EQ(ticketOr("PrintTypeMBNTicketKey", ""), c.stored) << c.number;
    }
}

// The document name of type 2 has a width of 12, in which the kana counts double: six take 6 x 2 =
// 12 and pass, seven would take 14. For the user ID of type 4 a single kana is already refused, by
// its character and not its width, yet the message is the same.
TEST(PrintTypeFormatters, WidthsAndCharactersOfTheProductType) {
    const auto name2 = PTDocumentNameRecords(2, false, false);
    PTTextEditFormatterTRAVAccount documentName(name2.filter, name2.ini->maximumWidth);
    const auto userID4 = PTUserIDRecords(4, false);
    PTTextEditFormatterTRAVAccount user4(userID4.filter, userID4.ini->maximumWidth);
    std::string kana6, kana7;
    for (int i = 0; i < 6; ++i) kana6 += "\xEF\xBD\xB1";  // U+FF71
    kana7 = kana6 + "\xEF\xBD\xB1";
    const struct {
        const PTTextEditFormatterTRAVAccount* formatter;
        std::string text;
        bool accepted;
    } cases[] = {
        {&documentName, std::string(12, 'a'), true},
        {&documentName, std::string(13, 'a'), false},
        {&documentName, kana6, true},
        {&documentName, kana7, false},
        {&user4, "abcdefgh", true},
        {&user4, "\xEF\xBD\xB1", false},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(c.formatter->isPartialStringValid_newEditingString_errorDescription(
                      c.text, nullptr, &error),
                  c.accepted)
            << c.text;
        // An accepted text leaves the error string untouched.
        EXPECT_EQ(error, c.accepted ? "" : "String too long.") << c.text;
    }
    // The passcode field's framework formatter takes 12 digits and not a 13th.
    PrintTypeFormatterTRAV passcode(&printTypeMBNFilterData, 12);
    EXPECT_TRUE(passcode.isPartialStringValid_newEditingString_errorDescription("123456789012",
                                                                                nullptr, nullptr));
    EXPECT_FALSE(passcode.isPartialStringValid_newEditingString_errorDescription("1234567890123",
                                                                                 nullptr, nullptr));
}

TEST(PrintTypeLoginName, CutOnAWholeCharacterOrUnknown) {
    // 31 ASCII bytes and a two-byte character: the cut falls inside it.
    const std::string fortyBytes = std::string(31, 'a') + "\xC3\xA9" + std::string(7, 'b');
    const struct {
        std::optional<std::string> login;
        std::string kept;
    } cases[] = {
        {fortyBytes, std::string(31, 'a')},
        {std::string(40, 'x'), std::string(32, 'x')},
        {std::string("ann\x01"), "UnknownUser"},
        {std::nullopt, "UnknownUser"},
        {std::string("ann"), "ann"},
    };
    for (const auto& c : cases) {
        // A new control for each case, so that no earlier name can show through. A control
        // character, as in "ann\x01", discards the whole name and not just that character.
        KPTWNDLOGINTECTRL login;
        login
            .PTWndLoginTECtrl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo_VRTPDFDriver(
                nullptr, &printTypeLoginEtxtIniData, nullptr, nullptr, std::nullopt,
                &printTypeLoginEtxtFilterDataUTF8, "User ID", false);
        login.SetLoginName(c.login);
        EXPECT_EQ(std::string(login.getLoginName()), c.kept);
    }
}

// The start-time control on a picker, at 09:30 in Berlin on 14 December 2026.
class StartTime : public ::testing::Test {
protected:
    void SetUp() override {
        const char* zone = std::getenv("TZ");
        // Copied into a string, because setenv() may overwrite the text getenv() points to. An
        // empty optional keeps an unset variable apart from an empty one.
        savedZone = zone != nullptr ? std::optional<std::string>(zone) : std::nullopt;
        ::setenv("TZ", "Europe/Berlin", 1);
        ::tzset();
        // Clock and zone are fixed before the control is made, so its set-up cannot pick up the
        // real time.
        platform::setClockForTesting(&clock);
        control = MakeStartTimeControl(&picker);
        control->InitializeCtrl_withPPD(nullptr, nullptr);
    }
    void TearDown() override {
        platform::setClockForTesting(nullptr);
        // Restores TZ or removes it again, and tzset() then makes the C library take up the change
        // for the tests that follow.
        if (savedZone) {
            ::setenv("TZ", savedZone->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    // Follows a picked time through the control: from the picker to the value read from the UI,
    // from there into the control's own value, and then out as job text. Leaving out a step would
    // write the earlier time.
    std::string ticketAfterPicking(int hour, int minute) {
        picker.setTime(QTime(hour, minute));
        control->GetValueFromUI();
        control->SetValueFromUIToControl();
        char text[256] = {};
        control->ConvertToTickectData(TextBuffer(text, 256));
        return text;
    }

    std::optional<std::string> savedZone;
    // 08:30 UTC is 09:30 in Berlin, which is one hour ahead in December.
    platform::FixedClock clock{platform::WallTime{platform::utcSeconds(2026, 12, 14, 8, 30)}};
    // Declared before the control, which holds a pointer to it and so has to be destroyed first.
    platform::ui::TimePicker picker;
    std::unique_ptr<ClockControlTRAV> control;
};

TEST_F(StartTime, TicketTakesTheNextSuchMoment) {
    char never[256] = {};
    // Before a time is picked, the job text is all zeros and not the current moment.
    control->ConvertToTickectData(TextBuffer(never, 256));
    EXPECT_STREQ(never, "0:00:00:00:00");
    // 08:00 has passed at 09:30, so it means the next day, the 15th; 10:00 is still to come on the
    // 14th.
    EXPECT_EQ(ticketAfterPicking(8, 0), "2026:12:15:08:00");
    EXPECT_EQ(ticketAfterPicking(10, 0), "2026:12:14:10:00");
    // The current minute itself still counts as today.
    EXPECT_EQ(ticketAfterPicking(9, 30), "2026:12:14:09:30");
}

TEST_F(StartTime, RememberedTimeAndDefault) {
    char text[256] = {};
    EXPECT_TRUE(control->ConvertToPreferenceString(TextBuffer(text, 256)));
    EXPECT_STREQ(text, "00:00");
    // A single-digit hour is accepted on reading, and writing pads it to "07:05".
    EXPECT_TRUE(control->ConvertFromPreferenceString("7:05"));
    // The control's value is a raw block, read here as the date record it holds.
    const auto* value = reinterpret_cast<const LongDateRec*>(control->GetControlBlkPtr());
    EXPECT_EQ(value->hour, 7);
    EXPECT_EQ(value->minute, 5);
    EXPECT_TRUE(control->ConvertToPreferenceString(TextBuffer(text, 256)));
    EXPECT_STREQ(text, "07:05");
    // Shown in the picker as that local time.
    control->SetControlValueToUI();
    EXPECT_EQ(picker.time(), QTime(7, 5));
}

TEST_F(StartTime, PickerReadingFollowsTheSystemVersion) {
    // 08:00 local (07:00 UTC) on the picker's day.
    const std::time_t picked = platform::utcSeconds(2026, 12, 14, 7, 0);
    // The right local hour is 8; for 0x1080 and 0x10A0 the reading is an hour later. The versions
    // between them, 0x1090 and 0x1094, give 8 again, so a single threshold would not do.
    const struct {
        std::int32_t version;
        int hour;
    } cases[] = {{0x1060, 8}, {0x1068, 8}, {0x1080, 9}, {0x1090, 8}, {0x1094, 8}, {0x10A0, 9}};
    for (const auto& c : cases) {
        LongDateRec date;
        // The version is an argument, so the result does not depend on the system the test runs
        // on, only on the zone set in SetUp().
        PickerDateToLongDate(picked, c.version, &date);
        EXPECT_EQ(date.hour, c.hour) << std::hex << c.version;
        EXPECT_EQ(date.minute, 0);
    }
}

}  // namespace
}  // namespace trav::account
