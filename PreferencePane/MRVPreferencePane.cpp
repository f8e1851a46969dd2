#include "PreferencePane/MRVPreferencePane.h"

#include <syslog.h>

#include <charconv>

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
    const auto [stop, error] = std::from_chars(digits.data(), end, id, 16);
    if (error != std::errc() || stop != end) return std::nullopt;
    return id;
}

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

void MRVPreferencePane::connectOutlet(const std::string& name, QObject& object) {
    if (name == "_main_View") _main_View = qobject_cast<QWidget*>(&object);
    if (name == "titleMessage") titleMessage = qobject_cast<QLabel*>(&object);
    if (name == "titleScannerList") titleScannerList = qobject_cast<QLabel*>(&object);
    if (name == "titlePassword") titlePassword = qobject_cast<QLabel*>(&object);
    if (name == "_data") _data = dynamic_cast<MRVPasswordData*>(&object);
    if (name == "_deviceNameList") _deviceNameList = dynamic_cast<platform::ui::ComboBox*>(&object);
    if (name == "_applyBtn") _applyBtn = qobject_cast<QPushButton*>(&object);
}

QWidget* MRVPreferencePane::loadMainView() {
    // The base class has already asked assignMainView for the view.
    QWidget* view = NSPreferencePane::loadMainView();
    awakeFromNib();
    return view;
}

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
    if (_data == nullptr || _main_View == nullptr) return mainView();
    setMainView(_main_View);
    _passwordField = dynamic_cast<platform::ui::TextField*>(
        platform::ui::findViewWithTag(*_main_View, kPasswordFieldTag));
    if (_passwordField != nullptr) {
        // The binding: the field sets the model as the user types; the model's changes show.
        QObject::connect(_passwordField, &QLineEdit::textEdited, _data,
                         [this](const QString& text) { _data->setPassword(text.toStdString()); });
        _data->setPasswordObserver([this](const std::string& password) {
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
    setupControlTitles();
    startSearchingAllSupportDevices();
    updateDeviceListData();
}

void MRVPreferencePane::startSearchingAllSupportDevices() {
    mrvUSBService_.reset();
    mrvNetService_.reset();
    devicesList_.clear();
    mrvUSBService_ = std::make_unique<comKorvalenNdLoomfieldScannerMRVUSBService>();
    mrvNetService_ = std::make_unique<comKorvalenNdLoomfieldScannerMRVNetService>();
    updateDeviceListData();
    readDeviceMatching();
}

void MRVPreferencePane::readDeviceMatching() {
    const auto path = platform::pathForResource_ofType(bundle(), "DeviceMatching", "plist");
    if (!path) return;
    const auto matching = platform::PlistValue::readFile(*path);
    if (!matching || matching->asDictionary() == nullptr) return;
    if (const auto* devices = matching->find("devices"); devices && devices->asArray()) {
        for (const platform::PlistValue& model : *devices->asArray()) {
            const auto vendor = hexId(model.find("VendorID"));
            const auto product = hexId(model.find("ProductID"));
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
    devicesList_.push_back(device);
    updateDeviceListData();
}

void MRVPreferencePane::deviceGone(const DeviceInfo& device) {
    for (std::size_t i = 0; i < devicesList_.size(); ++i) {
        if (!devicesList_[i].isSameDevice(&device)) continue;
        devicesList_.erase(devicesList_.begin() + static_cast<std::ptrdiff_t>(i));
        if (_deviceNameList != nullptr) {
            _deviceNameList->clear();
            _deviceNameList->setStringValue("");
        }
        updateDeviceListData();
        return;
    }
}

void MRVPreferencePane::updateDeviceListData() {
    if (_deviceNameList == nullptr) return;
    std::optional<DeviceInfo> selected;
    const int index = _deviceNameList->currentIndex();
    if (index >= 0 && static_cast<std::size_t>(index) < devicesList_.size()) {
        selected = devicesList_[static_cast<std::size_t>(index)];
    }
    _deviceNameList->clear();
    for (const DeviceInfo& device : devicesList_) {
        _deviceNameList->addItemWithObjectValue(listTitle(device));
    }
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
    changeDeviceName();
}

void MRVPreferencePane::commitAction() {
    if (_data == nullptr || _deviceNameList == nullptr) return;
    if (QWidget* window = _deviceNameList->window()) platform::ui::endEditingFor(*window);
    if (_passwordField != nullptr) _data->setPassword(_passwordField->stringValue());
    _data->setDeviceName("");
    const int index = _deviceNameList->currentIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= devicesList_.size()) return;
    _data->setDeviceName(
        devicesList_[static_cast<std::size_t>(index)].getUniqueName().value_or(""));
    const bool deleting = _data->password().empty();
    const std::int32_t status = _data->savePassword();
    // Nothing to delete is no failure; any other status leaves the keychain without the item
    // the module will look for.
    if (status != 0 && !(deleting && status == platform::keychain::errSecItemNotFound)) {
        reportKeychainFailure(status);
    }
}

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
    if (_applyBtn != nullptr) platform::ui::setReturnKeyEquivalent(*_applyBtn, false);
}

void MRVPreferencePane::comboBoxWillDismiss(platform::ui::ComboBox&) {
    if (restoreTimer_) platform::runloop::RunLoop::main().remove(*restoreTimer_);
    restoreTimer_ = platform::ui::performAfterDelay(std::chrono::milliseconds(200), [this] {
        restoreTimer_.reset();
        enableShortCutkeyForApplyBtn();
    });
}

void MRVPreferencePane::enableShortCutkeyForApplyBtn() {
    if (_applyBtn != nullptr) platform::ui::setReturnKeyEquivalent(*_applyBtn, true);
}

void MRVPreferencePane::setupControlTitles() {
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
