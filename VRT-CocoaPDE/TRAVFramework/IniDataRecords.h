// The static records the value kinds are created with (text fields, radio buttons, check boxes,
// pop-up lists, steppers) and the input filter of a text field. Plug-ins define them as
// constants; the framework only reads them.
#pragma once

#include <cstdint>

#include "VRT-CocoaPDE/TRAVFramework/ControlRecords.h"
#include "VRT-CocoaPDE/TRAVFramework/TextLists.h"

namespace trav {

// What a localised lookup of the controls gives for a missing key.
inline constexpr char kNoTranslation[] = "no translation";

struct TextEditIniData {
    char firstText[kTextBlockSize];    // not read by the framework
    char defaultText[kTextBlockSize];  // zero-terminated UTF-8
    std::uint32_t minimumWidth;        // of a non-empty value
    std::uint32_t maximumWidth;        // also the limit while typing
};

struct TextEditFilterData {
    InputFilterData byteFilter;       // single-byte values (validateDensityInput)
    InputFilterData characterFilter;  // UTF-16 units (validateInput)
    const char* errorMessageKey;      // shown when a value is refused; none: no message
};

// The head the number kinds share: a field the framework does not read, the default, the
// initial value.
struct NumberIniDataHead {
    std::int32_t reserved;
    std::int32_t defaultValue;
    std::int32_t initialValue;
};

struct RadioButtonIniData {
    NumberIniDataHead head;
    const char* titleKey;
    const char* secondText;  // not read by the framework
};

struct CheckBoxIniData {
    NumberIniDataHead head;
    const char* titleKey;
};

struct ListCtrlIniData {
    NumberIniDataHead head;
    const char* const* itemKeys;  // one localisation key an item, in menu order, then nullptr
};

struct LittleArrayIniData {
    NumberIniDataHead head;
    std::int32_t minimum;
    std::int32_t maximum;
    std::int32_t unused;  // not read by the framework
};

struct SliderBarIniData {
    NumberIniDataHead head;
    std::int32_t minimum;
    std::int32_t maximum;
};

}  // namespace trav
