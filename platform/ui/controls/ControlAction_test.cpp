// Target and action of the layer's controls: user actions fire, values the program sets do not;
// the control's own enabled and hidden state; the end of editing.
#include "platform/ui/controls/ControlAction.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <functional>
#include <memory>

#include "platform/ui/controls/Matrix.h"
#include "platform/ui/controls/PopUpButton.h"

namespace {

using namespace platform::ui;

TEST(ControlActionTest, UserActionsFireAndProgramSetValuesDoNot) {
    // Each row makes one kind of control and acts on it twice over: once as the program, which
    // must not fire the action, and once as the user, which must. A new kind of control needs a
    // row here and a branch in connectAction.
    struct Case {
        const char* kind;
        std::function<QWidget*(QWidget&)> make;
        std::function<void(QWidget&)> program;  // sets a value as the program would
        std::function<void(QWidget&)> user;     // acts as the user would
    } const cases[] = {
        {"button", [](QWidget& w) { return new QPushButton(&w); }, [](QWidget&) {},
         [](QWidget& c) { static_cast<QPushButton&>(c).click(); }},
        {"check box", [](QWidget& w) { return new QCheckBox(&w); },
         [](QWidget& c) { static_cast<QCheckBox&>(c).setChecked(true); },
         [](QWidget& c) { static_cast<QCheckBox&>(c).click(); }},
        {"pop-up",
         [](QWidget& w) {
             // The user's choice is played by emitting activated, the signal Qt's combo box sends
             // when a user picks an item and not when code sets the index.
             auto* popup = new PopUpButton(&w);
             popup->addItemWithTitle_tag("one", 1);
             popup->addItemWithTitle_tag("two", 2);
             return popup;
         },
         [](QWidget& c) { static_cast<PopUpButton&>(c).selectItemWithTag(2); },
         [](QWidget& c) { Q_EMIT static_cast<PopUpButton&>(c).activated(0); }},
        {"stepper", [](QWidget& w) { return new Stepper(&w); },
         [](QWidget& c) { static_cast<Stepper&>(c).setValue(5); },
         [](QWidget& c) { static_cast<Stepper&>(c).stepBy(1); }},
        {"slider", [](QWidget& w) { return new QSlider(Qt::Horizontal, &w); },
         [](QWidget& c) { static_cast<QSlider&>(c).setValue(40); },
         [](QWidget& c) { static_cast<QSlider&>(c).triggerAction(QSlider::SliderPageStepAdd); }},
        {"text field", [](QWidget& w) { return new QLineEdit(&w); },
         [](QWidget& c) { static_cast<QLineEdit&>(c).setText("set"); },
         [](QWidget& c) {
             // Typing alone does not end the editing; the Return key does, and that fires the
             // action once.
             QTest::keyClicks(&c, "typed");
             QTest::keyClick(&c, Qt::Key_Return);
         }},
        {"matrix",
         [](QWidget& w) {
             // Two cells let the program select one while the user clicks the other.
             auto* matrix = new Matrix(&w);
             matrix->addCell("a", 1);
             matrix->addCell("b", 2);
             return matrix;
         },
         [](QWidget& c) { static_cast<Matrix&>(c).selectCellWithTag(1); },
         [](QWidget& c) { c.findChildren<QRadioButton*>().at(1)->click(); }},
    };
    for (const Case& c : cases) {
        QWidget window;
        // The window is the control's parent and deletes it at the end of the pass.
        QWidget* control = c.make(window);
        int fired = 0;
        QWidget* sender = nullptr;
        ASSERT_TRUE(setTargetAndAction(*control, [&](QWidget& from) {
            ++fired;
            sender = &from;
        })) << c.kind;
        EXPECT_TRUE(hasAction(*control));
        c.program(*control);
        EXPECT_EQ(fired, 0) << c.kind;
        c.user(*control);
        // Exactly one call is expected, so a control wired up twice would fail here too.
        EXPECT_EQ(fired, 1) << c.kind;
        EXPECT_EQ(sender, control) << c.kind;
        // A new action replaces the old one; an empty one removes it.
        int replaced = 0;
        setTargetAndAction(*control, [&](QWidget&) { ++replaced; });
        // The same gesture works again on a control already changed: the slider, for one, moves a
        // further page step, from 50 to 60.
        c.user(*control);
        setTargetAndAction(*control, {});
        EXPECT_FALSE(hasAction(*control));
        c.user(*control);
        // Two more user actions have passed by now. The first reached the replacement and the
        // second reached nobody, so both counts stay at 1.
        EXPECT_EQ(fired, 1) << c.kind;
        EXPECT_EQ(replaced, 1) << c.kind;
    }
    // A bare QWidget matches none of the control kinds, so the action is refused.
    QWidget plain;
    EXPECT_FALSE(setTargetAndAction(plain, [](QWidget&) {}));
}

TEST(ControlActionTest, OwnStateIsKeptApartFromTheWindowsState) {
    QWidget window;
    auto* button = new QPushButton(&window);
    EXPECT_TRUE(isControlEnabled(*button));
    // The window is never shown, yet the button does not count as hidden, because that takes an
    // explicit hide.
    EXPECT_FALSE(isControlHidden(*button));
    // Qt disables the children along with the window, but does not mark them as explicitly
    // disabled, and that mark is what isControlEnabled reads.
    window.setEnabled(false);
    EXPECT_TRUE(isControlEnabled(*button));
    // The button is already disabled through its window; this call adds its own mark, which must
    // outlast the window being enabled again.
    setControlEnabled(*button, false);
    window.setEnabled(true);
    EXPECT_FALSE(isControlEnabled(*button));
    setControlHidden(*button, true);
    EXPECT_TRUE(isControlHidden(*button));
    setControlHidden(*button, false);
    EXPECT_FALSE(isControlHidden(*button));
}

TEST(ControlActionTest, EndingTheEditingFiresTheFocusedFieldsAction) {
    QWidget window;
    auto* field = new QLineEdit(&window);
    auto* button = new QPushButton(&window);
    int ended = 0;
    setTargetAndAction(*field, [&](QWidget&) { ++ended; });
    // Nothing has the focus yet, so there is no editing to end.
    EXPECT_FALSE(endEditingFor(window));
    EXPECT_TRUE(makeFirstResponder(*field));
    // The window remembers its focus widget even though it is not shown.
    EXPECT_EQ(window.focusWidget(), field);
    // An unshown window gets no focus-out event, so endEditingFor emits editingFinished itself,
    // and the action must still fire just once.
    EXPECT_TRUE(endEditingFor(window));
    EXPECT_EQ(ended, 1);
    // Without a focus policy the button cannot take the keyboard, though it is enabled.
    button->setFocusPolicy(Qt::NoFocus);
    EXPECT_FALSE(makeFirstResponder(*button));
}

}  // namespace
