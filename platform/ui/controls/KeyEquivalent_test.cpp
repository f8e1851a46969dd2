// Return as a button's key equivalent, the combo box's list delegate, and the delayed call that
// the settings pane uses to give Return back once the list has closed.
#include "platform/ui/controls/KeyEquivalent.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "platform/runloop/RunLoop.h"
#include "platform/ui/controls/PopUpButton.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/window/DelayedCall.h"

namespace {

using namespace platform::ui;

// A window with a field, a combo box and a button, which the window owns through its layout. The
// click handler holds this, so a Window has to stay where it was constructed.
struct Window {
    Window() {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(field = new TextField);
        column->addWidget(combo = new ComboBox);
        column->addWidget(button = new QPushButton("Apply"));
        combo->addItemWithObjectValue("one");
        combo->addItemWithObjectValue("two");
        QObject::connect(button, &QPushButton::clicked, [this] { ++presses; });
        window.show();
        field->setFocus();
    }
    QWidget window;
    TextField* field;
    ComboBox* combo;
    QPushButton* button;
    int presses = 0;
};

struct Recorder final : ComboBoxDelegate {
    void comboBoxWillPopUp(ComboBox&) override { calls.push_back("up"); }
    void comboBoxWillDismiss(ComboBox&) override { calls.push_back("dismiss"); }
    std::vector<std::string> calls;
};

TEST(ReturnKeyEquivalent, PressesTheButtonOfItsWindowUntilRemoved) {
    Window w;
    QWidget other;
    auto* elsewhere = new TextField(&other);
    other.show();
    setReturnKeyEquivalent(*w.button, true);
    setReturnKeyEquivalent(*w.button, true);  // once is enough
    QTest::keyClick(w.field, Qt::Key_Return);
    QTest::keyClick(w.field, Qt::Key_Enter);
    QTest::keyClick(elsewhere, Qt::Key_Return);  // another window's Return
    // One press for Return and one for Enter: setting the key equivalent twice adds no second
    // watch, and the key typed in the other window is let through.
    EXPECT_EQ(w.presses, 2);

    w.button->setEnabled(false);
    // While the button is disabled the watch passes the key on to the field, and the count stays
    // at 2.
    QTest::keyClick(w.field, Qt::Key_Return);
    w.button->setEnabled(true);
    setReturnKeyEquivalent(*w.button, false);
    EXPECT_FALSE(hasReturnKeyEquivalent(*w.button));
    QTest::keyClick(w.field, Qt::Key_Return);
    EXPECT_EQ(w.presses, 2);
    setReturnKeyEquivalent(*w.button, true);
    QTest::keyClick(w.field, Qt::Key_Return);
    EXPECT_EQ(w.presses, 3);
}

TEST(ComboBoxList, DelegateHearsOpenAndCloseAndReturnOnlyClosesTheList) {
    Window w;
    Recorder recorder;
    w.combo->setDelegate(&recorder);
    setReturnKeyEquivalent(*w.button, true);
    w.combo->showPopup();
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    // The open list is an active popup, so the button's watch lets the key through and the list
    // takes it to close itself.
    QTest::keyClick(w.combo->view(), Qt::Key_Return);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(w.presses, 0);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"up", "dismiss"}));
    w.combo->hidePopup();  // already closed: no second dismissal
    EXPECT_EQ(recorder.calls.size(), 2u);
}

TEST(DelayedCall, RunsOnTheMainLoopOnceTheDelayHasPassed) {
    using platform::runloop::RunLoop;
    int calls = 0;
    const auto start = RunLoop::Clock::now();
    RunLoop::Clock::time_point ranAt{};
    performAfterDelay(std::chrono::milliseconds(200), [&] {
        ++calls;
        ranAt = RunLoop::Clock::now();
    });
    // Due at 100 ms, before the other call, and adding 10, so a total of 1 shows that the removal
    // worked.
    const auto cancelled = performAfterDelay(std::chrono::milliseconds(100), [&] { calls += 10; });
    RunLoop::main().remove(cancelled);
    // Nothing runs until the main loop does; the 500 ms it is given below cover the 200 ms delay.
    EXPECT_EQ(calls, 0);
    RunLoop::main().runInMode(platform::runloop::kDefaultMode, std::chrono::milliseconds(500));
    EXPECT_EQ(calls, 1);
    // The time is taken inside the call, so how long the loop goes on afterwards does not matter.
    EXPECT_GE(ranAt - start, std::chrono::milliseconds(200));
}

}  // namespace
