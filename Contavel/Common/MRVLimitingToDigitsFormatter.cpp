/*
 * Lets a text field hold nothing but ASCII digits, using one test for both the finished text and
 * each edit. The empty text passes, as all_of holds for an empty range, so the field can be
 * cleared.
 */
#include "Contavel/Common/MRVLimitingToDigitsFormatter.h"

#include <algorithm>

namespace {

constexpr char kOnlyDigits[] = "Accepts only digits";

bool onlyAsciiDigits(const std::string& text) {
    // Bytes of multi-byte UTF-8 characters are 0x80 or above, so digits of other scripts fail too.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool MRVLimitingToDigitsFormatter::getObjectValue_forString_errorDescription(
    std::string* value, const std::string& text, std::string* error) const {
    if (!onlyAsciiDigits(text)) {
        if (error != nullptr) *error = kOnlyDigits;
        return false;
    }
    if (value != nullptr) *value = text;
    return true;
}

bool MRVLimitingToDigitsFormatter::isPartialStringValid_newEditingString_errorDescription(
    const std::string& partial, std::optional<std::string>* replacement, std::string* error) const {
    (void)replacement;
    if (onlyAsciiDigits(partial)) return true;
    if (error != nullptr) *error = kOnlyDigits;
    return false;
}
