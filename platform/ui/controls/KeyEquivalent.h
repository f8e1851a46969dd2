// The Return key equivalent of a button: Return or Enter typed anywhere in the button's window
// presses it (while it is enabled and visible), before the focused control sees the key. A list
// that is open (a combo box's) takes the key itself, as open menus do.
#pragma once

class QAbstractButton;

namespace platform::ui {

// On gives the button the key equivalent; off removes it. Either may be set again.
void setReturnKeyEquivalent(QAbstractButton& button, bool on);
bool hasReturnKeyEquivalent(const QAbstractButton& button);

}  // namespace platform::ui
