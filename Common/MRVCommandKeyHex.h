// The command-cipher key as the settings give it: 4 to 16 bytes in hexadecimal. One parser for
// the communication library and the interface library, which read the same settings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace mfp {

// The key's bytes into `bytes` and their count into `length`; false (and `bytes` wiped) when the
// text is not 4 to 16 whole hexadecimal bytes.
bool parseCommandKeyHex(std::string_view hex, std::array<std::uint8_t, 16>& bytes,
                        std::size_t& length);

// Any key setting: `minLength` to bytes.size() whole hexadecimal bytes, with the same rules.
bool parseKeyHex(std::string_view hex, std::span<std::uint8_t> bytes, std::size_t minLength,
                 std::size_t& length);

}  // namespace mfp
