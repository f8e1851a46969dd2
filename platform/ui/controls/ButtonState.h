// Check box and radio button states (1 on, 0 off), label text colours, and a radio button that
// leaves its neighbours alone: its owner decides which buttons of a group are off.
#pragma once

#include <QColor>
#include <QRadioButton>
#include <QWidget>
#include <optional>

namespace platform::ui {

// None for a widget that is neither a check box nor a radio button.
std::optional<int> buttonState(const QWidget& button);
// Any value other than 0 is on; false for a widget that has no state.
bool setButtonState(QWidget& button, int state);

// Not exclusive with the other radio buttons of its parent; a click always turns it on.
class RadioButton : public QRadioButton {
public:
    explicit RadioButton(const QString& title = {}, QWidget* parent = nullptr);

protected:
    void nextCheckState() override { setChecked(true); }
};

// The text colours of labels: the one of enabled controls, and the light grey of disabled ones.
QColor controlTextColor();
QColor disabledControlTextColor();
// The colour the widget draws its text in, enabled or not.
void setTextColor(QWidget& widget, const QColor& color);
QColor textColor(const QWidget& widget);

}  // namespace platform::ui
