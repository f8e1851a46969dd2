/*
 * Reads and sets the on/off state of check boxes and radio buttons, and the text colour of widgets
 * through their palettes. Both state functions go through stateButton, which decides what counts
 * as having a state.
 */
#include "platform/ui/controls/ButtonState.h"

#include <QCheckBox>
#include <QPalette>

namespace platform::ui {
namespace {

const QAbstractButton* stateButton(const QWidget& widget) {
    if (const auto* box = qobject_cast<const QCheckBox*>(&widget)) return box;
    return qobject_cast<const QRadioButton*>(&widget);
}

}  // namespace

std::optional<int> buttonState(const QWidget& button) {
    const QAbstractButton* stateful = stateButton(button);
    if (stateful == nullptr) return std::nullopt;
    return stateful->isChecked() ? 1 : 0;
}

bool setButtonState(QWidget& button, int state) {
    if (stateButton(button) == nullptr) return false;
    // The cast holds because stateButton has already accepted the widget.
    static_cast<QAbstractButton&>(button).setChecked(state != 0);
    return true;
}

RadioButton::RadioButton(const QString& title, QWidget* parent) : QRadioButton(title, parent) {
    // Qt makes radio buttons of one parent exclusive by default, and would then refuse to uncheck
    // the one that is on.
    setAutoExclusive(false);
}

QColor controlTextColor() { return QColor(0, 0, 0); }

QColor disabledControlTextColor() { return QColor(170, 170, 170); }

void setTextColor(QWidget& widget, const QColor& color) {
    QPalette palette = widget.palette();
    // Setting the disabled group too keeps the colour when the widget is disabled.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText, color);
        palette.setColor(group, QPalette::Text, color);
    }
    widget.setPalette(palette);
}

QColor textColor(const QWidget& widget) {
    return widget.palette().color(QPalette::Active, QPalette::WindowText);
}

}  // namespace platform::ui
