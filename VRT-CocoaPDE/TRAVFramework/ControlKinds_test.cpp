// The number kinds (check boxes, pop-up lists, steppers) and the text, static-text, button and
// group-box controls on a panel: constraint tables applied by state and by item against
// recording controls, values through the print settings, the text field's formatter, checks
// and error alert, and the version text.
#include <gtest/gtest.h>

#include <cups/ppd.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <memory>

#include "VRT-CocoaPDE/TRAVFramework/ButtonControlsTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/CheckBoxTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/LittleArrayTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/PopupControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/StaticTextEditControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"
#include "VRT-CocoaPDE/TRAVFramework/TextEditCtrlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/testing/PPDFixture.h"
#include "VRT-CocoaPDE/TRAVFramework/testing/RecordingControl.h"
#include "VRT-CocoaPDE/TRAVFramework/testing/TestBundle.h"
#include "platform/ui/controls/ButtonState.h"
#include "platform/ui/controls/ControlAction.h"
#include "platform/ui/controls/PopUpButton.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/testing/ScriptedUser.h"
#include "platform/ui/window/Layout.h"

namespace trav::imageoptions {
namespace {

using platform::print::PrintSettings;
using testing::Journal;
using testing::RecordingControl;

// The tags are named constants because the lists below hold pointers to them, and each list ends
// with a null pointer.
constexpr std::int32_t kTagFirst = 11, kTagSecond = 12, kTagBoth = 13;
const std::int32_t* const kFirstList[] = {&kTagFirst, nullptr};
const std::int32_t* const kSecondList[] = {&kTagSecond, nullptr};
const std::int32_t* const kBothAndFirst[] = {&kTagBoth, &kTagFirst, nullptr};
const std::int32_t* const kBothAndSecond[] = {&kTagBoth, &kTagSecond, nullptr};
// By state or item: the list at 0 names the first control, the one at 1 the second.
const ControlIdList kByIndex[] = {kFirstList, kSecondList};
// Tag 13 is in both lists, so a change of item both releases and constrains that control. This
// makes the order of the two steps visible.
const ControlIdList kSharedByIndex[] = {kBothAndFirst, kBothAndSecond};
// The first slot of a ConstrainArray holds the lists to disable and the second the lists to hide.
// The tables here fill one slot each, so a test sees one effect at a time.
const ConstrainArray kDisableByIndex = {kByIndex, {}, {}, {}};
const ConstrainArray kHideByIndex = {{}, kByIndex, {}, {}};
const ConstrainArray kDisableShared = {kSharedByIndex, {}, {}, {}};

// The null pointer ends the list. "Item Two" has no translation in KindsPanel, which lets a test
// see the key used as the item's text.
const char* const kItemKeys[] = {"Item One", "Item Two", "Item Three", nullptr};
constexpr ListCtrlIniData kListIni = {{0, 1, 1}, kItemKeys};
constexpr CheckBoxIniData kBoxIni = {{0, 0, 0}, "Box Title"};
// 5 and 50 become the limits of the stepper widget, and the control starts at 10.
constexpr LittleArrayIniData kStepperIni = {{0, 10, 10}, 5, 50, 0};

constexpr char kNumberTicket[] = "com.korvalen.nd.kqm.printsettings.TestNumber";
// The check box, pop-up and stepper tests all use this one ticket key, so a test that writes the
// print settings should do so through one control at a time.
constexpr AccessInfo kNumberAccess = {kAccessKindNumber, kAccessKindNumber, kNumberTicket, nullptr};

// The control's data blocks are raw bytes, so the number is copied out instead of being read
// through a cast pointer, which could break alignment and aliasing rules. The block must hold at
// least four bytes. A null block also reads as 0, so a result of 0 alone does not show that a
// block exists.
std::int32_t numberIn(const std::uint8_t* block) {
    std::int32_t value = 0;
    if (block != nullptr) std::memcpy(&value, block, sizeof value);
    return value;
}

// A panel with two recording targets (tags 11, 12), one that both lists name (13), and a
// bundle with some of the keys translated.
struct KindsPanel {
    KindsPanel()
        : bundle("1.2 Build 5", {{"Item One", "First"},
                                 {"Item Three", "Third"},
                                 {"Box Title", "Box"},
                                 {"Label Key", "Label"},
                                 {"Button Key", "Press"},
                                 {"Width Error", "At most three, please"},
                                 {"Alert OK Btn", "Understood"}}) {
        // The panel gets its window before any control is added.
        panel.CreatePanel(&window);
        for (const auto& [tag, name] :
             {std::pair{kTagFirst, "first"}, {kTagSecond, "second"}, {kTagBoth, "both"}}) {
            auto* widget = new QLineEdit(&window);
            // The constraint lists refer to controls by tag, so each target needs its tag before
            // it goes to the panel.
            platform::ui::setTag(*widget, tag);
            auto target = std::make_unique<RecordingControl>(widget, name, &journal);
            target->recordStates = true;
            // The plain pointer is saved before the move, because afterwards the unique_ptr is
            // empty and the panel owns the control.
            targets.push_back(target.get());
            panel.RunTimeAddNewControl(std::move(target));
        }
    }

    // Gives the control to the panel and returns a pointer that is good for as long as the panel
    // keeps the control. The control must already have its widget, since the tag is set through
    // GetControlPtr. Tags 11 to 13 belong to the recording targets and must not be used again
    // here.
    template <class Control>
    Control* add(std::unique_ptr<Control> control, int tag) {
        platform::ui::setTag(*control->GetControlPtr(), tag);
        Control* kept = control.get();
        panel.RunTimeAddNewControl(std::move(control));
        return kept;
    }

    // Call this after all controls have been added, so that they take part in the initialisation.
    // The journal is cleared last, which leaves in it just what the test itself causes.
    void initialize() {
        panel.InitializeUserPane_withPPD(&bundle.info(), nullptr);
        panel.SetCurrentPrintSettings_andPPD_andCallbackObj_withPrintSession(&settings, nullptr,
                                                                             nullptr, nullptr);
        journal.clear();
    }

    // The counts come in the order first, second, both. Disabling adds one and enabling takes one
    // away, so a control that is enabled without having been disabled stands at -1.
    std::vector<std::int32_t> disableCounts() const {
        return {targets[0]->constrainCount(), targets[1]->constrainCount(),
                targets[2]->constrainCount()};
    }

    trav::testing::TestBundle bundle;
    // Declared before the panel so that it is destroyed after it: the widgets are children of this
    // window and must outlive the controls that point to them.
    QWidget window;
    BasePrintPanelTRAVImageOptions panel;
    PrintSettings settings;
    Journal journal;
    // Does not own the controls; the panel does. The order matches the tags 11, 12 and 13.
    std::vector<RecordingControl*> targets;
};

// A null constrain gives a box without constraint tables, as the test of preference texts uses it.
// The widget is a child of the window, which deletes it.
CheckBoxTRAVImageOptions* addBox(KindsPanel& kinds, const ConstrainArray* constrain) {
    auto box = std::make_unique<CheckBoxTRAVImageOptions>();
    box->CheckBox_IniData_Constrain_AccessInfo_usernamein(new QCheckBox(&kinds.window), &kBoxIni,
                                                          constrain, &kNumberAccess, std::nullopt);
    return kinds.add(std::move(box), 1);
}

// The pop-up counterpart of addBox, with its own tag so that both can be on one panel.
PopupControlTRAVImageOptions* addPopup(KindsPanel& kinds, const ConstrainArray* constrain) {
    auto popup = std::make_unique<PopupControlTRAVImageOptions>();
    popup->CreateControl_IniData_ConstrainArray_AccessInfo_usernamein(
        new platform::ui::PopUpButton(&kinds.window), &kListIni, constrain, &kNumberAccess,
        std::nullopt);
    return kinds.add(std::move(popup), 2);
}

TEST(ControlKindConstraints, CheckBoxStatesDisableByTheirListsAndCountsReturn) {
    KindsPanel kinds;
    CheckBoxTRAVImageOptions* box = addBox(kinds, &kDisableByIndex);
    kinds.initialize();
    auto* widget = static_cast<QCheckBox*>(box->GetControlPtr());
    EXPECT_EQ(widget->text(), "Box");
    // The steps build on each other: the second click starts from the counts that the first one
    // left. Switching on disables the second target (0 to 1) and enables the first (0 to -1), and
    // switching off brings both back to 0.
    struct Step {
        int state;
        std::vector<std::int32_t> counts;
        Journal journal;
    } const steps[] = {
        // On: the list at 1 is disabled, then the one at 0 enabled.
        {1, {-1, 1, 0}, {"second disable", "first enable"}},
        // Off again: back to where they were.
        {0, {0, 0, 0}, {"first disable", "second enable"}},
    };
    for (const Step& step : steps) {
        kinds.journal.clear();
        // A click toggles the box and also runs its action, which is what applies the tables;
        // setting the state from the program would be a different path.
        widget->click();
        EXPECT_EQ(platform::ui::buttonState(*widget), step.state);
        EXPECT_EQ(kinds.disableCounts(), step.counts) << step.state;
        EXPECT_EQ(kinds.journal, step.journal) << step.state;
        EXPECT_EQ(numberIn(box->GetValueFromUIDataBlk()), step.state);
    }
    EXPECT_FALSE(platform::ui::isControlEnabled(*kinds.targets[0]->GetControlPtr()) &&
                 kinds.targets[0]->constrainCount() > 0);
}

TEST(ControlKindConstraints, PopupAppliesItsTablesByItem) {
    struct Case {
        const char* what;
        const ConstrainArray* constrain;
        int from;  // the item selected and read before; -1: nothing read yet (UI block 0)
        int to;
        Journal journal;
    } const cases[] = {
        // The UI block is still 0: the first list is hidden, nothing shown.
        {"hide, nothing read", &kHideByIndex, -1, 0, {"first hide"}},
        {"hide, item change", &kHideByIndex, 0, 1, {"second hide", "first show"}},
        {"disable, nothing read", &kDisableByIndex, -1, 0, {"first disable"}},
        // The old item's list is enabled before the new one is disabled: the control both name
        // ends disabled.
        {"disable, shared control",
         &kDisableShared,
         0,
         1,
         {"both enable", "first enable", "both disable", "second disable"}},
        {"no change", &kDisableByIndex, 1, 1, {}},
    };
    // Each case gets its own panel, so counts and blocks from one case cannot affect the next.
    for (const Case& c : cases) {
        KindsPanel kinds;
        PopupControlTRAVImageOptions* popup = addPopup(kinds, c.constrain);
        kinds.initialize();
        auto* widget = static_cast<platform::ui::PopUpButton*>(popup->GetControlPtr());
        if (c.from >= 0) {
            // Selecting and then reading the item brings the UI block to from + 1. The next
            // request can then tell which item was the old one and release its list.
            widget->setCurrentIndex(c.from);
            popup->GetValueFromUI();
        }
        widget->setCurrentIndex(c.to);
        // Cleared after the selection, so the journal holds just what RequestPopupList does.
        kinds.journal.clear();
        // Hiding and disabling run in opposite orders. With hiding, the new item's list is hidden
        // before the old one is shown; with disabling, the old list is enabled before the new one
        // is disabled.
        popup->RequestPopupList(widget);
        EXPECT_EQ(kinds.journal, c.journal) << c.what;
        // Item numbers start at 1 and widget indices at 0, so index 1 reads as 2. That leaves 0
        // free to mean that nothing has been read yet.
        EXPECT_EQ(numberIn(popup->GetValueFromUIDataBlk()), c.to + 1) << c.what;
    }
}

TEST(ControlKindValues, PopupItemsComeInKeyOrderWithTheKeyForAMissingText) {
    KindsPanel kinds;
    PopupControlTRAVImageOptions* popup = addPopup(kinds, nullptr);
    kinds.initialize();
    auto* widget = static_cast<platform::ui::PopUpButton*>(popup->GetControlPtr());
    ASSERT_EQ(widget->count(), 3);
    EXPECT_EQ(widget->itemText(0), "First");
    EXPECT_EQ(widget->itemText(1), "Item Two");
    EXPECT_EQ(widget->itemText(2), "Third");
    // The item keeps its key as the represented object, so it can be identified whatever text is
    // shown.
    EXPECT_EQ(widget->representedObjectAtIndex(1), "Item Two");
    // Items are enabled by constraints, not automatically.
    EXPECT_FALSE(widget->autoenablesItems());
    EXPECT_TRUE(widget->setItemEnabled_atIndex(false, 2));
    EXPECT_FALSE(widget->isItemEnabledAtIndex(2));

    // The value is the item number; the ticket holds it in decimal.
    std::int32_t second = 2;
    popup->SetExternalValueToUI_size(&second, sizeof second);
    EXPECT_EQ(widget->currentIndex(), 1);
    // A value travels in steps: GetValueFromUI fills the UI block from the widget,
    // SetValueFromUIToControl commits it to the control block, and SetValueToTicket_withParam
    // writes it to the print settings. Leaving out the middle step would leave the old value to be
    // written.
    popup->GetValueFromUI();
    popup->SetValueFromUIToControl();
    EXPECT_TRUE(popup->SetValueToTicket_withParam(&kinds.settings, false));
    EXPECT_EQ(*kinds.settings.find(kNumberTicket), "2");
    // Re-filling keeps three items, not six.
    popup->ReInitializeCtrl_withPPD(&kinds.bundle.info(), nullptr);
    EXPECT_EQ(widget->count(), 3);
}

TEST(ControlKindValues, PopupFindsAChoiceListedUnderAConstraintKey) {
    trav::testing::PPDFixture fixture(trav::testing::PPDHeader() +
                                      "*OpenGroup: G/G\n*OpenUI *A/A: PickOne\n*DefaultA: Off\n"
                                      "*A Off/Off: \"\"\n*A On/On: \"\"\n*CloseUI: *A\n"
                                      "*CloseGroup: G\n");
    ppd_file_s* ppd = fixture.ppd();
    ASSERT_NE(ppd, nullptr);
    // The indices of A's choice "On", wherever libcups put the group.
    x_constraints on{};
    for (int g = 0; g < ppd->num_groups; ++g) {
        for (int o = 0; o < ppd->groups[g].num_options; ++o) {
            if (std::string(ppd->groups[g].options[o].keyword) == "A") {
                // The 1 is the choice index: "Off" comes first in the PPD text above, so "On" is
                // second.
                on = {static_cast<std::uint16_t>(g), static_cast<std::uint16_t>(o), 1};
            }
        }
    }
    ConstraintMultimap table;
    table.insert("B:Y", on);
    table.insert("B:Z", {99, 0, 0});  // names nothing in this PPD

    KindsPanel kinds;
    PopupControlTRAVImageOptions* popup = addPopup(kinds, nullptr);
    kinds.initialize();
    // Without a table on the panel nothing is listed, even though the same question is answered
    // with true once the table is set.
    EXPECT_FALSE(popup->isChoiceConflicted_option_choice_withPPD("B:Y", "A", "On", ppd));
    // The pop-up gets the table through its panel. The panel is given a plain pointer to this
    // local table, which is taken away again at the end of the test.
    kinds.panel.SetxppdPtr(&table);
    struct Case {
        const char* key;
        const char* option;
        const char* choice;
        // The key picks the entries, and their indices are then turned back into names through the
        // PPD. B:Y leads to A's "On", so asking for "Off" or for option B fails. B:X has no entry,
        // B:Z points outside the PPD, and "BY" without its colon is a different key.
        bool listed;
    } const cases[] = {
        {"B:Y", "A", "On", true},   {"B:Y", "A", "Off", false}, {"B:Y", "B", "On", false},
        {"B:X", "A", "On", false},  {"B:Z", "A", "On", false},  {"BY", "A", "On", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(popup->isChoiceConflicted_option_choice_withPPD(c.key, c.option, c.choice, ppd),
                  c.listed)
            << c.key << " " << c.option << " " << c.choice;
    }
    EXPECT_FALSE(popup->isChoiceConflicted_option_choice_withPPD("B:Y", "A", "On", nullptr));
    kinds.panel.SetxppdPtr(nullptr);
}

TEST(ControlKindValues, StepperWritesOnlyWithinItsRangeAndShowsTenths) {
    KindsPanel kinds;
    auto owned = std::make_unique<LittleArrayTRAVImageOptions>();
    auto* widget = new platform::ui::Stepper(&kinds.window);
    // "Density" is the title under which the summary lists this control's value.
    owned->LittleArrayControl_IniData_Constrain_AccessInfo_usernamein_titleStr(
        widget, &kStepperIni, nullptr, &kNumberAccess, std::nullopt, "Density");
    LittleArrayTRAVImageOptions* stepper = kinds.add(std::move(owned), 3);
    kinds.initialize();
    EXPECT_EQ(widget->minimum(), 5);
    EXPECT_EQ(widget->maximum(), 50);
    EXPECT_EQ(stepper->LastValue(), 10);

    // The cases run in order on the same settings. After 50 has been written, 51, 4 and -7 are
    // refused and the ticket stays at "50", while the summary shows the refused value all the
    // same. Tenths need care with the sign: -7 / 10 is 0 in integers, yet the text must be "-0.7".
    struct Case {
        std::int32_t value;
        bool written;
        std::string ticket;
        std::string summary;
    } const cases[] = {
        {45, true, "45", "4.5"},  {5, true, "5", "0.5"},   {50, true, "50", "5.0"},
        {51, false, "50", "5.1"}, {4, false, "50", "0.4"}, {-7, false, "50", "-0.7"},
    };
    for (const Case& c : cases) {
        stepper->setExternalValueToData_size_valueType(&c.value, sizeof c.value, 2);
        EXPECT_EQ(stepper->SetValueToTicket_withParam(&kinds.settings, false), c.written)
            << c.value;
        EXPECT_EQ(*kinds.settings.find(kNumberTicket), c.ticket) << c.value;
        // New containers for each case, so the check for exactly one entry in the order array
        // counts this call alone.
        platform::PlistValue::Dictionary summary;
        platform::PlistValue::Array order;
        stepper->GetSummaryText_orderArray(summary, order);
        ASSERT_EQ(order.size(), 1u);
        EXPECT_EQ(*summary["Density"].asString(), c.summary) << c.value;
    }

    // The print settings' value is the preset, shown on the stepper too.
    kinds.settings.set(kNumberTicket, "17", false);
    EXPECT_TRUE(stepper->GetValueToPreset());
    EXPECT_EQ(widget->value(), 17);
    EXPECT_EQ(stepper->LastValue(), 17);
    // Re-initialising makes the blocks anew, set to 0.
    widget->setValue(30);
    // 30 is moved into both blocks first, so the zeros found below must come from the new
    // initialisation. They lie under the minimum of 5: the range limits what is written, not what
    // a block may hold.
    stepper->GetValueFromUI();
    stepper->SetValueFromUIToControl();
    stepper->ReInitializeCtrl_withPPD(&kinds.bundle.info(), nullptr);
    EXPECT_EQ(numberIn(stepper->GetControlBlkPtr()), 0);
    EXPECT_EQ(numberIn(stepper->GetValueFromUIDataBlk()), 0);
    EXPECT_EQ(widget->maximum(), 50);
}

TEST(ControlKindValues, PreferenceTextsReadAsNumbersTheWayAtoiDoes) {
    KindsPanel kinds;
    CheckBoxTRAVImageOptions* box = addBox(kinds, nullptr);
    PopupControlTRAVImageOptions* popup = addPopup(kinds, nullptr);
    kinds.initialize();
    // Both kinds have to convert texts in the same way, so they share one table of cases.
    for (BaseControlTRAVImageOptions* control :
         std::initializer_list<BaseControlTRAVImageOptions*>{box, popup}) {
        struct Case {
            const char* text;
            std::int32_t value;
        } const cases[] = {{"abc", 0}, {"3", 3}, {"-2x", -2}, {"", 0}};
        for (const Case& c : cases) {
            // A text that is not a number still counts as converted and gives 0; just the null
            // pointer is refused. In "-2x" reading stops at the x, which leaves -2.
            EXPECT_TRUE(control->ConvertFromPreferenceString(c.text));
            EXPECT_EQ(numberIn(control->GetControlBlkPtr()), c.value) << c.text;
        }
        EXPECT_FALSE(control->ConvertFromPreferenceString(nullptr));
        std::array<char, kTextBlockSize> text{};
        control->ConvertFromPreferenceString("-12");
        EXPECT_TRUE(control->ConvertToPreferenceString(text));
        EXPECT_STREQ(text.data(), "-12");
    }
    // A preset needs a value under the ticket key.
    EXPECT_FALSE(box->GetValueToPreset());
}

// The smallest width is 1 and the largest 3. The default "dflt" is 4 wide, so it is itself over
// the limit, and the tests rely on its being stored uncut.
constexpr TextEditIniData kWidthIni = {"", "dflt", 1, 3};
// The filter lets through the one range 0x20 to 0x7E. "Width Error" is the key of the text that
// the alert shows, which KindsPanel translates.
const TextEditFilterData kAsciiFilter = {{}, {1, {{0x20, 0x7E}}}, "Width Error"};
constexpr char kTextTicket[] = "com.korvalen.nd.kqm.printsettings.TestText";
constexpr AccessInfo kTextAccess = {kAccessKindText, kAccessKindText, kTextTicket, nullptr};

// A KindsPanel with one text field that is ready for use when the constructor returns. Null for
// ini and filter is allowed and gives a field without width limit or filter. The field is added
// before initialize() runs, since it would otherwise miss the initialisation.
struct TextPanel : KindsPanel {
    explicit TextPanel(const TextEditIniData* ini = &kWidthIni,
                       const TextEditFilterData* filter = &kAsciiFilter) {
        auto owned = std::make_unique<TextEditCtrlTRAVImageOptions>();
        field = new platform::ui::TextField(&window);
        owned->CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData(
            field, ini, nullptr, &kTextAccess, std::nullopt, filter);
        text = add(std::move(owned), 4);
        initialize();
    }
    platform::ui::TextField* field = nullptr;
    TextEditCtrlTRAVImageOptions* text = nullptr;
};

TEST(TextEditControl, TheFormatterRefusesWithABeepWhatIsTooWideOrFiltered) {
    TextPanel panel;
    // Exists before the first character is typed, so that it counts every beep.
    platform::ui::testing::ScriptedUser user;
    struct Case {
        const char* typed;
        const char* shown;
        std::size_t beeps;
    } const cases[] = {
        {"ab", "ab", 0},
        {"c", "abc", 0},
        {"d", "abc", 1},
        // A non-ASCII character counts 2 and is not in the filter either.
        {"\u00E9", "abc", 2},
    };
    for (const Case& c : cases) {
        // insert stands for typing and passes through the formatter, unlike setText, which the
        // next test uses to get a forbidden text into the field.
        panel.field->insert(QString::fromUtf8(c.typed));
        EXPECT_EQ(panel.field->text().toStdString(), c.shown) << c.typed;
        EXPECT_EQ(user.beeps(), c.beeps) << c.typed;
    }
    // Width 3 would fit, but the character is outside the filter.
    panel.field->clear();
    panel.field->insert("a");
    panel.field->insert("\u00E9");
    EXPECT_EQ(panel.field->text(), "a");
    EXPECT_EQ(user.beeps(), 3u);
}

TEST(TextEditControl, ChecksByWidthAndFilterAndShowsTheFrameworksAlert) {
    struct Case {
        const char* text;
        bool accepted;
    } const cases[] = {
        {"", true},  // empty passes although the minimum is 1
        {"abc", true},
        {"abcd", false},
    };
    for (const Case& c : cases) {
        TextPanel checked;
        // Set as a program sets it: the formatter is not asked.
        checked.field->setText(c.text);
        checked.text->GetValueFromUI();
        platform::ui::testing::ScriptedUser user;
        // Names the button by its translated title, the text for "Alert OK Btn". The answer has to
        // be ready before the check, which opens the alert.
        user.answerNextAlertWithButton("Understood");
        // In spite of their names, both methods answer true when the text is acceptable. For a
        // refused text the two calls together raise a single alert.
        EXPECT_EQ(checked.text->InvalidateDataAndReturnError(), c.accepted) << c.text;
        EXPECT_EQ(checked.text->InvalidateData(), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_TRUE(user.shownAlerts().empty()) << c.text;
            continue;
        }
        // Stops the test here if no alert came, because front() on an empty list would be
        // undefined.
        ASSERT_EQ(user.shownAlerts().size(), 1u);
        const platform::ui::ShownAlert& alert = user.shownAlerts().front();
        EXPECT_EQ(alert.message, "");
        EXPECT_EQ(alert.informativeText, "At most three, please");
        EXPECT_EQ(alert.buttons, std::vector<std::string>{"Understood"});
        EXPECT_EQ(alert.iconPath, checked.bundle.info().path + "/Contents/Resources/AlertIcon.png");
        EXPECT_TRUE(alert.warningStyle);
        EXPECT_EQ(user.unexpected(), 0u);
        // After the alert the cursor goes back to the refused field, so the user can correct it at
        // once.
        EXPECT_EQ(checked.window.focusWidget(), checked.field);
    }
}

// The limit counts bytes, but the cut must fall between characters. With two bytes each, 127
// characters make 254 bytes, and the last free byte stays unused because half a character would be
// broken UTF-8. A letter with a combining mark counts as one unit of three bytes, so 85 of them
// fill 255.
TEST(TextEditControl, ALongPasteKeepsWholeCharactersWithin255Bytes) {
    struct Case {
        std::string character;
        std::size_t count;
        std::size_t keptCharacters;
        std::size_t keptBytes;
    } const cases[] = {
        {"\u65E5", 100, 85, 255},   // three bytes each: 300 bytes pasted
        {"\u00E9", 150, 127, 254},  // two bytes each: 300 bytes pasted
        {"e\u0301", 100, 85, 255},  // three bytes a letter with its mark
    };
    for (const Case& c : cases) {
        // Without width limit and filter, the size of the block is the one thing that can shorten
        // the text.
        TextPanel panel(nullptr, nullptr);
        std::string pasted;
        for (std::size_t i = 0; i < c.count; ++i) pasted += c.character;
        panel.field->setText(QString::fromStdString(pasted));
        const auto* ui = reinterpret_cast<const char*>(panel.text->GetValueFromUI());
        // Reads up to the terminating zero, so this also relies on the block being terminated
        // after the cut.
        const std::string kept(ui);
        EXPECT_EQ(kept.size(), c.keptBytes) << c.character;
        EXPECT_EQ(kept, pasted.substr(0, c.keptCharacters * c.character.size())) << c.character;
        // The ticket text is made from the control block, so the text that was read must be
        // committed first.
        panel.text->SetValueFromUIToControl();
        std::array<char, kTextBlockSize> ticket{};
        EXPECT_TRUE(panel.text->ConvertToTickectData(ticket));
        EXPECT_EQ(std::string(ticket.data()), kept);
    }
}

TEST(TextEditControl, DefaultsAndPreferenceTextsSetTheDataSize) {
    TextPanel panel;
    EXPECT_TRUE(panel.text->SetControlValueToDefault());
    EXPECT_EQ(panel.text->GetDataBlkSize(), 4u);
    EXPECT_TRUE(panel.text->SetControlValueToUI());
    EXPECT_EQ(panel.field->text(), "dflt");
    EXPECT_TRUE(panel.text->ConvertFromPreferenceString("\u65E5x"));
    EXPECT_EQ(panel.text->GetDataBlkSize(), 3u);  // widths: 2 + 1
    EXPECT_TRUE(panel.text->CorrectCtrlUI());
    EXPECT_EQ(panel.field->text(), "");
    EXPECT_EQ(panel.text->GetDataBlkSize(), 0u);
    // Width 0 commits the empty text.
    panel.text->SetValueFromUIToControl();
    EXPECT_EQ(*reinterpret_cast<const char*>(panel.text->GetControlBlkPtr()), '\0');
}

TEST(StaticControls, LabelsGreyWhileDisabledAndVersionText) {
    KindsPanel kinds;
    auto label = std::make_unique<StaticTextEditControlTRAVImageOptions>();
    auto* widget = new QLabel(&kinds.window);
    label->CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        widget, nullptr, nullptr, nullptr, std::nullopt, nullptr, "Label Key");
    StaticTextEditControlTRAVImageOptions* text = kinds.add(std::move(label), 5);
    auto button = std::make_unique<BaseButtonTRAVImageOptions>();
    // Made without a title key on purpose. Its initialisation fails, and the label added before it
    // must still get its text.
    button->CreateControl_withTitle(new QPushButton(&kinds.window), std::nullopt);
    BaseButtonTRAVImageOptions* untitled = kinds.add(std::move(button), 6);
    kinds.window.show();
    kinds.initialize();
    EXPECT_EQ(widget->text(), "Label");

    text->Disable();
    EXPECT_EQ(platform::ui::textColor(*widget), platform::ui::disabledControlTextColor());
    text->Enable();
    EXPECT_EQ(platform::ui::textColor(*widget), platform::ui::controlTextColor());
    text->Disable();
    text->Disable();
    // One ResetStatus undoes both Disable calls, and the colour has to follow the state back to
    // normal.
    text->ResetStatus();
    EXPECT_TRUE(platform::ui::isControlEnabled(*widget));
    EXPECT_EQ(platform::ui::textColor(*widget), platform::ui::controlTextColor());
    // Hiding by the PPD has no effect on a label, which stays visible.
    text->PPDCtrlHide();
    EXPECT_FALSE(platform::ui::isControlHidden(*widget));

    // A button without a title key answers NO; the panel went on with the others.
    EXPECT_FALSE(untitled->InitializeCtrl_withPPD(&kinds.bundle.info(), nullptr));

    QGroupBox box;
    GroupBoxControlTRAVImageOptions group;
    // The group box control works without a panel; it needs just the widget and the bundle for its
    // title.
    group.CreateControl_withTitle(&box, "Box Title");
    EXPECT_TRUE(group.InitializeTitle(&kinds.bundle.info()));
    EXPECT_EQ(box.title(), "Box");
    // A second call replaces the stored title key, so without one InitializeTitle has nothing to
    // look up and answers false.
    group.CreateControl_withTitle(&box, std::nullopt);
    EXPECT_FALSE(group.InitializeTitle(&kinds.bundle.info()));

    // " Build " in the bundle version turns into a dot, so "1.2 Build 5" is shown as "Ver.1.2.5".
    // Without CDF support one more dot follows at the end. A version without that word, such as
    // "3.0.1", is shown unchanged after the prefix.
    struct Case {
        const char* version;
        bool cdf;
        const char* shown;
    } const versions[] = {
        {"1.2 Build 5", true, "Ver.1.2.5"},
        {"1.2 Build 5", false, "Ver.1.2.5."},
        {"3.0.1", true, "Ver.3.0.1"},
    };
    for (const Case& c : versions) {
        trav::testing::TestBundle bundle(c.version, {});
        QLabel shown;
        VersionStringSTextTRAVImageOptions version;
        version.CreateControl_withTitle_CDFSupport(&shown, std::nullopt, c.cdf);
        EXPECT_TRUE(version.InitializeCtrl_withPPD(&bundle.info(), nullptr));
        EXPECT_TRUE(shown.isHidden());
        EXPECT_TRUE(version.ReInitializeCtrl_withPPD(&bundle.info(), nullptr));
        EXPECT_EQ(shown.text().toStdString(), c.shown);
    }
}

}  // namespace
}  // namespace trav::imageoptions
