// The main window's toolbar (from the "Toolbar" definition: labels, images, actions, the two
// "New" pull-downs and the search field) and the titles of its menus from the table "UI".
#include <QHBoxLayout>
#include <QLineEdit>

#include "Contavel/AddBookClass/MainWindow/MRVMainWindowController.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "platform/bundle/Bundle.h"
#include "platform/bundle/BundleResources.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/ui/menu/Menu.h"

using platform::ui::ToolbarItem;

namespace {

// These three identifiers get special treatment: the first two carry a pull-down, the last a text
// field. An item with any other identifier in the definition is a plain image with an action.
constexpr char kDeviceDataItem[] = "ID_DEVICE_DATA";
constexpr char kMyFaxDataItem[] = "ID_MY_FAX_DATA";
constexpr char kSearchItem[] = "IDC_TXT_DIMINISH";

// A null entry, a missing key and a value that is not a string all give an empty string, so
// callers need no checks of their own.
std::string textIn(const platform::PlistValue* entry, std::string_view key) {
    const auto* value = entry ? entry->find(key) : nullptr;
    return value && value->asString() ? *value->asString() : std::string();
}

// Keeps the order of the list, which is the order handed to the toolbar. Entries that are not
// strings are skipped, and a missing key or a value that is not an array gives an empty list.
std::vector<std::string> identifiersIn(const platform::PlistValue& defs, std::string_view key) {
    std::vector<std::string> identifiers;
    const auto* list = defs.find(key);
    if (list == nullptr || list->asArray() == nullptr) return identifiers;
    for (const auto& entry : *list->asArray()) {
        if (entry.asString()) identifiers.push_back(*entry.asString());
    }
    return identifiers;
}

// Empty when there is no main bundle or it has no image of that name; callers test for empty
// before they build an icon.
std::string imagePath(const std::string& name) {
    const auto bundle = platform::mainBundle();
    const auto image = bundle ? platform::imageNamed(*bundle, name) : std::nullopt;
    return image ? image->path : std::string();
}

void setTitle(QMenu& menu, int tag, std::string_view key, std::string_view fallback) {
    platform::ui::setTitleOfItemWithTag(menu, tag, mrvUIString(key, fallback));
}

}  // namespace

// Needs a QMainWindow to attach to; with any other window toolbar_ is left as it was. The
// controller is the toolbar's delegate, so the items come from the callbacks below.
void MRVMainWindowController::setUpToolbar() {
    auto* mainWindow = dynamic_cast<QMainWindow*>(window());
    if (mainWindow == nullptr) return;
    toolbar_ = std::make_unique<platform::ui::Toolbar>("MainWindow", *mainWindow);
    toolbar_->setIconsOnly(true);
    toolbar_->setAllowsUserCustomization(true);
    toolbar_->setAutosavesConfiguration(true);
    toolbar_->setDelegate(this);
}

// Builds one item from its dictionary under "Items"; an identifier without a dictionary there
// gives nullptr. Label, tool tip and action are set the same way for each item, then the
// identifier decides between a pull-down, a search field and a plain image.
std::unique_ptr<ToolbarItem>
MRVMainWindowController::toolbar_itemForItemIdentifier_willBeInsertedIntoToolbar(
    platform::ui::Toolbar&, const std::string& identifier, bool willBeInserted) {
    const auto* items = toolbarDefs_.find("Items");
    const auto* entry = items ? items->find(identifier) : nullptr;
    if (entry == nullptr || entry->asDictionary() == nullptr) return nullptr;
    auto item = std::make_unique<ToolbarItem>(identifier);
    item->label = mrvMessageText(textIn(entry, "LabelKey"));
    item->paletteLabel = item->label;
    item->toolTip = item->label;
    const std::string action = textIn(entry, "Action");
    // The action name is captured by value because the closure outlives this call. The tag is read
    // from the sender when the item is used, not now.
    item->action = [this, action](ToolbarItem& sender) { performAction(action, sender.tag); };
    const std::string image = imagePath(textIn(entry, "ImageName"));
    if (identifier == kDeviceDataItem || identifier == kMyFaxDataItem) {
        // The customisation palette asks for the label only.
        if (!willBeInserted) return item;
        // The controller keeps one pull-down of each sort and lends it to the item, so a second
        // item for the same identifier is refused while the first still holds it.
        auto* popUp = identifier == kDeviceDataItem ? newDevicesPopUp_ : newMinePopUp_;
        // Out of the toolbar the pull-down has no parent; it is in the toolbar only once.
        if (popUp == nullptr || popUp->parent() != nullptr) return nullptr;
        if (!image.empty()) popUp->setIcon(QIcon(QString::fromStdString(image)));
        popUp->setIconSize(QSize(32, 32));
        // Called for its effect, not its result: it retitles and refills the submenu in
        // menuForToolbar_ that belongs to this item, index 0 for the printer address book and 1
        // for the PC fax one.
        toolbarMenuForm(identifier == kDeviceDataItem ? 0 : 1);
        // The toolbar deletes an item's view when it takes the item out; the holder goes, the
        // pull-down is taken back first (toolbarDidRemoveItem).
        auto* holder = new QWidget;
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(popUp);
        // Qt hides a widget when its parent changes, and this one may have been detached by an
        // earlier removal, so it is shown explicitly.
        popUp->show();
        item->view = holder;
        // Equal minimum and maximum sizes keep the pull-down from being stretched.
        item->minSize = QSize(52, 32);
        item->maxSize = QSize(52, 32);
    } else if (identifier == kSearchItem) {
        // searchField_ is not set here; toolbarWillAddItem does that once the item is really being
        // added.
        auto* field = new platform::ui::TextField;
        field->setClearButtonEnabled(true);
        field->setFixedHeight(22);
        item->view = field;
        // Only the width can vary, from 80 to 256; the height stays at the 22 fixed on the field.
        item->minSize = QSize(80, 22);
        item->maxSize = QSize(256, 22);
    } else {
        item->imagePath = image;
    }
    return item;
}

std::vector<std::string> MRVMainWindowController::toolbarDefaultItemIdentifiers(
    platform::ui::Toolbar&) {
    return identifiersIn(toolbarDefs_, "DefaultItems");
}

std::vector<std::string> MRVMainWindowController::toolbarAllowedItemIdentifiers(
    platform::ui::Toolbar&) {
    return identifiersIn(toolbarDefs_, "AllowedItems");
}

// Makes the field of an added search item the live one. If the view is not a TextField the cast
// yields null, searchField_ is cleared and nothing is connected.
void MRVMainWindowController::toolbarWillAddItem(platform::ui::Toolbar&, ToolbarItem& item) {
    if (item.itemIdentifier() != kSearchItem) return;
    searchField_ = dynamic_cast<platform::ui::TextField*>(item.view);
    if (searchField_ == nullptr) return;
    searchField_->setDelegate(this);
    // Read each time the field is added, so a changed setting takes effect when the search item is
    // next put into the toolbar.
    wholeSearchStrings_ = platform::defaults::UserDefaults::standardUserDefaults().boolForKey(
        "ToolbarSendsWholeSearchString");
    // Return runs the search whatever wholeSearchStrings_ says.
    QObject::connect(searchField_, &QLineEdit::returnPressed, [this] { search(); });
}

// Undoes what adding an item set up, before its view goes away.
void MRVMainWindowController::toolbarDidRemoveItem(platform::ui::Toolbar&, ToolbarItem& item) {
    if (item.itemIdentifier() == kDeviceDataItem || item.itemIdentifier() == kMyFaxDataItem) {
        auto* popUp = item.itemIdentifier() == kDeviceDataItem ? newDevicesPopUp_ : newMinePopUp_;
        // Only the item whose holder contains the pull-down may release it; an item made for the
        // palette has no such view and must leave the pull-down where it is.
        if (popUp != nullptr && item.view != nullptr && popUp->parent() == item.view) {
            // A parent deletes its children in Qt, so the pull-down has to leave the holder first.
            // Having no parent also lets the next request for this item pass the check in the item
            // builder.
            popUp->setParent(nullptr);
        }
    } else if (item.itemIdentifier() == kSearchItem) {
        // The pointer is dropped before the list is rebuilt, so the rebuild already runs without a
        // search field.
        searchField_ = nullptr;
        rebuildRecordsInListViewWithScroll(true);
    }
}

// Turns an action name from the toolbar definition or the list menu into a call. The tag matters
// only to the two "New" actions, and a name not listed here does nothing.
void MRVMainWindowController::performAction(const std::string& action, int tag) {
    if (action == "newRecordByTag:") return newRecordByTag(tag);
    if (action == "newMyFaxRecordByTag:") return newMyFaxRecordByTag(tag);
    if (action == "search:") return search();
    if (action == "copy:") return listView_->copy_();
    if (action == "paste:") return listView_->paste_();
    if (action == "delete:") return listView_->delete_();
    if (action == "btnEditListView:") return listView_->btnEditListView(nullptr);
    if (action == "selectAll:") return listView_->selectAll();
    // The document's own commands are not the window's; its menu bar sends them.
}

// Titles.

void MRVMainWindowController::fillDeviceNewSubmenu(QMenu& menu) {
    // Cleared first because the same menu is filled again whenever titles are set or the toolbar
    // item is built; otherwise its entries would double.
    menu.clear();
    QMenu* fax = platform::ui::addSubmenu(menu, mrvUIString("Common.New.Fax", "Fax"), 101);
    QMenu* email = platform::ui::addSubmenu(menu, mrvUIString("Common.New.E-Mail", "Email"), 301);
    // One handler serves each command here, and the item's tag tells newRecordByTag what to
    // create: 102 and 1 are the fax entry and group, 302 and 3 the email entry and group, 4 the
    // server. Changing a tag changes the command.
    const auto newByTag = [this](QAction& item) { newRecordByTag(platform::ui::tagOf(item)); };
    platform::ui::addMenuItem(*fax, mrvUIString("Common.New.Entry", "New Entry..."), 102, newByTag);
    platform::ui::addMenuItem(*fax, mrvUIString("Common.New.Group", "New Group..."), 1, newByTag);
    platform::ui::addMenuItem(*email, mrvUIString("Common.New.Entry", "New Entry..."), 302,
                              newByTag);
    platform::ui::addMenuItem(*email, mrvUIString("Common.New.Group", "New Group..."), 3, newByTag);
    platform::ui::addMenuItem(menu, mrvUIString("Common.New.Server", "Server..."), 4, newByTag);
    platform::ui::setMenuValidator(menu, [this](QAction& item) {
        const int tag = platform::ui::tagOf(item);
        // Tags 101 and 301 are the Fax and Email submenus themselves, which create nothing and
        // stay enabled. The other tags are checked by validateMenuItem.
        return tag == 101 || tag == 301 || validateMenuItem("newRecordByTag:", tag);
    });
}

// Tags 5 and 6 go to newMyFaxRecordByTag, a different command from the device one. Unlike the
// device submenu, this one installs no validator.
void MRVMainWindowController::fillMyFaxNewSubmenu(QMenu& menu) {
    menu.clear();
    const auto newByTag = [this](QAction& item) { newMyFaxRecordByTag(platform::ui::tagOf(item)); };
    platform::ui::addMenuItem(menu, mrvUIString("Common.New.Entry", "New Entry..."), 5, newByTag);
    platform::ui::addMenuItem(menu, mrvUIString("Common.New.Group", "New Group..."), 6, newByTag);
}

// Retitles and refills the submenu at the given position in menuForToolbar_, and returns it. An
// index outside the menu or an item without a submenu gives nullptr. Index 0 gets the device
// commands, any other valid index the PC fax ones.
QMenu* MRVMainWindowController::toolbarMenuForm(int index) {
    const auto actions = menuForToolbar_->actions();
    if (index < 0 || index >= actions.size() || actions[index]->menu() == nullptr) return nullptr;
    QMenu* form = actions[index]->menu();
    if (index == 0) {
        actions[index]->setText(
            QString::fromStdString(mrvUIString("MainMenu.Tool.New", "New (Printer Address Book)")));
        fillDeviceNewSubmenu(*form);
    } else {
        actions[index]->setText(QString::fromStdString(
            mrvUIString("MainMenu.Tool.New.MyFax", "New (PC Fax Address Book)")));
        fillMyFaxNewSubmenu(*form);
    }
    return form;
}

// Sets the localised texts of the window's controls and menus and connects their commands. It is
// meant to run once for a set of menus: connect adds a handler at each call, so after a second run
// one click would create two records.
void MRVMainWindowController::setControlTitles() {
    messageField_->setText(QString::fromStdString(
        mrvUIString("ListViewTable.DisconnectMessage",
                    "Communication failure. Please check USB cable connection to Device.")));
    setListMenuTitles();
    setTreeMenuTitles();
    toolbarMenuForm(0);
    toolbarMenuForm(1);
    // Titles are matched by position, so this order must follow that of the pull-down's items: the
    // third item, for instance, becomes "New Fax Group...".
    const std::pair<const char*, const char*> deviceItems[] = {
        {"ToolBarMenu.New.Fax.Entry", "New Fax"},
        {"ToolBarMenu.New.E-Mail.Entry", "New Email"},
        {"ToolBarMenu.New.Fax.Group", "New Fax Group..."},
        {"ToolBarMenu.New.E-Mail.Group", "New Email Group..."},
        {"ToolBarMenu.New.Server", "New Server..."}};
    const auto devicePullDown = newDevicesPopUp_->menu().actions();
    // Bounded by both the menu and the five titles, so items beyond the fifth keep their text and
    // get no handler.
    for (int i = 0; i < devicePullDown.size() && i < 5; ++i) {
        devicePullDown[i]->setText(
            QString::fromStdString(mrvUIString(deviceItems[i].first, deviceItems[i].second)));
        // The title goes by position but the command goes by the item's own tag, read at the
        // click. Reordering the items therefore needs the titles above reordered too.
        QObject::connect(
            devicePullDown[i], &QAction::triggered,
            [this, action = devicePullDown[i]] { newRecordByTag(platform::ui::tagOf(*action)); });
    }
    const auto minePullDown = newMinePopUp_->menu().actions();
    const std::pair<const char*, const char*> mineItems[] = {{"Common.New.Entry", "New Entry..."},
                                                             {"Common.New.Group", "New Group..."}};
    // The same scheme for the PC fax pull-down, with two titles and newMyFaxRecordByTag.
    for (int i = 0; i < minePullDown.size() && i < 2; ++i) {
        minePullDown[i]->setText(
            QString::fromStdString(mrvUIString(mineItems[i].first, mineItems[i].second)));
        QObject::connect(minePullDown[i], &QAction::triggered, [this, action = minePullDown[i]] {
            newMyFaxRecordByTag(platform::ui::tagOf(*action));
        });
    }
    platform::ui::setMenuValidator(newDevicesPopUp_->menu(), [this](QAction& item) {
        return validateMenuItem("newRecordByTag:", platform::ui::tagOf(item));
    });
}

// Expects the menu to hold items tagged 1 to 7 and 13 already, with submenus on 1 and 13, because
// the items found are used directly.
void MRVMainWindowController::setListMenuTitles() {
    QMenu& menu = *menuForListView_;
    setTitle(menu, 1, "Common.New.Printer", "New (Printer Address Book)");
    setTitle(menu, 13, "Common.New.MyFax", "New (PC Fax Address Book)");
    fillDeviceNewSubmenu(*platform::ui::itemWithTag(menu, 1)->menu());
    fillMyFaxNewSubmenu(*platform::ui::itemWithTag(menu, 13)->menu());
    const struct {
        int tag;
        const char* key;
        const char* fallback;
        const char* action;
    } items[] = {{2, "ListViewMenu.SelectAll", "Select All", "selectAll:"},
                 {3, "ListViewMenu.Copy", "Copy", "copy:"},
                 {4, "ListViewMenu.Paste", "Paste", "paste:"},
                 {5, "ListViewMenu.Delete", "Delete", "delete:"},
                 {7, "ListViewMenu.Edit", "Edit", "btnEditListView:"}};
    for (const auto& item : items) {
        setTitle(menu, item.tag, item.key, item.fallback);
        QAction* action = platform::ui::itemWithTag(menu, item.tag);
        // None of these five actions uses a tag, so 0 is passed.
        QObject::connect(action, &QAction::triggered,
                         [this, name = std::string(item.action)] { performAction(name, 0); });
        // The name is stored on the item as well, since the validator below reads it to know which
        // action to ask the list view about.
        action->setData(QString::fromLatin1(item.action));
    }
    setTitle(menu, 6, "ListViewMenu.Membership", "Current Membership");
    platform::ui::setMenuValidator(menu, [this](QAction& item) {
        const QString action = item.data().toString();
        // Items without an action name, which are not commands of the list view, keep the state
        // they have.
        if (action.isEmpty()) return item.isEnabled();
        if (action == "selectAll:") return listView_->validateUserInterfaceItem("selectAll:");
        return listView_->validateUserInterfaceItem(action.toStdString());
    });
}

// Rebuilds the context menus of the tree's rows. MRVTreeView picks a menu by row index, so the
// positions must match the tree: 0 offers both address books, 1 the device, 2 fax, 3 email, 4 the
// server and 5 the PC fax book. Paste closes each menu.
void MRVMainWindowController::setTreeMenuTitles() {
    const auto rows = menuForTreeView_->actions();
    const auto newTitle = [](QMenu& menu, int tag) {
        return platform::ui::addSubmenu(menu, mrvUIString("Common.New", "New"), tag);
    };
    // Items are told apart by their action, since the "New" submenus reuse Paste's tag.
    const auto newByTag = [this](QMenu& menu, const std::string& title, int tag) {
        platform::ui::addMenuItem(menu, title, tag, [this](QAction& item) {
            newRecordByTag(platform::ui::tagOf(item));
        })->setData(QStringLiteral("newRecordByTag:"));
    };
    // Rows beyond the sixth and items without a submenu are left untouched.
    for (int row = 0; row < rows.size() && row < 6; ++row) {
        QMenu* menu = rows[row]->menu();
        if (menu == nullptr) continue;
        menu->clear();
        if (row == 0) {
            QMenu* news = newTitle(*menu, 23);
            fillDeviceNewSubmenu(*platform::ui::addSubmenu(
                *news, mrvUIString("MainMenu.Tool.New", "New (Printer Address Book)"), 1));
            fillMyFaxNewSubmenu(*platform::ui::addSubmenu(
                *news, mrvUIString("MainMenu.Tool.New.MyFax", "New (PC Fax Address Book)"), 2));
        } else if (row == 1) {
            fillDeviceNewSubmenu(*newTitle(*menu, 1));
        } else if (row == 2 || row == 3) {
            QMenu* news = newTitle(*menu, 1);
            // The tags are those of fillDeviceNewSubmenu: row 2 gives 102 and 1, row 3 gives 302
            // and 3, so both menus create the same records.
            newByTag(*news, mrvUIString("Common.New.Entry", "New Entry..."), row == 2 ? 102 : 302);
            newByTag(*news, mrvUIString("Common.New.Group", "New Group..."), row == 2 ? 1 : 3);
            if (row == 3) {
                // The document answers it (it is wired with the menu bar).
                platform::ui::addMenuItem(
                    *menu,
                    mrvUIString("MainMenu.Tool.E-Mail.Settings", "Email Message Settings..."), 4)
                    ->setData(QStringLiteral("editEmailSettings:"));
            }
        } else if (row == 4) {
            // There is only one thing to create on this row, so "New" is a direct command here and
            // not a submenu.
            newByTag(*menu, mrvUIString("Common.New", "New"), 4);
        } else {
            fillMyFaxNewSubmenu(*newTitle(*menu, 1));
        }
        platform::ui::addMenuItem(*menu, mrvUIString("Common.Paste", "Paste..."), 5,
                                  [this](QAction&) { treeView_->paste_(); })
            ->setData(QStringLiteral("paste:"));
        // Each row's menu gets its own validator, which decides by the stored action name. Items
        // that carry none of the three names, such as the submenu headings, are enabled.
        platform::ui::setMenuValidator(*menu, [this](QAction& item) {
            const QString action = item.data().toString();
            if (action == "paste:") return treeView_->validateUserInterfaceItem("paste:");
            if (action == "newRecordByTag:") {
                return validateMenuItem("newRecordByTag:", platform::ui::tagOf(item));
            }
            // The e-mail message settings live on the device.
            if (action == "editEmailSettings:") return delegate_->isDeviceDataShow();
            return true;
        });
    }
}
