// The image-options panel's control tags, initial data and constraint tables.
#pragma once

#include <cstdint>

#include "VRT-CocoaPDE/TRAVFramework/ControlRecords.h"
#include "VRT-CocoaPDE/TRAVFramework/IniDataRecords.h"

namespace imageoptions {

inline constexpr std::int32_t kColorModeListTag = 101, kBrightnessSliderTag = 102,
                              kBasicRadioTag = 1041, kAdvancedRadioTag = 1042,
                              kImageSettingsButtonTag = 105, kImageTypeListTag = 106,
                              kRGBCorrectionListTag = 107, kCMYKCorrectionListTag = 108,
                              kScreenListTag = 109, kColorBalanceButtonTag = 110;
inline constexpr std::int32_t kColorModeTitleTag = 201, kBrightnessTitleTag = 202,
                              kOutputModeTitleTag = 203, kImageTypeTitleTag = 206,
                              kRGBCorrectionTitleTag = 207, kCMYKCorrectionTitleTag = 208,
                              kScreenTitleTag = 209;
// Tags of the layout's further controls, which no constraint names.
inline constexpr std::int32_t kOutputModeListTag = 111, kVersionTextTag = 112,
                              kBrightnessMinimumTag = 113, kBrightnessMaximumTag = 114,
                              kPluginTypeListTag = 115, kRestoreDefaultButtonTag = 116,
                              kHelpButtonTag = 117;
// The image adjustment windows' lists and their titles.
inline constexpr std::int32_t kIARGBCorrectionListTag = 501, kIARGBInputProfileListTag = 502,
                              kIARGBGammaListTag = 503, kIAColorTemperatureListTag = 504,
                              kIACMYKCorrectionListTag = 505, kIATargetPaperListTag = 506;
inline constexpr std::int32_t kIARGBCorrectionTitleTag = 511, kIARGBInputProfileTitleTag = 512,
                              kIARGBGammaTitleTag = 513, kIAColorTemperatureTitleTag = 514,
                              kIACMYKCorrectionTitleTag = 515, kIATargetPaperTitleTag = 516;

// Both lists start at their first item.
extern const trav::ListCtrlIniData kFirstItemListIni;
// Colour mode: its second choice disables the settings buttons, the correction lists and their
// titles and the image settings button; both choices update the screen list.
extern const trav::ConstrainArray kColorModeConstraints;
// Image type: each of its 13 values updates the screen list.
extern const trav::ConstrainArray kImageTypeConstraints;
// Output mode: each of its 4 values updates the screen list.
extern const trav::ConstrainArray kOutputModeConstraints;
// RGB colour correction: values 0 to 3 update the screen list.
extern const trav::ConstrainArray kRGBCorrectionConstraints;

// The brightness slider: -5 to 5 (an option of 11 choices) until the PPD gives its range.
extern const trav::SliderBarIniData kBrightnessSliderIni;
// The settings radio buttons: basic checked at first. Unchecked, basic hides the image type
// and its title; advanced hides the correction lists and their titles and disables the image
// adjustment window's lists but gamma. Each updates the other.
extern const trav::RadioButtonIniData kBasicRadioIni, kAdvancedRadioIni;
extern const trav::AccessInfo kBasicRadioAccess, kAdvancedRadioAccess;
extern const trav::ConstrainArray kBasicRadioConstraints, kAdvancedRadioConstraints;
// The adjustment windows' lists: default 1, initial 0, so that the first showing applies the
// constraints of whatever value they have.
extern const trav::ListCtrlIniData kWindowListIni;
// The adjustment window's plug-in type list: "Type02" hides the target paper list and title.
extern const trav::ConstrainArray kWindowPluginTypeConstraints;
// The colour-profile check box; its title is the option's.
extern const trav::CheckBoxIniData kColorProfileCheckBoxIni;
// The plug-in type list's items, one per product type.
extern const char* const kPluginTypeItems[];

}  // namespace imageoptions
