// Target and action of the layer's controls, and the control state the dialogs drive: enabled,
// hidden, first responder and end of editing.
//
// An action fires only for what the user does (or a script does in the user's place), never for
// a value the program sets: buttons, check boxes and radio buttons when clicked, pop-ups when an
// item is chosen, steppers (Stepper) when stepped, sliders when moved, text fields when their
// editing ends (Return or focus leaving), a matrix when a cell is selected, a colour well when a
// colour is chosen in its panel.
#pragma once

#include <QSpinBox>
#include <QWidget>
#include <functional>

namespace platform::ui {

using ControlAction = std::function<void(QWidget& sender)>;

// Sends the control's actions to `action`, in place of any set before; an empty action removes
// it. False for a widget that has no action of its own (a label, a plain view).
bool setTargetAndAction(QWidget& control, ControlAction action);
bool hasAction(const QWidget& control);

// The control's own state, whatever its window's is.
bool isControlEnabled(const QWidget& control);
void setControlEnabled(QWidget& control, bool enabled);
bool isControlHidden(const QWidget& control);
void setControlHidden(QWidget& control, bool hidden);

// Gives the control the keyboard focus of its window; false when it cannot take it.
bool makeFirstResponder(QWidget& control);
// Ends the editing of the window's focused text field, so that its action fires and its text
// is final; false when no field was being edited.
bool endEditingFor(QWidget& window);

// A stepper: arrows that step a number; stepping is its action.
class Stepper : public QSpinBox {
public:
    explicit Stepper(QWidget* parent = nullptr) : QSpinBox(parent) {}
    void stepBy(int steps) override;
    void setStepAction(std::function<void()> action) { stepped_ = std::move(action); }

private:
    std::function<void()> stepped_;
};

}  // namespace platform::ui
