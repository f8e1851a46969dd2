/*
 * Keeps a printer's watermark list as parallel string arrays and moves it to and from the
 * preferences. GetWMArrayValue loads the arrays and trims them to a common length, the record
 * functions append, replace or remove one position across all of them, and SetWMArrayValue writes
 * them back. Edits touch only the caller's arrays, so they last only once SetWMArrayValue has been
 * called. Both directions build their keys through perPrinterKey, which ties a list to its
 * printer.
 */
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkArrays.h"

#include <algorithm>
#include <cstdio>

#include "VRT-CocoaPDE/TRAVFramework/PrintSettingsHelpers.h"
#include "platform/defaults/CFPreferences.h"

namespace trav::watermark {
namespace {

// Indexed by WatermarkArray, so the order must match that enum. The spelling is part of the stored
// format, ANGEL included: a changed name would no longer find lists saved earlier.
constexpr std::array<const char*, kWatermarkArrayCount> kKeys = {
    "WMARKNAMEARRAYReference",    "WMARKTEXTARRAYReference",      "WMARKPATHARRAYReference",
    "WMARKTYPEARRAYReference",    "WMARKREDARRAYReference",       "WMARKGREENARRAYReference",
    "WMARKBLUEARRAYReference",    "WMARKALPHAARRAYReference",     "WMARKFONTNAMEARRAYReference",
    "WMARKSIZEARRAYReference",    "WMARKANGELARRAYReference",     "WMARKDENSITYARRAYReference",
    "WMARKSCALEARRAYReference",   "WMARKSIZERADIOARRAYReference", "WMARKHOFFSETARRAYReference",
    "WMARKVOFFSETARRAYReference", "WMARKHMMOFFSETARRAYReference", "WMARKVMMOFFSETARRAYReference",
};

std::optional<std::string> perPrinterKey(const std::optional<std::string>& printer,
                                         std::size_t array) {
    std::string key;
    if (!CreateKeyWithCurrentPrinter(
            std::string_view(kKeys[array]),
            printer ? std::optional<std::string_view>(*printer) : std::nullopt, &key)) {
        return std::nullopt;
    }
    return key;
}

// The stored strings up to the first element that is not one; `cut` tells whether any was.
StringArray readArray(const std::string& key, bool* cut) {
    const auto value = platform::CFPreferencesCopyValue(key, platform::kCFPreferencesAnyApplication,
                                                        platform::kCFPreferencesCurrentUser,
                                                        platform::kCFPreferencesCurrentHost);
    StringArray strings;
    // A key with nothing stored is a normal empty list and does not count as cut, unlike a stored
    // value that is not an array.
    if (!value) return strings;
    const auto* array = value->asArray();
    if (array == nullptr) {
        *cut = true;
        return strings;
    }
    for (const platform::PlistValue& element : *array) {
        const std::string* text = element.asString();
        // Reading stops here instead of skipping the element, because skipping would shift the
        // later entries against the other arrays.
        if (text == nullptr) {
            *cut = true;
            break;
        }
        strings.push_back(*text);
    }
    return strings;
}

}  // namespace

const char* watermarkArrayKey(std::size_t array) {
    return array < kKeys.size() ? kKeys[array] : "";
}

std::string floatElement(float value) {
    // The longest finite float in this form has a sign, 39 digits, a point and 6 decimals, 47
    // characters in all, so 64 bytes suffice. For example, 0.5 becomes "0.500000".
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

std::string intElement(std::int32_t value) { return std::to_string(value); }

StringArray addValueToWMArray(const StringArray& array, std::string value) {
    StringArray copy = array;
    copy.push_back(std::move(value));
    return copy;
}

StringArray updateValueToWMArray(const StringArray& array, std::size_t index, std::string value) {
    StringArray copy = array;
    // An index equal to the size is already outside: this function replaces entries and does not
    // append.
    if (index < copy.size()) copy[index] = std::move(value);
    return copy;
}

StringArray removeValueFromArray(const StringArray& array, std::size_t index) {
    StringArray copy = array;
    if (index < copy.size()) copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(index));
    return copy;
}

// The order must follow the WatermarkArray enum, since callers use the position here as the array
// index. Colours are doubles in the record and are narrowed to float before formatting.
std::array<std::string, kWatermarkArrayCount> elementsOfRecord(const WatermarkRecord& r) {
    return {r.name,
            r.text,
            r.imagePath,
            intElement(r.type),
            floatElement(static_cast<float>(r.red)),
            floatElement(static_cast<float>(r.green)),
            floatElement(static_cast<float>(r.blue)),
            floatElement(static_cast<float>(r.alpha)),
            r.fontName,
            floatElement(r.fontSize),
            intElement(r.angle),
            intElement(r.density),
            intElement(r.scale),
            intElement(r.sizeRadio),
            intElement(r.hOffset),
            intElement(r.vOffset),
            intElement(r.hMMOffset),
            intElement(r.vMMOffset)};
}

// Appending one element to every array keeps their lengths equal, so the new watermark has the
// same index in all of them, provided they were equal before.
void setWMArrayFromData(WatermarkArrays& arrays, const WatermarkRecord& record) {
    auto elements = elementsOfRecord(record);
    for (std::size_t i = 0; i < kWatermarkArrayCount; ++i) {
        arrays[i] = addValueToWMArray(arrays[i], std::move(elements[i]));
    }
}

void updateWMArrayFromData(WatermarkArrays& arrays, const WatermarkRecord& record,
                           std::size_t index) {
    auto elements = elementsOfRecord(record);
    for (std::size_t i = 0; i < kWatermarkArrayCount; ++i) {
        arrays[i] = updateValueToWMArray(arrays[i], index, std::move(elements[i]));
    }
}

// The same position goes from all arrays; removing it from only some would pair later names with
// another watermark's values.
void removeWMRecord(WatermarkArrays& arrays, std::size_t index) {
    for (StringArray& array : arrays) array = removeValueFromArray(array, index);
}

WatermarkArrays GetWMArrayValue(const std::optional<std::string>& printer) {
    WatermarkArrays arrays;
    bool cut = false;
    for (std::size_t i = 0; i < kWatermarkArrayCount; ++i) {
        // Without a key the array stays empty, which brings the common length below to 0.
        if (const auto key = perPrinterKey(printer, i)) arrays[i] = readArray(*key, &cut);
    }
    // Every position must exist in all eighteen arrays.
    std::size_t shortest = arrays[0].size();
    // Lengths of 3, 3 and 2 give 2, so the third watermark is dropped. One array missing from the
    // preferences empties the whole list.
    for (const StringArray& array : arrays) shortest = std::min(shortest, array.size());
    for (StringArray& array : arrays) {
        if (array.size() > shortest) {
            cut = true;
            array.resize(shortest);
        }
    }
    if (cut) {
        std::fprintf(stderr, "WaterMarkPDE : stored watermark list cut to %zu entries\n", shortest);
    }
    return arrays;
}

// Numbers are already text at this point, so all elements are stored as strings, the form
// readArray accepts. The arrays are set one by one and synchronised once at the end; a key that
// cannot be made ends the call before that step.
bool SetWMArrayValue(const WatermarkArrays& arrays, const std::optional<std::string>& printer) {
    for (std::size_t i = 0; i < kWatermarkArrayCount; ++i) {
        const auto key = perPrinterKey(printer, i);
        if (!key) return false;
        platform::PlistValue::Array values;
        for (const std::string& element : arrays[i]) {
            values.push_back(platform::PlistValue::string(element));
        }
        platform::CFPreferencesSetValue(*key, platform::PlistValue::array(std::move(values)),
                                        platform::kCFPreferencesAnyApplication,
                                        platform::kCFPreferencesCurrentUser,
                                        platform::kCFPreferencesCurrentHost);
    }
    return platform::CFPreferencesSynchronize(platform::kCFPreferencesAnyApplication,
                                              platform::kCFPreferencesCurrentUser,
                                              platform::kCFPreferencesCurrentHost);
}

}  // namespace trav::watermark
