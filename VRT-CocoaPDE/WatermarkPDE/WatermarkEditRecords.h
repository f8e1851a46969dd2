// The static records the watermark edit window creates its number and position controls with:
// value ranges, text and stepper records, input filters and the update and validate lists that
// keep each group in step with itself and with the preview.
#pragma once

#include "VRT-CocoaPDE/WatermarkPDE/WatermarkEditIds.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkNumberControls.h"

namespace trav::watermark::records {

// Neither key: the window's values reach the print settings only through the watermark list.
inline constexpr AccessInfo kNumberAccess{kAccessKindNumber, kAccessKindNumber, nullptr, nullptr};
inline constexpr AccessInfo kTextAccess{kAccessKindText, kAccessKindText, nullptr, nullptr};

// A group of the window: its records and lists.
struct NumberGroup {
    std::int32_t titleTag;
    const char* titleKey;
    const WMEditValueRange* range;
    const TextEditIniData* text;
    const TextEditFilterData* filter;
    const LittleArrayIniData* stepper;
    const SliderBarIniData* slider;  // none for the font size
    const ConstrainArray* fieldLists;
    const ConstrainArray* stepperLists;
    const ConstrainArray* sliderLists;
    ControlIdList validate;
    const char* summaryKey;
};

extern const NumberGroup kAngleGroup;
extern const NumberGroup kDensityGroup;
extern const NumberGroup kScaleGroup;
extern const NumberGroup kFontSizeGroup;

struct PositionControl {
    std::int32_t fieldTag;
    std::int32_t stepperTag;
    std::int32_t positionType;  // 0 horizontal, 1 vertical
    bool inches;
    const TextEditIniData* text;
    const TextEditFilterData* filter;
    const ConstrainArray* fieldLists;
    const ConstrainArray* stepperLists;
    ControlIdList validate;
    const char* summaryKey;
};

// The name, text and picture name fields (printable ASCII), the text field's update list (the
// preview) and the choose-file button's (the picture name field and the preview).
extern const TextEditIniData kNameText;
extern const TextEditIniData kStrText;
extern const TextEditIniData kPictureNameText;
extern const TextEditFilterData kNameFilter;
extern const TextEditFilterData kStrFilter;
extern const TextEditFilterData kPictureNameFilter;
extern const ConstrainArray kStrTextLists;
extern const ConstrainArray kChooseFileLists;

// A radio button of the window: its tag, record, lists and validate list.
struct RadioRecord {
    std::int32_t tag;
    const RadioButtonIniData* ini;
    ConstrainArray lists;
    ControlIdList validate;
};
extern const RadioRecord kTextRadio;
extern const RadioRecord kPictureRadio;
extern const RadioRecord kInchRadio;
extern const RadioRecord kMMRadio;

// The Center button: the eight position controls it resets, and the preview it redraws.
extern const ControlIdList kCenterDefaultMap;
extern const ConstrainArray kCenterButtonLists;

// The font pop-up's update lists, one an item: the printer font table's rows at most.
inline constexpr std::size_t kFontListItems = 64;
extern const ConstrainArray kFontListLists;

// The colour well's update list (the preview) and the product-type list's hide lists.
extern const ConstrainArray kColorSelectLists;
extern const ConstrainArray kProductTypeLists;

inline constexpr LittleArrayIniData kPositionStepper{{0, 0, 0}, 0, 0, 1};
// In the window's order: horizontal inches, horizontal mm, vertical inches, vertical mm.
extern const PositionControl kPositionControls[4];

}  // namespace trav::watermark::records
