// The window layouts of the LDAP import panels, registered on first use.
#pragma once

// The attribute panel's combo boxes "attributeBox0" to "attributeBox4" (name, fax number,
// e-mail, company, note), each under "attributeLabelN".
inline constexpr int kMRVAttributeBoxes = 5;

void mrvRegisterImportPanelLayouts();
