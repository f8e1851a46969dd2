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
// Tags of the layout's further controls, which no control of these tags serves.
inline constexpr std::int32_t kOutputModeListTag = 111, kVersionTextTag = 112;

// Both lists start at their first item.
extern const trav::ListCtrlIniData kFirstItemListIni;
// Colour mode: its second choice disables the settings buttons, the correction lists and their
// titles and the image settings button; both choices update the screen list.
extern const trav::ConstrainArray kColorModeConstraints;
// Image type: each of its 13 values updates the screen list.
extern const trav::ConstrainArray kImageTypeConstraints;

}  // namespace imageoptions
