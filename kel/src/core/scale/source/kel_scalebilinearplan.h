#pragma once

// The one-pass bilinear reduction of unsigned 8-bit rows of one or three channels in 24-bit
// fixed point, planned once per column table: for every block of eight output pixels the
// 16-byte windows of the rows its samples lie in and the shuffles that pick each sample's pair
// out of them, so that a row step only loads, shuffles and blends. The arithmetic and the
// tables' meaning are those of kel_scale_bilinear_bytes_vector (kel_scalebilinearbytes.h).

#include <cstdint>

namespace kel {

// 32-bit words of the plan of count pixels of channels; 0 when there is no planned form (no
// AVX2, other channel counts, or rows of 2^31 samples or more).
std::uint64_t kel_scale_bilinear_plan_words(std::uint64_t count, std::uint64_t channels,
                                            std::uint64_t row_samples);

// Plans the leading blocks of eight of the count pixels into plan (of the words above) and
// returns how many it planned: it stops at the first block whose pairs do not fit its windows
// or whose windows pass the end of rows of row_samples samples, or at a fraction outside
// 0 .. 2^24.
std::uint64_t kel_scale_bilinear_plan(const std::uint64_t* offsets, const long* fractions,
                                      std::uint64_t count, std::uint64_t channels,
                                      std::uint64_t row_samples, std::uint32_t* plan);

// The first 8 x blocks pixels of the rows a (upper) and b (lower) with the row fraction fy,
// from the plan; returns how many pixels it did (0 for fy outside 0 .. 2^24). Reads only the
// planned windows.
std::uint64_t kel_scale_bilinear_planned(const unsigned char* a, const unsigned char* b,
                                         const std::uint32_t* plan, std::uint64_t blocks,
                                         std::uint64_t channels, long fy, unsigned char* out);

}  // namespace kel
