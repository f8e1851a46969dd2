/*
 * Lets Escape press a panel's Cancel button and Return or Enter its default button. The object
 * filters the events of the whole application, since the key goes to whichever control has the
 * focus, and picks out key presses inside its own panel. Buttons are looked up at each press, so
 * later changes to the panel count.
 */
#include "platform/ui/window/PanelKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

namespace platform::ui {

namespace {

bool pressable(const QAbstractButton& button) { return button.isVisible() && button.isEnabled(); }

QAbstractButton* cancelButton(const QWidget& panel) {
    for (auto* button : panel.findChildren<QAbstractButton*>()) {
        // The mnemonic mark is dropped before comparing, so "&Cancel" matches too.
        if (pressable(*button) && button->text().remove('&') == QStringLiteral("Cancel")) {
            return button;
        }
    }
    return nullptr;
}

QAbstractButton* defaultButton(const QWidget& panel) {
    for (auto* button : panel.findChildren<QPushButton*>()) {
        if (pressable(*button) && button->isDefault()) return button;
    }
    return nullptr;
}

// Return is a line break in a text area.
bool takesReturnItself(const QObject* watched) {
    return qobject_cast<const QTextEdit*>(watched) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(watched) != nullptr;
}

}  // namespace

PanelKeys::PanelKeys(QWidget& panel) : panel_(&panel) { qApp->installEventFilter(this); }

PanelKeys::~PanelKeys() {
    // The application object may already be gone when the panel's keys are destroyed.
    if (qApp != nullptr) qApp->removeEventFilter(this);
}

bool PanelKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || panel_.isNull()) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // An open list or menu takes its keys itself.
    if (widget == nullptr || widget->window() != panel_ ||
        QApplication::activePopupWidget() != nullptr) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // Enter on the number pad carries the keypad modifier and is let through; Shift+Return, for
    // one, is left to the control.
    if (key->modifiers() & ~(Qt::KeypadModifier)) return false;
    QAbstractButton* button = nullptr;
    if (key->key() == Qt::Key_Escape) button = cancelButton(*panel_);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        !takesReturnItself(watched)) {
        button = defaultButton(*panel_);
    }
    // With no button to press, the key goes on to the control as usual.
    if (button == nullptr) return false;
    button->click();
    return true;
}

}  // namespace platform::ui
