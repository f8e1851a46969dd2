/*
 * Moves keyboard focus away from or to a control: giving it up first asks a focused TextField for
 * its value, taking it waits for a zero timer.
 */
#include "platform/ui/controls/FirstResponder.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/ui/controls/TextField.h"

namespace platform::ui {

bool makeFirstResponderNone(QWidget& window) {
    QWidget* focused = window.focusWidget();
    if (focused == nullptr) return true;
    if (auto* field = dynamic_cast<TextField*>(focused);
        field != nullptr && !field->objectValue()) {
        return false;
    }
    focused->clearFocus();
    return true;
}

void makeFirstResponderAfterCurrentEvent(QWidget& control) {
    // As the timer's context, the control cancels the call if it is destroyed first.
    QTimer::singleShot(0, &control, [target = QPointer<QWidget>(&control)] {
        if (!target) return;
        target->setFocus(Qt::OtherFocusReason);
        if (auto* field = qobject_cast<QLineEdit*>(target.data())) field->selectAll();
    });
}

}  // namespace platform::ui
