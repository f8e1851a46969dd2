/*
 * Connects the edit, view, tool and window menus to the document and the main window. Items are
 * found by tag among a menu's own entries, so their titles and order do not matter, and a tag
 * without an item is passed over. An editing command goes to the focused text field if there is
 * one and to the list otherwise, and the same check enables the item and guards the command. The
 * connections hold references to the document and the controller, which must outlive the menus'
 * use.
 */
#include "Contavel/AddBookClass/MainWindow/MRVMainMenuCommands.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <functional>
#include <string_view>

#include "Contavel/AddBookClass/MRVAddressDocument.h"
#include "Contavel/AddBookClass/MainWindow/MRVMainWindowController.h"
#include "platform/ui/menu/Menu.h"
#include "platform/ui/window/Layout.h"

namespace {

// Does not look into submenus, so their items can use the same tags again.
QAction* directItem(QMenu& menu, int tag) {
    for (QAction* item : menu.actions()) {
        if (platform::ui::tagOf(*item) == tag) return item;
    }
    return nullptr;
}

void onItem(QMenu& menu, int tag, std::function<void()> command) {
    if (QAction* item = directItem(menu, tag)) {
        // The connection lasts as long as the item. Connecting the same menu twice would run each
        // command twice per click.
        QObject::connect(item, &QAction::triggered, [command = std::move(command)] { command(); });
    }
}

// The editing commands go to the text field with the keyboard first, as to the first
// responder; the list takes them otherwise.
QLineEdit* focusedTextField(MRVMainWindowController& main) {
    QWidget* window = main.window();
    // A window remembers its focus widget, so the field is still found while a menu is open.
    return window != nullptr ? qobject_cast<QLineEdit*>(window->focusWidget()) : nullptr;
}

// Ties an item's tag to the check and the action for a text field, and to the action name the list
// knows.
struct EditCommand {
    int tag;
    const char* listAction;  // none: the list has no such command
    bool (*fieldTakes)(const QLineEdit&);
    void (*inField)(QLineEdit&);
};

bool editable(const QLineEdit& field) { return !field.isReadOnly(); }
bool hasSelection(const QLineEdit& field) { return field.hasSelectedText(); }

// Static storage matters here: the edit menu's connections keep references to these entries.
constexpr EditCommand kEditCommands[] = {
    {3, nullptr, [](const QLineEdit& f) { return editable(f) && hasSelection(f); },
     [](QLineEdit& f) { f.cut(); }},
    {4, "copy:", [](const QLineEdit& f) { return hasSelection(f); },
     [](QLineEdit& f) { f.copy(); }},
    {5, "paste:",
     [](const QLineEdit& f) { return editable(f) && !QApplication::clipboard()->text().isEmpty(); },
     [](QLineEdit& f) { f.paste(); }},
    {6, "delete:",
     [](const QLineEdit& f) {
         // Without a selection, delete takes the character after the cursor, so in a text of three
         // it is enabled at position 2 but not at 3.
         return editable(f) && (hasSelection(f) || f.cursorPosition() < f.text().size());
     },
     [](QLineEdit& f) { f.del(); }},
    {7, "selectAll:", [](const QLineEdit& f) { return !f.text().isEmpty(); },
     [](QLineEdit& f) { f.selectAll(); }},
};

const EditCommand* editCommandOf(int tag) {
    for (const EditCommand& command : kEditCommands) {
        if (command.tag == tag) return &command;
    }
    return nullptr;
}

bool validateEdit(const EditCommand& command, MRVMainWindowController& main) {
    // A focused field decides alone: with no text selected in it, copy is disabled even if the
    // list could copy.
    if (QLineEdit* field = focusedTextField(main)) return command.fieldTakes(*field);
    // The null check comes first because the name is turned into a string_view, which cannot be
    // made from null.
    return command.listAction != nullptr && main.listView() != nullptr &&
           main.listView()->validateUserInterfaceItem(command.listAction);
}

void performEdit(const EditCommand& command, MRVMainWindowController& main) {
    // Checks again, as the focus or selection may have changed since the item was enabled. It also
    // ensures that, without a field, the list and its action name below are not null.
    if (!validateEdit(command, main)) return;
    if (QLineEdit* field = focusedTextField(main)) return command.inField(*field);
    MRVListView& list = *main.listView();
    const std::string_view action = command.listAction;
    if (action == "copy:") list.copy_();
    if (action == "paste:") list.paste_();
    if (action == "delete:") list.delete_();
    if (action == "selectAll:") list.selectAll();
}

void connectColumnItems(QMenu& view, int submenuTag, const char* action,
                        MRVMainWindowController& main) {
    QAction* entry = directItem(view, submenuTag);
    QMenu* submenu = entry != nullptr ? entry->menu() : nullptr;
    if (submenu == nullptr) return;
    const bool columns = std::string_view(action) == "toggleColumnByTag:";
    // Connects the items present now; items added to the submenu later are not connected.
    for (QAction* item : submenu->actions()) {
        const int tag = platform::ui::tagOf(*item);
        QObject::connect(item, &QAction::triggered, [&main, tag, columns] {
            if (columns) {
                main.toggleColumnByTag(tag);
            } else {
                main.sortByTag(tag);
            }
        });
    }
    // The validator keeps the action pointer itself, so callers must pass a string that stays
    // alive, as the literals below do.
    platform::ui::setMenuValidator(*submenu, [&main, action](QAction& item) {
        bool checked = false;
        const bool enabled = main.validateMenuItem(action, platform::ui::tagOf(item), &checked);
        item.setChecked(checked);
        return enabled;
    });
}

}  // namespace

void mrvConnectEditMenu(QMenu& edit, MRVAddressDocument& document, MRVMainWindowController& main) {
    onItem(edit, 1, [&document] { document.undoManager().undo(); });
    onItem(edit, 2, [&document] { document.undoManager().redo(); });
    for (const EditCommand& command : kEditCommands) {
        onItem(edit, command.tag, [&main, &command] { performEdit(command, main); });
    }
    platform::ui::setMenuValidator(edit, [&document, &main](QAction& item) {
        const int tag = platform::ui::tagOf(item);
        if (tag == 1) return document.undoManager().canUndo();
        if (tag == 2) return document.undoManager().canRedo();
        const EditCommand* command = editCommandOf(tag);
        // Items with a tag outside the table stay enabled.
        return command == nullptr || validateEdit(*command, main);
    });
}

void mrvConnectViewMenu(QMenu& view, MRVMainWindowController& main) {
    onItem(view, 1, [&main] {
        // The toolbar is asked for at each click, so one that is created or replaced later is
        // still found.
        if (auto* toolbar = main.toolbar()) toolbar->setVisible(!toolbar->isVisible());
    });
    onItem(view, 2, [&main] {
        if (auto* toolbar = main.toolbar()) toolbar->runCustomizationPalette();
    });
    connectColumnItems(view, 3, "toggleColumnByTag:", main);
    connectColumnItems(view, 4, "sortByTag:", main);
    platform::ui::setMenuValidator(view, [&main](QAction& item) {
        const int tag = platform::ui::tagOf(item);
        auto* toolbar = main.toolbar();
        if (tag == 1) return toolbar != nullptr;
        if (tag == 2) return toolbar != nullptr && toolbar->allowsUserCustomization();
        // The entries of the two submenus stay enabled; the items inside them have validators of
        // their own.
        return true;
    });
}

void mrvConnectToolMenu(QMenu& tool, MRVAddressDocument& document, MRVMainWindowController& main) {
    // The submenu is filled once, when the menu is connected.
    if (QAction* entry = directItem(tool, 1); entry != nullptr && entry->menu() != nullptr) {
        main.fillDeviceNewSubmenu(*entry->menu());
    }
    if (QAction* entry = directItem(tool, 2); entry != nullptr && entry->menu() != nullptr) {
        main.fillMyFaxNewSubmenu(*entry->menu());
    }
    onItem(tool, 3, [&main] {
        if (main.listView() != nullptr &&
            main.listView()->validateUserInterfaceItem("btnEditListView:")) {
            // Null marks the call as coming from a menu, so the list does not ask for a
            // double-clicked row.
            main.listView()->btnEditListView(nullptr);
        }
    });
    onItem(tool, 4, [&document] { document.editEmailSettings(); });
    platform::ui::setMenuValidator(tool, [&document, &main](QAction& item) {
        const int tag = platform::ui::tagOf(item);
        if (tag == 3) {
            return main.listView() != nullptr &&
                   main.listView()->validateUserInterfaceItem("btnEditListView:");
        }
        // An empty answer from the document counts as enabled.
        if (tag == 4)
            return document.validateUserInterfaceItem("editEmailSettings:").value_or(true);
        return true;
    });
}

void mrvConnectWindowMenu(QMenu& window, MRVMainWindowController& main) {
    onItem(window, 1, [&main] {
        if (QWidget* shown = main.window()) shown->showMinimized();
    });
    onItem(window, 2, [&main] {
        QWidget* shown = main.window();
        if (shown == nullptr) return;
        if (shown->isMaximized()) {
            shown->showNormal();
        } else {
            shown->showMaximized();
        }
    });
    onItem(window, 3, [&main] {
        // The top-level widgets also include hidden ones, popups and tooltips, so only visible,
        // unminimized windows and dialogs are raised.
        for (QWidget* other : QApplication::topLevelWidgets()) {
            if (other->isVisible() && !other->isMinimized() && other->isWindow() &&
                (other->windowType() == Qt::Window || other->windowType() == Qt::Dialog)) {
                other->raise();
            }
        }
        // The window of the menu stays the key window.
        if (QWidget* shown = main.window()) {
            // Raised after the others, so it ends up in front of them.
            shown->raise();
            shown->activateWindow();
        }
    });
}

// Minimizes the visible windows and dialogs instead of hiding them; popups and tooltips are left
// alone.
void mrvHideApplication() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() &&
            (window->windowType() == Qt::Window || window->windowType() == Qt::Dialog)) {
            window->showMinimized();
        }
    }
}
