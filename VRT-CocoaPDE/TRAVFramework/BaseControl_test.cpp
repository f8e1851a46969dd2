// The base control: ticket texts through the host's print settings (plain, escaped, scrambled
// and decoded by python3), the disable and hide counters, and constraint lists resolved through
// the panel.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>
#include <memory>

#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"
#include "VRT-CocoaPDE/TRAVFramework/testing/RecordingControl.h"
#include "VRT-CocoaPDE/TRAVFramework/testing/TextTestControl.h"
#include "platform/spawn/ChildProcess.h"
#include "platform/ui/controls/ControlAction.h"
#include "platform/ui/window/Layout.h"

namespace trav::imageoptions {
namespace {

using platform::print::PrintSettings;
using testing::RecordingControl;
using testing::TextTestControl;

constexpr char kTicketKey[] = "com.korvalen.nd.kqm.printsettings.TestTicket";
constexpr AccessInfo kTicketAccess = {kAccessKindText, kAccessKindText, kTicketKey, nullptr};
// The decoder below repeats the key with i%4, so a key of another length needs a change there too.
constexpr char kQtrKey[] = "Zq7!";

// A text control on a line edit of a panel, with its blocks made.
struct TextFixture {
    explicit TextFixture(const AccessInfo* access = &kTicketAccess) {
        panel.CreatePanel(&window);
        auto owned = std::make_unique<TextTestControl>(field, access);
        // The panel takes ownership below, so a raw pointer is kept for the tests; it stays valid
        // as long as the panel holds the control.
        control = owned.get();
        // The encrypt array test relies on this tag: it looks for 7 and uses 8 as the one that
        // must not match.
        platform::ui::setTag(*field, 7);
        panel.RunTimeAddNewControl(std::move(owned));
        panel.InitializeUserPane_withPPD(nullptr, nullptr);
    }
    // Members are destroyed in reverse order, so the panel goes before the window, which owns the
    // line edit as its Qt parent. The window also has to come first because the field's
    // initialiser uses it.
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
    BasePrintPanelTRAVImageOptions panel;
    TextTestControl* control = nullptr;
    PrintSettings settings;
};

std::string ticketOf(const PrintSettings& settings) {
    const std::string* value = settings.find(kTicketKey);
    // The marker tells a missing entry from one that holds an empty text, which several cases
    // expect.
    return value != nullptr ? *value : "<none>";
}

// The scrambled ticket text as the printer side reads it: Base64, then XOR with the key.
std::string decodedByPython(const std::string& encoded) {
    // XOR with the same key undoes itself, so one pass restores the text. With validate=True,
    // Python rejects characters outside the Base64 alphabet instead of dropping them.
    const char* script =
        "import base64,sys\n"
        "key=sys.argv[1].encode()\n"
        "data=base64.b64decode(sys.argv[2],validate=True)\n"
        "sys.stdout.buffer.write(bytes(b^key[i%4] for i,b in enumerate(data)))\n";
    // MFP_PYTHON3 has to name the interpreter in the environment of the test run.
    const auto ran = platform::spawn::runCapturingOutput(std::getenv("MFP_PYTHON3"),
                                                         {"-c", script, kQtrKey, encoded},
                                                         std::chrono::seconds(30), 4096);
    EXPECT_EQ(ran.exitStatus, 0) << encoded;
    return ran.output;
}

// One slash, comma, apostrophe or backslash switches the whole text to the escaped form, a slash
// and the decimal value for each byte. "a,b" becomes /97/44/98, and the two bytes C3 A9 become
// /195/169, so the unit is the byte and not the character.
TEST(BaseControlTicket, TextsGoIntoThePrintSettingsPlainOrEscapedByteByByte) {
    const std::string commaAfterCjk = "\xE6\x97\xA5,";  // U+65E5 then a comma
    // At 255 bytes this fills a 256-byte text block up to its closing zero. Escaped, it takes 255
    // times 3, or 765 characters, so the result can't pass through a buffer of the block's size
    // uncut.
    const std::string longWithComma = std::string(254, 'a') + ",";
    std::string longEscaped;
    for (int i = 0; i < 254; ++i) longEscaped += "/97";
    longEscaped += "/44";
    struct Case {
        std::string text;
        // With this set, the ticket gets an empty text whatever the control holds, and the write
        // still counts as a success.
        bool outputNull;
        std::string ticket;
    } const cases[] = {
        {"plain text", false, "plain text"},
        {"/x", false, "/47/120"},
        {"a,b", false, "/97/44/98"},
        {"O'Neil", false, "/79/39/78/101/105/108"},
        {"C:\\d", false, "/67/58/92/100"},
        {"\xC3\xA9,", false, "/195/169/44"},
        {commaAfterCjk, false, "/230/151/165/44"},
        {"", false, ""},
        {"a,b", true, ""},
        {"plain", true, ""},
        // The escaped form of a long text reaches the print settings whole.
        {longWithComma, false, longEscaped},
    };
    for (const Case& c : cases) {
        // A new fixture per case means that no entry from the case before can satisfy the check.
        TextFixture fixture;
        fixture.control->setText(c.text);
        fixture.control->setOutputNull(c.outputNull);
        EXPECT_TRUE(fixture.control->SetValueToTicket_withParam(&fixture.settings, false))
            << c.text;
        EXPECT_EQ(ticketOf(fixture.settings), c.ticket) << c.text;
    }
}

TEST(BaseControlTicket, LockedWriteKeepsItsValueAndMissingKeysAreRefused) {
    TextFixture fixture;
    fixture.control->setText("first");
    ASSERT_TRUE(fixture.control->SetValueToTicket_withParam(&fixture.settings, true));
    fixture.control->setText("second");
    // This call asks for no lock, yet it is refused: the lock belongs to the entry stored by the
    // first write.
    EXPECT_FALSE(fixture.control->SetValueToTicket_withParam(&fixture.settings, false));
    EXPECT_EQ(ticketOf(fixture.settings), "first");
    EXPECT_TRUE(fixture.settings.entries().front().locked);

    // Two ways to lack a ticket key: no access record at all, or a record that has just a
    // preference key.
    constexpr AccessInfo kNoTicket = {0, 0, nullptr, "Pref"};
    // The cast gives both list elements the same type; a bare nullptr beside a pointer would stop
    // the compiler from deducing the list.
    for (const AccessInfo* access : {static_cast<const AccessInfo*>(nullptr), &kNoTicket}) {
        TextFixture keyless(access);
        keyless.control->setText("x");
        EXPECT_FALSE(keyless.control->SetValueToTicket_withParam(&keyless.settings, false));
        EXPECT_FALSE(
            keyless.control->SetValueToTicketWithQTREnc_withParam(&keyless.settings, false));
        // A refused write must not leave an empty entry behind either.
        EXPECT_TRUE(keyless.settings.entries().empty());
    }
}

class ScrambledTicket : public ::testing::Test {
protected:
    // The scrambling key comes from the environment. It is removed after each test so that it
    // doesn't carry over to others in the same process.
    void SetUp() override { ::setenv("MFP_QTR_KEY", kQtrKey, 1); }
    void TearDown() override { ::unsetenv("MFP_QTR_KEY"); }
};

TEST_F(ScrambledTicket, PrinterSideDecodesEveryUtf8ByteOfTheText) {
    // Multi-byte characters check that the key advances by bytes: C3 A9 uses key positions 0 and
    // 1, not one position for the character. The last text is the longest that fits: 189 bytes are
    // 63 groups of three, giving 252 Base64 characters.
    const std::string texts[] = {
        "pw12",  "\xC3\xA9",          "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
        "a,b/'", "\xC3\xA9t\xC3\xA9", std::string(189, 'z')};
    for (const std::string& text : texts) {
        TextFixture fixture;
        fixture.control->setText(text);
        ASSERT_TRUE(fixture.control->SetValueToTicketWithQTREnc_withParam(&fixture.settings, false))
            << text;
        const std::string encoded = ticketOf(fixture.settings);
        EXPECT_LE(encoded.size(), 255u);
        EXPECT_EQ(decodedByPython(encoded), text);
    }
}

// Base64 turns each started group of three bytes into four characters. 190 bytes need 64 groups,
// so 256 characters, one more than the limit of 255.
TEST_F(ScrambledTicket, TextWhoseBase64FormPasses255IsRefusedAndThePreviousValueKept) {
    TextFixture fixture;
    fixture.control->setText("kept");
    ASSERT_TRUE(fixture.control->SetValueToTicketWithQTREnc_withParam(&fixture.settings, false));
    const std::string kept = ticketOf(fixture.settings);
    // 190 bytes: 190 ASCII characters, or 95 of width 1 and two bytes each.
    for (const std::string& text : {std::string(190, 'z'), [] {
                                        std::string accents;
                                        // These are 95 characters but 190 bytes, so a limit
                                        // counted in characters would wrongly accept the text.
                                        for (int i = 0; i < 95; ++i) accents += "\xC3\xA9";
                                        return accents;
                                    }()}) {
        fixture.control->setText(text);
        EXPECT_FALSE(
            fixture.control->SetValueToTicketWithQTREnc_withParam(&fixture.settings, false));
        // The refused write must leave the earlier entry in place, neither cleared nor cut short.
        EXPECT_EQ(ticketOf(fixture.settings), kept);
    }
    // An empty text is not a refusal: it succeeds and replaces the kept value.
    fixture.control->setText("");
    EXPECT_TRUE(fixture.control->SetValueToTicketWithQTREnc_withParam(&fixture.settings, false));
    EXPECT_EQ(ticketOf(fixture.settings), "");
}

TEST_F(ScrambledTicket, EncryptArrayScramblesOnlyTheControlsWhoseTagsItHolds) {
    TextFixture fixture;
    fixture.control->setText("a,b");
    // Neither widget is the fixture's own line edit, so a match can come from the tag alone and
    // not from the pointer.
    QLineEdit other, sameTag;
    platform::ui::setTag(other, 8);
    platform::ui::setTag(sameTag, 7);
    ASSERT_TRUE(fixture.control->SetValueToTicket_withParam_encryptArray(&fixture.settings, false,
                                                                         {&other}));
    // A non-empty array without tag 7 leaves the write on the plain path, where the comma causes
    // escaping.
    EXPECT_EQ(ticketOf(fixture.settings), "/97/44/98");
    ASSERT_TRUE(fixture.control->SetValueToTicket_withParam_encryptArray(&fixture.settings, false,
                                                                         {&other, &sameTag}));
    // The decoded text is "a,b" itself, which shows that the scrambled path does not apply the
    // slash escaping first.
    EXPECT_EQ(decodedByPython(ticketOf(fixture.settings)), "a,b");
}

// Each string is a run of calls on a fresh control. "EDD" counts -1, 0, 1 and ends disabled, while
// "ED" stops at 0 and stays enabled. "HQ" ends visible although its hide count is 1, and in "PS"
// the counted Show gives -1 and so lifts the uncounted hiding.
TEST(BaseControlCounters, DisableAndHideRequestsAreCountedPPDHidingIsNot) {
    struct Case {
        const char* steps;  // D disable, E enable, H hide, S show, R reset, P PPD hide, Q PPD show
        bool enabled, hidden;
        int constrainCount, hideCount;
    } const cases[] = {
        {"DDE", false, false, 1, 0},  {"DDEE", true, false, 0, 0},   {"ED", true, false, 0, 0},
        {"EDD", false, false, 1, 0},  {"HHS", true, true, 0, 1},     {"SH", true, false, 0, 0},
        {"DDHHR", true, false, 0, 0}, {"EEHSSR", true, false, 0, 0}, {"P", true, true, 0, 0},
        {"PQ", true, false, 0, 0},    {"HQ", true, false, 0, 1},     {"PS", true, false, 0, -1},
    };
    for (const Case& c : cases) {
        QWidget window;
        auto* button = new QPushButton(&window);
        // Declared before the control, which holds a pointer to it and must be destroyed first.
        testing::Journal journal;
        RecordingControl control(button, "c", &journal);
        for (const char* step = c.steps; *step != '\0'; ++step) {
            switch (*step) {
                case 'D':
                    control.Disable();
                    break;
                case 'E':
                    control.Enable();
                    break;
                case 'H':
                    control.Hide();
                    break;
                case 'S':
                    control.Show();
                    break;
                case 'R':
                    control.ResetStatus();
                    break;
                case 'P':
                    control.PPDCtrlHide();
                    break;
                case 'Q':
                    control.PPDCtrlShow();
                    break;
            }
        }
        EXPECT_EQ(platform::ui::isControlEnabled(*button), c.enabled) << c.steps;
        EXPECT_EQ(platform::ui::isControlHidden(*button), c.hidden) << c.steps;
        EXPECT_EQ(control.constrainCount(), c.constrainCount) << c.steps;
        EXPECT_EQ(control.hideCount(), c.hideCount) << c.steps;
    }
}

// Tags 1 (twice), 2 in the panel, 3 installable, 4 and 1 in a child window.
constexpr std::int32_t kTag1 = 1, kTag2 = 2, kTag3 = 3, kTag4 = 4, kTag99 = 99;

class ListFixture : public ::testing::Test {
protected:
    void SetUp() override {
        panel.CreatePanel(&window);
        // The first two controls share tag 1, so their order of adding decides which one a lookup
        // returns.
        first = add(panel, kTag1, "first", false);
        second = add(panel, kTag1, "second", false);
        add(panel, kTag2, "two", false);
        installable = add(panel, kTag3, "three", true);
        auto owned = std::make_unique<testing::RecordingWindow>("child", &journal);
        // Kept because ownership moves to the panel below, while the tests still query the child
        // window directly.
        child = owned.get();
        child->PopupWinInPanel_theWinTitleStr(&childWindow, "Child");
        childFour = add(*child, kTag4, "four", false);
        childOne = add(*child, kTag1, "child one", false);
        panel.RunTimeAddNewWindow(std::move(owned));
        // Runs after the controls and the child window have been added, so that the initialisation
        // can reach them.
        panel.InitializeUserPane_withPPD(nullptr, nullptr);
    }
    RecordingControl* add(BasePrintPanelTRAVImageOptions& to, std::int32_t tag, const char* name,
                          bool installableControl) {
        // The buttons of the child window also get the main window as Qt parent; which panel finds
        // a control depends on where it was added, not on its widget's parent.
        auto* widget = new QPushButton(&window);
        platform::ui::setTag(*widget, tag);
        auto control = std::make_unique<RecordingControl>(widget, name, &journal);
        RecordingControl* raw = control.get();
        if (installableControl) {
            to.RunTimeAddNewInstallableControl(std::move(control));
        } else {
            to.RunTimeAddNewControl(std::move(control));
        }
        return raw;
    }
    // First among the members and so destroyed last, since the recording controls and the child
    // window keep its address.
    testing::Journal journal;
    QWidget window, childWindow;
    BasePrintPanelTRAVImageOptions panel;
    testing::RecordingWindow* child = nullptr;
    RecordingControl *first = nullptr, *second = nullptr, *installable = nullptr;
    RecordingControl *childFour = nullptr, *childOne = nullptr;
};

TEST_F(ListFixture, PanelFindsItsOwnControlsFirstThenInstallableThenChildWindows) {
    // Tag 1 exists three times: twice in the panel and once in the child window. The panel answers
    // with its own first one, and the child's is found through the child.
    EXPECT_EQ(panel.GetPanelControl(&kTag1), first);
    EXPECT_EQ(panel.GetPanelControl(&kTag3), installable);
    EXPECT_EQ(panel.GetPanelControl(&kTag4), childFour);
    EXPECT_EQ(panel.GetPanelControl(&kTag99), nullptr);
    EXPECT_EQ(panel.GetPanelControl(nullptr), nullptr);
    EXPECT_EQ(child->GetPanelControl(&kTag1), childOne);
    // The search goes down from panel to child window and not back up, so the panel's tag 2 is
    // unknown to the child.
    EXPECT_EQ(child->GetPanelControl(&kTag2), nullptr);
}

TEST_F(ListFixture, ListsResolveThroughThePanelAndSkipUnknownIds) {
    // The unknown tag 99 stands in the middle on purpose: tag 4 behind it must still be reached.
    const std::int32_t* const list[] = {&kTag1, &kTag99, &kTag4, nullptr};
    // The list contains the calling control's own tag, so a control can disable itself this way.
    first->DisableControlConstrains(list);
    EXPECT_FALSE(platform::ui::isControlEnabled(*first->GetControlPtr()));
    EXPECT_FALSE(platform::ui::isControlEnabled(*childFour->GetControlPtr()));
    // This one has tag 1 as well, but an id stands for the first match and not for all controls
    // with that tag.
    EXPECT_TRUE(platform::ui::isControlEnabled(*second->GetControlPtr()));
    childOne->HideControlConstrains(list);  // a child resolves only its own controls
    EXPECT_TRUE(platform::ui::isControlHidden(*childOne->GetControlPtr()));
    EXPECT_FALSE(platform::ui::isControlHidden(*first->GetControlPtr()));
    first->EnableControlConstrains(nullptr);
    // A null list does nothing, so the count of 1 from the disabling above remains.
    EXPECT_EQ(first->constrainCount(), 1);
}

TEST_F(ListFixture, TablesPickTheListOfTheValueIndexWithinTheirLength) {
    // An empty list, just the closing null, is how a table says that an index affects no control;
    // here that is index 0 of the disable table.
    const std::int32_t* const none[] = {nullptr};
    const std::int32_t* const two[] = {&kTag2, nullptr};
    const std::int32_t* const four[] = {&kTag4, nullptr};
    const ControlIdList disable[] = {none, two};
    const ControlIdList update[] = {four, two};
    const ConstrainArray constraints = {disable, {}, update, {}};
    first->setConstrainArray(&constraints);
    auto* twoControl = panel.GetPanelControl(&kTag2);
    // Value 1 picks the second list of both tables. Value 2 lies past their two entries, so
    // neither acts. Value -3 disables nothing, but the update step raises it to 0 and reaches tag
    // 4.
    for (const std::int32_t value : {1, 2, -3}) {
        journal.clear();
        first->setValue(value);
        first->DisableControlConstrains();
        first->DoControlUpdateConstrain();
        // Index 1 disables "two"; past the table's end nothing; a negative update index is 0.
        EXPECT_EQ(twoControl->constrainCount(), value == 1 ? 1 : 0) << value;
        const testing::Journal expected = value == 1   ? testing::Journal{"two update"}
                                          : value == 2 ? testing::Journal{}
                                                       : testing::Journal{"four update"};
        EXPECT_EQ(journal, expected) << value;
        // Called while the value is unchanged, so it walks the same list that was disabled. The
        // reset after it makes the next round start from a count of 0.
        first->EnableControlConstrains();
        twoControl->ResetStatus();
    }
}

TEST_F(ListFixture, UserActionRunsTheConstraintStepsBeforeReadingTheNewState) {
    const std::int32_t* const two[] = {&kTag2, nullptr};
    const ControlIdList update[] = {two};
    const ConstrainArray constraints = {{}, {}, update, {}};
    first->setConstrainArray(&constraints);
    // Drops what the set-up may have recorded, so that the journal holds just the effects of the
    // click.
    journal.clear();
    // A real click goes through the action installed on the widget, so the test also covers the
    // path from the window to RequestControlAction.
    qobject_cast<QPushButton*>(first->GetControlPtr())->click();
    // The order is the point: if the UI block were read first, the constraint steps could no
    // longer see the previous value.
    EXPECT_EQ(journal, (testing::Journal{"two update", "first read ui"}));
}

}  // namespace
}  // namespace trav::imageoptions
