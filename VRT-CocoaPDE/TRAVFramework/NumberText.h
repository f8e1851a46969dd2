// The framework's number texts: tenths ("12.3" is 123), millimetres, inches and points, and the
// byte-value texts ("/65/66") under which controls store values holding special characters.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace trav {

// Characters of the integer in decimal, the minus sign included.
int GetIntegerLength(int value);
// Writes the digits of a positive value right-aligned, ending just before the buffer's last
// byte (which becomes the zero), and answers the first digit's position. Digits that do not fit
// are dropped from the front; nullptr for an empty buffer.
char* itoa(int value, char* buffer, std::size_t length);
// When the text begins with "/", decodes it in place: each "/<number>" becomes one byte (0 for
// 256 or more), ended by a zero. Reads and writes at most `length` bytes.
void numstrtochar(char* text, std::size_t length);

// 123 -> "12.3", 5 -> "0.5", -5 -> "-0.5"; cut to the buffer and zero-terminated.
void ConvertIntToFloatStr(int tenths, char* out, std::size_t length);
// One byte: ten times its value; with a point: the point removed, read as an integer ("12.3" is
// 123, "12." is 12); without one: ten times its value.
int ConvertFloatStrToInt(std::string_view text);
// As ConvertFloatStrToInt over the first 31 bytes; 0 for an absent text.
int GetMillimetreFromStr(const char* text);
// Millimetres to inches with two decimals ("25.4" -> "1.00"); none for an absent text.
std::optional<std::string> TransformMillimetreToInchs(const char* millimetres);
// Points scaled by 10^decimals to millimetres (kind 1, rounded down to tens) or inches (kind
// 0); -1 for another kind. The result is written into `out` (when given) as its digits with a
// point before the last `decimals` digits, cut to the buffer and zero-terminated.
int TransformPointByType(char* out, std::size_t capacity, int points, int decimals, int kind);

int GetStringPointCount(std::string_view text);
// 1-based position of the first "."; length + 1 without one.
int GetStringPointIndex(std::string_view text);
void filterHeadZero(std::string& text);
bool ExistNumericString(std::string_view text);

}  // namespace trav
