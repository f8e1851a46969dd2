// Small text, list and filter helpers of the controls: splitting, unique appends, sort
// comparators over property-list values, byte filters, and bounded text copies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/plist/PlistValue.h"

namespace trav {

// A control's input filter: `count` (0 to 20) inclusive ranges of bytes or UTF-16 units.
struct InputFilterData {
    std::int32_t count = 0;
    std::int32_t ranges[20][2] = {};
};

// Splits at every separator and every line feed; every piece (empty ones too) is appended.
void getStringBySeparator(std::vector<std::string>& array, std::string_view text, char separator);
void AddNoRepeatStrToArray(std::vector<std::string>& array, std::string_view text);

// Sort comparators (-1, 0, 1) of integer values: of a and b, of the first elements of two
// arrays, of the entries under `key` of two dictionaries. A missing value counts as 0.
int numCompare(const platform::PlistValue& a, const platform::PlistValue& b, void* context);
int pageNumCompare(const platform::PlistValue& a, const platform::PlistValue& b, void* context);
int pageNumCompareDict(const platform::PlistValue& a, const platform::PlistValue& b,
                       std::string_view key);

// The byte lies in one of the ranges (low bytes of the bounds, unsigned); false for no range.
bool ISByteValid(std::uint8_t byte, const InputFilterData& filter);
// Every byte lies in one of the ranges; true for an empty text.
bool validateDensityInput(std::string_view text, const InputFilterData& filter);

// A copy through the text's UTF-8 form, at most 255 bytes.
std::optional<std::string> NSStringCreateWithCFString(const std::optional<std::string>& text);
void ReleaseCFString(std::optional<std::string>* text);

}  // namespace trav
