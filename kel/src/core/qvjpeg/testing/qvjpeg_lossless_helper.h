// Lossless coding of whole images in memory for the tests, the fuzz seeds and the benchmark.
#pragma once

#include <cstdint>
#include <vector>

#include "kel/src/core/qvjpeg/public/qvjpeg_records.h"

namespace qvjpeg_testing {

struct LosslessParams {
    std::uint32_t width = 16;
    std::uint32_t height = 16;
    std::uint32_t channels = 1;
    std::uint32_t precision = 8;
    int predictor = 1;
    int point_transform = 0;
    bool optimize = false;
    // Restart interval in pixels; negative for none.
    std::int64_t restart = -1;
    // Lines handed to the encoder; the height when negative.
    std::int64_t lines = -1;
    // Where the start reports the table positions, if anywhere.
    qvjpeg_table_positions* positions = nullptr;
};

struct LosslessResult {
    int init = 0, lossless = 0, start = 0, process = 1, end = 0;
    std::vector<std::uint8_t> bytes;
};

// Samples pixel-interleaved, one word each; coded as bytes when the precision is at most 8.
LosslessResult encode_lossless(const std::vector<std::uint16_t>& samples,
                               const LosslessParams& params);

// Decoded samples widened to words (empty when the decode failed), and the decode's results.
struct LosslessDecoded {
    int init = 0, start = 0, process = 1;
    std::uint64_t width = 0, height = 0, channels = 0, bits = 0;
    std::vector<std::uint16_t> samples;
};
LosslessDecoded decode_lossless(const std::vector<std::uint8_t>& stream);

// Samples as a codec line holds them: bytes, or host-order words when `wide`.
std::vector<std::uint8_t> samples_as_bytes(const std::vector<std::uint16_t>& samples, bool wide);

// Uniform noise of `bits` bits.
std::vector<std::uint16_t> noise_samples(std::uint64_t count, int bits, std::uint32_t seed);

}  // namespace qvjpeg_testing
