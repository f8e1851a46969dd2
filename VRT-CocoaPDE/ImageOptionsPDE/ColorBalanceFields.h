// The tags of the colour balance window's controls and the tables they are created with. Field
// tags are 35RC and stepper tags 36RC: R the density range (0 low, 1 mid, 2 high), C the toner
// colour (0 black, 1 cyan, 2 magenta, 3 yellow).
#pragma once

#include <cstdint>

#include "VRT-CocoaPDE/TRAVFramework/ControlRecords.h"
#include "VRT-CocoaPDE/TRAVFramework/IniDataRecords.h"

namespace imageoptions {

inline constexpr int kBalanceColours = 4;
inline constexpr int kBalanceRanges = 3;

inline constexpr std::int32_t gClrBlncImgHviewID = 3000;
inline constexpr std::int32_t gAdjustClrBlncCboxID = 3101;
inline constexpr std::int32_t gTrgtClrLboxID = 3102;
inline constexpr std::int32_t gTrgtClrTitleID = 3202;
// Low, mid and high: the range title, then its scope text.
inline constexpr std::int32_t kDensityTitleTags[kBalanceRanges] = {3301, 3302, 3303};
inline constexpr std::int32_t kDensityScopeTags[kBalanceRanges] = {3401, 3402, 3403};
inline constexpr std::int32_t gClrBlncRestoreBtnID = 3700;
inline constexpr std::int32_t gClrBlncHelpBtnID = 3701;
inline constexpr std::int32_t gClrBlncCancelBtnID = 3702;
inline constexpr std::int32_t gClrBlncOKBtnID = 3703;

// By range, then colour.
inline constexpr std::int32_t kDensityFieldTags[kBalanceRanges][kBalanceColours] = {
    {3500, 3501, 3502, 3503}, {3510, 3511, 3512, 3513}, {3520, 3521, 3522, 3523}};
inline constexpr std::int32_t kDensityStepperTags[kBalanceRanges][kBalanceColours] = {
    {3600, 3601, 3602, 3603}, {3610, 3611, 3612, 3613}, {3620, 3621, 3622, 3623}};
inline constexpr const char* kDensityKeywords[kBalanceRanges][kBalanceColours] = {
    {"ZRColorDensityBlackLow", "ZRColorDensityCyanLow", "ZRColorDensityMagentaLow",
     "ZRColorDensityYellowLow"},
    {"ZRColorDensityBlackMid", "ZRColorDensityCyanMid", "ZRColorDensityMagentaMid",
     "ZRColorDensityYellowMid"},
    {"ZRColorDensityBlackHigh", "ZRColorDensityCyanHigh", "ZRColorDensityMagentaHigh",
     "ZRColorDensityYellowHigh"}};

inline constexpr std::int32_t kDensityMinimum = -3;
inline constexpr std::int32_t kDensityMaximum = 3;

// The records of the window's controls.
extern const trav::TextEditIniData kDensityFieldIni;
extern const trav::TextEditFilterData kDensityFieldFilter;
// No key: the paired stepper's PPD option carries the value.
extern const trav::AccessInfo kDensityFieldAccess;
extern const trav::LittleArrayIniData kDensityStepperIni;
extern const trav::CheckBoxIniData kAdjustBalanceCheckBoxIni;
extern const trav::ListCtrlIniData kTargetColorListIni;
extern const trav::AccessInfo kTargetColorListAccess;
// The target colour list: each colour hides the other colours' fields and steppers and redraws
// the gradation view.
extern const trav::ConstrainArray kTargetColorListConstraints;
// The check box off disables every control of the window but the four buttons.
extern const trav::ConstrainArray kAdjustBalanceConstraints;
// A field updates its stepper and the view; a stepper its field and the view.
const trav::ConstrainArray* DensityFieldConstraints(int range, int colour);
const trav::ConstrainArray* DensityStepperConstraints(int range, int colour);
// The stepper IDs of each colour, low, mid, high.
extern const std::int32_t* const kGradationMap[kBalanceColours][kBalanceRanges];
// The low-density field of each colour: where Tab goes from the target colour list.
inline constexpr const std::int32_t* kTargetNextFields[kBalanceColours] = {
    &kDensityFieldTags[0][0], &kDensityFieldTags[0][1], &kDensityFieldTags[0][2],
    &kDensityFieldTags[0][3]};

}  // namespace imageoptions
