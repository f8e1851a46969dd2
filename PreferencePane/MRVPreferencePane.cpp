/*
 * Lists the USB and network scanners found and keeps a keychain password for the selected one.
 * Selecting the pane empties the model and starts both searches; their delegate calls change
 * devicesList_ and refill the combo box, whose index is also the index into that list. A refill
 * ends in changeDeviceName, which asks the keychain about a newly selected device. Edits go
 * through passwordState_ into _data, and Apply writes to the keychain only when the user changed
 * the field.
 */
#include "PreferencePane/MRVPreferencePane.h"

#include <syslog.h>

#include <charconv>

#include "Common/comKorvalenNdLoomfieldScannerMRVScan_DS_Password.h"
#include "platform/bundle/BundleResources.h"
#include "platform/keychain/Keychain.h"
#include "platform/plist/PlistValue.h"
#include "platform/syslog/SystemLog.h"
#include "platform/ui/controls/ControlAction.h"
#include "platform/ui/controls/KeyEquivalent.h"
#include "platform/ui/window/Alert.h"
#include "platform/ui/window/DelayedCall.h"
#include "platform/ui/window/Layout.h"

namespace {

// The password field has no outlet; assignMainView finds it by this tag, so the view must carry
// the same number.
constexpr int kPasswordFieldTag = 1;

// A USB id of the matching file: hexadecimal digits after an optional "0x", at most 32 bits.
std::optional<std::uint32_t> hexId(const platform::PlistValue* value) {
    const std::string* text = value != nullptr ? value->asString() : nullptr;
    if (text == nullptr || text->empty()) return std::nullopt;
    std::string_view digits = *text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
    }
    std::uint32_t id = 0;
    const char* end = digits.data() + digits.size();
    // from_chars takes no "0x", hence the prefix cut above, and it may stop early, hence the check
    // against end. "0x1A2B" gives 6699; "12G4" stops at G and is refused, as is a value over 32
    // bits. A bare "0x" keeps its prefix, stops at x and is refused too.
    const auto [stop, error] = std::from_chars(digits.data(), end, id, 16);
    if (error != std::errc() || stop != end) return std::nullopt;
    return id;
}

// For display only: devices are told apart by isSameDevice, so two equal titles do no harm to the
// selection.
std::string listTitle(const comKorvalenNdLoomfieldScannerMRVDeviceInfo& device) {
    const std::string name = device.name().value_or("");
    if (device.type() == comKorvalenNdLoomfieldScannerMRVDeviceInfo::kTypeUSB) {
        return name + " (USB)";
    }
    return name;
}

}  // namespace

MRVPreferencePane::MRVPreferencePane() = default;

MRVPreferencePane::~MRVPreferencePane() {
    // The delayed call captures this pane and must not fire after it is gone.
    if (restoreTimer_) platform::runloop::RunLoop::main().remove(*restoreTimer_);
    // The searches report to the pane: they go first.
    mrvUSBService_.reset();
    mrvNetService_.reset();
}

bool MRVPreferencePane::initWithBundle(const platform::BundleInfo& bundle) {
    if (!NSPreferencePane::initWithBundle(bundle)) return false;
    devicesList_.clear();
    return true;
}

// Unknown names are ignored, and an object of another type leaves its pointer null, which is why
// the other methods test the outlets before use.
void MRVPreferencePane::connectOutlet(const std::string& name, QObject& object) {
    if (name == "_main_View") _main_View = qobject_cast<QWidget*>(&object);
    if (name == "titleMessage") titleMessage = qobject_cast<QLabel*>(&object);
    if (name == "titleScannerList") titleScannerList = qobject_cast<QLabel*>(&object);
    if (name == "titlePassword") titlePassword = qobject_cast<QLabel*>(&object);
    // MRVPasswordData has no Q_OBJECT macro, which qobject_cast requires.
    if (name == "_data") _data = dynamic_cast<MRVPasswordData*>(&object);
    if (name == "_deviceNameList") _deviceNameList = dynamic_cast<platform::ui::ComboBox*>(&object);
    if (name == "_applyBtn") _applyBtn = qobject_cast<QPushButton*>(&object);
    if (name == "applyStatus") applyStatus = qobject_cast<QLabel*>(&object);
}

QWidget* MRVPreferencePane::loadMainView() {
    // The base class has already asked assignMainView for the view.
    QWidget* view = NSPreferencePane::loadMainView();
    awakeFromNib();
    return view;
}

// The combo box reports opening and closing through its delegate and a choice through its action.
// Return presses Apply except around the time the list is open.
void MRVPreferencePane::awakeFromNib() {
    if (_deviceNameList != nullptr) _deviceNameList->setDelegate(this);
    if (_applyBtn != nullptr) {
        platform::ui::setTargetAndAction(*_applyBtn, [this](QWidget&) { commitAction(); });
        platform::ui::setReturnKeyEquivalent(*_applyBtn, true);
    }
    if (_deviceNameList != nullptr) {
        platform::ui::setTargetAndAction(*_deviceNameList,
                                         [this](QWidget&) { changeDeviceName(); });
    }
}

QWidget* MRVPreferencePane::assignMainView() {
    // Both outlets must be connected before this runs; otherwise the password field is neither
    // looked up nor bound.
    if (_data == nullptr || _main_View == nullptr) return mainView();
    setMainView(_main_View);
    _passwordField = dynamic_cast<platform::ui::TextField*>(
        platform::ui::findViewWithTag(*_main_View, kPasswordFieldTag));
    if (_passwordField != nullptr) {
        // The binding: the field sets the model as the user types; the model's changes show.
        QObject::connect(_passwordField, &QLineEdit::textEdited, _data,
                         [this](const QString& text) { passwordEdited(text); });
        _data->setPasswordObserver([this](const std::string& password) {
            // Typing also arrives here, by way of passwordEdited and setPassword. The field then
            // already holds the text, and the comparison keeps it from being set again under the
            // user's cursor.
            if (_passwordField->stringValue() != password) _passwordField->setStringValue(password);
        });
        setInitialKeyView(_passwordField);
        setFirstKeyView(_passwordField);
        setLastKeyView(_passwordField);
    }
    return mainView();
}

void MRVPreferencePane::willSelect() {
    if (_data == nullptr) return;
    _data->reset();
    // With no device remembered, the first one selected counts as a change and gets a fresh
    // keychain lookup.
    shownDevice_.reset();
    setupControlTitles();
    startSearchingAllSupportDevices();
    updateDeviceListData();
}

void MRVPreferencePane::startSearchingAllSupportDevices() {
    // The old searches go before the list is cleared, because their delegate calls add to it and
    // remove from it.
    mrvUSBService_.reset();
    mrvNetService_.reset();
    devicesList_.clear();
    mrvUSBService_ = std::make_unique<comKorvalenNdLoomfieldScannerMRVUSBService>();
    mrvNetService_ = std::make_unique<comKorvalenNdLoomfieldScannerMRVNetService>();
    // Shows the empty list and disables the controls before the new searches start to fill it.
    updateDeviceListData();
    readDeviceMatching();
}

// Fills the search criteria from the bundle's property list and then starts both searches. If the
// list cannot be read or is not a dictionary, neither search starts.
void MRVPreferencePane::readDeviceMatching() {
    const auto path = platform::pathForResource_ofType(bundle(), "DeviceMatching", "plist");
    if (!path) return;
    const auto matching = platform::PlistValue::readFile(*path);
    if (!matching || matching->asDictionary() == nullptr) return;
    if (const auto* devices = matching->find("devices"); devices && devices->asArray()) {
        for (const platform::PlistValue& model : *devices->asArray()) {
            const auto vendor = hexId(model.find("VendorID"));
            const auto product = hexId(model.find("ProductID"));
            // A USB match needs both ids. A model lacking one can still add its network names
            // below.
            if (vendor && product)
                mrvUSBService_->supportVendorProductID().push_back({*vendor, *product});
            const auto* names = model.find("ICABonjourTXTRecordKey");
            if (names == nullptr || names->asArray() == nullptr) continue;
            for (const platform::PlistValue& name : *names->asArray()) {
                if (name.asString() != nullptr && !name.asString()->empty()) {
                    mrvNetService_->supportProducts().push_back(*name.asString());
                }
            }
        }
    }
    const auto* type = matching->find("servicesType");
    const auto* domain = matching->find("inDomain");
    // The searches start only after the loop has added their criteria, and each gets its delegate
    // first so that a device reported during the start is not missed. They start even when there
    // is no devices array.
    mrvUSBService_->setDelegateUSBService(this);
    mrvUSBService_->startSearchingUSBDevices();
    mrvNetService_->setDelegateNetService(this);
    mrvNetService_->startSearchingNetDeviceForServicesType_inDomain(
        type != nullptr && type->asString() ? *type->asString() : "",
        domain != nullptr && domain->asString() ? *domain->asString() : "");
}

void MRVPreferencePane::findNetDevice(const DeviceInfo& device) { deviceFound(device); }
void MRVPreferencePane::usbDeviceAdded(const DeviceInfo& device) { deviceFound(device); }
void MRVPreferencePane::usbDeviceRemoved(const DeviceInfo& device) { deviceGone(device); }

void MRVPreferencePane::removedNetDevice(const DeviceInfo& device) {
    platform::systemLog().send(LOG_NOTICE, "removedNetDevice:");
    deviceGone(device);
}

void MRVPreferencePane::deviceFound(const DeviceInfo& device) {
    for (const DeviceInfo& known : devicesList_) {
        if (known.isSameDevice(&device)) return;
    }
    // Appending leaves the earlier indices unchanged, so the box's current index still names the
    // same device when updateDeviceListData reads it.
    devicesList_.push_back(device);
    updateDeviceListData();
}

void MRVPreferencePane::deviceGone(const DeviceInfo& device) {
    for (std::size_t i = 0; i < devicesList_.size(); ++i) {
        if (!devicesList_[i].isSameDevice(&device)) continue;
        devicesList_.erase(devicesList_.begin() + static_cast<std::ptrdiff_t>(i));
        if (_deviceNameList != nullptr) {
            // The box still has its index from before the erase. With A, B, C and B selected,
            // removing A would make index 1 mean C, so the box is emptied before
            // updateDeviceListData reads the index.
            _deviceNameList->clear();
            _deviceNameList->setStringValue("");
        }
        updateDeviceListData();
        return;
    }
}

void MRVPreferencePane::updateDeviceListData() {
    if (_deviceNameList == nullptr) return;
    // A copy, because the box is about to be cleared and the device must be found again by
    // identity rather than by position.
    std::optional<DeviceInfo> selected;
    const int index = _deviceNameList->currentIndex();
    if (index >= 0 && static_cast<std::size_t>(index) < devicesList_.size()) {
        selected = devicesList_[static_cast<std::size_t>(index)];
    }
    _deviceNameList->clear();
    for (const DeviceInfo& device : devicesList_) {
        _deviceNameList->addItemWithObjectValue(listTitle(device));
    }
    // The first device is the choice when the earlier one is not found again; -1 means no
    // selection in an empty box.
    int select = _deviceNameList->count() > 0 ? 0 : -1;
    for (std::size_t i = 0; selected && i < devicesList_.size(); ++i) {
        if (devicesList_[i].isSameDevice(&*selected) &&
            static_cast<int>(i) < _deviceNameList->count()) {
            select = static_cast<int>(i);
        }
    }
    _deviceNameList->setCurrentIndex(select);
    const bool enabled = !devicesList_.empty() && _deviceNameList->count() > 0;
    for (QWidget* control :
         {static_cast<QWidget*>(_applyBtn), static_cast<QWidget*>(_passwordField),
          static_cast<QWidget*>(_deviceNameList)}) {
        if (control != nullptr) platform::ui::setControlEnabled(*control, enabled);
    }
    // Brings the password field into line with the selection just set, and returns at once if the
    // device is the one already shown.
    changeDeviceName();
}

// No value means that no device is selected; an empty string means a selected device that has no
// unique name. The index check also covers a box and list of different lengths.
std::optional<std::string> MRVPreferencePane::selectedUniqueName() const {
    const int index = _deviceNameList != nullptr ? _deviceNameList->currentIndex() : -1;
    if (index < 0 || static_cast<std::size_t>(index) >= devicesList_.size()) return std::nullopt;
    return devicesList_[static_cast<std::size_t>(index)].getUniqueName().value_or("");
}

void MRVPreferencePane::changeDeviceName() {
    if (_data == nullptr || _passwordField == nullptr) return;
    const auto name = selectedUniqueName();
    // Devices coming and going refill the list: what the user typed stays while the same
    // device is selected.
    if (name == shownDevice_) return;
    shownDevice_ = name;
    // Empties the model, and through the observer the field, so that a password typed for one
    // device is not carried over to the next.
    _data->reset();
    using Stored = MRVPasswordFieldState::Stored;
    Stored stored = Stored::No;
    if (name) {
        // Only the status is used. Any result other than success or "not found" leaves it open
        // whether a password exists, so the field stays empty and the status line blank.
        const std::int32_t found = platform::keychain::defaultKeychain().findGenericPassword(
            *name, kMRVScanPasswordAccount, nullptr);
        stored = found == 0                                        ? Stored::Yes
                 : found == platform::keychain::errSecItemNotFound ? Stored::No
                                                                   : Stored::Unknown;
    }
    // Comes after the reset, which would otherwise erase the marker. Setting the text from code
    // emits no textEdited, so the marker does not enter the model.
    passwordState_.showDevice(*_passwordField, stored);
    if (!name || stored == Stored::Unknown) {
        say(nullptr, nullptr);
    } else if (stored == Stored::Yes) {
        say("NetUIPanel.PasswordStored.TextString",
            "A password is stored for this scanner. Type a new one to replace it, or erase it "
            "to remove it.");
    } else {
        say("NetUIPanel.NoPasswordStored.TextString", "No password is stored for this scanner.");
    }
}

void MRVPreferencePane::passwordEdited(const QString& text) {
    // userEdited strips the marker before the model sees the text, so its bullets are not saved as
    // part of a password.
    _data->setPassword(passwordState_.userEdited(*_passwordField, text).toStdString());
}

void MRVPreferencePane::commitAction() {
    if (_data == nullptr || _deviceNameList == nullptr) return;
    // Ends editing in the window first, so that the checks below see the finished edit.
    if (QWidget* window = _deviceNameList->window()) platform::ui::endEditingFor(*window);
    // Cleared first, so that with no device selected the model does not keep the name of an
    // earlier one.
    _data->setDeviceName("");
    const auto name = selectedUniqueName();
    if (!name) return;
    _data->setDeviceName(*name);
    // An untouched field holds the marker or nothing, neither of which is a password to save, so
    // the keychain is left alone.
    if (passwordState_.userChanged()) {
        saveEditedPassword();
    } else if (passwordState_.stored() == MRVPasswordFieldState::Stored::Yes) {
        say("NetUIPanel.PasswordKept.TextString", "The stored password was kept.");
    } else {
        say("NetUIPanel.NothingChanged.TextString", "Nothing was changed: no password was typed.");
    }
}

// Writes the model's password under the name commitAction has just set. An empty password means
// removal, for which "item not found" counts as success; the same status while storing is a
// failure.
void MRVPreferencePane::saveEditedPassword() {
    const bool removing = _data->password().empty();
    const std::int32_t status = _data->savePassword();
    // Nothing to remove is no failure; any other status leaves the keychain without the item
    // the module will look for.
    const bool nothingToRemove = removing && status == platform::keychain::errSecItemNotFound;
    if (status != 0 && !nothingToRemove) {
        // Blanks the line so that an earlier success message does not stand beside the alert.
        // passwordState_ still counts as changed, so pressing Apply again retries.
        say(nullptr, nullptr);
        reportKeychainFailure(status);
        return;
    }
    // Clears the changed flag: after a successful store, a second Apply without an edit reports
    // that the password was kept and does not write again.
    passwordState_.applied(removing);
    if (!removing) {
        say("NetUIPanel.PasswordSaved.TextString", "The password was stored.");
    } else if (nothingToRemove) {
        say("NetUIPanel.NoPasswordStored.TextString", "No password is stored for this scanner.");
    } else {
        say("NetUIPanel.PasswordRemoved.TextString", "The stored password was removed.");
    }
}

// A null key blanks the status line.
void MRVPreferencePane::say(const char* key, const char* fallback) {
    if (applyStatus == nullptr) return;
    applyStatus->setText(key == nullptr
                             ? QString()
                             : QString::fromStdString(platform::localizedStringForKey_value_table(
                                   bundle(), key, fallback, "UI")));
}

// The message is the same for each status. The sheet needs a window to attach to, so without one
// nothing is shown.
void MRVPreferencePane::reportKeychainFailure(std::int32_t) {
    QWidget* window = _main_View != nullptr ? _main_View->window() : nullptr;
    if (window == nullptr) return;
    platform::ui::Alert alert;
    alert.setAlertStyle(platform::ui::AlertStyle::Warning);
    alert.setMessageText(platform::localizedStringForKey_value_table(
        bundle(), "NetUIPanel.KeychainFailed.TextString",
        "The password could not be stored in the keychain.", "UI"));
    alert.beginSheetModalForWindow(*window, [](platform::ui::ModalResponse) {});
}

void MRVPreferencePane::comboBoxWillPopUp(platform::ui::ComboBox&) {
    // While the list is open, Return should pick an item and not press Apply as well.
    if (_applyBtn != nullptr) platform::ui::setReturnKeyEquivalent(*_applyBtn, false);
}

void MRVPreferencePane::comboBoxWillDismiss(platform::ui::ComboBox&) {
    // Drops a call still pending from an earlier dismissal, so that at most one is outstanding and
    // restoreTimer_ refers to it.
    if (restoreTimer_) platform::runloop::RunLoop::main().remove(*restoreTimer_);
    // The wait lets the Return that closed the list pass before the key goes back to Apply.
    restoreTimer_ = platform::ui::performAfterDelay(std::chrono::milliseconds(200), [this] {
        // The call has fired, so its handle is forgotten and neither the destructor nor a later
        // dismissal tries to remove it.
        restoreTimer_.reset();
        enableShortCutkeyForApplyBtn();
    });
}

void MRVPreferencePane::enableShortCutkeyForApplyBtn() {
    if (_applyBtn != nullptr) platform::ui::setReturnKeyEquivalent(*_applyBtn, true);
}

void MRVPreferencePane::setupControlTitles() {
    // Generic because QLabel and QPushButton have text and setText but no common base that
    // declares them. The control's present text is passed as the default for the lookup.
    auto title = [this](auto* control, const char* key) {
        if (control == nullptr) return;
        const std::string current = control->text().toStdString();
        control->setText(QString::fromStdString(
            platform::localizedStringForKey_value_table(bundle(), key, current, "UI")));
    };
    title(titleMessage, "NetUIPanel.NeedPassword.TextString");
    title(titleScannerList, "NetUIPanel.ScannerList.TextString");
    title(titlePassword, "NetUIPanel.PasswordScanner.TextString");
    title(_applyBtn, "Favorite.Apply.ButtonTitle");
}
