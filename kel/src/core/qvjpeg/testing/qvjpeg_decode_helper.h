// Decodes a whole stream from memory through the codec, as the tests, the fuzz target and the
// benchmark need it.
#pragma once

#include <cstdint>
#include <vector>

#include "kel/src/core/qvjpeg/public/qvjpeg.h"

namespace qvjpeg_testing {

struct DecodeOptions {
    std::uint32_t scale_denom = 1;
    bool gray = false;
    bool rgb = false;
    qvjpeg_info* tables = nullptr;
};

struct DecodeResult {
    int init = 0, start = 0;
    // 1, the last warning of any line, or the first failure (which stops the decode).
    int process = 1;
    std::uint64_t width = 0, height = 0, channels = 0;
    std::vector<std::uint8_t> pixels;
};

DecodeResult decode_image(const std::vector<std::uint8_t>& stream,
                          const DecodeOptions& options = {});

// A decoder over a copy of `stream` in memory (null when it cannot be made).
qvjpeg_info* memory_decoder(const std::vector<std::uint8_t>& stream);

}  // namespace qvjpeg_testing
