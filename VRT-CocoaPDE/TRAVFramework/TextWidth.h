// Text widths as the dialogs limit their fields: 1 or 2 units a character, by two rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace trav {

using UniChar = std::uint16_t;

// 1 for each UTF-16 unit whose character is one byte in UTF-8 (below 0x80), 2 for every other
// unit, so a surrogate pair counts 4. Malformed bytes count as U+FFFD.
int GetStringLength(std::string_view text);
// The longest leading part whose width by GetStringLength is at most `limit`; a surrogate pair
// is never split.
std::string GetShortenString(std::string_view text, int limit);
// 1 for each UTF-16 unit below 256, 2 for every other; 0 for malformed UTF-8.
int GetUTF8StringLength(std::string_view utf8);

// The leading part of at most `units` UTF-16 units, never splitting a character.
std::string TruncateToCharacters(std::string_view text, std::size_t units);
// The leading part of at most `bytes` bytes, never splitting a UTF-8 sequence.
std::string TruncateToBytes(std::string_view text, std::size_t bytes);

// Every UTF-16 unit of the text but U+0020, into `out` (at most capacity - 1 units), ended by a
// zero unit; answers the number copied. Nothing is written for a capacity of 0.
int RemoveAllSpaces(std::string_view text, UniChar* out, std::size_t capacity);

}  // namespace trav
