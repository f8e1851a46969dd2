// Framing of one command block: the 8-byte header followed by the body as sent.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace mrv_commands {

// The body must be shorter than 4 GiB; the builders check this where a caller's data can grow.
std::vector<std::uint8_t> frameBlock(std::uint8_t clientID, std::uint8_t opcode, bool encrypted,
                                     std::span<const std::uint8_t> body);

}  // namespace mrv_commands
