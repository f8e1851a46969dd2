#pragma once

#include <cstdint>
#include <vector>

#include "kel/src/core/QVCCITT/testing/CcittPages.h"

// The page coded G4 by libtiff (one strip), as the raw strip bytes.
std::vector<std::uint8_t> jbf2_g4_strip(const qvccitt_testing::BitPage& page);
// Writes the page as a one-strip G4 TIFF, min-is-white or min-is-black (rows inverted).
bool jbf2_write_g4_tiff(const char* path, const qvccitt_testing::BitPage& page, bool min_is_black);
// libtiff's rows of a raw G4 strip of the page size given; empty when it refuses the strip.
std::vector<std::uint8_t> jbf2_libtiff_g4_rows(const std::vector<std::uint8_t>& strip,
                                               std::uint32_t width, std::uint32_t height);
