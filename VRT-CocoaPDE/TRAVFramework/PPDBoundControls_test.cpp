// The PPD-bound kinds on the image-options fixture PPD, marking through the host's dialog
// opened on a fixture printer: choices in PPD order, conflicting items disabled and enabled
// again without a rebuild (libcups' ppdConflicts on a copy is the oracle), refused choices, the
// True/False mapping in both orders, the PPD default restored, the stepper's limit and the
// summary entries.
#include <cups/ppd.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "VRT-CocoaPDE/TRAVFramework/PPDConstraints.h"
#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"
#include "VRT-CocoaPDE/TRAVFramework/testing/FixtureDialogCallback.h"
#include "VRT-CocoaPDE/TRAVFramework/testing/RecordingControl.h"
#include "VRT-CocoaPDE/TRAVFramework/testing/TestBundle.h"
#include "platform/ui/controls/ButtonState.h"
#include "platform/ui/controls/ControlAction.h"
#include "platform/ui/controls/PopUpButton.h"
#include "platform/ui/testing/ScriptedUser.h"
#include "platform/ui/window/Layout.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace trav::imageoptions {
namespace {

using testing::Journal;
using testing::RecordingControl;

// Exercises the controls through a complete panel, which a PPDPanel builds anew for each test. A
// test sets a widget's state and sends the control its action, as a user's click would, then
// compares up to four places: the widget, the choice marked in the host's PPD, the control's value
// block and the requests the dialog received. A recording control stands as the target of the
// constraint tables, and its count shows whether a change was carried through. The host can be
// told to refuse, which shows what a control puts back.
constexpr std::int32_t kColorModeTag = 101, kScreenTag = 102, kImageTypeTag = 103,
                       kCorrectionTag = 104, kBalanceTag = 105, kOverprintTag = 106,
                       kCyanLowTag = 107, kImageTypeTitleTag = 108, kTargetTag = 109;
// Holds the address of the tag, so the tag needs static storage; the null pointer closes the list.
const std::int32_t* const kTargetList[] = {&kTargetTag, nullptr};
// The colour mode's second item disables the target.
const ControlIdList kSecondItemDisables[] = {nullptr, kTargetList};
// The first member is the disable table, with one list per item: item 0 has none, item 1 has the
// target.
const ConstrainArray kColorModeTables = {kSecondItemDisables, {}, {}, {}};
// The check box on disables the target.
const ControlIdList kOnDisables[] = {nullptr, kTargetList};
// Here the index is the box's state: 0 (off) has no list, 1 (on) has the target.
const ConstrainArray kBoxTables = {kOnDisables, {}, {}, {}};

constexpr ListCtrlIniData kListIni = {{0, 1, 1}, nullptr};
constexpr CheckBoxIniData kBoxIni = {{0, 0, 0}, nullptr};
// The -3 and 3 are the limits the stepper test reads back from the spin box.
constexpr LittleArrayIniData kCyanIni = {{0, 0, 0}, -3, 3, 0};

std::string fixturePath() {
    // MFP_SOURCE_DIR has to be set, since a std::string cannot be built from the null pointer
    // getenv answers without it.
    return std::string(std::getenv("MFP_SOURCE_DIR")) + "/testdata/imageoptions/io.ppd";
}

std::int32_t numberIn(const std::uint8_t* block) { return BlockNumber(block); }

// The fixture PPD's panel with one control of each PPD-bound kind and a recording target.
struct PPDPanel {
    // Builds in a fixed order: the PPD is opened, the constraint table filled from it, the
    // controls added to the panel, and then the panel is given the PPD, settings and callback and
    // opened. Controls added later would miss these steps.
    PPDPanel() : bundle("1.0", {}) {
        std::string why;
        opened = host.open(fixturePath(), &why);
        // An ASSERT returns from its function and cannot be used in a constructor, so the tests
        // check `opened` themselves.
        EXPECT_TRUE(opened) << why;
        std::vector<std::string> keywords;
        for (ppd_option_t* o = ppdFirstOption(ppd()); o != nullptr; o = ppdNextOption(ppd())) {
            keywords.emplace_back(o->keyword);
        }
        // The table covers every option of the PPD, not just those with a control here, because a
        // conflict may involve any of them.
        SetXppdForKeywords(ppd(), &table, keywords);
        panel.CreatePanel(&window);
        // BuildRows leaves the rows empty while the panel has no table, so the table is set before
        // the controls are initialised.
        panel.SetxppdPtr(&table);
        auto* targetWidget = new QLineEdit(&window);
        platform::ui::setTag(*targetWidget, kTargetTag);
        auto recording = std::make_unique<RecordingControl>(targetWidget, "target", &journal);
        // Taken before the move below, which empties the unique_ptr and gives the control to the
        // panel.
        target = recording.get();
        panel.RunTimeAddNewControl(std::move(recording));
        colorMode = popup("ZRColorMode", kColorModeTag, &kColorModeTables);
        screen = popup("ZREngineScreen", kScreenTag, nullptr);
        // Made without a text, so the title a test finds in it was put there by the controls.
        auto* titleWidget = new QLabel(&window);
        platform::ui::setTag(*titleWidget, kImageTypeTitleTag);
        auto title = std::make_unique<PPDStaticTextCtrlTRAVImageOptions>();
        title->CreateControl_ppdKey_IniData_Constrain_AccessInfo_usernamein_FilterData(
            titleWidget, "ZRRGBImageType", nullptr, nullptr, nullptr, std::nullopt, nullptr);
        panel.RunTimeAddNewControl(std::move(title));
        // The title's tag is passed along, and the title control is already in the panel by now.
        imageType = popup("ZRRGBImageType", kImageTypeTag, nullptr, &kImageTypeTitleTag);
        correction = popup("ZRRGBCorrection", kCorrectionTag, nullptr);
        balance = box("ZRColorBalanceAdjustment", kBalanceTag, &kBoxTables);
        overprint = box("ZRBlackOverprint", kOverprintTag, nullptr);
        auto* stepperWidget = new platform::ui::Stepper(&window);
        platform::ui::setTag(*stepperWidget, kCyanLowTag);
        auto stepper = std::make_unique<PPDLittleArrayControlTRAVImageOptions>();
        stepper->PPDLittleArrayControl_IniData_ppdKey_Constrain_AccessInfo_usernamein(
            stepperWidget, &kCyanIni, "ZRColorDensityCyanLow", nullptr, nullptr, std::nullopt);
        cyanLow = stepper.get();
        panel.RunTimeAddNewControl(std::move(stepper));
        panel.InitializeUserPane_withPPD(&bundle.info(), ppd());
        panel.SetCurrentPrintSettings_andPPD_andCallbackObj_withPrintSession(
            &host.dialog().settings(), ppd(), &host, &host.dialog().session());
        panel.Open();
        // Drops what opening may have asked of the dialog, so the tests compare their own requests
        // alone.
        host.requests().clear();
    }

    // Adds a pop-up list for the keyword and answers a plain pointer to it. The panel owns the
    // control and the window owns the widget, so neither is deleted here.
    PPDPopupControlTRAVImageOptions* popup(const char* keyword, std::int32_t tag,
                                           const ConstrainArray* tables,
                                           const std::int32_t* titleTag = nullptr) {
        auto* widget = new platform::ui::PopUpButton(&window);
        // Items the layout gave, which the PPD's choices replace.
        widget->addItemWithTitle_representedObject("From the layout", "Layout");
        platform::ui::setTag(*widget, tag);
        auto control = std::make_unique<PPDPopupControlTRAVImageOptions>();
        control->CreateControl_ppdKey_IniData_ConstrainArray_AccessInfo_usernamein_titleControl(
            widget, keyword, &kListIni, tables, nullptr, std::nullopt, titleTag);
        auto* kept = control.get();
        panel.RunTimeAddNewControl(std::move(control));
        return kept;
    }

    PPDCheckBoxTRAVImageOptions* box(const char* keyword, std::int32_t tag,
                                     const ConstrainArray* tables) {
        auto* widget = new QCheckBox(&window);
        platform::ui::setTag(*widget, tag);
        auto control = std::make_unique<PPDCheckBoxTRAVImageOptions>();
        control->PPDCheckBox_ppdKey_IniData_Constrain_AccessInfo_usernamein(
            widget, keyword, &kBoxIni, tables, nullptr, std::nullopt);
        auto* kept = control.get();
        panel.RunTimeAddNewControl(std::move(control));
        return kept;
    }

    ppd_file_s* ppd() { return host.ppdFile(); }
    platform::ui::PopUpButton& widgetOf(PPDPopupControlTRAVImageOptions* control) {
        return *dynamic_cast<platform::ui::PopUpButton*>(control->GetControlPtr());
    }
    // As a user's choice of the item reaches the control.
    void choose(PPDPopupControlTRAVImageOptions* control, int index) {
        // Moves the selection first, because the control reads the chosen item from the widget
        // when the action arrives.
        widgetOf(control).setCurrentIndex(index);
        control->RequestControlAction(control->GetControlPtr());
    }
    void click(PPDCheckBoxTRAVImageOptions* control) {
        QWidget& widget = *control->GetControlPtr();
        // Toggles: 0 becomes 1 and 1 becomes 0. A state that cannot be read counts as 0, so the
        // box is switched on.
        platform::ui::setButtonState(widget, 1 - platform::ui::buttonState(widget).value_or(0));
        control->RequestControlAction(&widget);
    }
    // Reads the mark from the PPD itself and not from a control, so it shows what the dialog
    // really accepted; empty when nothing is marked.
    std::string marked(const char* keyword) {
        const ppd_choice_t* choice = ppdFindMarkedChoice(ppd(), keyword);
        return choice ? choice->choice : "";
    }

    // Members are destroyed in reverse order. The host, bundle, table and window stand before the
    // panel because it holds pointers to them and must go first.
    trav::testing::FixtureDialogCallback host;
    bool opened = false;
    trav::testing::TestBundle bundle;
    ConstraintMultimap table;
    QWidget window;
    BasePrintPanelTRAVImageOptions panel;
    Journal journal;
    RecordingControl* target = nullptr;
    PPDPopupControlTRAVImageOptions *colorMode = nullptr, *screen = nullptr, *imageType = nullptr,
                                    *correction = nullptr;
    PPDCheckBoxTRAVImageOptions *balance = nullptr, *overprint = nullptr;
    PPDLittleArrayControlTRAVImageOptions* cyanLow = nullptr;
};

// libcups' answer for the dialog's marks with one more choice marked, on a copy of the PPD.
int conflictsWith(PPDPanel& p, const char* option, const char* choice) {
    // A separate copy, since trying the choice on the host's PPD would change the marks under
    // test.
    ppd_file_t* copy = ppdOpenFile(fixturePath().c_str());
    ppdMarkDefaults(copy);
    for (ppd_option_t* o = ppdFirstOption(p.ppd()); o != nullptr; o = ppdNextOption(p.ppd())) {
        if (const ppd_choice_t* m = ppdFindMarkedChoice(p.ppd(), o->keyword)) {
            // Lays the dialog's marks over the defaults, so the copy starts from the same state as
            // the dialog.
            ppdMarkOption(copy, o->keyword, m->choice);
        }
    }
    // Marked last, so the tried choice replaces the dialog's own mark for that option.
    ppdMarkOption(copy, option, choice);
    // Counts conflicts over everything marked, so 0 means the choice fits the whole current state.
    const int conflicts = ppdConflicts(copy);
    ppdClose(copy);
    return conflicts;
}

TEST(PPDPopup, ListsTheChoicesInPPDOrderAndTitlesItsTitleControl) {
    PPDPanel p;
    ASSERT_TRUE(p.opened);
    platform::ui::PopUpButton& items = p.widgetOf(p.imageType);
    const std::vector<std::string> expected = {"Photo", "Graphics", "Mixed", "Text", "Manual"};
    // Five and not six: the item from the layout is gone. An ASSERT, because the loop indexes the
    // five expected names by the widget's count.
    ASSERT_EQ(items.count(), 5);
    for (int i = 0; i < items.count(); ++i) {
        EXPECT_EQ(items.representedObjectAtIndex(i).value_or(""), expected[i]);
        EXPECT_EQ(items.itemText(i).toStdString(), expected[i]);
    }
    auto* title =
        dynamic_cast<QLabel*>(p.panel.GetPanelControl(&kImageTypeTitleTag)->GetControlPtr());
    EXPECT_EQ(title->text().toStdString(), "Image Type:");
    // The marked (default) choice is shown on opening.
    EXPECT_EQ(items.currentIndex(), 2);
}

// Both the selection and the mark must return, from item 4 "Manual" to item 2 "Mixed". Checking
// the mark shows that the default is also asked of the dialog and not merely displayed.
TEST(PPDPopup, RestoringDefaultsSelectsThePPDDefaultAtTheThirdOfFive) {
    PPDPanel p;
    ASSERT_TRUE(p.opened);
    p.choose(p.imageType, 4);
    EXPECT_EQ(p.marked("ZRRGBImageType"), "Manual");
    EXPECT_TRUE(p.imageType->SetDefaultValueToUI());
    EXPECT_EQ(p.widgetOf(p.imageType).currentIndex(), 2);
    EXPECT_EQ(p.marked("ZRRGBImageType"), "Mixed");
}

TEST(PPDPopup, ConflictingChoiceIsDisabledAndEnabledAgainWithoutARebuild) {
    PPDPanel p;
    ASSERT_TRUE(p.opened);
    platform::ui::PopUpButton& screen = p.widgetOf(p.screen);
    QComboBox* itemsBefore = &screen;
    struct Step {
        int colorItem;
        const char* colorChoice;
    } const steps[] = {{1, "Black"}, {0, "Color"}, {1, "Black"}};
    for (const Step& step : steps) {
        p.choose(p.colorMode, step.colorItem);
        EXPECT_EQ(p.marked("ZRColorMode"), step.colorChoice);
        ASSERT_EQ(screen.count(), 3);
        for (int i = 0; i < 3; ++i) {
            const std::string choice = screen.representedObjectAtIndex(i).value_or("");
            // Each item's state is compared with libcups' own answer for the same marks, so no
            // list of conflicts is written down here.
            EXPECT_EQ(screen.isItemEnabledAtIndex(i),
                      conflictsWith(p, "ZREngineScreen", choice.c_str()) == 0)
                << step.colorChoice << " / " << choice;
        }
        EXPECT_EQ(&screen, itemsBefore);
        // The selected item stays put while others change their state.
        EXPECT_EQ(screen.currentIndex(), 0);
    }
    // Fixes one known conflict, Black with item 1. Without it the loop would also pass if neither
    // side ever found a conflict.
    EXPECT_FALSE(screen.isItemEnabledAtIndex(1));
}

// Chooses the same item twice, first refused and then accepted. The second half shows that the
// refusal alone held back the mark and the constraints.
TEST(PPDPopup, RefusedChoiceSelectsThePreviousItemAndKeepsItsConstraints) {
    PPDPanel p;
    ASSERT_TRUE(p.opened);
    p.host.setRefusing(true);
    p.choose(p.colorMode, 1);
    // The dialog was asked exactly once; selecting the old item again sends no second request.
    EXPECT_EQ(p.host.requests(), std::vector<std::string>{"ZRColorMode=Black"});
    EXPECT_EQ(p.widgetOf(p.colorMode).currentIndex(), 0);
    // The pop-up's block counts items from 1, so 1 is item 0, the one selected before.
    EXPECT_EQ(numberIn(p.colorMode->GetValueFromUIDataBlk()), 1);
    EXPECT_EQ(p.marked("ZRColorMode"), "Color");
    // The item's list would disable the target, so a count of 0 shows the constraints were not
    // applied for the refused choice.
    EXPECT_EQ(p.target->constrainCount(), 0);
    p.host.setRefusing(false);
    p.choose(p.colorMode, 1);
    EXPECT_EQ(p.marked("ZRColorMode"), "Black");
    EXPECT_EQ(p.target->constrainCount(), 1);
    EXPECT_TRUE(p.colorMode->didValueChange());
}

TEST(PPDCheckBox, RefusedChangeShowsThePreviousStateAndKeepsItsConstraints) {
    PPDPanel p;
    ASSERT_TRUE(p.opened);
    QWidget& box = *p.balance->GetControlPtr();
    // The click toggles, so the expected "True" request depends on the box starting at 0.
    ASSERT_EQ(platform::ui::buttonState(box), 0);
    p.host.setRefusing(true);
    p.click(p.balance);
    EXPECT_EQ(p.host.requests(), std::vector<std::string>{"ZRColorBalanceAdjustment=True"});
    EXPECT_EQ(platform::ui::buttonState(box), 0);
    // A check box's block holds the state itself, so the restored value is 0 here, where the
    // pop-up had 1.
    EXPECT_EQ(numberIn(p.balance->GetValueFromUIDataBlk()), 0);
    EXPECT_EQ(p.target->constrainCount(), 0);
    EXPECT_EQ(p.marked("ZRColorBalanceAdjustment"), "False");
    p.host.setRefusing(false);
    // The box went back to 0, so this click asks for True again.
    p.click(p.balance);
    EXPECT_EQ(platform::ui::buttonState(box), 1);
    EXPECT_EQ(p.marked("ZRColorBalanceAdjustment"), "True");
    EXPECT_EQ(p.target->constrainCount(), 1);
}

TEST(PPDCheckBox, StatesMapToTrueAndFalseInBothChoiceOrders) {
    PPDPanel p;
    ASSERT_TRUE(p.opened);
    // The overprint option lists True first, the balance option False first.
    EXPECT_EQ(p.overprint->ctrlPPDInfoArrayRef().front()[1], "True");
    EXPECT_EQ(p.balance->ctrlPPDInfoArrayRef().front()[1], "False");
    EXPECT_EQ(platform::ui::buttonState(*p.overprint->GetControlPtr()), 1);  // default True
    struct Case {
        PPDCheckBoxTRAVImageOptions* box;
        int state;
        std::string request;
    } const cases[] = {
        {p.overprint, 1, "ZRBlackOverprint=True"},
        {p.overprint, 0, "ZRBlackOverprint=False"},
        {p.balance, 1, "ZRColorBalanceAdjustment=True"},
        {p.balance, 0, "ZRColorBalanceAdjustment=False"},
    };
    for (const Case& c : cases) {
        p.host.requests().clear();
        // The state must be turned into a position by keyword. Taken directly as a position, state
        // 1 would ask for False on the overprint option, which lists True at 0.
        EXPECT_TRUE(c.box->PPDMarkOptionByIndex_withIndex(p.ppd(), c.state));
        EXPECT_EQ(p.host.requests(), std::vector<std::string>{c.request});
    }
    // A box has the states 0 and 1, so 2 is refused.
    EXPECT_FALSE(p.balance->PPDMarkOptionByIndex_withIndex(p.ppd(), 2));
    // Opening reads the marked choice into the box.
    p.overprint->Open();
    // The last request for this option was False, so reopening reads 0, although the box began at
    // 1.
    EXPECT_EQ(numberIn(p.overprint->GetControlBlkPtr()), 0);
}

TEST(PPDStepper, AtItsLimitBeepsAndAppliesNothing) {
    // Declared before the panel, so it is in place for every action and counts the beeps.
    platform::ui::testing::ScriptedUser user;
    PPDPanel p;
    ASSERT_TRUE(p.opened);
    auto& stepper = *qobject_cast<QSpinBox*>(p.cyanLow->GetControlPtr());
    EXPECT_EQ(stepper.minimum(), -3);
    EXPECT_EQ(stepper.maximum(), 3);
    EXPECT_EQ(stepper.value(), 0);  // the marked default "0"
    stepper.setValue(1);
    p.cyanLow->RequestControlAction(&stepper);
    // A step within the limits is taken over silently.
    EXPECT_EQ(p.cyanLow->LastValue(), 1);
    EXPECT_EQ(user.beeps(), 0U);
    stepper.setValue(3);
    p.cyanLow->RequestControlAction(&stepper);
    p.journal.clear();
    stepper.setValue(3);  // the arrow at the maximum leaves the value
    p.cyanLow->RequestControlAction(&stepper);
    // The count covers both actions at 3, so arriving at the limit and pressing again give one
    // beep between them.
    EXPECT_EQ(user.beeps(), 1U);
    EXPECT_EQ(p.cyanLow->LastValue(), 3);
    // The list was last cleared in the constructor, so none of the stepper's actions, accepted
    // ones included, asked the dialog for a choice.
    EXPECT_TRUE(p.host.requests().empty());
}

TEST(PPDSummaries, CutOnACharacterBoundaryExceptThePopUpsAndSkipADisabledPopUp) {
    PPDPanel p;
    ASSERT_TRUE(p.opened);
    p.choose(p.correction, 1);
    p.panel.SetValueFromUIToControl();
    // The stepper's control block is set by hand while its widget stays untouched, so the "+2"
    // below must come from this block.
    SetBlockNumber(p.cyanLow->GetControlBlkPtr(), 2);
    platform::PlistValue::Dictionary summary;
    platform::PlistValue::Array order;
    // The casts give the three kinds one common pointer type, which the braced list needs.
    for (auto* control : {static_cast<BaseControlTRAVImageOptions*>(p.correction),
                          static_cast<BaseControlTRAVImageOptions*>(p.overprint),
                          static_cast<BaseControlTRAVImageOptions*>(p.cyanLow)}) {
        control->GetSummaryText_orderArray(summary, order);
    }
    // "(none)" stands for a missing entry and for one that is not a string, so a test can tell
    // both from an empty text.
    auto text = [&](const std::string& key) {
        auto at = summary.find(key);
        return at == summary.end() || !at->second.asString() ? std::string("(none)")
                                                             : *at->second.asString();
    };
    // Not cut: the pop-up's text runs to 32 bytes.
    EXPECT_EQ(text("RGB Color Correction"), "Très élégant écran déjà vu");
    // Ends at 22 bytes but 20 characters, as è and é take two bytes each; the limit is counted in
    // bytes.
    EXPECT_EQ(text("Black Overprint"), "Oui, très épaisse no");
    // The key is cut here, also at 22 bytes, while the value keeps its plus sign.
    EXPECT_EQ(text("Densité cyan basse tr"), "+2");
    // One entry for each of the three controls.
    ASSERT_EQ(order.size(), 3U);

    // Emptied so that entries of the first pass cannot satisfy the checks below.
    summary.clear();
    order.clear();
    p.correction->Disable();
    p.overprint->Disable();
    p.correction->GetSummaryText_orderArray(summary, order);
    p.overprint->GetSummaryText_orderArray(summary, order);
    // A disabled pop-up adds no entry, while the disabled check box below still gives its text.
    EXPECT_EQ(text("RGB Color Correction"), "(none)");
    EXPECT_EQ(text("Black Overprint"), "Oui, très épaisse no");
}

}  // namespace
}  // namespace trav::imageoptions
