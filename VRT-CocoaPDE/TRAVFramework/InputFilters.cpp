/*
 * Checks field text against a filter's ranges after converting it from UTF-8 to UTF-16. One check
 * walks composed sequences and has a special rule for half-width sound marks, while the others
 * test single units. The same sequence boundaries serve to move a cursor location off the middle
 * of a sequence.
 */
#include "VRT-CocoaPDE/TRAVFramework/InputFilters.h"

#include <algorithm>

#include "Common/comKorvalenNdLoomfieldScannerMRVStringUtility.h"
#include "platform/text/Text.h"

namespace trav {
namespace {

constexpr UniChar kHalfWidthVoicedMark = 0xFF9E;
constexpr UniChar kHalfWidthSemiVoicedMark = 0xFF9F;
constexpr int kMaxRanges = 20;

using Utility = comKorvalenNdLoomfieldScannerMRVStringUtility;

// Both ends of a range are included. The count is capped at 20, the size of the record's table,
// and a zero or negative count matches nothing.
bool inRanges(UniChar unit, const InputFilterData& filter) {
    const int count = std::min(filter.count, kMaxRanges);
    for (int i = 0; i < count; ++i) {
        if (unit >= filter.ranges[i][0] && unit <= filter.ranges[i][1]) return true;
    }
    return false;
}

// The closing mark itself need not be in a range: with U+FF66 to U+FF9D, the pair U+FF76 U+FF9E
// passes although U+FF9E lies outside. The sequence must not be empty.
bool sequencePasses(std::u16string_view sequence, const InputFilterData& filter) {
    if (sequence.size() == 1) return inRanges(sequence[0], filter);
    const UniChar last = sequence.back();
    if (last != kHalfWidthVoicedMark && last != kHalfWidthSemiVoicedMark) return false;
    for (std::size_t i = 0; i + 1 < sequence.size(); ++i) {
        if (!inRanges(sequence[i], filter)) return false;
    }
    return true;
}

}  // namespace

bool validateInput(std::string_view text, const TextEditFilterData& filter) {
    if (text.empty()) return true;
    const std::u16string units = platform::text::utf16FromUtf8(text);
    const auto bounds = Utility::realCharBoundariesOfUtf16(units);
    // Neighbouring bounds enclose one sequence, so n bounds give n - 1 sequences.
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        const std::u16string_view sequence =
            std::u16string_view(units).substr(bounds[i], bounds[i + 1] - bounds[i]);
        if (!sequencePasses(sequence, filter.characterFilter)) return false;
    }
    return true;
}

bool ISWordValid(const UniChar* unit, const InputFilterData& filter) {
    return unit != nullptr && filter.count > 0 && inRanges(*unit, filter);
}

bool validateInputForUTF8(std::string_view text, const TextEditFilterData& filter) {
    for (const char16_t unit : platform::text::utf16FromUtf8(text)) {
        if (!ISWordValid(reinterpret_cast<const UniChar*>(&unit), filter.characterFilter)) {
            return false;
        }
    }
    return true;
}

bool ISWordSpace(const UniChar* unit, const InputFilterData& filter) {
    return ISWordValid(unit, filter);
}

bool IsAllSpace(std::string_view text) {
    for (const char16_t unit : platform::text::utf16FromUtf8(text)) {
        if (unit != u' ' && unit != u'\u3000') return false;
    }
    return true;
}

int getOldLocationlength(std::string_view text, int location) {
    if (location <= 0) return 0;
    const auto bounds = Utility::realCharBoundariesOfUtf16(platform::text::utf16FromUtf8(text));
    const auto at = static_cast<std::uint64_t>(location);
    for (const std::uint64_t bound : bounds) {
        if (bound >= at) return static_cast<int>(bound);
    }
    return static_cast<int>(bounds.back());
}

}  // namespace trav
