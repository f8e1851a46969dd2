// The base print panel and its child windows: the order of the life-cycle walks, the child
// windows' answers, the nib loaded once, a child window's modal run and the preference results.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"
#include "VRT-CocoaPDE/TRAVFramework/testing/RecordingControl.h"
#include "platform/ui/controls/ControlAction.h"
#include "platform/ui/testing/ScriptedUser.h"
#include "platform/ui/window/Layout.h"

namespace trav::imageoptions {
namespace {

using testing::Journal;
using testing::NumberIniData;
using testing::RecordingControl;
using testing::RecordingWindow;

// Members are destroyed in reverse order, so the panel and its controls go first, while the
// buttons, the child widgets and the journal they were given still exist.
class PanelFixture : public ::testing::Test {
protected:
    void SetUp() override { panel.CreatePanel(&window); }
    // The button belongs to the fixture's window through its Qt parent, even when the control is
    // added to a child. The panel owns the control, and the raw pointer, taken before the move,
    // stays usable as long as the panel keeps it. In `ini` the second number is the default and
    // the third the initial value, as the tests with {0, 4, 0} and {0, 0, 5} show.
    RecordingControl* addControl(BasePrintPanelTRAVImageOptions& to, const char* name,
                                 NumberIniData ini = {0, 0, 0}) {
        auto control =
            std::make_unique<RecordingControl>(new QPushButton(&window), name, &journal, ini);
        RecordingControl* raw = control.get();
        to.RunTimeAddNewControl(std::move(control));
        return raw;
    }
    // The two answers are what the child returns from Open and SetValueToPreference. childWindows
    // owns the widget, and its last entry belongs to the child added most recently.
    RecordingWindow* addWindow(const char* name, int openAnswer = 0, int storeAnswer = 0) {
        auto child = std::make_unique<RecordingWindow>(name, &journal, openAnswer, storeAnswer);
        RecordingWindow* raw = child.get();
        childWindows.push_back(std::make_unique<QWidget>());
        raw->PopupWinInPanel_theWinTitleStr(childWindows.back().get(), name);
        panel.RunTimeAddNewWindow(std::move(child));
        return raw;
    }
    // Clearing the journal afterwards leaves just the calls made by the step under test.
    void initialize() {
        panel.InitializeUserPane_withPPD(nullptr, nullptr);
        journal.clear();
    }

    Journal journal;
    std::vector<std::unique_ptr<QWidget>> childWindows;
    QWidget window;
    BasePrintPanelTRAVImageOptions panel;
};

// Both values of the panel appear before either replay, and the child starts its own show and
// replay after that.
TEST_F(PanelFixture, SetCurrentValueToUIShowsEveryValueBeforeReplayingAnyConstraint) {
    addControl(panel, "a")->presetAnswer = false;
    addControl(panel, "b");
    RecordingWindow* child = addWindow("w");
    addControl(*child, "c");
    initialize();
    panel.SetCurrentValueToUI();
    EXPECT_EQ(journal, (Journal{"a show 0", "b show 0", "a replay from 0", "b replay from 0",
                                "w show", "c show 0", "c replay from 0"}));
}

// w1 opens its control c and then answers 1, so neither d nor w2 appears in the journal. The panel
// itself still answers 0, because Open drops the child's answer.
TEST_F(PanelFixture, ChildAnsweringNonZeroStopsTheChildWalkButEveryControlIsVisited) {
    addControl(panel, "a");
    addControl(panel, "b");
    addControl(*addWindow("w1", 1), "c");
    addControl(*addWindow("w2"), "d");
    initialize();
    EXPECT_EQ(panel.Open(), 0);
    EXPECT_EQ(journal, (Journal{"a open", "b open", "c open", "w1 open"}));
}

// Both controls have the default 4 and are set to 9, so a 9 afterwards means the value was kept
// and a 4 means the default was restored.
TEST_F(PanelFixture, PresetAndPreferenceReadsPutControlsWithoutAValueToTheirDefault) {
    RecordingControl* stored = addControl(panel, "stored", {0, 4, 0});
    RecordingControl* missing = addControl(panel, "missing", {0, 4, 0});
    missing->presetAnswer = false;
    initialize();
    stored->setValue(9);
    missing->setValue(9);
    EXPECT_TRUE(panel.GetValueFromPreset());
    EXPECT_EQ(stored->value(), 9);
    EXPECT_EQ(missing->value(), 4);
    // Back to 9, so that the next 4 can come only from the preference read and not from the preset
    // read before it.
    missing->setValue(9);
    panel.GetValueFromPreference();
    EXPECT_EQ(missing->value(), 4);
}

// In the last case the children answer 0, 2 and 3: the walk ends at the second, giving result 2
// with two children asked. In the case before it the control fails, but both children answer 0 and
// the result is 0.
TEST_F(PanelFixture, SetValueToPreferenceAnswersByTheLastControlOrTheFirstFailingChild) {
    struct Case {
        std::vector<bool> controls;
        std::vector<int> children;
        int result;
        std::size_t childrenAsked;
    } const cases[] = {
        {{}, {}, 0, 0},          {{true, false}, {}, 1, 0}, {{false, true}, {}, 0, 0},
        {{false}, {0, 0}, 0, 2}, {{true}, {0, 2, 3}, 2, 2},
    };
    for (const Case& c : cases) {
        // Each case gets its own journal and panel, so the store counts do not add up across
        // cases.
        Journal calls;
        QWidget top;
        BasePrintPanelTRAVImageOptions tested;
        tested.CreatePanel(&top);
        std::vector<std::unique_ptr<QWidget>> windows;
        for (bool answer : c.controls) {
            auto control = std::make_unique<RecordingControl>(new QPushButton(&top), "c", &calls);
            control->storeAnswer = answer;
            tested.RunTimeAddNewControl(std::move(control));
        }
        for (int answer : c.children) {
            auto child = std::make_unique<RecordingWindow>("w", &calls, 0, answer);
            windows.push_back(std::make_unique<QWidget>());
            child->PopupWinInPanel_theWinTitleStr(windows.back().get(), "w");
            tested.RunTimeAddNewWindow(std::move(child));
        }
        EXPECT_EQ(tested.SetValueToPreference(), c.result);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "w store"),
                  static_cast<std::ptrdiff_t>(c.childrenAsked));
        // The count equals the number of controls in each case, so a failed store does not keep
        // the remaining controls from storing.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "c store"),
                  static_cast<std::ptrdiff_t>(c.controls.size()));
    }
}

// The control without a widget is refused with the unchanged count 1. The panel that was never
// created answers 0 and lists nothing, and opening it simply walks empty lists.
TEST_F(PanelFixture, ControlsWithoutAWindowControlOrBeforeCreatePanelAreNotAdded) {
    addControl(panel, "a");
    EXPECT_EQ(
        panel.RunTimeAddNewControl(std::make_unique<RecordingControl>(nullptr, "x", &journal)), 1);
    EXPECT_EQ(panel.getCtrlGroupArrayRef().size(), 1u);
    BasePrintPanelTRAVImageOptions uncreated;
    EXPECT_EQ(uncreated.RunTimeAddNewControl(
                  std::make_unique<RecordingControl>(new QPushButton(&window), "y", &journal)),
              0);
    EXPECT_TRUE(uncreated.getCtrlGroupArrayRef().empty());
    EXPECT_EQ(uncreated.Open(), 0);
}

// Keeps the outlet names in the order they are connected and ignores the objects, which is enough
// to see that a second load connects nothing.
struct OutletNames final : platform::ui::NibOwner {
    void connectOutlet(const std::string& name, QObject&) override { names.push_back(name); }
    std::vector<std::string> names;
};

TEST_F(PanelFixture, NibIsLoadedOncePerPanelWithItsOutletsConnectedToTheOwner) {
    int built = 0;
    // The builder refers to the local counter, so this layout must not be built once the test has
    // returned.
    platform::ui::registerLayout("TravPanelTestNib", [&built](platform::ui::Layout& layout) {
        ++built;
        auto view = std::make_unique<QWidget>();
        layout.addOutlet("name", new QLineEdit(view.get()));
        layout.setWindow(std::move(view));
    });
    OutletNames owner;
    EXPECT_TRUE(panel.loadNibNamed_owner("TravPanelTestNib", &owner));
    EXPECT_TRUE(panel.loadNibNamed_owner("TravPanelTestNib", &owner));
    EXPECT_EQ(built, 1);
    EXPECT_EQ(owner.names, std::vector<std::string>{"name"});
    ASSERT_TRUE(panel.topLevelObjects() && panel.topLevelObjects()->window);
    // findChild matches on the Qt object name, so finding the field shows that addOutlet gave it
    // the outlet's name.
    QWidget* field = panel.topLevelObjects()->window->findChild<QLineEdit*>("name");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(platform::ui::windowOfView(*field), panel.topLevelObjects()->window.get());

    // A separate panel is needed because the first one already has its layout and would answer
    // true for any name.
    BasePrintPanelTRAVImageOptions other;
    EXPECT_FALSE(other.loadNibNamed_owner("NoSuchTravNib", &owner));
}

// The control holds 9 before activation, while its initial value is 5. The replay starting from 5
// shows that the initial value was restored first.
TEST_F(PanelFixture, ActivateWindowRestoresInitialValuesBeforeTheReplayAndRunsModally) {
    RecordingWindow* child = addWindow("w");
    RecordingControl* control = addControl(*child, "c", {0, 0, 5});
    initialize();
    control->setValue(9);
    platform::ui::testing::ScriptedUser user;
    Journal whileModal;
    // The answer has to be set up before ActivateWindow, which does not return until its modal run
    // ends. Copying the journal inside the callback leaves out whatever closing the window
    // records.
    user.answerNextModalRun(platform::ui::ModalResponseStop,
                            [&](QWidget&) { whileModal = journal; });
    EXPECT_EQ(child->ActivateWindow(), 0);
    EXPECT_EQ(user.modalRuns(), 1u);
    EXPECT_EQ(whileModal, (Journal{"c init", "w show", "c show 9", "c replay from 5"}));
    EXPECT_EQ(control->uiValue(), 5);
}

// Uses a real modal run instead of a scripted answer: ActivateWindow returns only if
// DeactivateWindow, called from the button's action, ends the run.
TEST_F(PanelFixture, ChildWindowsButtonEndsItsModalRunInsideThePanelCall) {
    RecordingWindow* child = addWindow("w");
    auto* ok = new QPushButton(childWindows.back().get());
    initialize();
    platform::ui::setTargetAndAction(*ok, [child](QWidget&) {
        child->SycValueFromUI();
        child->DeactivateWindow();
    });
    // The click is queued beforehand because ActivateWindow blocks; the timer fires once the modal
    // run processes events.
    QTimer::singleShot(0, ok, [ok] { ok->click(); });
    EXPECT_EQ(child->ActivateWindow(), 0);
    EXPECT_FALSE(childWindows.back()->isVisible());
}

}  // namespace
}  // namespace trav::imageoptions
