/*
 * Holds the constant data behind the edit window's controls: defaults, limits, character filters,
 * and the lists of other controls to disable, hide, update or validate. It is built bottom up,
 * from lists of ids to tables of lists indexed by a control's value, and then to the exported
 * records that the edit panel passes to the controls it creates. The links between controls are
 * therefore data. A new control that mirrors a value or affects the preview has to be entered in
 * the lists of the controls it depends on.
 */
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkEditRecords.h"

#include <array>

namespace trav::watermark::records {
namespace {

// An update table of one list, for the value index 0.
#define WM_UPDATE_LIST(name, ...)                                       \
    constexpr const std::int32_t* name##Ids[] = {__VA_ARGS__, nullptr}; \
    constexpr ControlIdList name##Table[] = {name##Ids};                \
    constexpr ConstrainArray name {                                     \
        {}, {}, name##Table, {}                                         \
    }

// The macro adds the null pointer that ends a list, so it cannot be forgotten. The entries are
// addresses, and each must name an object with static storage for the list to be a constant
// expression.
#define WM_ID_LIST(name, ...) constexpr const std::int32_t* name[] = {__VA_ARGS__, nullptr}

// Already a pointer, so the lists take kPreview without the ampersand that the tag constants need.
constexpr const std::int32_t* kPreview = &wmEditWndPreviewViewID;

constexpr InputFilterData kDigits{1, {{'0', '9'}}};
// The leading number counts the character ranges. '-' and '.' are neighbours in ASCII, 45 and 46,
// so one range covers exactly these two characters.
constexpr InputFilterData kSignedDecimals{2, {{'-', '.'}, {'0', '9'}}};
// A range with equal ends admits a single character. Millimetre offsets may thus be negative but
// have no decimal point: the characters of "-15" all pass, while "-1.5" contains one that does
// not.
constexpr InputFilterData kSignedDigits{2, {{'-', '-'}, {'0', '9'}}};

constexpr TextEditFilterData kAngleFilter{kDigits, kDigits, "Message22h"};
constexpr TextEditFilterData kDensityFilter{kDigits, kDigits, "Message22i"};
constexpr TextEditFilterData kScaleFilter{kDigits, kDigits, "Message22j"};
constexpr TextEditFilterData kFontSizeFilter{kDigits, kDigits, "Message113"};
// The inch and millimetre filters of one axis share a message key, 22f for horizontal and 22g for
// vertical; what differs is the set of characters.
constexpr TextEditFilterData kHorizontalInchFilter{kSignedDecimals, kSignedDecimals, "Message22f"};
constexpr TextEditFilterData kVerticalInchFilter{kSignedDecimals, kSignedDecimals, "Message22g"};
constexpr TextEditFilterData kHorizontalMMFilter{kSignedDigits, kSignedDigits, "Message22f"};
constexpr TextEditFilterData kVerticalMMFilter{kSignedDigits, kSignedDigits, "Message22g"};

// The steppers and sliders below repeat these limits, so they have to be changed together. A
// stepper with wider limits could otherwise reach a number that the field's range excludes.
constexpr WMEditValueRange kAngleRange{0, 360};
constexpr WMEditValueRange kDensityRange{0, 100};
constexpr WMEditValueRange kScaleRange{0, 1000};
// The one range here that does not start at 0.
constexpr WMEditValueRange kFontSizeRange{7, 600};

// The default string must match the middle number of the stepper and slider records, here "45" and
// 45. The last number equals the digits of the largest value: 3 for 360, 4 for a scale of 1000.
// Widening a range to more digits means raising it too.
constexpr TextEditIniData kAngleText{"45", "45", 1, 3};
constexpr TextEditIniData kDensityText{"25", "25", 1, 3};
constexpr TextEditIniData kScaleText{"100", "100", 1, 4};
constexpr TextEditIniData kFontSizeText{"72", "72", 1, 3};
constexpr TextEditIniData kInchText{"0.0", "0.0", 1, 4};
constexpr TextEditIniData kMMText{"0", "0", 1, 4};

// The middle number in the inner braces repeats the text default, and the two numbers after the
// braces repeat the value range. This way the field, arrow and slider of one value start out
// equal.
constexpr LittleArrayIniData kAngleStepper{{0, 45, 0}, 0, 360, 1};
constexpr LittleArrayIniData kDensityStepper{{0, 25, 0}, 0, 100, 1};
constexpr LittleArrayIniData kScaleStepper{{0, 100, 0}, 0, 1000, 1};
constexpr LittleArrayIniData kFontSizeStepper{{0, 72, 0}, 7, 600, 1};

constexpr SliderBarIniData kAngleSlider{{0, 45, 0}, 0, 360};
constexpr SliderBarIniData kDensitySlider{{0, 25, 0}, 0, 100};
constexpr SliderBarIniData kScaleSlider{{0, 100, 0}, 0, 1000};

// Field, arrow and slider show the same number, so each one's list names the other two and the
// preview but not itself. Moving the slider, for example, concerns the field, the arrow and the
// preview.
WM_UPDATE_LIST(kAngleField, &wmEditWndAngleLittleArrowID, &wmEditWndAngleSliderCtrlID, kPreview);
WM_UPDATE_LIST(kAngleArrow, &wmEditWndAngleEditCtrlID, &wmEditWndAngleSliderCtrlID, kPreview);
WM_UPDATE_LIST(kAngleSliderLists, &wmEditWndAngleEditCtrlID, &wmEditWndAngleLittleArrowID,
               kPreview);
// This list goes to the arrow and names the field beside it, where typed input may still be
// waiting to be checked.
WM_ID_LIST(kAngleValidate, &wmEditWndAngleEditCtrlID);

WM_UPDATE_LIST(kDensityField, &wmEditWndDensityLittleArrowID, &wmEditWndDensitySliderCtrlID,
               kPreview);
WM_UPDATE_LIST(kDensityArrow, &wmEditWndDensityEditCtrlID, &wmEditWndDensitySliderCtrlID, kPreview);
WM_UPDATE_LIST(kDensitySliderLists, &wmEditWndDensityEditCtrlID, &wmEditWndDensityLittleArrowID,
               kPreview);
WM_ID_LIST(kDensityValidate, &wmEditWndDensityEditCtrlID);

WM_UPDATE_LIST(kScaleField, &wmEditWndScaleLittleArrowID, &wmEditWndScaleSliderCtrlID, kPreview);
WM_UPDATE_LIST(kScaleArrow, &wmEditWndScaleEditCtrlID, &wmEditWndScaleSliderCtrlID, kPreview);
WM_UPDATE_LIST(kScaleSliderLists, &wmEditWndScaleEditCtrlID, &wmEditWndScaleLittleArrowID,
               kPreview);
WM_ID_LIST(kScaleValidate, &wmEditWndScaleEditCtrlID);

// With no slider in this group, field and arrow name just each other and the preview.
WM_UPDATE_LIST(kFontSizeField, &wmEditWndFontSizeLittleArrowID, kPreview);
WM_UPDATE_LIST(kFontSizeArrow, &wmEditWndFontSizeTextEditID, kPreview);
WM_ID_LIST(kFontSizeValidate, &wmEditWndFontSizeTextEditID);

// Besides its own arrow, a position field names the text field of the other unit on the same axis,
// so an edit in inches concerns the millimetre field and the reverse. The other unit's arrow is
// not in the list.
WM_UPDATE_LIST(kHInchField, &wmEditWndHorizontalLittleArrowID, &wmEditWndMHorizontalEditCtrlID,
               kPreview);
WM_UPDATE_LIST(kHMMField, &wmEditWndMHorizontalLittleArrowID, &wmEditWndHorizontalEditCtrlID,
               kPreview);
WM_UPDATE_LIST(kVInchField, &wmEditWndVirticalLittleArrowID, &wmEditWndMVirticalEditCtrlID,
               kPreview);
WM_UPDATE_LIST(kVMMField, &wmEditWndMVirticalLittleArrowID, &wmEditWndVirticalEditCtrlID, kPreview);
// An arrow names the field of its own unit and the preview. The link to the other unit lies in the
// fields' lists above.
WM_UPDATE_LIST(kHInchArrow, &wmEditWndHorizontalEditCtrlID, kPreview);
WM_UPDATE_LIST(kHMMArrow, &wmEditWndMHorizontalEditCtrlID, kPreview);
WM_UPDATE_LIST(kVInchArrow, &wmEditWndVirticalEditCtrlID, kPreview);
WM_UPDATE_LIST(kVMMArrow, &wmEditWndMVirticalEditCtrlID, kPreview);
WM_ID_LIST(kHInchValidate, &wmEditWndHorizontalEditCtrlID);
WM_ID_LIST(kHMMValidate, &wmEditWndMHorizontalEditCtrlID);
WM_ID_LIST(kVInchValidate, &wmEditWndVirticalEditCtrlID);
WM_ID_LIST(kVMMValidate, &wmEditWndMVirticalEditCtrlID);

// Whichever font is chosen, the preview follows.
WM_ID_LIST(kPreviewOnly, kPreview);
WM_UPDATE_LIST(kStrFieldLists, kPreview);
// Choosing a file changes the picture name as well as the preview, so both are listed.
WM_UPDATE_LIST(kChooserLists, &wmEditWndPictureNameEditCtrlID, kPreview);
// Tables are indexed by the control's value, so the font list needs one entry per item even though
// the entries are all the same list. The array is filled at compile time and follows a change of
// kFontListItems by itself.
constexpr auto kFontListTable = [] {
    std::array<ControlIdList, kFontListItems> table{};
    table.fill(kPreviewOnly);
    return table;
}();

// The radio buttons: their lists apply while the button is off. No initial state, so that
// the first replay applies the lists of the state shown.
constexpr std::int32_t kAngleLabelIds[5] = {1035, 1036, 1037, 1038, 1039};
// Lists store addresses, so these tags need objects to point at. The numbers must agree with
// wmEditWndScaleLabel1ID + i, the tags under which the edit panel creates the same labels.
constexpr std::int32_t kScaleLabelIds[5] = {1040, 1041, 1042, 1043, 1044};

// With Text off, the text, colour, font, position and density controls are disabled but not
// hidden. The position entries cover both units, because either may be the visible one.
WM_ID_LIST(kTextOffDisable, &wmEditWndTextEditCtrlID, &wmEditWndColorSelectID,
           &wmEditWndFontTitleID, &wmEditWndFontListCtrlID, &wmEditWndFontSizeTitleID,
           &wmEditWndFontSizeTextEditID, &wmEditWndFontSizeLittleArrowID, &wmEditWndPositionTitleID,
           &wmEditWndHorizontalTitleID, &wmEditWndVirticalTitleID, &wmEditWndHorizontalEditCtrlID,
           &wmEditWndHorizontalLittleArrowID, &wmEditWndVirticalEditCtrlID,
           &wmEditWndVirticalLittleArrowID, &wmEditWndInchRadioID, &wmEditWndMMRadioID,
           &wmEditWndCenterButID, &wmEditWndDensityTitleID, &wmEditWndDensitySliderCtrlID,
           &wmEditWndDensityEditCtrlID, &wmEditWndDensityLittleArrowID,
           &wmEditWndMHorizontalEditCtrlID, &wmEditWndMHorizontalLittleArrowID,
           &wmEditWndMVirticalEditCtrlID, &wmEditWndMVirticalLittleArrowID);
// The angle controls are hidden along with their five labels. kPictureOffHide does the same for
// scale, so with one button on and the other off a single one of these two groups is shown.
WM_ID_LIST(kTextOffHide, &wmEditWndAngleTitleID, &wmEditWndAngleSliderCtrlID,
           &wmEditWndAngleEditCtrlID, &wmEditWndAngleLittleArrowID, &kAngleLabelIds[0],
           &kAngleLabelIds[1], &kAngleLabelIds[2], &kAngleLabelIds[3], &kAngleLabelIds[4]);
WM_ID_LIST(kTextUpdate, &wmEditWndPictureRadioID, kPreview);
// Each of these radio buttons validates fields that belong to the opposite choice. For Text that
// is the scale field, which is hidden while Picture is off.
WM_ID_LIST(kTextValidate, &wmEditWndScaleEditCtrlID);

WM_ID_LIST(kPictureOffDisable, &wmEditWndPictureNameEditCtrlID, &wmEditWndChooseFileButID);
WM_ID_LIST(kPictureOffHide, &wmEditWndScaleTitleID, &wmEditWndScaleSliderCtrlID,
           &wmEditWndScaleEditCtrlID, &wmEditWndScaleLittleArrowID, &kScaleLabelIds[0],
           &kScaleLabelIds[1], &kScaleLabelIds[2], &kScaleLabelIds[3], &kScaleLabelIds[4]);
// Longer than the list for Text: the file button and the text field are updated as well.
WM_ID_LIST(kPictureUpdate, &wmEditWndTextRadioID, &wmEditWndChooseFileButID, kPreview,
           &wmEditWndTextEditCtrlID);
// The counterpart of kTextValidate: every field named here is one that the Text button disables or
// hides when it is off.
WM_ID_LIST(kPictureValidate, &wmEditWndTextEditCtrlID, &wmEditWndAngleEditCtrlID,
           &wmEditWndDensityEditCtrlID, &wmEditWndHorizontalEditCtrlID,
           &wmEditWndVirticalEditCtrlID, &wmEditWndMHorizontalEditCtrlID,
           &wmEditWndMVirticalEditCtrlID, &wmEditWndFontSizeTextEditID);

// Each unit hides its own fields and arrows while it is off, so one set is visible at a time. The
// axis titles are left out because both units share them.
WM_ID_LIST(kInchOffHide, &wmEditWndHorizontalEditCtrlID, &wmEditWndHorizontalLittleArrowID,
           &wmEditWndVirticalEditCtrlID, &wmEditWndVirticalLittleArrowID);
WM_ID_LIST(kInchUpdate, &wmEditWndMMRadioID);
// As with Text and Picture, each unit button validates the fields of the other unit.
WM_ID_LIST(kInchValidate, &wmEditWndMHorizontalEditCtrlID, &wmEditWndMVirticalEditCtrlID);
WM_ID_LIST(kMMOffHide, &wmEditWndMHorizontalEditCtrlID, &wmEditWndMHorizontalLittleArrowID,
           &wmEditWndMVirticalEditCtrlID, &wmEditWndMVirticalLittleArrowID);
WM_ID_LIST(kMMUpdate, &wmEditWndInchRadioID);
WM_ID_LIST(kMMValidate, &wmEditWndHorizontalEditCtrlID, &wmEditWndVirticalEditCtrlID);

// The number of entries decides when a table applies, since the button's value is the index, 0 for
// off and 1 for on. The disable and hide tables have one entry and so act while the button is off.
// The update tables repeat their list, so that it applies in both states.
constexpr ControlIdList kTextDisableTable[] = {kTextOffDisable};
constexpr ControlIdList kTextHideTable[] = {kTextOffHide};
constexpr ControlIdList kTextUpdateTable[] = {kTextUpdate, kTextUpdate};
constexpr ControlIdList kPictureDisableTable[] = {kPictureOffDisable};
constexpr ControlIdList kPictureHideTable[] = {kPictureOffHide};
constexpr ControlIdList kPictureUpdateTable[] = {kPictureUpdate, kPictureUpdate};
constexpr ControlIdList kInchHideTable[] = {kInchOffHide};
constexpr ControlIdList kInchUpdateTable[] = {kInchUpdate, kInchUpdate};
constexpr ControlIdList kMMHideTable[] = {kMMOffHide};
constexpr ControlIdList kMMUpdateTable[] = {kMMUpdate, kMMUpdate};

// The middle number is the default state. Within a group exactly one button has 1: Text here and
// MM in the unit pair, so the defaults describe a text watermark measured in millimetres.
constexpr RadioButtonIniData kTextRadioIni{{0, 1, -1},
                                           "WM Edit Wnd Text Radio Button Title",
                                           "WM Edit Wnd Summary for Text Radio Button Title"};
constexpr RadioButtonIniData kPictureRadioIni{{0, 0, -1},
                                              "WM Edit Wnd Picture Radio Button Title",
                                              "WM Edit Wnd Summary for Picture Radio Button Title"};
constexpr RadioButtonIniData kInchRadioIni{{0, 0, -1},
                                           "WM Edit Wnd Inches Radio Button Title",
                                           "WM Edit Wnd Summary for Inches Radio Button Title"};
constexpr RadioButtonIniData kMMRadioIni{{0, 1, -1},
                                         "WM Edit Wnd MM Radio Button Title",
                                         "WM Edit Wnd Summary for MM Radio Button Title"};

// The centre button receives these as its default map. The list covers both axes in both units; a
// control left out would keep its old offset while the others return to theirs. The fields'
// defaults are "0.0" for inches and "0" for millimetres.
WM_ID_LIST(kCenterMap, &wmEditWndHorizontalEditCtrlID, &wmEditWndVirticalEditCtrlID,
           &wmEditWndHorizontalLittleArrowID, &wmEditWndVirticalLittleArrowID,
           &wmEditWndMHorizontalEditCtrlID, &wmEditWndMVirticalEditCtrlID,
           &wmEditWndMHorizontalLittleArrowID, &wmEditWndMVirticalLittleArrowID);
WM_UPDATE_LIST(kCenterLists, kPreview);

// 32 to 126 is the printable part of ASCII, from space to tilde, so tabs, line breaks and accented
// letters fall outside it.
constexpr InputFilterData kPrintableAscii{1, {{32, 126}}};

// The colour well redraws the preview.
WM_UPDATE_LIST(kColorLists, kPreview);

// The product-type list's hide lists, by item: "Default00" makes text watermarks only.
WM_ID_LIST(kDefault00Hide, &wmEditWndTextRadioID, &wmEditWndPictureRadioID,
           &wmEditWndPictureNameEditCtrlID, &wmEditWndChooseFileButID, &wmEditWndScaleTitleID,
           &wmEditWndScaleSliderCtrlID, &wmEditWndScaleEditCtrlID, &wmEditWndScaleLittleArrowID,
           &kScaleLabelIds[0], &kScaleLabelIds[1], &kScaleLabelIds[2], &kScaleLabelIds[3],
           &kScaleLabelIds[4]);
// The second item hides just the text title and leaves the two radio buttons visible. The first
// item does the reverse, hiding the buttons and keeping the title.
WM_ID_LIST(kDefault01Hide, &wmEditWndTextTitleID);
constexpr ControlIdList kProductHideTable[] = {kDefault00Hide, kDefault01Hide};

#undef WM_UPDATE_LIST
#undef WM_ID_LIST

}  // namespace

// The values are positional, and the three list records stand in the order field, arrow, slider.
// They share one type, so swapping two of them would still compile. No other tags are stored,
// because the edit panel derives them from the title's tag.
const NumberGroup kAngleGroup{
    wmEditWndAngleTitleID, "WM Angle Title String", &kAngleRange,   &kAngleText,
    &kAngleFilter,         &kAngleStepper,          &kAngleSlider,  &kAngleField,
    &kAngleArrow,          &kAngleSliderLists,      kAngleValidate, "WM Angel Summary String"};
const NumberGroup kDensityGroup{wmEditWndDensityTitleID, "WM Density Title String",
                                &kDensityRange,          &kDensityText,
                                &kDensityFilter,         &kDensityStepper,
                                &kDensitySlider,         &kDensityField,
                                &kDensityArrow,          &kDensitySliderLists,
                                kDensityValidate,        "WM Density Summary String"};
const NumberGroup kScaleGroup{
    wmEditWndScaleTitleID, "WM Scale Title String", &kScaleRange,   &kScaleText,
    &kScaleFilter,         &kScaleStepper,          &kScaleSlider,  &kScaleField,
    &kScaleArrow,          &kScaleSliderLists,      kScaleValidate, "WM Scale Summary String"};
// The two null entries are the slider and its lists. The edit panel tests the slider pointer when
// it works out tags, so the null also moves the field to title + 1 and the arrow to title + 2.
const NumberGroup kFontSizeGroup{wmEditWndFontSizeTitleID,
                                 "WM Font Size Title String",
                                 &kFontSizeRange,
                                 &kFontSizeText,
                                 &kFontSizeFilter,
                                 &kFontSizeStepper,
                                 nullptr,
                                 &kFontSizeField,
                                 &kFontSizeArrow,
                                 nullptr,
                                 kFontSizeValidate,
                                 "WM Font Size Summary String"};

const TextEditIniData kNameText{"", "", 1, 32};
const TextEditIniData kStrText{"", "", 1, 64};
const TextEditIniData kPictureNameText{"", "", 0, 64};
// The three text fields accept the same characters and differ in their message key.
const TextEditFilterData kNameFilter{kPrintableAscii, kPrintableAscii, "Message110"};
const TextEditFilterData kStrFilter{kPrintableAscii, kPrintableAscii, "Message111"};
const TextEditFilterData kPictureNameFilter{kPrintableAscii, kPrintableAscii, "Message114"};
// Gives a list that is private to this source file a name with which other files can use it.
const ConstrainArray kStrTextLists = kStrFieldLists;
const ConstrainArray kChooseFileLists = kChooserLists;

// The slots of a ConstrainArray are disable, hide and update, in that order; the fourth stays
// empty in these records.
const RadioRecord kTextRadio{
    wmEditWndTextRadioID, &kTextRadioIni,
    ConstrainArray{kTextDisableTable, kTextHideTable, kTextUpdateTable, {}}, kTextValidate};
const RadioRecord kPictureRadio{
    wmEditWndPictureRadioID, &kPictureRadioIni,
    ConstrainArray{kPictureDisableTable, kPictureHideTable, kPictureUpdateTable, {}},
    kPictureValidate};
// The disable slot is empty because the controls of an inactive unit are hidden instead.
const RadioRecord kInchRadio{wmEditWndInchRadioID, &kInchRadioIni,
                             ConstrainArray{{}, kInchHideTable, kInchUpdateTable, {}},
                             kInchValidate};
const RadioRecord kMMRadio{wmEditWndMMRadioID, &kMMRadioIni,
                           ConstrainArray{{}, kMMHideTable, kMMUpdateTable, {}}, kMMValidate};

const ConstrainArray kCenterButtonLists = kCenterLists;
const ControlIdList kCenterDefaultMap = kCenterMap;

const ConstrainArray kFontListLists{{}, {}, kFontListTable, {}};
const ConstrainArray kColorSelectLists = kColorLists;
// Only the hide slot is filled, so a change of product type affects which controls are visible and
// names none to update.
const ConstrainArray kProductTypeLists{{}, kProductHideTable, {}, {}};

// The edit panel creates the controls in this order and adds an axis title when it meets an inch
// record, so inches must come first in each pair. The number after the two tags is the position
// type, 0 for horizontal and 1 for vertical, and the flag after it is true for inches. The second
// record, with 0 and false, is therefore horizontal in millimetres.
const PositionControl kPositionControls[4] = {
    {wmEditWndHorizontalEditCtrlID, wmEditWndHorizontalLittleArrowID, 0, true, &kInchText,
     &kHorizontalInchFilter, &kHInchField, &kHInchArrow, kHInchValidate,
     "WM Inch Horizontal Summary String"},
    {wmEditWndMHorizontalEditCtrlID, wmEditWndMHorizontalLittleArrowID, 0, false, &kMMText,
     &kHorizontalMMFilter, &kHMMField, &kHMMArrow, kHMMValidate, "WM MM Horizontal Summary String"},
    {wmEditWndVirticalEditCtrlID, wmEditWndVirticalLittleArrowID, 1, true, &kInchText,
     &kVerticalInchFilter, &kVInchField, &kVInchArrow, kVInchValidate,
     "WM Inches Vertical Summary String"},
    {wmEditWndMVirticalEditCtrlID, wmEditWndMVirticalLittleArrowID, 1, false, &kMMText,
     &kVerticalMMFilter, &kVMMField, &kVMMArrow, kVMMValidate, "WM MM Vertical Summary String"},
};

}  // namespace trav::watermark::records
