// The tags of the watermark edit window's controls.
#pragma once

#include <cstdint>

namespace trav::watermark {

// The layout adds 0 to 4 to this tag for its five labels, so 1036 to 1039 are taken although no
// constant names them.
inline constexpr std::int32_t wmEditWndAngleScaleLabel1ID = 1035;  // to 1039
inline constexpr std::int32_t wmEditWndNameTitleID = 1200;
inline constexpr std::int32_t wmEditWndNameEditCtrlID = 2000;
inline constexpr std::int32_t wmEditWndTextTitleID = 1004;
inline constexpr std::int32_t wmEditWndTextRadioID = 1001;
inline constexpr std::int32_t wmEditWndPictureRadioID = 1005;
inline constexpr std::int32_t wmEditWndTextEditCtrlID = 1002;
inline constexpr std::int32_t wmEditWndPictureNameEditCtrlID = 1006;
inline constexpr std::int32_t wmEditWndColorSelectID = 1003;
// The numbers do not follow the order in the window, so look through the whole list, ranges
// included, before giving out a new tag.
inline constexpr std::int32_t wmEditWndFontTitleID = 1201;
inline constexpr std::int32_t wmEditWndFontListCtrlID = 1202;
inline constexpr std::int32_t wmEditWndFontSizeTitleID = 1203;
inline constexpr std::int32_t wmEditWndFontSizeTextEditID = 1204;
inline constexpr std::int32_t wmEditWndFontSizeLittleArrowID = 1205;
inline constexpr std::int32_t wmEditWndHelpButID = 1032;
inline constexpr std::int32_t wmEditWndChooseFileButID = 1007;
// The layout names only the title's tag and counts on from it: 1008 title, 1009 slider, 1010
// field, 1011 stepper. The four must stay consecutive and in this order.
inline constexpr std::int32_t wmEditWndAngleTitleID = 1008;
inline constexpr std::int32_t wmEditWndAngleSliderCtrlID = 1009;
inline constexpr std::int32_t wmEditWndAngleEditCtrlID = 1010;
inline constexpr std::int32_t wmEditWndAngleLittleArrowID = 1011;
// Counted on from the title in the same way, so 1012 to 1015 belong together.
inline constexpr std::int32_t wmEditWndDensityTitleID = 1012;
inline constexpr std::int32_t wmEditWndDensitySliderCtrlID = 1013;
inline constexpr std::int32_t wmEditWndDensityEditCtrlID = 1014;
inline constexpr std::int32_t wmEditWndDensityLittleArrowID = 1015;
// First of five label tags again; 1041 to 1044 are in use.
inline constexpr std::int32_t wmEditWndScaleLabel1ID = 1040;  // to 1044
// The third group counted on from its title, 1016 to 1019.
inline constexpr std::int32_t wmEditWndScaleTitleID = 1016;
inline constexpr std::int32_t wmEditWndScaleSliderCtrlID = 1017;
inline constexpr std::int32_t wmEditWndScaleEditCtrlID = 1018;
inline constexpr std::int32_t wmEditWndScaleLittleArrowID = 1019;
inline constexpr std::int32_t wmEditWndPositionTitleID = 1020;
inline constexpr std::int32_t wmEditWndInchRadioID = 1027;
inline constexpr std::int32_t wmEditWndMMRadioID = 1028;
inline constexpr std::int32_t wmEditWndHorizontalTitleID = 1021;
inline constexpr std::int32_t wmEditWndHorizontalEditCtrlID = 1022;
inline constexpr std::int32_t wmEditWndHorizontalLittleArrowID = 1023;
// This field and its stepper are controls of their own in the same row as 1022 and 1023, with tags
// 100 higher. The vertical row repeats this with 1125 and 1126.
inline constexpr std::int32_t wmEditWndMHorizontalEditCtrlID = 1122;
inline constexpr std::int32_t wmEditWndMHorizontalLittleArrowID = 1123;
inline constexpr std::int32_t wmEditWndVirticalTitleID = 1024;
inline constexpr std::int32_t wmEditWndVirticalEditCtrlID = 1025;
inline constexpr std::int32_t wmEditWndVirticalLittleArrowID = 1026;
inline constexpr std::int32_t wmEditWndMVirticalEditCtrlID = 1125;
inline constexpr std::int32_t wmEditWndMVirticalLittleArrowID = 1126;
inline constexpr std::int32_t wmEditWndProductTypeListID = 1300;
inline constexpr std::int32_t wmEditWndCenterButID = 1029;
inline constexpr std::int32_t wmEditWndOKButID = 1030;
inline constexpr std::int32_t wmEditWndCancelButID = 1031;
inline constexpr std::int32_t wmEditWndPreviewViewID = 1033;
// The box that encloses the preview view 1033. The next number, 1035, already belongs to the angle
// labels.
inline constexpr std::int32_t wmEditWndPreviewGroupBoxID = 1034;

}  // namespace trav::watermark
