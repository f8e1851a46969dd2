// Menus made by a layout, with tagged items: found and titled by tag, an action each, and a
// validator asked about every item just before its menu shows.
#pragma once

#include <QAction>
#include <QMenu>
#include <functional>
#include <string>

class QMenuBar;

namespace platform::ui {

// An item that calls `action` with itself when chosen.
QAction* addMenuItem(QMenu& menu, const std::string& title, int tag,
                     std::function<void(QAction&)> action = {});
// A submenu item; answers the submenu (owned by `menu`).
QMenu* addSubmenu(QMenu& menu, const std::string& title, int tag = 0);
QMenu* addSubmenu(QMenuBar& bar, const std::string& title, int tag = 0);

// Searches the items of the menu or bar and of their submenus; nullptr when none has the tag.
QAction* itemWithTag(const QWidget& menuOrBar, int tag);
// False when no item has the tag.
bool setTitleOfItemWithTag(const QWidget& menuOrBar, int tag, const std::string& title);

// Before the menu (and, each when it opens, its submenus) shows, every item is enabled as the
// validator answers; an item's key equivalent (its shortcut) runs it only while the validator
// takes it.
void setMenuValidator(QMenu& menu, std::function<bool(QAction&)> validateMenuItem);

}  // namespace platform::ui
