/*
 * Finds the number text of one table item in a property list and reads such text into numbers. A
 * TableLayout carries the file, keys and messages in which the three tables differ, so
 * findTableText can walk them all with the same code: list, model entry, items, first match. Its
 * result is a copy that callers cut with splitParts and read part by part with lenientInt or
 * lenientDouble. No table data is kept between calls, and apart from an unknown model a failed
 * lookup leaves one log line.
 */
#include "Vantriel/Common/MRVDeviceDependFunction/MRVDeviceDependTables.h"

#include <syslog.h>

#include <cctype>
#include <charconv>
#include <limits>

#include "Vantriel/ImageCapture/MRVModuleResources.h"
#include "platform/syslog/SystemLog.h"

namespace mrv_device_depend {

// The layouts are filled by position, so the strings must stay in the order of TableLayout's
// fields.
const TableLayout kAutoExposure{"AutoExposureLUTs",
                                "DevicesAutoExposureLUTData",
                                "AutoExposureLUTTables",
                                "AutoExposureType",
                                "LUT",
                                "ERROR table AutoExposure in resource",
                                "LUT",
                                "lutArray"};
// The keys are compared letter for letter with the property list, so "Contracst" must stay spelled
// as the list spells it.
const TableLayout kBrightnessContrast{"BrightnessContrastSTALUTTables",
                                      "DevicesBrightnessContracstSTALUTData",
                                      "BrightnessContrastSTALUTTables",
                                      "BrightnessContrastSTAType",
                                      "LUT",
                                      "ERROR table BrightnessContrast in resource",
                                      "LUT",
                                      "lutArray"};
// Here the numbers stand under "Kernel", and a search without a match is logged with "filterTable"
// instead of "lutArray".
const TableLayout kSharpness{"SharpnessFilterKernels",
                             "DevicesSharpnessFilter",
                             "SharpnessFilterTables",
                             "FilterType",
                             "Kernel",
                             "ERROR table SharpnessFilter in resource",
                             "Kernel",
                             "filterTable"};

void logLine(const std::string& text) { platform::systemLog().send(LOG_NOTICE, text); }

namespace {

using platform::PlistValue;

// A missing list, a root that is no dictionary and an empty dictionary count as the same failure,
// so findTableText needs one message for them.
bool isEmptyList(const std::optional<PlistValue>& list) {
    if (!list) return true;
    const auto* root = list->asDictionary();
    return root == nullptr || root->empty();
}

// Null stands for both a missing key and a value that is no array, so callers test only once.
const PlistValue::Array* arrayAt(const PlistValue& dict, const char* key) {
    const PlistValue* value = dict.find(key);
    return value != nullptr ? value->asArray() : nullptr;
}

// The comparison is exact and case-sensitive; a missing or non-string value is a mismatch, not an
// error.
bool hasText(const PlistValue& item, const char* key, std::string_view expected) {
    const PlistValue* value = item.find(key);
    const std::string* text = value != nullptr ? value->asString() : nullptr;
    return text != nullptr && *text == expected;
}

bool matches(const PlistValue& item, const TableLayout& layout, std::string_view kindName,
             std::string_view imageTypeName, std::int32_t resolution) {
    if (!hasText(item, layout.kindKey, kindName) || !hasText(item, "ImageType", imageTypeName)) {
        return false;
    }
    const PlistValue* low = item.find("ResolutionMin");
    const PlistValue* high = item.find("ResolutionMax");
    // A bound that is missing or no integer stays empty, and the item then matches at no
    // resolution.
    const auto min = low != nullptr ? low->asInteger() : std::nullopt;
    const auto max = high != nullptr ? high->asInteger() : std::nullopt;
    // Both bounds are included: an item for 100 to 300 serves 100 and 300, while 301 needs another
    // item. The optionals are tested before they are dereferenced.
    return min && max && *min <= resolution && resolution <= *max;
}

const PlistValue* modelEntry(const PlistValue& list, const char* topKey,
                             const std::string& modelName) {
    const auto* models = arrayAt(list, topKey);
    if (models == nullptr) return nullptr;
    for (const PlistValue& entry : *models) {
        // Entries that are no dictionaries are passed over, and of two entries with the same name
        // the first wins.
        if (entry.asDictionary() != nullptr && hasText(entry, "ModelName", modelName))
            return &entry;
    }
    return nullptr;
}

// The cast to unsigned char is needed because isspace is undefined for negative char values. Text
// of spaces alone gives an empty view.
std::string_view skipSpaces(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    return text.substr(i);
}

// Gives the index of the first non-digit at or after `i`; getting `i` back means there was no
// digit, which lenientDouble uses to judge an exponent.
std::size_t digitsFrom(std::string_view text, std::size_t i) {
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i;
}

}  // namespace

std::optional<std::string> findTableText(const TableLayout& layout, const std::string& modelName,
                                         std::string_view kindName, std::string_view imageTypeName,
                                         std::int32_t resolution) {
    // The list lives only for this call, and the entry and items found below point into it, so the
    // text has to leave as a copy.
    const std::optional<PlistValue> list = readModulePropertyList(layout.file);
    if (isEmptyList(list)) {
        logLine(layout.resourceError);
        return std::nullopt;
    }
    const PlistValue* entry = modelEntry(*list, layout.topKey, modelName);
    if (entry == nullptr) return std::nullopt;
    const auto* items = arrayAt(*entry, layout.perModelKey);
    // The conditional yields a temporary array that lives as long as the loop, so no reference to
    // an item may outlive it. A model without items loops zero times and ends at the count
    // message.
    for (const PlistValue& item : items != nullptr ? *items : PlistValue::Array{}) {
        const auto* fields = item.asDictionary();
        if (fields == nullptr || fields->empty()) continue;
        if (!matches(item, layout, kindName, imageTypeName, resolution)) continue;
        const PlistValue* text = item.find(layout.textKey);
        const std::string* value = text != nullptr ? text->asString() : nullptr;
        // The first match decides: if its text is missing or empty, the search ends here and later
        // matching items are not tried.
        if (value == nullptr || value->empty()) {
            logLine(std::string("ERROR ") + layout.itemName + " string empty");
            return std::nullopt;
        }
        return *value;
    }
    // Reached when the model has no items and also when none of them matched, despite the wording
    // of the message.
    logLine(std::string("Error: ") + layout.countName + ".count < 1");
    return std::nullopt;
}

std::vector<std::string_view> splitParts(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The separator is comma plus space, hence the step of 2: "0, 128, 255" is cut at 1 and 6, and
    // the last part starts at 8. "0,128,255" has no separator and stays one part.
    for (std::size_t at; (at = text.find(", ", start)) != std::string_view::npos; start = at + 2) {
        parts.push_back(text.substr(start, at - start));
    }
    // The rest is added even when empty, so the result has at least one part; empty text gives one
    // empty part.
    parts.push_back(text.substr(start));
    return parts;
}

std::int32_t lenientInt(std::string_view text) {
    text = skipSpaces(text);
    std::size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    std::int64_t value = 0;
    // 2147483648 is one more than the largest int32 and the size of the smallest, so both signs
    // can saturate from the same limit.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // `value` is at most 2^31 before each step, so the multiplication cannot overflow 64 bits,
        // however many digits follow.
        value = std::min(kLimit, value * 10 + (text[i] - '0'));  // saturates
    }
    if (negative) return static_cast<std::int32_t>(-value);
    // The positive side is one shorter: "2147483648" gives 2147483647, while the same digits after
    // a minus fit exactly.
    return static_cast<std::int32_t>(std::min<std::int64_t>(value, kLimit - 1));
}

double lenientDouble(std::string_view text) {
    text = skipSpaces(text);
    std::size_t start = 0;
    if (!text.empty() && text[0] == '+') start = 1;  // from_chars takes no plus sign
    std::size_t i = start;
    if (i < text.size() && text[i] == '-') ++i;
    i = digitsFrom(text, i);
    // The scan only marks where the number ends, so trailing text is cut off: "3x" is read as 3.
    if (i < text.size() && text[i] == '.') i = digitsFrom(text, i + 1);
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t e = i + 1;
        if (e < text.size() && (text[e] == '-' || text[e] == '+')) ++e;
        // The exponent counts only if it has a digit: "1e-1" is taken whole, while "2e" stays 2.
        if (digitsFrom(text, e) > e) i = digitsFrom(text, e);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + i, value);
    // Text without a number, such as "abc", leaves an empty range that from_chars rejects, and so
    // gives 0; a number out of double's range gives 0 too. from_chars ignores the locale, so the
    // decimal sign is a point everywhere.
    return error == std::errc() ? value : 0;
}

}  // namespace mrv_device_depend
