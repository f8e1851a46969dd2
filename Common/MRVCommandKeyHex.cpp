/*
 * Turns hexadecimal text into key bytes with one loop for both entry points; the command-key form
 * just fixes the minimum at 4 and the buffer at 16. Size and parity are checked before the loop,
 * so it cannot run past either buffer.
 */
#include "Common/MRVCommandKeyHex.h"

#include "Common/MRVSecureWipe.h"

namespace mfp {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool parseCommandKeyHex(std::string_view hex, std::array<std::uint8_t, 16>& bytes,
                        std::size_t& length) {
    return parseKeyHex(hex, bytes, 4, length);
}

bool parseKeyHex(std::string_view hex, std::span<std::uint8_t> bytes, std::size_t minLength,
                 std::size_t& length) {
    length = hex.size() / 2;
    bool valid = hex.size() % 2 == 0 && length >= minLength && length <= bytes.size();
    for (std::size_t i = 0; valid && i < length; ++i) {
        const int high = hexValue(hex[2 * i]);
        const int low = hexValue(hex[2 * i + 1]);
        valid = high >= 0 && low >= 0;
        // "3F" gives 3 and 15, and (3 << 4) | 15 is 63.
        bytes[i] = static_cast<std::uint8_t>((high << 4) | (low & 0xF));
    }
    if (!valid) {
        // Digits before the bad one have already left key bytes here.
        secureWipe(bytes.data(), bytes.size());
        length = 0;
    }
    return valid;
}

}  // namespace mfp
