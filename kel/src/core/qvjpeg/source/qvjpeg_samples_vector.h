// Centred values of full-size, half-size and quarter-size blocks to samples, a row or two at
// a time.
#pragma once

#include <cstdint>

#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"

namespace qvjpeg {

// The blocks from `first` on, `across` to a row and `down` rows of them, as 8x8 squares of
// samples from `dst` (lines `stride` apart), each value read through the sample-range table.
void blocks_to_samples8(const qvjpeg_block* first, std::uint64_t across, std::uint64_t down,
                        std::uint8_t* dst, std::uint64_t stride);

// Its two builds: blocks_to_samples8 takes the AVX2 one where the processor runs it. The same
// samples either way.
void blocks_to_samples8_sse2(const qvjpeg_block* first, std::uint64_t across, std::uint64_t down,
                             std::uint8_t* dst, std::uint64_t stride);
#if defined(__x86_64__)
void blocks_to_samples8_avx2(const qvjpeg_block* first, std::uint64_t across, std::uint64_t down,
                             std::uint8_t* dst, std::uint64_t stride);
#endif

// The same for blocks reduced to 4x4 values (the top-left ones of each block), as 4x4 squares.
void blocks_to_samples4(const qvjpeg_block* first, std::uint64_t across, std::uint64_t down,
                        std::uint8_t* dst, std::uint64_t stride);

// The same for blocks reduced to 2x2 values, as 2x2 squares.
void blocks_to_samples2(const qvjpeg_block* first, std::uint64_t across, std::uint64_t down,
                        std::uint8_t* dst, std::uint64_t stride);

}  // namespace qvjpeg
