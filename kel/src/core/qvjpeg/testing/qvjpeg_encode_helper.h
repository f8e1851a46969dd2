// Encodes a whole image to memory through the codec, as the tests and the benchmark need it.
#pragma once

#include <cstdint>
#include <vector>

#include "kel/src/core/qvjpeg/testing/qvjpeg_memory_sink.h"

namespace qvjpeg_testing {

struct EncodeParams {
    std::uint32_t width = 16;
    std::uint32_t height = 16;
    std::uint32_t channels = 1;
    std::uint32_t sampling = 0x111111;
    std::uint32_t quality = 75;
    // Restart argument of the start call; null-like default when `use_restart` is false.
    bool use_restart = false;
    std::int64_t restart = 0;
    std::uint32_t jfif_dpi = 0;
    // Height announced at init (0 = open); defaults to `height` when negative.
    std::int64_t announced_height = -1;
};

struct EncodeResult {
    int init = 0, start = 0, process = 1, end = 0;
    std::vector<std::uint8_t> bytes;
};

// Pixel-interleaved samples, width x channels per line; codes `params.height` lines.
EncodeResult encode_image(const std::vector<std::uint8_t>& pixels, const EncodeParams& params,
                          Harness* harness = nullptr);

// Smooth gradients with mild noise, the kind of content a photo scan gives.
std::vector<std::uint8_t> photo_like(std::uint32_t width, std::uint32_t height,
                                     std::uint32_t channels, std::uint32_t seed = 1);

}  // namespace qvjpeg_testing
