// The window layouts of the record editor's panels, registered on first use.
#pragma once

#include <string>

class QHBoxLayout;
namespace platform::ui {
class Layout;
}

// The buttons row of a panel: Help ("?") at the left, Cancel and the default OK at the right,
// each named by its outlet.
struct MRVPanelButtons {
    const char* help;
    const char* cancel;
    const char* ok;
};
QHBoxLayout* mrvPanelButtonRow(platform::ui::Layout& layout, const MRVPanelButtons& names,
                               const std::string& cancelTitle, const std::string& okTitle);

// "Membership".
void mrvRegisterMembershipLayout();
// "DeviceContactAddress", "DeviceFaxAddress", "DeviceEmailAddress", "DeviceFaxGroup",
// "DeviceEmailGroup", "DeviceServerAddress", "MyFaxAddress", "MyFaxGroup".
void mrvRegisterRecordPanelLayouts();
// "ConnectScanner": the device selection window.
void mrvRegisterConnectScannerLayout();
// "CVConnection" and "CVNoDevice": the connection method and no-device panels.
void mrvRegisterConnectionPanelLayouts();
// "EmailSubjectSetting", "Preferences" and "About2".
void mrvRegisterSettingsPanelLayouts();
