/*
 * Implements the text helpers on two paths. Comparison, prefix, suffix and length convert UTF-8 to
 * UTF-16 first, because ICU's case functions work on UTF-16 units, while trimming and validation
 * walk the UTF-8 bytes directly. The number and flag readers look at ASCII characters only and
 * share skipBlanks for what comes before the value. The last function differs from the rest, as it
 * changes the locale of the whole process.
 */
#include "platform/text/Text.h"

#include <langinfo.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <clocale>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/text/Utf8Append.h"

namespace platform::text {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::size_t skipBlanks(std::string_view text, std::size_t i) {
    while (i < text.size() && isBlank(text[i])) ++i;
    return i;
}

// UTF-16 form of UTF-8 text; malformed sequences become U+FFFD.
std::u16string toUtf16(std::string_view text) {
    std::u16string out;
    // UTF-16 never needs more units than UTF-8 has bytes: four bytes become at most two units.
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::int32_t length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) c = 0xFFFD;
        if (c > 0xFFFF) {
            out.push_back(static_cast<char16_t>(U16_LEAD(c)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

// When ICU reports a failure the text comes back unfolded, so prefix and suffix tests then compare
// exact case.
std::u16string folded(std::string_view text) {
    std::u16string source = toUtf16(text);
    // Full folding can grow a text (ß -> ss) at most threefold.
    std::u16string out(source.size() * 3 + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t n =
        u_strFoldCase(reinterpret_cast<UChar*>(out.data()), static_cast<std::int32_t>(out.size()),
                      reinterpret_cast<const UChar*>(source.data()),
                      static_cast<std::int32_t>(source.size()), U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status)) return source;
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Tab to carriage return and U+0085 are control characters in Unicode, not separators, so the
// category test below would miss them.
bool isWhitespaceOrNewline(UChar32 c) {
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
    const auto type = u_charType(c);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::u16string utf16FromUtf8(std::string_view text) { return toUtf16(text); }

std::string utf8FromUtf16(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    const std::size_t count = units.size();
    for (std::size_t i = 0; i < count;) {
        char32_t c = units[i++];
        // A lead without a trail after it uses up only itself, so the unit that follows is still
        // converted on its own.
        if (U16_IS_LEAD(c) && i < count && U16_IS_TRAIL(units[i])) {
            c = U16_GET_SUPPLEMENTARY(c, units[i]);
            ++i;
        } else if (U16_IS_SURROGATE(c)) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::size_t utf16Length(std::string_view text) { return toUtf16(text).size(); }

std::int32_t intValue(std::string_view text) {
    std::size_t i = skipBlanks(text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Accumulate towards the limit of the sign so INT32_MIN is reachable.
    const std::int64_t limit =
        negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                 : std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamping at each digit keeps the product far below the 64-bit range, however long the
        // number is. Once the limit is reached, further digits leave it there.
        if (value > limit) value = limit;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

bool boolValue(std::string_view text) {
    std::size_t i = skipBlanks(text, 0);
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && text[i] == '0') ++i;
    // Text that ends after its zeros, such as "000", is false; "007" goes on to the 7 and is true.
    if (i == text.size()) return false;
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::optional<std::uint32_t> scanHexInt(std::string_view text) {
    std::size_t i = skipBlanks(text, 0);
    // The prefix is skipped only when a hex digit follows it. In "0xg" the scan stays on the "0"
    // and the result is 0, not none.
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        hexDigit(text[i + 2]) >= 0) {
        i += 2;
    }
    if (i >= text.size() || hexDigit(text[i]) < 0) return std::nullopt;
    std::uint64_t value = 0;
    for (; i < text.size() && hexDigit(text[i]) >= 0; ++i) {
        value = value * 16 + static_cast<std::uint64_t>(hexDigit(text[i]));
        if (value > std::numeric_limits<std::uint32_t>::max())
            value = std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(value);
}

int caseInsensitiveCompare(std::string_view a, std::string_view b) {
    const std::u16string ua = toUtf16(a);
    const std::u16string ub = toUtf16(b);
    UErrorCode status = U_ZERO_ERROR;
    // Code point order places characters beyond U+FFFF last; comparing plain units would put their
    // surrogates before U+E000 to U+FFFF.
    const int order = u_strCaseCompare(
        reinterpret_cast<const UChar*>(ua.data()), static_cast<std::int32_t>(ua.size()),
        reinterpret_cast<const UChar*>(ub.data()), static_cast<std::int32_t>(ub.size()),
        U_FOLD_CASE_DEFAULT | U_COMPARE_CODE_POINT_ORDER, &status);
    // The fallback orders by bytes, with case counted.
    if (U_FAILURE(status)) return a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// Folding can change the length, so a match says nothing about how many bytes of the text the
// prefix covers: "Straße" begins with "STRAS", which ends inside the folded ß.
bool hasCaseInsensitivePrefix(std::string_view text, std::string_view prefix) {
    return folded(text).starts_with(folded(prefix));
}

bool hasCaseInsensitiveSuffix(std::string_view text, std::string_view suffix) {
    return folded(text).ends_with(folded(suffix));
}

// Each content character moves the end behind itself, so inner blanks are kept and trailing ones
// are left out. For " \t\r\n a b \n" begin is 5 and end is 8, which gives "a b". Malformed bytes
// count as content.
std::string trimWhitespace(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::int32_t length = static_cast<std::int32_t>(text.size());
    std::int32_t begin = 0;
    std::int32_t end = 0;
    bool seenContent = false;
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c >= 0 && isWhitespaceOrNewline(c)) continue;
        if (!seenContent) begin = start;
        seenContent = true;
        end = i;
    }
    if (!seenContent) return {};
    return std::string(
        text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

bool isValidUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // U8_NEXT is used with a 32-bit index here, so a longer text is refused before its size is
    // narrowed.
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) return false;
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        if (bytes[i] < 0x80) {  // ASCII runs are the common case
            ++i;
            continue;
        }
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

// Only LC_CTYPE is set, so number formats keep their locale. setlocale affects every thread, which
// is why this belongs at program start.
bool useUtf8CharacterClasses() {
    const auto isUtf8 = [] { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; };
    // A successful setlocale does not mean UTF-8, so the character set now in force is checked as
    // well.
    if (std::setlocale(LC_CTYPE, "") != nullptr && isUtf8()) return true;
    if (std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr && isUtf8()) return true;
    // A failed attempt may have left a locale that is not UTF-8 in force; this makes the result
    // false always mean the C classes.
    std::setlocale(LC_CTYPE, "C");
    return false;
}

}  // namespace platform::text
