/*
 * Builds the settings window with its controls and menu bar, and registers under an outlet name
 * what the controller looks up. One table of menus drives two passes: buildMenuBar creates the
 * items with their fallback titles, and setupMenuTitles later puts the looked-up titles in their
 * place. The tags join the two passes, and the controller connects its actions by the same
 * numbers, so the window must be built before either is done.
 */
#include "Keyporter/MRVSetupLayout.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "Keyporter/MRVSetupTexts.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/menu/Menu.h"
#include "platform/ui/window/Layout.h"

namespace {

// A tag needs to be unique only within its menu: 1 is About, Undo, Close and Help in turn.
struct Item {
    int tag;
    const char* key;
    const char* fallback;
};

struct MenuTable {
    int tag;          // of the menu's item in the bar
    const char* key;  // of the menu's title; none for the application menu
    const char* fallback;
    std::vector<Item> items;
};

// Built at the first call and shared by both passes, so an item added here is created and titled
// without further code. Its action still has to be connected in the controller.
const std::vector<MenuTable>& menuTables() {
    static const std::vector<MenuTable> tables = {
        {0,
         nullptr,
         "Quillmere",
         {{1, "Menu.Application.AboutApplication.ItemTitle", "About Quillmere"},
          {2, "Menu.Application.HideApplication.ItemTitle", "Hide Quillmere"},
          {3, "Menu.Application.HideOthers.ItemTitle", "Hide Others"},
          {4, "Menu.Application.ShowAll.ItemTitle", "Show All"},
          {5, "Menu.Application.QuitApplication.ItemTitle", "Quit Quillmere"}}},
        {10,
         "Menu.Edit.ItemTitle",
         "Edit",
         {{1, "Menu.Edit.Undo.ItemTitle", "Undo"},
          {2, "Menu.Edit.Redo.ItemTitle", "Redo"},
          {3, "Menu.Edit.Cut.ItemTitle", "Cut"},
          {4, "Menu.Edit.Copy.ItemTitle", "Copy"},
          {5, "Menu.Edit.Paste.ItemTitle", "Paste"},
          {6, "Menu.Edit.Delete.ItemTitle", "Delete"},
          {7, "Menu.Edit.SelectAll.ItemTitle", "Select All"}}},
        {20,
         "Menu.Window.ItemTitle",
         "Window",
         {{1, "Menu.Window.Close.ItemTitle", "Close"},
          {2, "Menu.Window.Minimize.ItemTitle", "Minimize"},
          {3, "Menu.Window.Zoom.ItemTitle", "Zoom"},
          {4, "Menu.Window.BringAllToFront.ItemTitle", "Bring All To Front"}}},
        {30,
         "Menu.Help.ItemTitle",
         "Help",
         {{1, "Menu.Help.ApplicationHelp.ItemTitle", "Quillmere Help"}}},
    };
    return tables;
}

void buildMenuBar(QMenuBar& bar) {
    for (const MenuTable& table : menuTables()) {
        QMenu* menu = platform::ui::addSubmenu(bar, table.fallback, table.tag);
        for (const Item& item : table.items)
            platform::ui::addMenuItem(*menu, item.fallback, item.tag);
    }
}

// addOutlet hands back the widget it was given, so a button can be made, registered and placed in
// one expression.
QPushButton* button(platform::ui::Layout& layout, const char* name, const char* title) {
    return layout.addOutlet(name, new QPushButton(title));
}

}  // namespace

void buildSetupWindowLayout(platform::ui::Layout& layout) {
    // The pointer owns the window until the last line; the outlets refer to the same object, which
    // stays in place when ownership moves.
    auto window = std::make_unique<QMainWindow>();
    layout.addOutlet("window", window.get());
    layout.addOutlet("mainMenu", window->menuBar());
    buildMenuBar(*window->menuBar());

    auto* content = new QWidget;
    // The column belongs to the content widget, so the controls placed in it become that widget's
    // children and are deleted with it.
    auto* column = new QVBoxLayout(content);
    auto* folderRow = new QGridLayout;
    // The label spans both columns of row 0; the field and the Browse button share row 1.
    folderRow->addWidget(layout.addOutlet("outputFolderLabel", new QLabel("Output Destination:")),
                         0, 0, 1, 2);
    folderRow->addWidget(layout.addOutlet("outputFolderField", new platform::ui::TextField), 1, 0);
    folderRow->addWidget(button(layout, "browseButton", "Browse..."), 1, 1);
    column->addLayout(folderRow);
    column->addWidget(
        layout.addOutlet("openApplicationCheck", new QCheckBox("Open the Output Image File")));
    // Made with an outlet like the others, then hidden by the controller's setupControlTitles.
    column->addWidget(layout.addOutlet("sRGBConversionCheck", new QCheckBox("sRGB")));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(layout, "defaultsButton", "Defaults"));
    // The stretch takes the spare width, which keeps Defaults at the left and Cancel and OK at the
    // right.
    buttons->addStretch();
    buttons->addWidget(button(layout, "cancelButton", "Cancel"));
    buttons->addWidget(button(layout, "okButton", "OK"));
    column->addLayout(buttons);
    window->setCentralWidget(content);
    window->resize(460, 170);
    // Comes last, because the local pointer is empty after the move.
    layout.setWindow(std::move(window));
}

void setupMenuTitles(QMenuBar& bar) {
    for (const MenuTable& table : menuTables()) {
        QAction* barItem = platform::ui::itemWithTag(bar, table.tag);
        // A missing menu is skipped, so the others still get their titles.
        if (barItem == nullptr || barItem->menu() == nullptr) continue;
        // The application menu has no key and keeps "Quillmere" in the bar; its items are still
        // looked up.
        if (table.key != nullptr)
            barItem->setText(QString::fromStdString(setupUIString(table.key, table.fallback)));
        for (const Item& item : table.items) {
            platform::ui::setTitleOfItemWithTag(*barItem->menu(), item.tag,
                                                setupUIString(item.key, item.fallback));
        }
    }
}
