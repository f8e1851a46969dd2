/*
 * Checks number fields at two strengths. While typing, both partial checks demand decimal digits
 * throughout and a length within the limit; on commit the text is first cut to the limit and then
 * needs only to begin like an integer. Lengths are counted here in UTF-16 units, not with the
 * base's fits, which counts bytes for this class. The checks leave error unset.
 */
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVIntegerNumberFormatter.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <limits>

#include "platform/text/Text.h"

using IntegerFormatter = comKorvalenNdLoomfieldScannerMRVIntegerNumberFormatter;
using platform::text::utf16Length;

namespace {

// Unicode decimal digits only (any script's, as the class's character set holds them).
bool onlyDecimalDigits(const std::string& text) {
    const std::u16string units = platform::text::utf16FromUtf8(text);
    for (std::size_t i = 0; i < units.size();) {
        UChar32 c = 0;
        // Steps over a whole surrogate pair, so a digit beyond U+FFFF is classified as one
        // character.
        U16_NEXT(units.data(), i, units.size(), c);
        if (u_charType(c) != U_DECIMAL_DIGIT_NUMBER) return false;
    }
    return true;
}

// Leading white space, an optional sign, then at least one ASCII digit, as a scanner of 32-bit
// integers reads them.
bool scansInt32(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Only the first digit is looked at: "-7x" passes, and so does a number too large for 32 bits.
    return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

}  // namespace

IntegerFormatter::comKorvalenNdLoomfieldScannerMRVIntegerNumberFormatter(std::int32_t maxLength)
    : comKorvalenNdLoomfieldScannerMRVLimitingLengthFormatter(maxLength, false) {}

std::unique_ptr<IntegerFormatter> IntegerFormatter::formatterWithMaxLength(std::int32_t maxLength) {
    return std::make_unique<IntegerFormatter>(maxLength);
}

std::string IntegerFormatter::cutToLimit(const std::string& text) const {
    // A negative limit leaves nothing of the text.
    const std::size_t units = limit() < 0 ? 0 : static_cast<std::size_t>(limit());
    const std::u16string all = platform::text::utf16FromUtf8(text);
    if (all.size() <= units) return text;
    return platform::text::utf8FromUtf16(std::u16string_view(all).substr(0, units));
}

bool IntegerFormatter::getObject_forString(std::string* value, const std::string& text) const {
    if (!scansInt32(text)) return false;
    if (value != nullptr) *value = text;
    return true;
}

bool IntegerFormatter::canConvertString(const std::string& text) const {
    // The two tests differ: "-5" scans but is not all digits, while a text that begins with a
    // non-ASCII digit can be all digits but does not scan.
    return !text.empty() && onlyDecimalDigits(text) && getObject_forString(nullptr, text);
}

std::optional<std::string> IntegerFormatter::stringForObjectValue(const std::string& value) const {
    return cutToLimit(value);
}

bool IntegerFormatter::getObjectValue_forString_errorDescription(std::string* value,
                                                                 const std::string& text,
                                                                 std::string* error) const {
    (void)error;
    // With limit 3, "12345" is committed as "123" rather than refused.
    const std::string cut = cutToLimit(text);
    if (getObject_forString(value, cut)) return true;
    // An empty text accepted here leaves value as it was.
    return cut.empty() && allowEmpty_;
}

bool IntegerFormatter::isPartialStringValid_newEditingString_errorDescription(
    const std::string& partial, std::optional<std::string>* replacement, std::string* error) const {
    (void)replacement, (void)error;
    const bool digits = canConvertString(partial) || (partial.empty() && allowEmpty_);
    return digits && limit() >= 0 && utf16Length(partial) <= static_cast<std::size_t>(limit());
}

bool IntegerFormatter::
    isPartialStringValid_proposedSelectedRange_originalString_originalSelectedRange_errorDescription(
        std::string& partial, platform::ui::TextRange& selection, const std::string& original,
        platform::ui::TextRange originalSelection, std::string* error) const {
    (void)selection, (void)original, (void)originalSelection, (void)error;
    // Answered first, since canConvertString refuses the empty text. With allowEmpty on, this also
    // lets a field with a negative limit be cleared, which the check above does not.
    if (partial.empty()) return allowEmpty_;
    if (limit() < 0 || utf16Length(partial) > static_cast<std::size_t>(limit())) return false;
    return canConvertString(partial);
}
