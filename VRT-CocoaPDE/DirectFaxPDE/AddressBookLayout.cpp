// The picker's windows; the texts are the keys of the plug-in's string table.
#include "VRT-CocoaPDE/DirectFaxPDE/AddressBookLayout.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/views/ArrayTableBinding.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

namespace {

using platform::ui::Layout;
using platform::ui::TableView;

// Used for address book rows as well as recipients, since both have name and phoneNumber. The
// binding would end on return if the layout did not keep it.
template <class Row>
TableView* addTable(Layout& layout, platform::ui::ArrayController<Row>& list,
                    const std::string& outlet) {
    auto* table = layout.addOutlet(outlet, new TableView);
    table->addTableColumn({"name", "Name", 160, std::nullopt});
    table->addTableColumn({"phoneNumber", "Fax Number", 160, std::nullopt});
    layout.keep(std::make_shared<platform::ui::ArrayTableBinding<Row>>(list, *table));
    return table;
}

// The button itself is the connection's context object, so the connection ends with the button.
// The action is stored by copy, and whatever it refers to must outlive the button.
QPushButton* addButton(Layout& layout, QBoxLayout& row, const std::string& outlet,
                       const char* title, std::function<void()> action) {
    auto* button = layout.addOutlet(outlet, new QPushButton(title));
    QObject::connect(button, &QPushButton::clicked, button, [action] { action(); });
    row.addWidget(button);
    return button;
}

// Borrowed pointers to the widgets of one tab, returned so that buildAddressBookWindows can pass
// them to the controller and to refreshControls.
struct SourceTab {
    TableView* table;
    platform::ui::SearchField* search;
    QPushButton* add;
    QPushButton* properties;
};

// The prefix forms the outlet names: "pc" yields pcSearchField, pcAddressTableView, pcAddButton
// and pcPropertyButton. Each tab needs its own prefix to keep them distinct.
SourceTab addSourceTab(Layout& layout, platform::ui::TabView& tabs, AddressBookList& list,
                       const std::string& prefix, const char* title,
                       std::function<void()> addAction, std::function<void()> showAction) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    SourceTab tab{};
    tab.search = layout.addOutlet(prefix + "SearchField", new platform::ui::SearchField);
    column->addWidget(tab.search);
    tab.table = addTable(layout, list, prefix + "AddressTableView");
    column->addWidget(tab.table);
    auto* buttons = new QHBoxLayout;
    tab.add = addButton(layout, *buttons, prefix + "AddButton", "Add", std::move(addAction));
    tab.properties = addButton(layout, *buttons, prefix + "PropertyButton", "Properties...",
                               std::move(showAction));
    buttons->addStretch();
    column->addLayout(buttons);
    tabs.addTab(page, title);
    return tab;
}

// A property sheet: its view holds the form above a Close button.
std::unique_ptr<QWidget> propertySheet(Layout& layout, const char* title, BasicPdeView*& view,
                                       const std::string& closeOutlet,
                                       std::function<void()> close) {
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(title);
    auto* outer = new QVBoxLayout(window.get());
    // Handed back through the reference parameter, so the caller can lay out its form afterwards;
    // the window becomes the view's parent through the layout and deletes it.
    view = new BasicPdeView;
    outer->addWidget(view);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    addButton(layout, *buttons, closeOutlet, "Close", std::move(close));
    outer->addLayout(buttons);
    return window;
}

}  // namespace

// Gives other source files access to addTable for recipient lists, as the template itself is local
// to this one.
TableView* addRecipientTable(Layout& layout, RecipientList& list, const std::string& outlet) {
    return addTable(layout, list, outlet);
}

// Builds the picker and both property sheets, then hands the pieces to the controller. The button
// actions and refreshControls capture c by reference, so the controller must still exist whenever
// one of them runs.
void buildAddressBookWindows(Layout& layout, AddressBookController& c) {
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle("Address Book");
    auto* outer = new QVBoxLayout(window.get());
    auto* view = layout.addOutlet("addressBookView", new AddressBookView);
    outer->addWidget(view);
    auto* column = new QVBoxLayout(view);
    auto* tabs = layout.addOutlet("addressSourceTabView", new platform::ui::TabView);
    // Has to be set before awakeFromNib, which installs the tab delegate through this pointer.
    view->addressSourceTabView = tabs;
    // The PC page must be added before the device page, because the controller treats index 0 as
    // PC and loads the device book for the other.
    const SourceTab pc = addSourceTab(
        layout, *tabs, *c.pcAddressList, "pc", "PC-Fax Address Book",
        [&c] { c.addSelectedPCAddressData(); }, [&c] { c.showPCAddressProperty(); });
    const SourceTab device = addSourceTab(
        layout, *tabs, *c.deviceAddressList, "device", "Device Address Book",
        [&c] { c.addSelectedDeviceAddressData(); }, [&c] { c.showDevicePCAddressProperty(); });
    column->addWidget(tabs);
    column->addWidget(layout.addOutlet("destinationLabel", new QLabel("Destinations")));
    column->addWidget(addRecipientTable(layout, *c.addressArrayController, "destinationTableView"));
    auto* buttons = new QHBoxLayout;
    QPushButton* remove =
        addButton(layout, *buttons, "removeButton", "Remove", [&c] { c.deleteAddressInfo(); });
    buttons->addStretch();
    addButton(layout, *buttons, "helpButton", "Help", [&c] { c.showHelpBook(); });
    addButton(layout, *buttons, "cancelButton", "Cancel", [&c] { c.cancelAddressSetting(); });
    addButton(layout, *buttons, "okButton", "OK", [&c] { c.saveAddressSetting(); });
    column->addLayout(buttons);

    // Filled in two steps: propertySheet sets the two property views, and the remaining pointers
    // follow below once all windows exist.
    AddressBookController::Outlets outlets;
    auto user = propertySheet(layout, "Address Properties", outlets.userPropertyView,
                              "closeUserPropertyButton", [&c] { c.closeUserProperty(); });
    auto* userForm = new QFormLayout;
    std::vector<QLabel*> userValues;
    // Adding or moving a row here needs the same change in the list that showProperty builds,
    // because values are assigned by index.
    for (const char* key : {"Name", "Fax Number", "Company", "Note"}) {
        userValues.push_back(new QLabel);
        userForm->addRow(new QLabel(key), userValues.back());
    }
    outlets.userPropertyView->setLayout(userForm);
    auto group = propertySheet(layout, "Group Properties", outlets.groupPropertyView,
                               "closeGroupPropertyButton", [&c] { c.closeGroupProperty(); });
    auto* groupColumn = new QVBoxLayout(outlets.groupPropertyView);
    auto* groupName = new QLabel;
    groupColumn->addWidget(groupName);
    groupColumn->addWidget(addTable(layout, *c.groupMemberList, "groupMemberTableView"));

    // The widget pointers are copied, since the locals end with this function. They do not keep
    // the widgets alive, so the callback must not run after the windows are destroyed.
    c.refreshControls = [&c, pc, device, remove, userValues, groupName] {
        pc.add->setEnabled(c.canAddPCAddressData());
        pc.properties->setEnabled(c.canShowPCAddressProperty());
        device.add->setEnabled(c.canAddDeviceAddressData());
        device.properties->setEnabled(c.canShowDeviceAddressProperty());
        remove->setEnabled(c.canRemoveDestinationAddress());
        const auto& shown = c.userPropertyDictionary();
        // Stops at the shorter of the two: until a user entry has been shown the dictionary is
        // empty and the labels stay blank, afterwards four values meet four labels.
        for (std::size_t i = 0; i < shown.size() && i < userValues.size(); ++i)
            userValues[i]->setText(QString::fromStdString(shown[i].second));
        groupName->setText(QString::fromStdString(c.groupPropertyName()));
    };
    // The raw pointers are taken before the windows move into the layout, which empties the
    // unique_ptrs; the addresses stay valid because the objects themselves do not move.
    outlets.addressBookSettingPanel = window.get();
    outlets.view = view;
    outlets.pcAddressTableView = pc.table;
    outlets.deviceAddressTableView = device.table;
    outlets.pcSearchField = pc.search;
    outlets.deviceSearchField = device.search;
    outlets.userPropertyPanel = user.get();
    outlets.groupPropertyPanel = group.get();
    c.awakeFromNib(outlets);
    // Kept after the table bindings, which are released first.
    layout.keep(std::shared_ptr<QWidget>(std::move(window)));
    layout.keep(std::shared_ptr<QWidget>(std::move(user)));
    layout.keep(std::shared_ptr<QWidget>(std::move(group)));
}

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
