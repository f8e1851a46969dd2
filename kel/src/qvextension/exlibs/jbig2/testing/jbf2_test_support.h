#pragma once

#include <cstdint>
#include <vector>

#include "kel/src/core/QVCCITT/testing/CcittPages.h"

// Half the pixels black at random.
qvccitt_testing::BitPage jbf2_random_page(std::uint32_t width, std::uint32_t height,
                                          std::uint32_t seed);
// Text-like: blank rows (typical prediction), a repeated row and strokes.
qvccitt_testing::BitPage jbf2_text_like_page(std::uint32_t width, std::uint32_t height,
                                             std::uint32_t seed);
// The page rows jbig2dec decodes from an embedded stream; empty when it fails.
std::vector<std::uint8_t> jbf2_jbig2dec_page(const std::vector<std::uint8_t>& stream);
