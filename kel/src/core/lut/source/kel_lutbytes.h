#pragma once

#include <cstdint>

namespace kel::lut_rows {

// Byte samples through one table of 256 byte entries with vector shuffles, where the CPU has
// them: entry (sample ^ flip) of table for each of the first samples of n. Returns how many
// samples it did (a multiple of 32, or 0); the caller does the rest.
std::uint64_t shared_bytes_vector(const unsigned char* table, unsigned char flip,
                                  const unsigned char* src, unsigned char* dst, std::uint64_t n);

// Byte samples of three interleaved channels, each through its own table of 256 byte
// entries, with vector byte permutes where the CPU has them: sample i becomes entry
// (sample ^ flip) of tables[i % 3]. Returns how many samples it did (a multiple of 192, or 0);
// the caller does the rest.
std::uint64_t interleaved3_bytes_vector(const unsigned char* const tables[3], unsigned char flip,
                                        const unsigned char* src, unsigned char* dst,
                                        std::uint64_t n);

}  // namespace kel::lut_rows
