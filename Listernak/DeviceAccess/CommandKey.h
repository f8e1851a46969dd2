// The key the device enciphers command bodies under: the setting MFP_BF_KEY, 4 to 16 bytes in
// hexadecimal, with the devices' value when unset.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Scanner {

struct CommandKey {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t length = 0;  // 0: the setting is not a usable key
    ~CommandKey();
};

// Read at every call; an unusable setting is logged by its name, never its value.
CommandKey pCryptKey();

}  // namespace Scanner
