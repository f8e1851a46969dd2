/*
 * Builds the menu bar from static tables in two passes. The first creates menus and items that
 * carry a tag but an empty title, then attaches the standard shortcuts. The second walks the same
 * tables, finds what was built by its tag and sets the texts. Tags are the one link between the
 * passes, so building has to come before titling, and a changed tag must change wherever the code
 * tests for it. Titling adds nothing to the bar and can be repeated; entries it cannot find are
 * skipped.
 */
#include "Contavel/AddBookClass/MRVApplicationMenu.h"

#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "Contavel/Common/MRVEditorUI.h"
#include "platform/bundle/Bundle.h"
#include "platform/bundle/BundleResources.h"
#include "platform/ui/menu/Menu.h"
#include "platform/ui/window/Layout.h"

namespace {

// One menu entry: its tag within the parent menu, the string-table key of its title, and the text
// handed along as the fallback. The pointers are not owned; the tables below fill them with string
// literals.
struct Title {
    int tag;
    const char* key;
    const char* fallback;
};

struct MenuTitles {
    int tag;
    const char* key;  // of the menu and its bar item
    const char* fallback;
    std::vector<Title> items;
};

// Rows and their items are created in the order listed here, which is separate from the tag order:
// File shows tags 1, 10, 8, 9 and so on. Moving a line changes just the display position, while
// changing a tag breaks the lookups, the shortcut table and the special cases for View and Tool.
// The table is built on the first call and shared afterwards.
const std::vector<MenuTitles>& menus() {
    static const std::vector<MenuTitles> table = {
        {10,
         nullptr,  // the application's name
         "Contavel",
         {{1, "MainMenu.Application.About", "About Contavel"},
          {2, "MainMenu.Application.Environmental", "Environmental Settings..."},
          {3, "MainMenu.Application.HideAddressBook", "Hide Contavel"},
          // No Hide Others (4) or Show All (5): an X client hides and shows only its own
          // windows.
          {6, "MainMenu.Application.Quit", "Quit Contavel"}}},
        {20,
         "MainMenu.File.Menu",
         "File",
         {{1, "MainMenu.File.Check", "Check for Updated Information"},
          {10, "MainMenu.File.ChangeDevice", "Change Device to Connect..."},
          {8, "MainMenu.File.NewMyFaxFile", "New PC Fax Address Book File..."},
          {9, "MainMenu.File.OpenMyFaxFile", "Open PC Fax Address Book File..."},
          {2, "MainMenu.File.Import", "Import..."},
          {11, "MainMenu.File.ImportLDAP", "Import(LDAP)..."},
          {3, "MainMenu.File.Export", "Export..."},
          {4, "MainMenu.File.Backup", "Backup Printer Address Book..."},
          {5, "MainMenu.File.Restore", "Restore Printer Address Book..."},
          {6, "MainMenu.File.Close", "Close"},
          {7, "MainMenu.File.Save", "Save"}}},
        {30,
         "MainMenu.Edit.Menu",
         "Edit",
         {{1, "MainMenu.Edit.Undo", "Undo"},
          {2, "MainMenu.Edit.Redo", "Redo"},
          {3, "MainMenu.Edit.Cut", "Cut"},
          {4, "MainMenu.Edit.Copy", "Copy"},
          {5, "MainMenu.Edit.Paste", "Paste"},
          {6, "MainMenu.Edit.Delete", "Delete"},
          {7, "MainMenu.Edit.SelectAll", "Select All"}}},
        {40,
         "MainMenu.View.Menu",
         "View",
         {{1, "MainMenu.View.ShowHide", "Show/Hide Toolbar"},
          {2, "MainMenu.View.Customize", "Customize Toolbar..."},
          {3, "MainMenu.View.Columns", "Columns"},
          {4, "MainMenu.View.Sort", "Sort"}}},
        {50,
         "MainMenu.Tool.Menu",
         "Tool",
         {{1, "MainMenu.Tool.New", "New (Printer Address Book)"},
          {2, "MainMenu.Tool.New.MyFax", "New (PC Fax Address Book)"},
          {3, "MainMenu.Tool.Edit", "Edit..."},
          {4, "MainMenu.Tool.E-Mail.Settings", "Email Message Settings..."}}},
        {60,
         "MainMenu.Window.Menu",
         "Window",
         {{1, "MainMenu.Window.Minimize", "Minimize"},
          {2, "MainMenu.Window.Zoom", "Zoom"},
          {3, "MainMenu.Window.Front", "Bring All to Front:"}}},
        {70, "MainMenu.Help.Menu", "Help", {{1, "MainMenu.Help.Help", "Contavel Help"}}},
    };
    return table;
}

// The list columns in the order of the Sort menu; `column` marks those the Columns menu lists.
struct ColumnTitle {
    Title title;
    bool column;
};

// Both View submenus use these tags, so tag 2 is "ID" under Columns as well as under Sort. Sort
// gets all 18 rows and Columns the 14 marked true. Position and tag differ: "Index Key" is the
// fifth row but has tag 18.
const std::vector<ColumnTitle>& columns() {
    static const std::vector<ColumnTitle> table = {
        {{0, "MainMenu.View.Sort.Type", "Type"}, false},
        {{1, "MainMenu.View.Sort.RegisterGroup", "Register / Group"}, false},
        {{2, "MainMenu.View.Sort.ID", "ID"}, true},
        {{3, "MainMenu.View.Sort.Name", "Name"}, true},
        {{18, "MainMenu.View.Sort.IndexKey", "Index Key"}, false},
        {{17, "MainMenu.View.Sort.Favorite", "Favorite"}, false},
        {{4, "MainMenu.View.Sort.Information", "Register / Group Information"}, true},
        {{5, "MainMenu.View.Sort.UpdatedOn", "Updated On"}, true},
        {{6, "MainMenu.View.Sort.Phone", "Phone Number"}, true},
        {{7, "MainMenu.View.Sort.E-Mail", "Email Address"}, true},
        {{8, "MainMenu.View.Sort.ServerType", "Server Type"}, true},
        {{9, "MainMenu.View.Sort.ServerName", "Server Name"}, true},
        {{10, "MainMenu.View.Sort.ShareName", "Share Name"}, true},
        {{11, "MainMenu.View.Sort.Path", "Path"}, true},
        {{12, "MainMenu.View.Sort.LoginName", "Login Name"}, true},
        {{13, "MainMenu.View.Sort.PortNumber", "Port Number"}, true},
        {{14, "MainMenu.View.Sort.Company", "Company"}, true},
        {{15, "MainMenu.View.Sort.Note", "Note"}, true},
    };
    return table;
}

// The platform's standard keys, by menu and item tag.
struct KeyEquivalent {
    int menu;
    int item;
    QKeySequence::StandardKey key;
};

// Both tags are needed to name an item, because item tags restart in each menu: tag 6 is Quit in
// menu 10, Close in menu 20 and Delete in menu 30.
constexpr KeyEquivalent kKeyEquivalents[] = {
    {10, 6, QKeySequence::Quit},   {20, 8, QKeySequence::New},       {20, 6, QKeySequence::Close},
    {20, 7, QKeySequence::Save},   {30, 1, QKeySequence::Undo},      {30, 2, QKeySequence::Redo},
    {30, 3, QKeySequence::Cut},    {30, 4, QKeySequence::Copy},      {30, 5, QKeySequence::Paste},
    {30, 6, QKeySequence::Delete}, {30, 7, QKeySequence::SelectAll},
};

// The name the application menu carries: the bundle's, as the system shows it.
std::string applicationName(const char* fallback) {
    // The fallback is used in three cases: no main bundle, a bundle without the name entry, and an
    // entry that is empty.
    const auto bundle = platform::mainBundle();
    const auto name = bundle ? platform::infoDictionaryText(*bundle, "CFBundleName") : std::nullopt;
    return name && !name->empty() ? *name : fallback;
}

// A direct item of the menu or bar: tags repeat from one menu to the next.
QAction* directItem(const QWidget& menu, int tag) {
    // Looks at this widget's own actions and does not descend into submenus. Tag 1 occurs in all
    // seven menus, so a deeper search could return an item of the wrong menu. The first match
    // wins, and callers must expect null.
    for (QAction* item : menu.actions()) {
        if (platform::ui::tagOf(*item) == tag) return item;
    }
    return nullptr;
}

// Accepts null so that the result of directItem can be passed straight in; an item that was never
// built is simply left out.
void setTitle(QAction* item, const Title& title) {
    if (item != nullptr) {
        item->setText(QString::fromStdString(mrvUIString(title.key, title.fallback)));
    }
}

// Titles the entries inside Columns (tag 3) and Sort (tag 4). The rows skipped for Columns are the
// same ones the builder skips, so the two conditions must stay in step.
void titleColumnMenus(QMenu& view) {
    for (int menuTag : {3, 4}) {
        QAction* entry = directItem(view, menuTag);
        QMenu* submenu = entry != nullptr ? entry->menu() : nullptr;
        if (submenu == nullptr) continue;
        for (const ColumnTitle& column : columns()) {
            if (menuTag == 3 && !column.column) continue;
            setTitle(directItem(*submenu, column.title.tag), column.title);
        }
    }
}

}  // namespace

void mrvBuildApplicationMenu(QMenuBar& bar) {
    // Building again would add menus with tags already in use, and directItem would find just the
    // first of each pair, leaving the copies untitled.
    if (!bar.actions().isEmpty()) return;
    for (const MenuTitles& menu : menus()) {
        QMenu* submenu = platform::ui::addSubmenu(bar, "", menu.tag);
        for (const Title& item : menu.items) {
            // In View, tags 3 and 4 are the Columns and Sort submenus, filled from the column
            // table instead of from the item list.
            if (menu.tag == 40 && (item.tag == 3 || item.tag == 4)) {
                QMenu* list = platform::ui::addSubmenu(*submenu, "", item.tag);
                for (const ColumnTitle& column : columns()) {
                    if (item.tag == 3 && !column.column) continue;
                    // Checked while its column is shown or the list is sorted by it.
                    platform::ui::addMenuItem(*list, "", column.title.tag)->setCheckable(true);
                }
                // The submenu's own entry already carries the item's tag; going on to the plain
                // case would add a second entry with the same tag.
                continue;
            }
            // Tool's two "New" submenus are the main window's to fill.
            if (menu.tag == 50 && (item.tag == 1 || item.tag == 2)) {
                platform::ui::addSubmenu(*submenu, "", item.tag);
                continue;
            }
            platform::ui::addMenuItem(*submenu, "", item.tag);
        }
    }
    // Runs after the building loop because it finds items through the finished bar. A pair such as
    // {20, 7} is resolved in two steps: menu 20 in the bar, then item 7 in that menu, here Save. A
    // pair that leads nowhere is skipped.
    for (const KeyEquivalent& equivalent : kKeyEquivalents) {
        QAction* menu = directItem(bar, equivalent.menu);
        QAction* item = menu && menu->menu() ? directItem(*menu->menu(), equivalent.item) : nullptr;
        // Sets the whole list of bindings the platform has for the standard key, which may hold
        // several sequences or none.
        if (item != nullptr) item->setShortcuts(equivalent.key);
    }
}

void mrvSetApplicationMenuTitles(QWidget& bar) {
    for (const MenuTitles& menu : menus()) {
        QAction* entry = directItem(bar, menu.tag);
        QMenu* submenu = entry != nullptr ? entry->menu() : nullptr;
        if (entry != nullptr) {
            // The application menu is the one row with a null key; its title comes from the bundle
            // and not from the string table.
            const QString title = QString::fromStdString(
                menu.key ? mrvUIString(menu.key, menu.fallback) : applicationName(menu.fallback));
            entry->setText(title);
            if (submenu != nullptr) submenu->setTitle(title);
        }
        // A bar item without a submenu has its own title by now, but there is nothing below it to
        // title.
        if (submenu == nullptr) continue;
        for (const Title& item : menu.items) setTitle(directItem(*submenu, item.tag), item);
        // The loop above titled the Columns and Sort entries themselves; their contents lie one
        // level deeper, where directItem on the View menu does not reach.
        if (menu.tag == 40) titleColumnMenus(*submenu);
    }
}
