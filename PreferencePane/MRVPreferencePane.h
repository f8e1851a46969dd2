// The scanner settings pane: the supported scanners found on USB and on the network, a password
// for the chosen one and Apply, which stores it in the keychain item the device module reads.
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
    void changeDeviceName() {}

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

    QWidget* _main_View = nullptr;
    QLabel* titleMessage = nullptr;
    QLabel* titleScannerList = nullptr;
    QLabel* titlePassword = nullptr;
    MRVPasswordData* _data = nullptr;
    platform::ui::ComboBox* _deviceNameList = nullptr;
    platform::ui::TextField* _passwordField = nullptr;
    QPushButton* _applyBtn = nullptr;
    std::unique_ptr<comKorvalenNdLoomfieldScannerMRVNetService> mrvNetService_;
    std::unique_ptr<comKorvalenNdLoomfieldScannerMRVUSBService> mrvUSBService_;
    std::vector<DeviceInfo> devicesList_;
    std::optional<platform::runloop::RunLoop::SourceId> restoreTimer_;
};

// Registers the pane's layout, "MRVPreferencePane".
void registerPreferencePaneLayout();
