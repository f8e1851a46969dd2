// The recipient picker: the selected PC-fax address file or the target device's fax book in
// two tabs, filtered by name; chosen entries (groups expanded against the visible rows) are
// added to the fax settings sheet's recipient list in place, and Cancel restores that list.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VRT-CocoaPDE/DirectFaxPDE/AddressBookRecords.h"
#include "VRT-CocoaPDE/DirectFaxPDE/AddressInformation.h"
#include "VRT-CocoaPDE/common/BasicPdeView.h"
#include "platform/bundle/Bundle.h"
#include "platform/ui/controls/SearchField.h"
#include "platform/ui/controls/TabView.h"
#include "platform/ui/views/ArrayController.h"
#include "platform/ui/views/TableView.h"

struct ppd_file_s;

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

using RecipientList = platform::ui::ArrayController<AddressInformation>;
using AddressBookList = platform::ui::ArrayController<AddressBookEntry>;
using PCFaxFileList = platform::ui::ArrayController<PCFaxFileEntry>;

class AddressBookView : public BasicPdeView {
public:
    using BasicPdeView::BasicPdeView;
    void initializeControls();
    void selectTab(int index);
    int selectedTabIndex() const;

    // QPointer turns null when the widget is destroyed; selectTab then does nothing and
    // selectedTabIndex returns -1, which matches neither tab.
    QPointer<platform::ui::TabView> addressSourceTabView;
};

// Holds the two source lists and the state of one dialog run, while the recipient and file lists
// are shared with whoever constructed it. The expected order is awakeFromNib and the setters
// first, then createDialogWithTabSelection.
class AddressBookController : public QObject, public platform::ui::TabViewDelegate {
public:
    // The values are tab positions and must follow the order in which buildAddressBookWindows adds
    // the pages: PC first at 0, device next at 1.
    enum Tab { kPCAddressTab = 0, kDeviceAddressTab = 1 };

    // recipients is dereferenced at once to register an observer, so it must not be null; files
    // may be null and is then treated like an empty file list.
    AddressBookController(std::shared_ptr<RecipientList> recipients,
                          std::shared_ptr<PCFaxFileList> files);
    ~AddressBookController() override;

    // The interface objects of the picker's layout; called once by the layout.
    struct Outlets {
        QWidget* addressBookSettingPanel = nullptr;
        AddressBookView* view = nullptr;
        platform::ui::TableView* pcAddressTableView = nullptr;
        platform::ui::TableView* deviceAddressTableView = nullptr;
        platform::ui::SearchField* pcSearchField = nullptr;
        platform::ui::SearchField* deviceSearchField = nullptr;
        QWidget* userPropertyPanel = nullptr;
        BasicPdeView* userPropertyView = nullptr;
        QWidget* groupPropertyPanel = nullptr;
        BasicPdeView* groupPropertyView = nullptr;
    };
    // Stores the raw pointers without taking ownership, so the widgets have to live as long as the
    // controller may use them. A null outlet is checked for and skipped where it would be used.
    void awakeFromNib(const Outlets& outlets);

    // Without a bundle the views are not localized and showHelpBook does nothing.
    void setBundle(const platform::BundleInfo& bundle) { bundle_ = bundle; }
    void setPPD(ppd_file_s* ppd) { ppd_ = ppd; }
    // Read when the device tab loads, so a new address takes effect at the next load of that tab.
    void setIPAddress(std::optional<std::string> address) { printerAddress = std::move(address); }
    void setPassword(std::optional<std::string> password);

    void createDialogWithTabSelection(int tab);

    // The window's actions.
    void addSelectedPCAddressData(const platform::ui::TableView* sender = nullptr);
    void addSelectedDeviceAddressData(const platform::ui::TableView* sender = nullptr);
    void deleteAddressInfo();
    void sortPCAddressData(const std::string& text);
    void sortDeviceAddressData(const std::string& text);
    void showPCAddressProperty();
    void showDevicePCAddressProperty();
    void closeUserProperty();
    void closeGroupProperty();
    void saveAddressSetting();
    void cancelAddressSetting();
    void showHelpBook();

    void initPCAdressBookTab();
    void initDeviceAddressTab();
    // The members of the group among the rows the list shows now, in its order.
    AddressRows getAddressListFrom_ofAddressBook(const AddressBookEntry& group,
                                                 const AddressBookList& list) const;
    void addAddressesFromAddressBook(const AddressBookList& list);

    bool tabView_shouldSelectTabViewItem(platform::ui::TabView&, int) override { return true; }
    // Reloads the source of the tab given by index, so switching back and forth reads the file or
    // device again and empties that tab's search field.
    void tabView_willSelectTabViewItem(platform::ui::TabView&, int index) override;

    bool canAddPCAddressData() const { return !pcAddressList->selectedObjects().empty(); }
    // Exactly one row, because showProperty describes just the first selected one.
    bool canShowPCAddressProperty() const { return pcAddressList->selectedObjects().size() == 1; }
    bool canAddDeviceAddressData() const { return !deviceAddressList->selectedObjects().empty(); }
    bool canShowDeviceAddressProperty() const {
        return deviceAddressList->selectedObjects().size() == 1;
    }
    bool canRemoveDestinationAddress() const {
        return !addressArrayController->selectedObjects().empty();
    }

    // What the property sheets show.
    const std::vector<std::pair<std::string, std::string>>& userPropertyDictionary() const {
        return userProperties_;
    }
    const std::string& groupPropertyName() const { return groupName_; }

    std::shared_ptr<RecipientList> addressArrayController;
    std::shared_ptr<PCFaxFileList> addressFileList;
    std::shared_ptr<AddressBookList> pcAddressList = std::make_shared<AddressBookList>();
    std::shared_ptr<AddressBookList> deviceAddressList = std::make_shared<AddressBookList>();
    // Holds copies of name and number made by showProperty, so the member table works apart from
    // the source lists.
    std::shared_ptr<AddressBookList> groupMemberList = std::make_shared<AddressBookList>();
    // Re-reads the enabling states into the window's controls; set by the layout.
    std::function<void()> refreshControls;

private:
    void addWithDoubleClick(const platform::ui::TableView* sender, AddressBookList& list);
    void filter(AddressBookList& list, const AddressRows& all, const std::string& text);
    void showProperty(const AddressBookList& list);
    void closeWindow(QWidget* window);
    void alert(const std::string& message, const std::string& informative);
    void refresh();

    Outlets outlets_;
    std::optional<platform::BundleInfo> bundle_;
    ppd_file_s* ppd_ = nullptr;
    std::optional<std::string> printerAddress;
    // Snapshot of the recipients taken when the dialog opens; cancelling writes it back, and
    // either way of closing clears it.
    std::vector<std::shared_ptr<AddressInformation>> oldAddresses;
    // Unfiltered rows from loading the PC file, the source for name filtering; the entries
    // themselves are shared with the displayed list.
    AddressRows originalPCAddressList;
    AddressRows originalDeviceAddressList;
    // Assign through setPassword, which overwrites the old characters first; the destructor does
    // the same for the last value.
    std::optional<std::string> password;
    // The order name, phoneNumber, company, note is fixed: the layout matches values to labels by
    // position, not by key.
    std::vector<std::pair<std::string, std::string>> userProperties_;
    std::string groupName_;
    // Plain pointers to the lists held above; replacing pcAddressList or deviceAddressList could
    // leave the destructor with a dangling one.
    std::vector<std::pair<platform::ui::ArrayController<AddressBookEntry>*, int>> pickerTokens_;
    int recipientToken_ = 0;
};

// Z to A by name, then by number, without regard to case.
std::vector<platform::ui::ArraySortDescriptor> descendingNameThenNumber();

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
