// The scanner settings pane: the supported scanners found on USB and on the network, a password
// for the chosen one and Apply, which stores it in the keychain item the device module reads.
// The field shows whether the chosen scanner has a stored password; Apply changes the item only
// when the user changed the field, and the pane says what it did.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "Common/SearchDevices/comKorvalenNdLoomfieldScannerMRVDeviceInfo.h"
#include "Common/SearchDevices/comKorvalenNdLoomfieldScannerMRVNetService.h"
#include "Common/SearchDevices/comKorvalenNdLoomfieldScannerMRVUSBService.h"
#include "PreferencePane/MRVPasswordData.h"
#include "PreferencePane/MRVPasswordFieldState.h"
#include "platform/runloop/RunLoop.h"
#include "platform/settings/NSPreferencePane.h"
#include "platform/ui/controls/PopUpButton.h"
#include "platform/ui/controls/TextField.h"

class MRVPreferencePane final : public platform::settings::NSPreferencePane,
                                public MRVNetServiceDelegate,
                                public MRVUSBServiceDelegate,
                                public platform::ui::ComboBoxDelegate {
public:
    using DeviceInfo = comKorvalenNdLoomfieldScannerMRVDeviceInfo;

    MRVPreferencePane();
    ~MRVPreferencePane() override;

    bool initWithBundle(const platform::BundleInfo& bundle) override;
    void connectOutlet(const std::string& name, QObject& object) override;
    void awakeFromNib();
    QWidget* loadMainView() override;
    QWidget* assignMainView() override;
    void willSelect() override;

    void commitAction();
    // Shows the password state of the newly selected device.
    void changeDeviceName();

    void findNetDevice(const DeviceInfo& device) override;
    void removedNetDevice(const DeviceInfo& device) override;
    void usbDeviceAdded(const DeviceInfo& device) override;
    void usbDeviceRemoved(const DeviceInfo& device) override;

    void comboBoxWillPopUp(platform::ui::ComboBox&) override;
    void comboBoxWillDismiss(platform::ui::ComboBox&) override;
    void enableShortCutkeyForApplyBtn();

    void startSearchingAllSupportDevices();
    void updateDeviceListData();
    void setupControlTitles();

    const std::vector<DeviceInfo>& devicesList() const { return devicesList_; }
    comKorvalenNdLoomfieldScannerMRVUSBService* usbService() const { return mrvUSBService_.get(); }
    comKorvalenNdLoomfieldScannerMRVNetService* netService() const { return mrvNetService_.get(); }

private:
    void deviceFound(const DeviceInfo& device);
    void deviceGone(const DeviceInfo& device);
    void readDeviceMatching();
    void reportKeychainFailure(std::int32_t status);
    std::optional<std::string> selectedUniqueName() const;
    void passwordEdited(const QString& text);
    void saveEditedPassword();
    void say(const char* key, const char* fallback);

    QWidget* _main_View = nullptr;
    QLabel* titleMessage = nullptr;
    QLabel* titleScannerList = nullptr;
    QLabel* titlePassword = nullptr;
    MRVPasswordData* _data = nullptr;
    platform::ui::ComboBox* _deviceNameList = nullptr;
    platform::ui::TextField* _passwordField = nullptr;
    QPushButton* _applyBtn = nullptr;
    QLabel* applyStatus = nullptr;
    std::unique_ptr<comKorvalenNdLoomfieldScannerMRVNetService> mrvNetService_;
    std::unique_ptr<comKorvalenNdLoomfieldScannerMRVUSBService> mrvUSBService_;
    std::vector<DeviceInfo> devicesList_;
    std::optional<platform::runloop::RunLoop::SourceId> restoreTimer_;
    MRVPasswordFieldState passwordState_;
    // The device whose password state the field shows.
    std::optional<std::string> shownDevice_;
};

// Registers the pane's layout, "MRVPreferencePane".
void registerPreferencePaneLayout();
