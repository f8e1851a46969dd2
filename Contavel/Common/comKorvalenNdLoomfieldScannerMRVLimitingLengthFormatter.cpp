/*
 * Holds a field's text to a limit by refusing or shortening it, with fits as the one test behind
 * every check. An edit that is too long goes through trimBeforeInsertionPoint, which drops
 * characters in front of the insertion point; if that is not enough, cutAtEnd shortens the text
 * from its end through validString. A shortened edit still returns false, and the caller finds the
 * new text and selection in the arguments it passed. Selections arrive and leave in bytes but are
 * worked on in UTF-16 units.
 */
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVLimitingLengthFormatter.h"

#include <unicode/utf8.h>

#include <algorithm>

#include "Common/comKorvalenNdLoomfieldScannerMRVStringUtility.h"
#include "Logger/Logger.h"
#include "platform/text/StringFormat.h"
#include "platform/text/Text.h"

using Limiting = comKorvalenNdLoomfieldScannerMRVLimitingLengthFormatter;
using StringUtility = comKorvalenNdLoomfieldScannerMRVStringUtility;
using platform::text::utf16Length;
using platform::ui::TextRange;

namespace {

// The byte offset at which the first `units` UTF-16 units of the text end.
std::size_t byteOffsetOfUnits(std::string_view text, std::size_t units) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    std::size_t counted = 0;
    while (i < length && counted < units) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        // A character beyond U+FFFF takes two units. An offset that falls inside such a pair moves
        // on to its end, so the result does not split a character.
        counted += c > 0xFFFF ? 2 : 1;
    }
    return static_cast<std::size_t>(i);
}

// Selections cross the field in bytes; the trimming counts UTF-16 units, as characters do.
TextRange toUnits(std::string_view text, TextRange bytes) {
    // Both ends are clamped to the text. In "éa" the byte range {2, 1} becomes the unit range {1,
    // 1}, as "é" is two bytes but one unit.
    const std::size_t start = std::min(bytes.location, text.size());
    const std::size_t end = std::min(bytes.location + bytes.length, text.size());
    const std::size_t location = utf16Length(text.substr(0, start));
    return {location, utf16Length(text.substr(0, end)) - location};
}

TextRange toBytes(std::string_view text, TextRange units) {
    const std::size_t start = byteOffsetOfUnits(text, units.location);
    // The end is converted on its own, because the byte length depends on which characters the
    // range covers.
    return {start, byteOffsetOfUnits(text, units.location + units.length) - start};
}

std::string noMoreThan(const char* tag, std::int32_t limit) {
    return platform::text::formatString("%@ No more than %d characters", {tag, limit});
}

}  // namespace

Limiting::comKorvalenNdLoomfieldScannerMRVLimitingLengthFormatter(std::int32_t limit,
                                                                  bool isCheckLenWithUTF)
    : limit_(limit), isCheckLenWithUTF_(isCheckLenWithUTF) {}

std::unique_ptr<Limiting> Limiting::formatterWithLimit_isCheckLen(std::int32_t limit,
                                                                  bool isCheckLenWithUTF) {
    return std::make_unique<Limiting>(limit, isCheckLenWithUTF);
}

std::size_t Limiting::sizeOf(std::string_view text) const {
    return isCheckLenWithUTF_ ? utf16Length(text) : text.size();
}

bool Limiting::fits(std::string_view text) const {
    // With a negative limit nothing fits, not even the empty text.
    return limit_ >= 0 && sizeOf(text) <= static_cast<std::size_t>(limit_);
}

std::optional<std::string> Limiting::stringForObjectValue(const std::string& value) const {
    return value;
}

bool Limiting::getObjectValue_forString_errorDescription(std::string* value,
                                                         const std::string& text,
                                                         std::string* error) const {
    if (fits(text)) {
        if (value != nullptr) *value = text;
        return true;
    }
    if (error != nullptr) *error = noMoreThan("[getObjectValue]", limit_);
    MRV_LOG_ERRORF("No more than %d characters", limit_);
    MRV_LOG_ERRORF("Length of Bytes: %lu", static_cast<unsigned long>(text.size()));
    return false;
}

bool Limiting::isPartialStringValid_newEditingString_errorDescription(
    const std::string& partial, std::optional<std::string>* replacement, std::string* error) const {
    if (fits(partial)) return true;
    if (error != nullptr) *error = noMoreThan("[isPartialStringValid]", limit_);
    if (replacement != nullptr) *replacement = validString(partial);
    return false;
}

bool Limiting::
    isPartialStringValid_proposedSelectedRange_originalString_originalSelectedRange_errorDescription(
        std::string& partial, TextRange& selection, const std::string& original,
        TextRange originalSelection, std::string* error) const {
    (void)originalSelection;
    // Passed ahead of the limit test, so a field can be cleared whatever its limit.
    if (partial.empty()) return true;
    const bool proposedFits = fits(partial);
    // A full field takes no more input.
    if (!proposedFits && limit_ >= 0 && sizeOf(original) == static_cast<std::size_t>(limit_)) {
        // Applies only when the old text is exactly at the limit; one already over it goes on to
        // be trimmed. Here error stays unset.
        return false;
    }
    if (proposedFits) return true;
    const std::string reason = noMoreThan("[isPartialStringValid]", limit_);
    // Set before trimming, so the reason is there whichever way the trimming ends.
    if (error != nullptr) *error = reason;
    MRV_LOG_DEBUG(reason);

    TextRange units = toUnits(partial, selection);
    // With the insertion point at the start there is nothing in front of it to remove, and the
    // trimming would compute position 0 - 1.
    if (units.location + units.length != 0) {
        // A copy, so that a failed trim leaves partial whole for the refusal or for the cut at its
        // end.
        std::string working = partial;
        switch (trimBeforeInsertionPoint(working, units)) {
            case Trim::Fitted:
                partial = std::move(working);
                // Must follow the move, as the byte offsets are counted in the shortened text.
                selection = toBytes(partial, units);
                return false;
            case Trim::Refused:
                return false;
            case Trim::ReachedStart:
                break;
        }
    }
    // Starts again from the full partial, so characters removed by a trim that reached the start
    // are back. On both ways here units is {0, 0}, which puts the insertion point at the start.
    std::string cut = partial;
    cutAtEnd(cut, units);
    // Empty when not even the first character fits; partial and selection are then left alone and
    // the edit is just refused.
    if (!cut.empty()) {
        partial = std::move(cut);
        selection = toBytes(partial, units);
    }
    return false;
}

Limiting::Trim Limiting::trimBeforeInsertionPoint(std::string& working, TextRange& units) const {
    // The last unit before the insertion point; the range must not end at 0. With a limit of 3
    // bytes, "wxyzab" and units {4, 0}, the loop drops "z", "y" and "x" in turn and ends with
    // "wab" and {1, 0}.
    std::size_t position = units.location + units.length - 1;
    for (;;) {
        const std::size_t before = utf16Length(working);
        auto shorter =
            StringUtility::stringByDeleteSingleRealCharOfString_AtPosition(working, position);
        // A step that removes nothing would repeat forever, so it ends the trim.
        if (!shorter || shorter->size() == working.size()) return Trim::Refused;
        const std::size_t removed = before - utf16Length(*shorter);
        // One character can be several units, so the count comes from the two lengths. A selection
        // shrinks from its end first, and the location moves only once it is empty; min keeps the
        // unsigned values from wrapping.
        if (units.length != 0) {
            units.length -= std::min(removed, units.length);
        } else if (units.location != 0) {
            units.location -= std::min(removed, units.location);
        }
        working = std::move(*shorter);
        if (fits(working)) return Trim::Fitted;
        const std::size_t end = units.location + units.length;
        if (end == 0) return Trim::ReachedStart;
        position = end - 1;
    }
}

void Limiting::cutAtEnd(std::string& partial, TextRange& units) const {
    partial = validString(partial);
    const std::size_t length = utf16Length(partial);
    // Keeps the range inside the shortened text: at a length of 4, {3, 5} becomes {3, 1} and {6,
    // 2} becomes {4, 0}.
    units.location = std::min(units.location, length);
    if (units.location + units.length > length) units.length = length - units.location;
}

std::string Limiting::validString(const std::optional<std::string>& text) const {
    if (!text || text->empty()) return {};
    std::string current = *text;
    for (;;) {
        if (fits(current)) return current;
        // A single unit that does not fit cannot be shortened further; this also ends the loop for
        // a negative limit. With a limit of 4 bytes, "abcéf" has 6, "abcé" has 5, and "abc" is
        // returned.
        if (utf16Length(current) < 2) return {};
        auto shorter = StringUtility::stringByRemoveLastRealChar(current);
        if (!shorter) {
            MRV_LOG_ERROR("the input text is invalid");
            return {};
        }
        current = std::move(*shorter);
    }
}
