// The window layouts of the PC-fax file panels, registered on first use.
#pragma once

// "NewMyFax", "OpenMyFax".
void mrvRegisterMyFaxPanelLayouts();
