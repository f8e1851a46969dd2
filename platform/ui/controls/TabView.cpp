/*
 * Sends clicks on the tab bar and selection from code through selectTabViewItemAtIndex, where the
 * delegate can refuse. The event filter takes the bar's presses before Qt can switch tabs by
 * itself. Identifiers are kept as a property on the page widgets, and lookups read them from
 * there.
 */
#include "platform/ui/controls/TabView.h"

#include <QMouseEvent>
#include <QTabBar>

namespace platform::ui {

namespace {
constexpr char kIdentifierProperty[] = "mfpTabIdentifier";
}  // namespace

TabView::TabView(QWidget* parent) : QTabWidget(parent) {
    // Clicks go through the delegate; keyboard changes are left out for the same reason.
    tabBar()->installEventFilter(this);
    tabBar()->setFocusPolicy(Qt::NoFocus);
}

void TabView::selectTabViewItemAtIndex(int index) {
    if (index < 0 || index >= count() || index == currentIndex()) return;
    if (delegate_ != nullptr) {
        if (!delegate_->tabView_shouldSelectTabViewItem(*this, index)) return;
        delegate_->tabView_willSelectTabViewItem(*this, index);
    }
    setCurrentIndex(index);
}

bool TabView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tabBar() && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        // A press beside the tabs gives -1, which the selection ignores. The press is consumed
        // either way, since the bar would otherwise switch to a tab the delegate refused.
        selectTabViewItemAtIndex(tabBar()->tabAt(press->position().toPoint()));
        return true;
    }
    // Scrolling over the bar would change tabs without asking the delegate.
    if (watched == tabBar() && event->type() == QEvent::Wheel) return true;
    return QTabWidget::eventFilter(watched, event);
}

void TabView::addTabViewItem(const std::string& identifier, const std::string& label,
                             QWidget* view) {
    view->setProperty(kIdentifierProperty, QString::fromStdString(identifier));
    // Qt makes the first tab added current on its own, so the delegate is not asked about it.
    addTab(view, QString::fromStdString(label));
}

bool TabView::selectTabViewItemWithIdentifier(const std::string& identifier) {
    for (int i = 0; i < count(); ++i) {
        if (widget(i)->property(kIdentifierProperty).toString().toStdString() == identifier) {
            selectTabViewItemAtIndex(i);
            // True means the tab was found, even if the delegate then refused it.
            return true;
        }
    }
    return false;
}

std::string TabView::selectedTabViewItemIdentifier() const {
    QWidget* view = currentWidget();
    return view == nullptr ? std::string()
                           : view->property(kIdentifierProperty).toString().toStdString();
}

}  // namespace platform::ui
