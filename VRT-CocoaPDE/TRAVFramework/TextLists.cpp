/*
 * Splits texts, appends without repeats, compares property-list values as integers, and filters
 * bytes by ranges. The three comparators fetch their values in different ways but share one
 * conversion, which turns a missing or unsuitable value into 0, and one three-way comparison. The
 * filter for a whole text asks the byte filter about each byte.
 */
#include "VRT-CocoaPDE/TRAVFramework/TextLists.h"

#include <algorithm>

#include "VRT-CocoaPDE/TRAVFramework/TextWidth.h"
#include "platform/text/Text.h"

namespace trav {
namespace {

// Tries integer, real, string and boolean in turn. A real loses its fraction, so 3.9 counts as 3.
std::int64_t integerOf(const platform::PlistValue* value) {
    if (value == nullptr) return 0;
    if (const auto number = value->asInteger()) return *number;
    if (const auto real = value->asReal()) return static_cast<std::int64_t>(*real);
    if (const auto* text = value->asString()) return platform::text::intValue(*text);
    if (const auto flag = value->asBoolean()) return *flag ? 1 : 0;
    return 0;
}

// Compares instead of subtracting, since a difference of two 64-bit values can overflow.
int order(std::int64_t a, std::int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Null for an empty array or another kind of value, which integerOf then reads as 0.
const platform::PlistValue* firstElement(const platform::PlistValue& value) {
    const auto* array = value.asArray();
    return array != nullptr && !array->empty() ? &array->front() : nullptr;
}

}  // namespace

void getStringBySeparator(std::vector<std::string>& array, std::string_view text, char separator) {
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == separator || text[at] == '\n') {
            array.emplace_back(text.substr(start, at - start));
            start = at + 1;
        }
    }
    // Runs after the loop in every case, so n separators give n + 1 pieces and an empty text gives
    // one empty piece.
    array.emplace_back(text.substr(start));
}

void AddNoRepeatStrToArray(std::vector<std::string>& array, std::string_view text) {
    if (std::find(array.begin(), array.end(), text) == array.end()) array.emplace_back(text);
}

int numCompare(const platform::PlistValue& a, const platform::PlistValue& b, void* context) {
    (void)context;
    return order(integerOf(&a), integerOf(&b));
}

int pageNumCompare(const platform::PlistValue& a, const platform::PlistValue& b, void* context) {
    (void)context;
    return order(integerOf(firstElement(a)), integerOf(firstElement(b)));
}

int pageNumCompareDict(const platform::PlistValue& a, const platform::PlistValue& b,
                       std::string_view key) {
    return order(integerOf(a.find(key)), integerOf(b.find(key)));
}

bool ISByteValid(std::uint8_t byte, const InputFilterData& filter) {
    const int count = std::clamp(filter.count, 0, 20);
    for (int i = 0; i < count; ++i) {
        // The cast keeps the low byte of a bound: 0x130 to 0x139 becomes 0x30 to 0x39. If the low
        // bound ends up above the high one, the range matches nothing.
        const auto low = static_cast<std::uint8_t>(filter.ranges[i][0]);
        const auto high = static_cast<std::uint8_t>(filter.ranges[i][1]);
        if (low <= byte && byte <= high) return true;
    }
    return false;
}

bool validateDensityInput(std::string_view text, const InputFilterData& filter) {
    return std::all_of(text.begin(), text.end(),
                       [&](char c) { return ISByteValid(static_cast<std::uint8_t>(c), filter); });
}

std::optional<std::string> NSStringCreateWithCFString(const std::optional<std::string>& text) {
    // A missing text and malformed UTF-8 both give no value, so callers can't tell them apart.
    if (!text || !platform::text::isValidUtf8(*text)) return std::nullopt;
    return TruncateToBytes(*text, 255);
}

void ReleaseCFString(std::optional<std::string>* text) {
    if (text != nullptr) text->reset();
}

}  // namespace trav
