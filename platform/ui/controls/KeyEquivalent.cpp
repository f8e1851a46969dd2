/*
 * Presses a button when Return or Enter reaches a widget of the same window, through an event
 * filter on the application. The filter object is also the state: a button has the key equivalent
 * as long as a ReturnWatch is among its direct children.
 */
#include "platform/ui/controls/KeyEquivalent.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

namespace platform::ui {

namespace {

constexpr const char* kName = "mfpReturnKeyEquivalent";

// Watches the application's key presses for the Return of the button's window; a child of the
// button, so it goes with it.
class ReturnWatch final : public QObject {
public:
    explicit ReturnWatch(QAbstractButton& button) : QObject(&button), button_(button) {
        setObjectName(kName);
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        // An application filter also sees events sent to objects that are not widgets; these have
        // no window to compare.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || QApplication::activePopupWidget() != nullptr) return false;
        if (widget->window() != button_.window()) return false;
        if (!button_.isEnabled() || !button_.isVisible()) return false;
        button_.click();
        return true;
    }

private:
    QAbstractButton& button_;
};

ReturnWatch* watchOf(const QAbstractButton& button) {
    // ReturnWatch declares no meta-object of its own, so the name is what tells it from other
    // children.
    return button.findChild<ReturnWatch*>(kName, Qt::FindDirectChildrenOnly);
}

}  // namespace

void setReturnKeyEquivalent(QAbstractButton& button, bool on) {
    ReturnWatch* watch = watchOf(button);
    if (on && watch == nullptr) new ReturnWatch(button);
    // Its destruction also takes the watch out of the application's filters.
    if (!on && watch != nullptr) delete watch;
}

bool hasReturnKeyEquivalent(const QAbstractButton& button) { return watchOf(button) != nullptr; }

}  // namespace platform::ui
