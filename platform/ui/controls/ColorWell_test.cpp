// The colour well: its action fires for a colour chosen in its panel only, a cancelled panel
// keeps the colour, and a UI_SCRIPT line answers the panel in the user's place.
#include "platform/ui/controls/ColorWell.h"

#include <gtest/gtest.h>

#include <QVBoxLayout>
#include <cmath>

#include "platform/runloop/RunLoop.h"
#include "platform/ui/controls/ControlAction.h"
#include "platform/ui/testing/ScriptedUser.h"
#include "platform/ui/testing/UiScript.h"
#include "platform/ui/window/Layout.h"
#include "platform/ui/window/WindowController.h"

namespace {

using namespace platform::ui;
using namespace std::chrono_literals;

// The well keeps 16 bits a component.
bool near(const PanelColor& got, const PanelColor& want) {
    const auto close = [](double a, double b) { return std::abs(a - b) < 1e-4; };
    return close(got.red, want.red) && close(got.green, want.green) && close(got.blue, want.blue) &&
           close(got.alpha, want.alpha);
}

TEST(ColorWellTest, ActionFiresForAChosenColourOnly) {
    platform::ui::testing::ScriptedUser user;
    ColorWell well;
    int actions = 0;
    ASSERT_TRUE(setTargetAndAction(well, [&](QWidget& sender) {
        EXPECT_EQ(&sender, &well);
        ++actions;
    }));
    well.setColor(QColor::fromRgbF(0, 0, 1, 1));
    EXPECT_EQ(actions, 0);

    user.answerNextColorPanel(ModalResponseCancel);
    well.click();
    EXPECT_EQ(actions, 0);
    EXPECT_EQ(well.color(), QColor::fromRgbF(0, 0, 1, 1));

    user.answerNextColorPanel(ModalResponseOK, {1, 0.2, 0, 0.6});
    well.click();
    EXPECT_EQ(actions, 1);
    EXPECT_TRUE(near(panelColorOf(well.color()), PanelColor{1, 0.2, 0, 0.6}));
    // Each panel opened on the colour the well showed.
    EXPECT_EQ(user.shownColorPanels(), (std::vector<PanelColor>{{0, 0, 1, 1}, {0, 0, 1, 1}}));

    // Components outside 0 to 1 are held to it.
    user.answerNextColorPanel(ModalResponseOK, {2, -1, 0.2, 1});
    well.click();
    EXPECT_TRUE(near(panelColorOf(well.color()), PanelColor{1, 0, 0.2, 1}));

    // Without an action the well still takes the colour.
    setTargetAndAction(well, {});
    user.answerNextColorPanel(ModalResponseOK, {0, 1, 0, 1});
    well.click();
    EXPECT_EQ(actions, 2);
    EXPECT_TRUE(near(panelColorOf(well.color()), PanelColor{0, 1, 0, 1}));
    EXPECT_EQ(user.unexpected(), 0u);
}

TEST(ColorWellTest, ScriptLineAnswersTheColourPanel) {
    ColorWell* well = nullptr;
    registerLayout("ColorWellScript", [&](Layout& layout) {
        auto window = std::make_unique<QWidget>();
        window->setWindowTitle("Colours");
        auto* column = new QVBoxLayout(window.get());
        well = new ColorWell(window.get());
        setTag(*well, 3);
        column->addWidget(well);
        layout.setWindow(std::move(window));
    });
    WindowController controller("ColorWellScript");
    auto script = platform::ui::testing::UiScript::start(
        {"wait Colours", "color 0 0.2 1", "click Colours #3", "wait Colours"});
    controller.showWindow();
    for (int i = 0; i < 500 && !script->finished(); ++i) {
        platform::runloop::RunLoop::main().runInMode(platform::runloop::kDefaultMode, 10ms);
    }
    ASSERT_FALSE(script->failed()) << script->failure();
    ASSERT_NE(well, nullptr);
    EXPECT_TRUE(near(panelColorOf(well->color()), PanelColor{0, 0.2, 1, 1}));
}

}  // namespace
