/*
 * Runs a modal picker that copies address book entries into a recipient list shared with the
 * caller. createDialogWithTabSelection snapshots that list, fills a tab and stays in the modal run
 * until saving or cancelling ends it. Selecting a tab loads its source into a list controller for
 * display and a vector of original rows, from which the search fields filter without another read.
 * Adding expands groups, checks the limit and duplicates, then changes the recipients at once, so
 * saving just drops the snapshot while cancelling puts it back. Selection observers call refresh
 * to update the controls.
 */
#include "VRT-CocoaPDE/DirectFaxPDE/AddressBookController.h"

#include <syslog.h>

#include <algorithm>

#include "Common/MRVSecureWipe.h"
#include "VRT-CocoaPDE/DirectFaxPDE/FaxAlert.h"
#include "VRT-CocoaPDE/common/FaxUtilities.h"
#include "VRT-CocoaPDE/common/UtilityService.h"
#include "platform/syslog/SystemLog.h"
#include "platform/ui/window/ModalRun.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

namespace {

// The limit counts the recipients already present plus the whole batch being added: 28 present and
// 2 chosen makes 30 and passes, 28 and 3 makes 31 and nothing is added.
constexpr std::size_t kMaxRecipients = 30;
// The one device status that gets its own alert text in initDeviceAddressTab; other nonzero values
// share a general one.
constexpr std::uint32_t kInvalidPassword = 0x20000003;

}  // namespace

std::vector<platform::ui::ArraySortDescriptor> descendingNameThenNumber() {
    return {{"name", false, true}, {"phoneNumber", false, true}};
}

void AddressBookView::initializeControls() { localizeAllControls(); }

void AddressBookView::selectTab(int index) {
    if (addressSourceTabView) addressSourceTabView->selectTabViewItemAtIndex(index);
}

int AddressBookView::selectedTabIndex() const {
    return addressSourceTabView ? addressSourceTabView->indexOfSelectedTabViewItem() : -1;
}

AddressBookController::AddressBookController(std::shared_ptr<RecipientList> recipients,
                                             std::shared_ptr<PCFaxFileList> files)
    : addressArrayController(std::move(recipients)), addressFileList(std::move(files)) {
    for (auto* list : {pcAddressList.get(), deviceAddressList.get(), groupMemberList.get()})
        list->setSortDescriptors(descendingNameThenNumber());
    // The observers capture this, so their tokens are kept for the destructor. The group member
    // list gets none because no enabling state depends on it.
    for (auto* list : {pcAddressList.get(), deviceAddressList.get()})
        pickerTokens_.emplace_back(list, list->addSelectionObserver([this] { refresh(); }));
    recipientToken_ = addressArrayController->addSelectionObserver([this] { refresh(); });
}

// The recipient list is shared and may outlive this object, so its callback has to be removed
// here, or a later selection change would call into a destroyed controller.
AddressBookController::~AddressBookController() {
    for (auto& [list, token] : pickerTokens_) list->removeObserver(token);
    addressArrayController->removeObserver(recipientToken_);
    if (password) mfp::secureWipe(password->data(), password->size());
}

void AddressBookController::awakeFromNib(const Outlets& outlets) {
    outlets_ = outlets;
    if (outlets_.view != nullptr && outlets_.view->addressSourceTabView)
        outlets_.view->addressSourceTabView->setDelegate(this);
    if (outlets_.pcSearchField != nullptr)
        outlets_.pcSearchField->setAction([this](const std::string& t) { sortPCAddressData(t); });
    if (outlets_.deviceSearchField != nullptr)
        outlets_.deviceSearchField->setAction(
            [this](const std::string& t) { sortDeviceAddressData(t); });
}

// Overwrites the old characters before the assignment can release or reuse their storage; nullopt
// clears the password.
void AddressBookController::setPassword(std::optional<std::string> newPassword) {
    if (password) mfp::secureWipe(password->data(), password->size());
    password = std::move(newPassword);
}

void AddressBookController::refresh() {
    if (refreshControls) refreshControls();
}

void AddressBookController::alert(const std::string& message, const std::string& informative) {
    runFaxAlert(bundle_, message, informative, false);
}

// Does nothing without the panel and view from awakeFromNib. Address and password have to be set
// before the call, as the device tab reads them while it loads.
void AddressBookController::createDialogWithTabSelection(int tab) {
    if (outlets_.addressBookSettingPanel == nullptr || outlets_.view == nullptr) return;
    // Copies the shared pointers, not the entries, so cancelling restores which recipients are
    // listed but not edits made inside one.
    oldAddresses = addressArrayController->arrangedObjects();
    originalPCAddressList.clear();
    originalDeviceAddressList.clear();
    if (bundle_) outlets_.view->setBundle(*bundle_);
    outlets_.view->initializeControls();
    // Loads directly when the wanted tab is already current; for a change of tab the load is left
    // to tabView_willSelectTabViewItem.
    if (outlets_.view->selectedTabIndex() == tab) {
        tab == kPCAddressTab ? initPCAdressBookTab() : initDeviceAddressTab();
    }
    outlets_.view->selectTab(tab);
    for (auto [table, list] : {std::pair{outlets_.pcAddressTableView, kPCAddressTab},
                               std::pair{outlets_.deviceAddressTableView, kDeviceAddressTab}}) {
        if (table == nullptr) continue;
        table->setDoubleAction([this, list](platform::ui::TableView& sender) {
            list == kPCAddressTab ? addSelectedPCAddressData(&sender)
                                  : addSelectedDeviceAddressData(&sender);
        });
    }
    refresh();
    platform::ui::runModalForWindowOfHost(*outlets_.addressBookSettingPanel);
}

void AddressBookController::tabView_willSelectTabViewItem(platform::ui::TabView&, int index) {
    index == kPCAddressTab ? initPCAdressBookTab() : initDeviceAddressTab();
}

void AddressBookController::initPCAdressBookTab() {
    pcAddressList->removeAllObjects();
    if (outlets_.pcSearchField != nullptr) outlets_.pcSearchField->setStringValue("");
    if (!addressFileList || addressFileList->count() == 0) {
        alert("Address Book file is none", "");
        return;
    }
    const auto& selected = addressFileList->selectedObjects();
    if (selected.empty()) return;
    AddressRows rows;
    readPCAddressFile(selected.front()->path, rows);
    pcAddressList->addObjects(rows);
    originalPCAddressList = std::move(rows);
}

void AddressBookController::initDeviceAddressTab() {
    deviceAddressList->removeAllObjects();
    if (outlets_.deviceSearchField != nullptr) outlets_.deviceSearchField->setStringValue("");
    AddressRows rows;
    const std::uint32_t status = readDeviceAddressBook(printerAddress, password, rows);
    // Rows are shown before the status is checked, so whatever the read delivered ahead of a
    // failure stays visible under the alert.
    deviceAddressList->addObjects(rows);
    originalDeviceAddressList = std::move(rows);
    if (status != 0) {
        alert("Device Access Failure",
              status == kInvalidPassword ? "Invalid Password" : "Failed to retrieve data");
    }
}

// Rebuilds the shown rows from the full set rather than from the current view, so shortening the
// search text brings rows back. Only names are compared, with ASCII letters folded: "AN" finds
// "Hanna", and an empty text matches every row.
void AddressBookController::filter(AddressBookList& list, const AddressRows& all,
                                   const std::string& searched) {
    const std::string needle = platform::ui::asciiLowercase(searched);
    AddressRows shown;
    for (const auto& row : all) {
        if (needle.empty() ||
            platform::ui::asciiLowercase(row->name).find(needle) != std::string::npos)
            shown.push_back(row);
    }
    list.setContent(std::move(shown));
}

void AddressBookController::sortPCAddressData(const std::string& searched) {
    filter(*pcAddressList, originalPCAddressList, searched);
}

void AddressBookController::sortDeviceAddressData(const std::string& searched) {
    filter(*deviceAddressList, originalDeviceAddressList, searched);
}

// Each match uses up one wanted ID: IDs {3, 7, 9} against shown rows 9 and 3 give the members 9,
// 3, leave 7 over and log one notice. Rows hidden by a search therefore count as not found. Group
// rows are skipped, so a group inside a group is not expanded.
AddressRows AddressBookController::getAddressListFrom_ofAddressBook(
    const AddressBookEntry& group, const AddressBookList& list) const {
    std::vector<std::uint16_t> wanted = group.userIDList.value_or(std::vector<std::uint16_t>{});
    AddressRows members;
    for (const auto& row : list.arrangedObjects()) {
        if (row->isGroup() || !row->id) continue;
        auto found = std::find(wanted.begin(), wanted.end(), *row->id);
        if (found == wanted.end()) continue;
        members.push_back(row);
        wanted.erase(found);
    }
    if (!wanted.empty()) {
        platform::systemLog().send(LOG_NOTICE,
                                   "Error. Some addresses not found in the address book.");
    }
    return members;
}

void AddressBookController::addAddressesFromAddressBook(const AddressBookList& list) {
    AddressRows candidates;
    for (const auto& row : list.selectedObjects()) {
        if (row->isGroup()) {
            const AddressRows members = getAddressListFrom_ofAddressBook(*row, list);
            candidates.insert(candidates.end(), members.begin(), members.end());
        } else {
            candidates.push_back(row);
        }
    }
    // Tested before duplicates are dropped, so a batch is refused whole even if some of it would
    // have been skipped.
    if (addressArrayController->count() + candidates.size() > kMaxRecipients) {
        alert("No More Destination", "");
        return;
    }
    // One answer covers the rest of the batch, so the question appears at most once per call.
    enum class Decision { NotAsked, Allow, Refuse } decision = Decision::NotAsked;
    for (const auto& candidate : candidates) {
        // Fetched anew for each candidate, so entries added earlier in this loop count too:
        // choosing a group together with one of its members raises the duplicate question for the
        // second copy.
        const auto& recipients = addressArrayController->arrangedObjects();
        const bool duplicate =
            std::any_of(recipients.begin(), recipients.end(), [&](const auto& recipient) {
                return recipient->name == candidate->name &&
                       recipient->phoneNumber == candidate->phoneNumber;
            });
        if (duplicate && decision == Decision::NotAsked) {
            decision = runFaxAlert(bundle_, "Duplicated Address Found",
                                   "Add the same address to destinations?", true)
                           ? Decision::Allow
                           : Decision::Refuse;
        }
        if (duplicate && decision == Decision::Refuse) continue;
        // A fresh object with name and number keeps the recipient independent of the address book
        // row.
        auto added = std::make_shared<AddressInformation>();
        added->name = candidate->name;
        added->phoneNumber = candidate->phoneNumber;
        addressArrayController->addObject(std::move(added));
    }
}

void AddressBookController::addWithDoubleClick(const platform::ui::TableView* sender,
                                               AddressBookList& list) {
    // A clicked row below zero means the double click hit no row; without this check the existing
    // selection would be added. Buttons pass a null sender and skip the test.
    if (sender != nullptr && sender->clickedRow() < 0) return;
    addAddressesFromAddressBook(list);
}

void AddressBookController::addSelectedPCAddressData(const platform::ui::TableView* sender) {
    addWithDoubleClick(sender, *pcAddressList);
}

void AddressBookController::addSelectedDeviceAddressData(const platform::ui::TableView* sender) {
    addWithDoubleClick(sender, *deviceAddressList);
}

void AddressBookController::deleteAddressInfo() {
    addressArrayController->removeObjects(addressArrayController->selectedObjects());
}

// Describes the first selected row and picks the group or user panel by its kind. The values must
// be stored before refresh, which copies them to the labels ahead of the modal run.
void AddressBookController::showProperty(const AddressBookList& list) {
    const auto& selected = list.selectedObjects();
    if (selected.empty()) return;
    const AddressBookEntry& row = *selected.front();
    const bool group = row.isGroup();
    QWidget* panel = group ? outlets_.groupPropertyPanel : outlets_.userPropertyPanel;
    BasicPdeView* view = group ? outlets_.groupPropertyView : outlets_.userPropertyView;
    if (panel == nullptr) return;
    if (view != nullptr) {
        if (bundle_) view->setBundle(*bundle_);
        view->localizeAllControls();
    }
    if (group) {
        groupName_ = row.name;
        AddressRows members;
        for (const auto& member : getAddressListFrom_ofAddressBook(row, list)) {
            auto shown = std::make_shared<AddressBookEntry>();
            shown->name = member->name;
            shown->phoneNumber = member->phoneNumber;
            members.push_back(std::move(shown));
        }
        groupMemberList->setContent(std::move(members));
    } else {
        userProperties_ = {{"name", row.name},
                           {"phoneNumber", row.phoneNumber},
                           {"company", row.company.value_or("")},
                           {"note", row.note.value_or("")}};
    }
    refresh();
    platform::ui::runModalForWindowOfHost(*panel);
}

void AddressBookController::showPCAddressProperty() { showProperty(*pcAddressList); }
void AddressBookController::showDevicePCAddressProperty() { showProperty(*deviceAddressList); }

// Hides the window and then ends the modal run; the picker and both property sheets close through
// here.
void AddressBookController::closeWindow(QWidget* window) {
    if (window != nullptr) window->hide();
    platform::ui::stopModalOfHost(platform::ui::ModalResponseStop);
}

void AddressBookController::closeUserProperty() { closeWindow(outlets_.userPropertyPanel); }
void AddressBookController::closeGroupProperty() { closeWindow(outlets_.groupPropertyPanel); }

void AddressBookController::saveAddressSetting() {
    oldAddresses.clear();
    originalPCAddressList.clear();
    originalDeviceAddressList.clear();
    closeWindow(outlets_.addressBookSettingPanel);
}

void AddressBookController::cancelAddressSetting() {
    // Has to come first, because saveAddressSetting clears oldAddresses.
    addressArrayController->setContent(oldAddresses);
    saveAddressSetting();
}

void AddressBookController::showHelpBook() {
    if (bundle_) GotoHelpPage(&*bundle_, "Recipients.htm", std::nullopt);
}

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
