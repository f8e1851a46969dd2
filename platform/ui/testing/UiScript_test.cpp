/*
 * Plays short scripts against real Qt widgets and checks both what they did to the widgets and the
 * exact failure text. Each test registers a layout under a name, opens it through a
 * WindowController, then starts scripts and pumps the main run loop until they finish. The
 * controller stays in scope for the whole test, so later scripts act on the same window and on the
 * values that earlier ones left there.
 */
#include "platform/ui/testing/UiScript.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/runloop/RunLoop.h"
#include "platform/ui/window/WindowController.h"

namespace {

using namespace platform::ui;
using platform::ui::testing::UiScript;
using namespace std::chrono_literals;

// Gives up after 500 turns so that a stuck script cannot hang the test run. Returning is therefore
// no proof that the script ended; callers check the outcome themselves.
void playUntilFinished(UiScript& script) {
    for (int i = 0; i < 500 && !script.finished(); ++i) {
        platform::runloop::RunLoop::main().runInMode(platform::runloop::kDefaultMode, 10ms);
    }
}

TEST(UiScriptTest, TypesIntoAFieldByOutletAndPressesAButtonByTag) {
    // Declared before the controller so that it outlives the window whose button writes to it.
    std::string pressedWith;
    registerLayout("ScriptTest", [&](Layout& layout) {
        auto window = std::make_unique<QWidget>();
        window->setWindowTitle("Script Test");
        auto* column = new QVBoxLayout(window.get());
        auto* field = layout.addOutlet("nameField", new QLineEdit(window.get()));
        auto* button = new QPushButton("Apply", window.get());
        // The script's "#5" finds the button by this tag, while "nameField" goes by the outlet
        // name.
        setTag(*button, 5);
        QObject::connect(button, &QPushButton::clicked,
                         [&pressedWith, field] { pressedWith = field->text().toStdString(); });
        column->addWidget(field);
        column->addWidget(button);
        layout.setWindow(std::move(window));
    });
    WindowController controller("ScriptTest");
    // Started before the window is shown, so the wait line has to hold the script back until
    // showWindow has run.
    auto script = UiScript::start({
        "# comment lines and blank lines are skipped",
        "",
        "wait \"Script Test\"",
        "type \"Script Test\" nameField \"Hello World\"",
        "click \"Script Test\" #5",
    });
    controller.showWindow();
    playUntilFinished(*script);
    EXPECT_TRUE(script->finished());
    EXPECT_FALSE(script->failed()) << script->failure();
    EXPECT_EQ(pressedWith, "Hello World");

    // Clearing replaces the whole text.
    auto again =
        UiScript::start({"clear \"Script Test\" nameField", "type \"Script Test\" nameField Bye",
                         "click \"Script Test\" #5", "clear \"Script Test\" #5"});
    playUntilFinished(*again);
    EXPECT_EQ(pressedWith, "Bye");
    EXPECT_EQ(again->failure(), "UI_SCRIPT line 4: \"#5\" is not a text field");

    // Lines count from 1 in the failure text, which quotes the target and title without the
    // script's own quoting.
    auto wrong = UiScript::start({"click \"Script Test\" noSuchOutlet"});
    playUntilFinished(*wrong);
    EXPECT_EQ(wrong->failure(), "UI_SCRIPT line 1: no control \"noSuchOutlet\" in \"Script Test\"");
}

TEST(UiScriptTest, StepsAStepperAndChoosesAPopUpItemByTitleInsideANestedView) {
    registerLayout("StepTest", [&](Layout& layout) {
        auto window = std::make_unique<QWidget>();
        window->setWindowTitle("Step Test");
        auto* column = new QVBoxLayout(window.get());
        // A panel view hosted inside the window, as the print dialog hosts plug-in panels.
        auto* panel = new QWidget(window.get());
        auto* inner = new QVBoxLayout(panel);
        auto* stepper = new QSpinBox(panel);
        // The stepper starts at 0, and its range is wide enough that neither step below is cut off
        // at a limit.
        stepper->setRange(0, 5);
        setTag(*stepper, 502);
        auto* popup = new QComboBox(panel);
        popup->addItems({"First", "Second", "Third"});
        setTag(*popup, 503);
        inner->addWidget(stepper);
        inner->addWidget(popup);
        column->addWidget(panel);
        layout.setWindow(std::move(window));
    });
    WindowController controller("StepTest");
    auto script = UiScript::start({"step \"Step Test\" #502 3", "step \"Step Test\" #502 -1",
                                   "select \"Step Test\" #503 Third"});
    controller.showWindow();
    playUntilFinished(*script);
    EXPECT_FALSE(script->failed()) << script->failure();
    // 0 + 3 - 1 = 2, so the negative count really stepped down. The lookup by tag also has to
    // reach through the hosted panel.
    EXPECT_EQ(qobject_cast<QSpinBox*>(controller.viewWithTag(502))->value(), 2);
    EXPECT_EQ(qobject_cast<QComboBox*>(controller.viewWithTag(503))->currentText(), "Third");

    const std::pair<const char*, const char*> wrong[] = {
        {"select \"Step Test\" #503 Fourth", "UI_SCRIPT line 1: no item \"Fourth\" in \"#503\""},
        {"step \"Step Test\" #503 1", "UI_SCRIPT line 1: \"#503\" is not a stepper"},
    };
    for (const auto& [line, failure] : wrong) {
        auto played = UiScript::start({line});
        playUntilFinished(*played);
        EXPECT_EQ(played->failure(), failure);
    }

    // The enabled check: a pass goes on to the next line, a miss fails at its line.
    controller.viewWithTag(502)->setEnabled(false);
    // An empty second string marks a check that should pass. With 502 disabled and 503 left
    // enabled, the four rows cover both expected values against both states.
    const std::pair<const char*, const char*> checks[] = {
        {"enabled \"Step Test\" #502 0", ""},
        {"enabled \"Step Test\" #503 1", ""},
        {"enabled \"Step Test\" #502 1", "UI_SCRIPT line 1: \"#502\" is disabled"},
        {"enabled \"Step Test\" #503 0", "UI_SCRIPT line 1: \"#503\" is enabled"},
    };
    for (const auto& [line, failure] : checks) {
        auto played = UiScript::start({line, "step \"Step Test\" #503 1"});
        playUntilFinished(*played);
        // The second line, a stepper step on a pop-up, fails only when the check passed.
        EXPECT_EQ(played->failure(),
                  *failure ? std::string(failure) : "UI_SCRIPT line 2: \"#503\" is not a stepper")
            << line;
    }
}

}  // namespace
