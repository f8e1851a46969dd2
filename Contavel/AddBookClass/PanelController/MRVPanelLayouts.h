// The window layouts of the record editor's panels, registered on first use.
#pragma once

// "Membership".
void mrvRegisterMembershipLayout();
// "DeviceContactAddress", "DeviceFaxAddress", "DeviceEmailAddress", "DeviceFaxGroup",
// "DeviceEmailGroup", "DeviceServerAddress", "MyFaxAddress", "MyFaxGroup".
void mrvRegisterRecordPanelLayouts();
