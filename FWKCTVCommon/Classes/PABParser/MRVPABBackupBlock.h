// One block of a backup body: header 1 (version 1, checksum over the sections) and its
// header-2 sections.
#pragma once

#include <cstdint>
#include <vector>

namespace mrv_pab {

// Sections of 64 KiB or more are refused (0x20000006): the checksum is defined over the
// length modulo 65536 by one reader and over the whole block by another.
inline constexpr std::size_t kMaxBlockSections = 0xFFFF;

std::uint32_t makeBackupBlock(std::uint16_t sectionCount, const std::vector<std::uint8_t>& sections,
                              bool scramblePassword, std::vector<std::uint8_t>& outBlock);

}  // namespace mrv_pab
