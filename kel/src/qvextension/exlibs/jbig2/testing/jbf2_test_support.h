#pragma once

#include <cstdint>
#include <vector>

#include "kel/src/core/QVCCITT/testing/CcittPages.h"

// What the embedded-stream decoder made of a page stream and its global segments.
struct Jbf2Decoded {
    std::int32_t error = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rows;  // every row the bitmap has, (width + 7) / 8 bytes each
};
Jbf2Decoded jbf2_pdf_page(const std::vector<std::uint8_t>& stream,
                          const std::vector<std::uint8_t>& globals = {});

// Every pixel black.
qvccitt_testing::BitPage jbf2_solid_page(std::uint32_t width, std::uint32_t height);
// Half the pixels black at random.
qvccitt_testing::BitPage jbf2_random_page(std::uint32_t width, std::uint32_t height,
                                          std::uint32_t seed);
// Text-like: blank rows (typical prediction), a repeated row and strokes.
qvccitt_testing::BitPage jbf2_text_like_page(std::uint32_t width, std::uint32_t height,
                                             std::uint32_t seed);
// The page rows jbig2dec decodes from an embedded stream and its global segments; empty when
// it fails.
std::vector<std::uint8_t> jbf2_jbig2dec_page(const std::vector<std::uint8_t>& stream,
                                             const std::vector<std::uint8_t>& globals = {});
