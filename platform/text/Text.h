// Text helpers with the semantics the address book and the scan side expect of their strings,
// on UTF-8 text. Malformed UTF-8 never crashes: each bad byte counts as one unit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::text {

// UTF-16 form of the text; each malformed byte becomes U+FFFD.
std::u16string utf16FromUtf8(std::string_view text);
// UTF-8 form of UTF-16 units; an unpaired surrogate becomes U+FFFD.
std::string utf8FromUtf16(std::u16string_view units);

// Length in UTF-16 code units, as the record fields and formatters count.
std::size_t utf16Length(std::string_view text);

// Leading blanks, an optional sign, then decimal digits; saturates at the 32-bit limits, 0 when
// no digit follows. Trailing text is ignored ("  -12x" is -12).
std::int32_t intValue(std::string_view text);

// True when, after blanks, an optional sign and leading zeros, the text starts with one of
// "YyTt" or a digit 1-9 ("YES", "true", "1"); "NO", "0" and "" are false.
bool boolValue(std::string_view text);

// Leading blanks, an optional "0x"/"0X", then hex digits; none without a hex digit. A value past
// 32 bits saturates at 0xFFFFFFFF.
std::optional<std::uint32_t> scanHexInt(std::string_view text);

// Orders two texts by their full Unicode case folding (no locale): negative, 0 or positive.
int caseInsensitiveCompare(std::string_view a, std::string_view b);

// True when `text` begins with `prefix` once both are case folded.
bool hasCaseInsensitivePrefix(std::string_view text, std::string_view prefix);
// True when `text` ends with `suffix` once both are case folded.
bool hasCaseInsensitiveSuffix(std::string_view text, std::string_view suffix);

// The text without leading and trailing white space and line ends (Unicode spaces included).
std::string trimWhitespace(std::string_view text);

// Well-formed UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
bool isValidUtf8(std::string_view text);

// The process classifies characters (LC_CTYPE) by the user's locale when it is a UTF-8 one,
// else by C.UTF-8, so that wide-character classes cover every code point as on a system whose
// locales are all UTF-8. Called by a program at start, after its toolkit has read the locale.
// False when no UTF-8 locale is available (the classes are then the C locale's).
bool useUtf8CharacterClasses();

}  // namespace platform::text
