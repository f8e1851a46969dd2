// Values of the emulator's command-line options, shared by the programs that pass emulator
// settings through.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace device_emulator {

// Pairs of hexadecimal digits into bytes; false on an odd length or a non-digit.
bool parseHexBytes(const std::string& text, std::vector<std::uint8_t>& out);
// A whole non-negative number (decimal, 0x hexadecimal or 0 octal) of at most `max`.
bool parseUnsignedValue(const char* text, unsigned long long max, unsigned long long& out);

}  // namespace device_emulator
