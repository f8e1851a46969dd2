/*
 * Builds the address book's main window in code and describes the columns of its list. A static
 * table holds one row per column; mrvMainWindowListColumns turns it into TableColumn values, and a
 * separate rule says which tags start out in the list. The registered lambda creates the window,
 * nests the split views and names controls and menus as outlets, so that other code can reach them
 * by name. The finished window is handed to the Layout last.
 */
#include "Contavel/AddBookClass/MainWindow/MRVMainWindowLayout.h"

#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QVBoxLayout>

#include "Contavel/AddBookClass/MainWindow/MRVListView.h"
#include "Contavel/AddBookClass/MainWindow/MRVTreeView.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "platform/ui/controls/PopUpButton.h"
#include "platform/ui/controls/SplitView.h"
#include "platform/ui/controls/StyledTextView.h"
#include "platform/ui/menu/Menu.h"
#include "platform/ui/window/Layout.h"

namespace {

using platform::ui::SortDescriptor;
using platform::ui::TableColumn;

// A null titleKey means defaultTitle is used without a lookup, and a null sortKey leaves the
// column without a sort descriptor.
struct ColumnSpec {
    const char* identifier;
    const char* titleKey;
    const char* defaultTitle;
    const char* sortKey;
    int width;
};

// The position in this table is the column's tag, so moving a row shifts the tags that the port
// override and mrvMainWindowLayoutShowsColumn use as plain numbers.
const ColumnSpec kColumns[17] = {
    {"typeString", nullptr, "", "typeString", 40},
    {"groupString", nullptr, "", "groupString", 40},
    {"numberString", "ListViewTable.NumberColumn", "ID", "number", 50},
    {"name", "ListViewTable.NameColumn", "Register / Group", "name", 150},
    {"information", "ListViewTable.InformationColumn", "Register / Group Information",
     "information", 180},
    {"timestampString", "ListViewTable.TimestampColumn", "Updated On", "timestampStringForSorting",
     130},
    {"faxNumber", "ListViewTable.FaxNumberColumn", "Phone Number", "faxNumber", 120},
    {"mailAddress", "ListViewTable.MailAddressColumn", "Email Address", "mailAddress", 150},
    {"serverTypeString", "ListViewTable.ServerTypeColumn", "Server Type", "serverTypeString", 90},
    {"server", "ListViewTable.ServerColumn", "Server Name / IP Address", "server", 150},
    {"share", "ListViewTable.ShareColumn", "Share Name", "share", 100},
    {"path", "ListViewTable.PathColumn", "Path", "path", 100},
    {"user", "ListViewTable.UserColumn", "Login Name", "user", 100},
    {"portString", "ListViewTable.PortColumn", "Port Number", "number", 80},
    {"company", "ListViewTable.CompanyColumn", "Company", "company", 120},
    {"memo", "ListViewTable.MemoColumn", "Note", "memo", 150},
    {"communicate", nullptr, "", nullptr, 60},
};

template <class T>
T* outlet(platform::ui::Layout& layout, const char* name, T* control) {
    return layout.addOutlet(name, control);
}

}  // namespace

// Fills the columns in tag order, then replaces one prototype: the table gives tag 13 the key
// "number", and the line after the loop changes it to "portString".
std::array<TableColumn, 17> mrvMainWindowListColumns() {
    std::array<TableColumn, 17> columns;
    for (std::size_t tag = 0; tag < columns.size(); ++tag) {
        const ColumnSpec& spec = kColumns[tag];
        columns[tag].identifier = spec.identifier;
        columns[tag].title =
            spec.titleKey ? mrvUIString(spec.titleKey, spec.defaultTitle) : spec.defaultTitle;
        columns[tag].width = spec.width;
        if (spec.sortKey) columns[tag].sortDescriptorPrototype = SortDescriptor{spec.sortKey, true};
    }
    // The port column sorts by its own text.
    columns[13].sortDescriptorPrototype = SortDescriptor{"portString", true};
    return columns;
}

// 5 gives true, 6 gives false, and so does a tag outside the table such as -1 or 17. The widths of
// the columns shown add up to 650, within the 700 given to the right pane.
bool mrvMainWindowLayoutShowsColumn(int tag) { return (tag >= 0 && tag <= 5) || tag == 16; }

void mrvRegisterMainWindowLayout() {
    platform::ui::registerLayout("MainWindow", [](platform::ui::Layout& layout) {
        auto window = std::make_unique<QMainWindow>();
        window->resize(900, 560);
        auto* central = new QWidget(window.get());
        auto* column = new QVBoxLayout(central);
        column->setContentsMargins(0, 0, 0, 0);
        auto* split = outlet(layout, "splitView", new platform::ui::SplitView(Qt::Horizontal));
        split->addSubview(outlet(layout, "treeView", new MRVTreeView), true);

        auto* right = new platform::ui::SplitView(Qt::Vertical);
        auto* listPane = new QWidget;
        auto* stack = new QGridLayout(listPane);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->addWidget(outlet(layout, "listView", new MRVListView), 0, 0);
        // Shares grid cell 0,0 with the list view. Being added later, it lies on top, and its
        // filled background covers the list while it is shown.
        auto* message = outlet(layout, "messageView", new QWidget);
        message->setAutoFillBackground(true);
        auto* messageLayout = new QVBoxLayout(message);
        auto* messageField = outlet(layout, "messageField", new QLabel);
        messageField->setAlignment(Qt::AlignCenter);
        messageField->setWordWrap(true);
        messageLayout->addWidget(messageField);
        message->hide();
        stack->addWidget(message, 0, 0);
        right->addSubview(listPane, false);
        right->addSubview(outlet(layout, "detailView", new platform::ui::StyledTextView), false);
        right->setSizes({360, 140});
        split->addSubview(right, false);
        split->setSizes({200, 700});
        // The stretch of 1 gives spare height to the split view, so the status label keeps its own
        // height.
        column->addWidget(split, 1);
        column->addWidget(outlet(layout, "statusField", new QLabel));
        window->setCentralWidget(central);

        outlet(layout, "newDevicesPopUp", new platform::ui::PullDownButton("", central));
        outlet(layout, "newMinePopUp", new platform::ui::PullDownButton("", central));
        // Looks the buttons up by name, so both must be registered before this loop.
        // newDevicesPopUp gets the five tags of the array; newMinePopUp gets 5 + 0 = 5 and 5 + 1 =
        // 6.
        for (const char* name : {"newDevicesPopUp", "newMinePopUp"}) {
            auto* button = static_cast<QWidget*>(layout.outlet(name));
            auto& menu = static_cast<platform::ui::PullDownButton*>(button)->menu();
            const int items = std::string_view(name) == "newDevicesPopUp" ? 5 : 2;
            const int tags[] = {102, 302, 1, 3, 4};
            for (int i = 0; i < items; ++i) {
                platform::ui::addMenuItem(menu, "", items == 5 ? tags[i] : 5 + i);
            }
        }

        auto* listMenu = outlet(layout, "menuForListView", new QMenu(window.get()));
        platform::ui::addSubmenu(*listMenu, "", 1);
        platform::ui::addSubmenu(*listMenu, "", 13);
        listMenu->addSeparator();
        for (int tag : {2, 3, 4, 5}) platform::ui::addMenuItem(*listMenu, "", tag);
        listMenu->addSeparator();
        QMenu* membership = platform::ui::addSubmenu(*listMenu, "", 6);
        // The outlet is the action that stands for the submenu in its parent menu, so the whole
        // entry can be enabled or hidden through it.
        outlet(layout, "beMemberMenuItem", membership->menuAction());
        platform::ui::addMenuItem(*listMenu, "", 7);

        auto* treeMenu = outlet(layout, "menuForTreeView", new QMenu(window.get()));
        for (int tag : {10, 20, 30, 40, 50, 60}) platform::ui::addSubmenu(*treeMenu, "", tag);
        auto* toolbarMenu = outlet(layout, "menuForToolbar", new QMenu(window.get()));
        platform::ui::addSubmenu(*toolbarMenu, "", 1);
        platform::ui::addSubmenu(*toolbarMenu, "", 2);
        // Must stay last: the move empties window, and the menus above need window.get() as their
        // parent.
        layout.setWindow(std::move(window));
    });
}
