// The watermark list of one printer: eighteen parallel string arrays, position k of each
// belonging to the same watermark, kept per printer in the preferences of any application,
// the current user and the current host.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trav::watermark {

// One watermark as the edit window hands it to the list.
struct WatermarkRecord {
    std::string name;
    std::string text;       // the watermark text, or the picture's display name
    std::string imagePath;  // empty for a text watermark
    std::int32_t type = 0;  // 0 text, 1 picture
    double red = 0, green = 0, blue = 0, alpha = 1;
    std::string fontName;
    float fontSize = 0;
    std::int32_t angle = 0, density = 0, scale = 0;
    std::int32_t sizeRadio = 0;                 // position unit: 0 inches, 1 millimetres
    std::int32_t hOffset = 0, vOffset = 0;      // tenths of an inch
    std::int32_t hMMOffset = 0, vMMOffset = 0;  // millimetres
};

enum WatermarkArray : std::size_t {
    kNameArray,
    kTextArray,
    kImagePathArray,
    kTypeArray,
    kRedArray,
    kGreenArray,
    kBlueArray,
    kAlphaArray,
    kFontNameArray,
    kSizeArray,
    kAngelArray,
    kDensityArray,
    kScaleArray,
    kSizeRadioArray,
    kHOffsetArray,
    kVOffsetArray,
    kHMMOffsetArray,
    kVMMOffsetArray,
    kWatermarkArrayCount
};

using StringArray = std::vector<std::string>;
using WatermarkArrays = std::array<StringArray, kWatermarkArrayCount>;

inline constexpr std::size_t kMaxWatermarks = 32;

// The preference key of each array ("WMARKNAMEARRAYReference", ...).
const char* watermarkArrayKey(std::size_t array);

// Element forms: value type 0 the text itself, 1 "%f" of a float, 2 "%d" of an int32.
std::string floatElement(float value);
std::string intElement(std::int32_t value);

// Copies of an array with one value appended, set or removed; an index outside leaves it as is.
StringArray addValueToWMArray(const StringArray& array, std::string value);
StringArray updateValueToWMArray(const StringArray& array, std::size_t index, std::string value);
StringArray removeValueFromArray(const StringArray& array, std::size_t index);

// The record's values in the arrays' element forms.
std::array<std::string, kWatermarkArrayCount> elementsOfRecord(const WatermarkRecord& record);

void setWMArrayFromData(WatermarkArrays& arrays, const WatermarkRecord& record);
void updateWMArrayFromData(WatermarkArrays& arrays, const WatermarkRecord& record,
                           std::size_t index);
void removeWMRecord(WatermarkArrays& arrays, std::size_t index);

// The arrays stored for the printer; empty ones without a printer or a stored value. Arrays of
// unequal length, or holding a non-text, are cut to the shortest valid length (logged once).
WatermarkArrays GetWMArrayValue(const std::optional<std::string>& printer);
// Stores the arrays for the printer and synchronises; false without a printer or when the
// write fails.
bool SetWMArrayValue(const WatermarkArrays& arrays, const std::optional<std::string>& printer);

}  // namespace trav::watermark
