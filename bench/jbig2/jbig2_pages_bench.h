#pragma once

#include <cstdint>
#include <vector>

// Registers the page benchmarks: text regions, halftone, the decode chain and a layered page.
void register_jbig2_pages();
// libjbig2dec in embedded mode on a page stream and its global segments (may be empty); false
// when it gave no page.
bool jbig2dec_decode_once(const std::vector<std::uint8_t>& globals,
                          const std::vector<std::uint8_t>& page);
