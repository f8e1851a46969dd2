// The lookup shared by the three per-model tables: the property list's layout and messages, the
// walk to the first matching item, and the lenient reading of its number text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mrv_device_depend {

struct TableLayout {
    const char* file;           // property list of the bundle
    const char* topKey;         // array of model entries
    const char* perModelKey;    // array of table items of one model
    const char* kindKey;        // kind name of an item
    const char* textKey;        // the numbers
    const char* resourceError;  // the list is missing or empty
    const char* itemName;       // "LUT" or "Kernel" in the text messages
    const char* countName;      // "lutArray" or "filterTable" in the count message
};

extern const TableLayout kAutoExposure;
extern const TableLayout kBrightnessContrast;
extern const TableLayout kSharpness;

// Writes one line to the system log.
void logLine(const std::string& text);

// The text of the first item matching kind, image type and resolution, or none after logging
// what was wrong (nothing for an unknown model).
std::optional<std::string> findTableText(const TableLayout& layout, const std::string& modelName,
                                         std::string_view kindName, std::string_view imageTypeName,
                                         std::int32_t resolution);

// The parts between every ", ".
std::vector<std::string_view> splitParts(std::string_view text);
// Leading spaces skipped, the number ends at the first character not of it, 0 without one.
std::int32_t lenientInt(std::string_view text);
double lenientDouble(std::string_view text);

}  // namespace mrv_device_depend
