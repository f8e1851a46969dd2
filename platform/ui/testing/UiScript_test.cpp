#include "platform/ui/testing/UiScript.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/runloop/RunLoop.h"
#include "platform/ui/window/WindowController.h"

namespace {

using namespace platform::ui;
using platform::ui::testing::UiScript;
using namespace std::chrono_literals;

void playUntilFinished(UiScript& script) {
    for (int i = 0; i < 500 && !script.finished(); ++i) {
        platform::runloop::RunLoop::main().runInMode(platform::runloop::kDefaultMode, 10ms);
    }
}

TEST(UiScriptTest, TypesIntoAFieldByOutletAndPressesAButtonByTag) {
    std::string pressedWith;
    registerLayout("ScriptTest", [&](Layout& layout) {
        auto window = std::make_unique<QWidget>();
        window->setWindowTitle("Script Test");
        auto* column = new QVBoxLayout(window.get());
        auto* field = layout.addOutlet("nameField", new QLineEdit(window.get()));
        auto* button = new QPushButton("Apply", window.get());
        setTag(*button, 5);
        QObject::connect(button, &QPushButton::clicked,
                         [&pressedWith, field] { pressedWith = field->text().toStdString(); });
        column->addWidget(field);
        column->addWidget(button);
        layout.setWindow(std::move(window));
    });
    WindowController controller("ScriptTest");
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

    auto wrong = UiScript::start({"click \"Script Test\" noSuchOutlet"});
    playUntilFinished(*wrong);
    EXPECT_EQ(wrong->failure(), "UI_SCRIPT line 1: no control \"noSuchOutlet\" in \"Script Test\"");
}

}  // namespace
