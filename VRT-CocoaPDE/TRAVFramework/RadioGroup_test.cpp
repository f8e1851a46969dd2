// Two radio buttons of a group that list each other in their third table, under one system
// version (MFP_SYSTEM_RELEASE): selecting one switches the other off and replays its
// constraints, before system 0x1080 only when it was on.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <memory>

#include "VRT-CocoaPDE/TRAVFramework/RadioButtonTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/SystemVersion.h"
#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"
#include "VRT-CocoaPDE/TRAVFramework/testing/RecordingControl.h"
#include "platform/ui/controls/ButtonState.h"
#include "platform/ui/window/Layout.h"

namespace trav::imageoptions {
namespace {

using testing::Journal;
using testing::RecordingControl;

// Tags identify the controls in the tables below, so all four must differ.
constexpr std::int32_t kTagFirstRadio = 21, kTagSecondRadio = 22;
constexpr std::int32_t kTagFirstTarget = 31, kTagSecondTarget = 32;
// Each list holds pointers to tags and ends with a null pointer.
const std::int32_t* const kFirstRadio[] = {&kTagFirstRadio, nullptr};
const std::int32_t* const kSecondRadio[] = {&kTagSecondRadio, nullptr};
const std::int32_t* const kFirstTarget[] = {&kTagFirstTarget, nullptr};
const std::int32_t* const kSecondTarget[] = {&kTagSecondTarget, nullptr};
// While a button is on, its target is disabled; each button updates the other.
const ControlIdList kFirstDisables[] = {nullptr, kFirstTarget};
// The index is the button's state: entry 0 (off) names no control, entry 1 (on) names the target
// to disable.
const ControlIdList kSecondDisables[] = {nullptr, kSecondTarget};
// The single entry names the other button, which is the one to update when this one changes.
const ControlIdList kUpdatesSecond[] = {kSecondRadio};
const ControlIdList kUpdatesFirst[] = {kFirstRadio};
// The first table disables targets and the third updates the other button; the second and fourth
// stay empty.
const ConstrainArray kFirstTables = {kFirstDisables, {}, kUpdatesSecond, {}};
const ConstrainArray kSecondTables = {kSecondDisables, {}, kUpdatesFirst, {}};

// Notes each replay in the journal and then runs the real one, so a test can see both that it
// happened and what it did.
class RecordingRadio final : public RadioButtonTRAVImageOptions {
public:
    RecordingRadio(std::string name, Journal* journal)
        : name_(std::move(name)), journal_(journal) {}
    bool SimulationUIEventHandler() override {
        journal_->push_back(name_ + " replay");
        return RadioButtonTRAVImageOptions::SimulationUIEventHandler();
    }

private:
    std::string name_;
    Journal* journal_;
};

// Copies the bytes out, which needs no alignment of the block. A null block counts as 0.
std::int32_t numberIn(const std::uint8_t* block) {
    std::int32_t value = 0;
    if (block != nullptr) std::memcpy(&value, block, sizeof value);
    return value;
}

// Builds a panel with two targets and two grouped buttons. The panel owns the controls, while the
// group and the raw pointers only refer to them. The window is declared before the panel, so the
// widgets outlive the controls that point to them.
struct GroupPanel {
    GroupPanel() {
        panel.CreatePanel(&window);
        for (const auto& [tag, name] :
             {std::pair{kTagFirstTarget, "first target"}, {kTagSecondTarget, "second target"}}) {
            // The window is the parent and deletes the widget.
            auto* widget = new QLineEdit(&window);
            platform::ui::setTag(*widget, tag);
            auto target = std::make_unique<RecordingControl>(widget, name, &journal);
            // The plain pointer must be taken before the move, which leaves the unique pointer
            // empty.
            targets.push_back(target.get());
            panel.RunTimeAddNewControl(std::move(target));
        }
        // The order of these two calls fixes the positions: 0 for the first button, 1 for the
        // second.
        first = addRadio("first", kTagFirstRadio, &kFirstTables);
        second = addRadio("second", kTagSecondRadio, &kSecondTables);
        // Runs after all four controls have been added, so that the setup finds each of them in
        // the panel.
        panel.InitializeUserPane_withPPD(nullptr, nullptr);
    }

    // Adds the button to the group, which keeps a plain pointer, and then hands ownership to the
    // panel. The null record leaves the button without a title key or number record.
    RecordingRadio* addRadio(const char* name, int tag, const ConstrainArray* tables) {
        auto* widget = new platform::ui::RadioButton("", &window);
        platform::ui::setTag(*widget, tag);
        auto radio = std::make_unique<RecordingRadio>(name, &journal);
        radio->RadioButton_IniData_Constrain_AccessInfo_usernamein(widget, nullptr, tables, nullptr,
                                                                   std::nullopt);
        RecordingRadio* kept = radio.get();
        group.RunTimeAddNewControl(kept);
        panel.RunTimeAddNewControl(std::move(radio));
        return kept;
    }

    QWidget& widgetOf(RadioButtonTRAVImageOptions* radio) { return *radio->GetControlPtr(); }

    QWidget window;
    BasePrintPanelTRAVImageOptions panel;
    RadioGroupTRAVImageOptions group;
    Journal journal;
    std::vector<RecordingControl*> targets;
    RecordingRadio* first = nullptr;
    RecordingRadio* second = nullptr;
};

// Clicking the second button sets the selection to 1, and the first button's Update then finds 1
// instead of its own 0 and switches off. If it was on, its replay lowers its target's count from 1
// to 0. If it was off, it replays only from system 0x1080, and the count stays 0 either way.
TEST(RadioGroup, SelectingOneSwitchesTheOtherOffAndReplaysItByTheSystemsRule) {
    // The expectations below depend on the version the test was built for, so the version found at
    // run time has to agree.
    ASSERT_EQ(SystemVersion(), TRAV_TEST_SYSTEM_VERSION);
    constexpr bool kReplaysEveryButton = TRAV_TEST_SYSTEM_VERSION >= 0x1080;
    struct Case {
        const char* what;
        bool firstOnBefore;
        bool replaysFirst;
        std::vector<std::int32_t> counts;  // of the first and the second target afterwards
    } const cases[] = {
        {"the first was on", true, true, {0, 1}},
        {"neither was on", false, kReplaysEveryButton, {0, 1}},
    };
    for (const Case& c : cases) {
        // A new panel for each case, so that no selection or count carries over.
        GroupPanel group;
        if (c.firstOnBefore) {
            // Turning the first button on disables its target once, which is the count that the
            // second click has to undo.
            static_cast<QAbstractButton&>(group.widgetOf(group.first)).click();
            EXPECT_EQ(group.targets[0]->constrainCount(), 1) << c.what;
        }
        // Drops what the first click noted, so only replays caused by the second click are looked
        // for.
        group.journal.clear();
        static_cast<QAbstractButton&>(group.widgetOf(group.second)).click();

        const bool replayed = std::find(group.journal.begin(), group.journal.end(),
                                        "first replay") != group.journal.end();
        EXPECT_EQ(replayed, c.replaysFirst) << c.what;
        EXPECT_EQ(platform::ui::buttonState(group.widgetOf(group.first)), 0) << c.what;
        EXPECT_EQ(platform::ui::buttonState(group.widgetOf(group.second)), 1) << c.what;
        EXPECT_EQ(group.group.GetcurRadio(), 1) << c.what;
        // The blocks are checked as well as the window controls, because a click makes the group
        // read every member.
        EXPECT_EQ(numberIn(group.first->GetValueFromUIDataBlk()), 0) << c.what;
        EXPECT_EQ(numberIn(group.second->GetValueFromUIDataBlk()), 1) << c.what;
        EXPECT_EQ(group.targets[0]->constrainCount(), c.counts[0]) << c.what;
        EXPECT_EQ(group.targets[1]->constrainCount(), c.counts[1]) << c.what;
        // The second button replays nothing in return: it is the group's selection.
        EXPECT_EQ(std::count(group.journal.begin(), group.journal.end(), "second replay"), 0)
            << c.what;
    }
}

// With two members, position 2 is one past the end and -1 is below the start, so both leave the
// selection at its initial -1.
TEST(RadioGroup, PositionsTagsAndSelectionBounds) {
    GroupPanel group;
    EXPECT_EQ(group.group.GetcurRadio(), -1);
    EXPECT_EQ(group.first->GetRadioIndex(), 0);
    EXPECT_EQ(group.second->GetRadioIndex(), 1);
    EXPECT_EQ(group.first->GetAnotherRadioCtrlFromGroup(), group.second);
    EXPECT_EQ(group.second->GetAnotherRadioCtrlFromGroup(), group.first);
    group.group.SetcurRadio(2);
    group.group.SetcurRadio(-1);
    EXPECT_EQ(group.group.GetcurRadio(), -1);
    // A value above 0 selects the button in its group.
    const std::int32_t on = 1;
    // Writing the number 1 into the second button's data is enough to select position 1, with no
    // click.
    group.second->setExternalValueToData_size_valueType(&on, sizeof on, 0);
    EXPECT_EQ(group.group.GetcurRadio(), 1);
    // A button that was never added to a group has neither a position nor a neighbour.
    RadioButtonTRAVImageOptions loose;
    EXPECT_EQ(loose.GetRadioIndex(), -1);
    EXPECT_EQ(loose.GetAnotherRadioCtrlFromGroup(), nullptr);
}

}  // namespace
}  // namespace trav::imageoptions
