/*
 * Lets the user pick a network device from a searched list or type its address, and stores the
 * choice in the user defaults. The net service reports devices through findNetDevice and
 * removedNetDevice, which change devicesList_, the list behind the table. Text field and table
 * follow each other: typing an address selects its row, and selecting a network row writes its
 * address into the field. OK checks the address, saves it with the product name of a matching row
 * and ends the modal run; Cancel or closing the window ends it without saving.
 */
#include "Contavel/AddBookClass/PanelController/MRVCVConnection.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <algorithm>
#include <cstdio>

#include "Common/comKorvalenNdLoomfieldScannerMRVStringUtility.h"
#include "Contavel/AddBookClass/PanelController/MRVPanelLayouts.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "Logger/Logger.h"
#include "platform/bundle/BundleResources.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/plist/PlistValue.h"
#include "platform/ui/controls/FirstResponder.h"
#include "platform/ui/window/Application.h"

using platform::ui::TableColumn;
using platform::ui::TableView;

namespace {

constexpr char kAddressKey[] = "Address";
constexpr char kBonjourProductNameKey[] = "BonjourProductName";

// Gives an empty view for text of blanks only. The result points into the argument's characters,
// which have to outlive it.
std::string_view trimSpacesAndTabs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// inet_pton takes dotted IPv4 of four decimal parts. For IPv6, getaddrinfo with AI_NUMERICHOST
// parses the text without a name lookup, so the call does not wait on the network. The result is
// freed on success, the only case that yields one.
bool isNumericAddress(const std::string& text) {
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return true;
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;
    hints.ai_family = AF_INET6;
    addrinfo* info = nullptr;
    if (getaddrinfo(text.c_str(), nullptr, &hints, &info) != 0) return false;
    freeaddrinfo(info);
    return true;
}

// Checks lengths, at most 255 characters in all and 63 in each label, and asks of the first label
// that it is not empty and has no hyphen at either end. For "office.lan" the dot at 6 gives
// "office", start moves to 7, and "lan", with no dot after it, ends the loop with true.
bool isAcceptableHostName(std::string_view name) {
    if (name.empty() || name.size() > 255) return false;
    std::size_t start = 0;
    for (bool first = true;; first = false) {
        const auto dot = name.find('.', start);
        const auto label = name.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (label.size() > 63) return false;
        if (first && (label.empty() || label.front() == '-' || label.back() == '-')) return false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

// Returns a reference, valid as long as the optional is unchanged; an absent value gives one
// shared empty string instead of a temporary.
const std::string& textOr(const std::optional<std::string>& value) {
    static const std::string empty;
    return value ? *value : empty;
}

// The model list of the main bundle; none when it cannot be read as a dictionary.
std::optional<platform::PlistValue> readDeviceMatching() {
    const auto bundle = platform::mainBundle();
    if (!bundle) return std::nullopt;
    const auto path = platform::pathForResource_ofType(*bundle, "DeviceMatching", "plist");
    if (!path) return std::nullopt;
    auto list = platform::PlistValue::readFile(*path);
    if (!list || !list->asDictionary()) return std::nullopt;
    return list;
}

std::string stringIn(const platform::PlistValue& dictionary, std::string_view key) {
    const auto* value = dictionary.find(key);
    return value && value->asString() ? *value->asString() : std::string();
}

// The cell value of a column, which is also its sort key.
std::string valueOf(const MRVCVConnection::Row& row, std::string_view key) {
    if (key == "name") return textOr(row.name());
    if (key == "modelName") return textOr(row.modelName());
    // Any other key ends here, so a new column would show addresses until it gets a branch of its
    // own.
    return textOr(row.ip());
}

}  // namespace

MRVCVConnection::MRVCVConnection(std::string windowNibName)
    : WindowController(std::move(windowNibName)) {
    mrvRegisterConnectScannerLayout();
}

MRVCVConnection::~MRVCVConnection() {
    // The finder stops with its browser; no event may reach this half-gone controller.
    if (mrvNetService_) mrvNetService_->setDelegateNetService(nullptr);
}

// Trims first, so " office " is judged as "office", and refuses a missing or blank text. URL
// delimiters rule a text out before the two forms, numeric address and host name, are tried.
bool MRVCVConnection::IsAcceptableAsAddress(std::optional<std::string_view> address) {
    if (!address) return false;
    const std::string_view text = trimSpacesAndTabs(*address);
    if (text.empty()) return false;
    if (!comKorvalenNdLoomfieldScannerMRVStringUtility::isHostFreeOfURLDelimiters(text)) {
        return false;
    }
    return isNumericAddress(std::string(text)) || isAcceptableHostName(text);
}

void MRVCVConnection::windowDidLoad() {
    msgContent_ = outlet<QLabel>("msgContent");
    ipAddressLbl_ = outlet<QLabel>("ipAddressLbl");
    printerListLbl_ = outlet<QLabel>("printerListLbl");
    searchAgainButton_ = outlet<QPushButton>("searchAgainButton");
    okButton_ = outlet<QPushButton>("okButton");
    cancelButton_ = outlet<QPushButton>("cancelButton");
    txtIPAddress_ = outlet<platform::ui::TextField>("txtIPAddress");
    tableView_ = outlet<TableView>("tableView");
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    tableView_->setAllowsMultipleSelection(false);
    tableView_->setEnabled(true);
    txtIPAddress_->setDelegate(this);
    QObject::connect(searchAgainButton_, &QPushButton::clicked, [this] { btnSearchAgain(); });
    QObject::connect(okButton_, &QPushButton::clicked, [this] { btnOKClick(); });
    QObject::connect(cancelButton_, &QPushButton::clicked, [this] { btnCancelClick(); });
    setupControlTitles();
    startSearchingAllSupportDevices();
    // The search has begun before the saved address is in the field, so the selection has to be
    // worked out once more afterwards.
    txtIPAddress_->setStringValue(platform::defaults::UserDefaults::standardUserDefaults()
                                      .stringForKey(kAddressKey)
                                      .value_or(""));
    autoSelectDeviceListBaseOnIpAddressTextBox();
}

void MRVCVConnection::setupControlTitles() {
    const auto set = [](auto* control, const char* key, const char* fallback) {
        control->setText(QString::fromStdString(mrvUIString(key, fallback)));
    };
    window()->setWindowTitle(
        QString::fromStdString(mrvUIString("NetUIPanel.PanelTitle", "IP Address Settings")));
    set(msgContent_, "NetUIPanel.Toselect.TextString", "NetUIPanel.Toselect.TextString");
    set(ipAddressLbl_, "NetUIPanel.EnterIP.TextString", "IP Address:");
    set(printerListLbl_, "NetUIPanel.ScannerList.TextString", "Printer List:");
    set(cancelButton_, "NetUIPanel.Cancel.ButtonTitle", "Cancel");
    set(okButton_, "NetUIPanel.OK.ButtonTitle", "OK");
    set(searchAgainButton_, "NetUIPanel.SearchAgain.ButtonTitle", "Search again");
    // The columns, sortable by their values, are made once with their titles.
    if (!tableView_->tableColumns().empty()) return;
    const struct {
        const char* identifier;
        const char* key;
        const char* fallback;
        int width;
    } columns[] = {
        {"name", "NetUIPanel.Name.ListColumn", "Name", 200},
        {"modelName", "NetUIPanel.ModelName.ListColumn", "Model Name", 150},
        {"ip", "NetUIPanel.IPAddress.ListColumn", "IP Address", 200},
    };
    for (const auto& c : columns) {
        // The identifier is also the key of the sort descriptor and the key valueOf branches on,
        // so the three have to stay alike. Each column starts out ascending.
        tableView_->addTableColumn({c.identifier, mrvUIString(c.key, c.fallback), c.width,
                                    platform::ui::SortDescriptor{c.identifier, true}});
    }
}

void MRVCVConnection::startSearchingAllSupportDevices() {
    devicesList_.clear();
    // The old service is cut off before it is replaced, or a late event from it could add rows to
    // the list just cleared.
    if (mrvNetService_) mrvNetService_->setDelegateNetService(nullptr);
    mrvNetService_ = std::make_unique<comKorvalenNdLoomfieldScannerMRVNetService>();
    const auto list = readDeviceMatching();
    // Without a readable model list there is no search: the new service stays idle and without a
    // delegate, and the list empty.
    if (!list) return;
    if (const auto* devices = list->find("devices"); devices && devices->asArray()) {
        for (const auto& entry : *devices->asArray()) {
            const auto* names = entry.find("ICABonjourTXTRecordKey");
            if (names == nullptr || names->asArray() == nullptr) continue;
            for (const auto& name : *names->asArray()) {
                if (name.asString() && !name.asString()->empty()) {
                    mrvNetService_->supportProducts().push_back(*name.asString());
                }
            }
        }
    }
    // The delegate is set before the search starts, so that a device reported at once is not lost.
    mrvNetService_->setDelegateNetService(this);
    mrvNetService_->startSearchingNetDeviceForServicesType_inDomain(stringIn(*list, "servicesType"),
                                                                    stringIn(*list, "inDomain"));
}

// Makes one row for each address the device has, IPv4 first. A device with both becomes two rows
// that share name, model and product; one with neither adds none. Each row carries a single
// address family, which is why selecting it puts exactly that address in the field.
void MRVCVConnection::appendRowsOf(const Row& device) {
    for (const auto* address : {&device.ipv4(), &device.ipv6()}) {
        if (!address->has_value() || (*address)->empty()) continue;
        Row row;
        row.setType(device.type());
        row.setName(device.name());
        row.setModelName(device.modelName());
        row.setBounjourProductName(device.bounjourProductName());
        (address == &device.ipv4() ? row.setIpv4(*address) : row.setIpv6(*address));
        row.setIp(*address);
        devicesList_.push_back(std::move(row));
    }
}

void MRVCVConnection::findNetDevice(const Row& device) {
    // If any row counts as the same device, the whole report is dropped, its addresses included.
    const bool known = std::any_of(devicesList_.begin(), devicesList_.end(),
                                   [&](const Row& row) { return row.isSameDevice(&device); });
    if (known) return;
    appendRowsOf(device);
    reloadAndSelect();
}

void MRVCVConnection::removedNetDevice(const Row& device) {
    // One device may hold two rows, so the search starts over after each removal until none
    // matches; erase makes the old iterators invalid. The table is reloaded each time to keep its
    // row count in step with the list.
    for (;;) {
        const auto found = std::find_if(devicesList_.begin(), devicesList_.end(),
                                        [&](const Row& row) { return row.isSameDevice(&device); });
        if (found == devicesList_.end()) return;
        devicesList_.erase(found);
        reloadAndSelect();
    }
}

void MRVCVConnection::reloadAndSelect() {
    if (tableView_ == nullptr) return;
    tableView_->reloadData();
    autoSelectDeviceListBaseOnIpAddressTextBox();
}

// Index of the first row whose IPv4 or IPv6 address equals the typed text exactly, or -1. An empty
// field has to be ruled out first: textOr turns a row's missing address into "", which would match
// it.
int MRVCVConnection::getSelectRowDeviceListBaseOnIpAddressTextBox() const {
    if (txtIPAddress_ == nullptr) return -1;
    const std::string text = txtIPAddress_->stringValue();
    if (text.empty()) return -1;
    for (std::size_t i = 0; i < devicesList_.size(); ++i) {
        const Row& row = devicesList_[i];
        if (textOr(row.ipv4()) == text || textOr(row.ipv6()) == text) return static_cast<int>(i);
    }
    return -1;
}

void MRVCVConnection::updateTableAllowEmptySelectionSetting() {
    // Empty selection is allowed only while no row has the typed address: a match at row 2 gives
    // false, no match (-1) gives true.
    allowsEmptySelection_ = getSelectRowDeviceListBaseOnIpAddressTextBox() < 0;
}

void MRVCVConnection::autoSelectDeviceListBaseOnIpAddressTextBox() {
    if (tableView_ == nullptr) return;
    updateTableAllowEmptySelectionSetting();
    // With no match the index list is empty, which clears the selection, so a row does not stay
    // marked once the text no longer equals its address.
    const int row = getSelectRowDeviceListBaseOnIpAddressTextBox();
    tableView_->selectRowIndexes_byExtendingSelection(
        row < 0 ? std::vector<int>{} : std::vector<int>{row}, false);
}

int MRVCVConnection::numberOfRowsInTableView(TableView&) {
    return static_cast<int>(devicesList_.size());
}

std::string MRVCVConnection::tableView_objectValueForTableColumn_row(TableView&,
                                                                     const TableColumn& column,
                                                                     int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= devicesList_.size()) return {};
    return valueOf(devicesList_[static_cast<std::size_t>(row)], column.identifier);
}

void MRVCVConnection::tableView_sortDescriptorsDidChange(
    TableView& table, const std::vector<platform::ui::SortDescriptor>&) {
    const auto descriptors = table.sortDescriptors();
    // The first key that differs decides, and rows equal in every key keep their places because
    // the sort is stable. Values compare as text, so of two addresses that differ only at the end,
    // .10 comes before .9, as '1' is below '9'.
    std::stable_sort(devicesList_.begin(), devicesList_.end(), [&](const Row& a, const Row& b) {
        for (const auto& d : descriptors) {
            const int order = valueOf(a, d.key).compare(valueOf(b, d.key));
            if (order != 0) return d.ascending ? order < 0 : order > 0;
        }
        return false;
    });
    reloadAndSelect();
}

void MRVCVConnection::tableViewSelectionDidChange(TableView& table) {
    const int selected = table.selectedRow();
    if (selected >= 0 && static_cast<std::size_t>(selected) < devicesList_.size()) {
        const Row& row = devicesList_[static_cast<std::size_t>(selected)];
        if (row.type() == Row::kTypeNetwork) {
            MRV_LOG_DEBUGF("CLICKED  : %d", selected);
            if (!textOr(row.ipv4()).empty()) {
                txtIPAddress_->setStringValue(*row.ipv4());
                MRV_LOG_DEBUGF("IPV4  : %s", row.ipv4()->c_str());
            }
            if (!textOr(row.ipv6()).empty()) {
                txtIPAddress_->setStringValue(*row.ipv6());
                MRV_LOG_DEBUGF("IPV6  : %s", row.ipv6()->c_str());
            }
            MRV_LOG_DEBUGF("Name  : %s", textOr(row.name()).c_str());
            MRV_LOG_DEBUGF("Model : %s", textOr(row.modelName()).c_str());
        }
    } else if (!allowsEmptySelection_) {
        // The row of the typed address stays selected.
        autoSelectDeviceListBaseOnIpAddressTextBox();
        return;
    }
    updateTableAllowEmptySelectionSetting();
}

void MRVCVConnection::controlTextDidChange(platform::ui::TextField& field) {
    if (&field == txtIPAddress_) autoSelectDeviceListBaseOnIpAddressTextBox();
}

void MRVCVConnection::btnSearchAgain() {
    devicesList_.clear();
    tableView_->reloadData();
    startSearchingAllSupportDevices();
    tableView_->setEnabled(true);
    autoSelectDeviceListBaseOnIpAddressTextBox();
}

void MRVCVConnection::btnOKClick() {
    const std::string address(trimSpacesAndTabs(txtIPAddress_->stringValue()));
    if (address.empty() || !IsAcceptableAsAddress(address)) {
        platform::ui::beep();
        txtIPAddress_->setFocus();
        return;
    }
    platform::ui::makeFirstResponderNone(*window());
    std::fprintf(stderr, "manual input  : %s\n", address.c_str());
    // Stays empty when no network row has the address, and is then saved too, so the product name
    // of an earlier choice does not remain beside a new address.
    std::string product;
    for (const Row& row : devicesList_) {
        if (row.type() == Row::kTypeNetwork &&
            (textOr(row.ipv4()) == address || textOr(row.ipv6()) == address)) {
            product = textOr(row.bounjourProductName());
            break;
        }
    }
    auto& defaults = platform::defaults::UserDefaults::standardUserDefaults();
    defaults.setObject_forKey(platform::PlistValue::string(address), kAddressKey);
    defaults.setObject_forKey(platform::PlistValue::string(product), kBonjourProductNameKey);
    defaults.synchronize();
    stopAndClose(platform::ui::ModalResponseStop);
}

void MRVCVConnection::btnCancelClick() { stopAndClose(platform::ui::ModalResponseCancel); }

void MRVCVConnection::stopAndClose(platform::ui::ModalResponse code) {
    auto& app = platform::ui::Application::sharedApplication();
    // Stopping comes before closing: windowWillClose answers Cancel for a run that is still on,
    // which would take the place of the OK code. The check keeps this from ending the modal run of
    // another window.
    if (app.modalWindow() == window()) app.stopModalWithCode(code);
    close();
}

// Closing the window any other way is a cancelled choice: OK and Cancel have stopped the run
// with their own codes before.
void MRVCVConnection::windowWillClose() {
    auto& app = platform::ui::Application::sharedApplication();
    if (app.modalWindow() == window()) app.stopModalWithCode(platform::ui::ModalResponseCancel);
}
