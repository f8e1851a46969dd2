#pragma once

#include <cstdint>

namespace kel::lut_rows {

// Byte samples through one table of 256 byte entries with vector shuffles, where the CPU has
// them: entry (sample ^ flip) of table for each of the first samples of n. Returns how many
// samples it did (a multiple of 32, or 0); the caller does the rest.
std::uint64_t shared_bytes_vector(const unsigned char* table, unsigned char flip,
                                  const unsigned char* src, unsigned char* dst, std::uint64_t n);

}  // namespace kel::lut_rows
