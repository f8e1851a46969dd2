#include "platform/ui/menu/Menu.h"

#include <QActionEvent>
#include <QMenuBar>
#include <memory>

#include "platform/ui/window/Layout.h"

namespace platform::ui {

QAction* addMenuItem(QMenu& menu, const std::string& title, int tag,
                     std::function<void(QAction&)> action) {
    QAction* item = menu.addAction(QString::fromStdString(title));
    setTag(*item, tag);
    if (action) {
        QObject::connect(item, &QAction::triggered, [item, action] { action(*item); });
    }
    return item;
}

namespace {
QMenu* tagged(QMenu* submenu, int tag) {
    setTag(*submenu->menuAction(), tag);
    return submenu;
}
}  // namespace

QMenu* addSubmenu(QMenu& menu, const std::string& title, int tag) {
    return tagged(menu.addMenu(QString::fromStdString(title)), tag);
}

QMenu* addSubmenu(QMenuBar& bar, const std::string& title, int tag) {
    return tagged(bar.addMenu(QString::fromStdString(title)), tag);
}

QAction* itemWithTag(const QWidget& menuOrBar, int tag) {
    // A menu's own items first: a submenu may reuse its parent's tags.
    const QList<QAction*> items = menuOrBar.actions();
    for (QAction* item : items) {
        if (tagOf(*item) == tag) return item;
    }
    for (QAction* item : items) {
        if (QMenu* submenu = item->menu()) {
            if (QAction* found = itemWithTag(*submenu, tag)) return found;
        }
    }
    return nullptr;
}

bool setTitleOfItemWithTag(const QWidget& menuOrBar, int tag, const std::string& title) {
    QAction* item = itemWithTag(menuOrBar, tag);
    if (item == nullptr) return false;
    item->setText(QString::fromStdString(title));
    return true;
}

namespace {

constexpr char kValidatedProperty[] = "mfpMenuValidated";

// A key equivalent runs its item only when the validator takes it at that moment, as a click
// does; items added later are watched too.
class KeyEquivalentGuard final : public QObject {
public:
    KeyEquivalentGuard(QMenu& menu, std::shared_ptr<std::function<bool(QAction&)>> validate)
        : QObject(&menu), validate_(std::move(validate)) {
        menu.installEventFilter(this);
        for (QAction* item : menu.actions()) item->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ActionAdded) {
            static_cast<QActionEvent*>(event)->action()->installEventFilter(this);
        } else if (event->type() == QEvent::Shortcut) {
            auto* item = qobject_cast<QAction*>(watched);
            if (item != nullptr && !(*validate_)(*item)) return true;
        }
        return false;
    }

private:
    std::shared_ptr<std::function<bool(QAction&)>> validate_;
};

}  // namespace

void setMenuValidator(QMenu& menu, std::function<bool(QAction&)> validateMenuItem) {
    if (menu.property(kValidatedProperty).toBool()) return;
    menu.setProperty(kValidatedProperty, true);
    auto validate = std::make_shared<std::function<bool(QAction&)>>(std::move(validateMenuItem));
    new KeyEquivalentGuard(menu, validate);
    QMenu* target = &menu;
    QObject::connect(target, &QMenu::aboutToShow, target, [target, validate] {
        for (QAction* item : target->actions()) {
            if (item->isSeparator()) continue;
            item->setEnabled((*validate)(*item));
            // Submenus added since are validated too, each once.
            if (QMenu* submenu = item->menu()) setMenuValidator(*submenu, *validate);
        }
    });
    // Qt sends no key equivalent to a disabled item: once the menu is closed, the guard above
    // decides for items with one.
    QObject::connect(target, &QMenu::aboutToHide, target, [target] {
        for (QAction* item : target->actions()) {
            if (!item->shortcut().isEmpty()) item->setEnabled(true);
        }
    });
}

}  // namespace platform::ui
