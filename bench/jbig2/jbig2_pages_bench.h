#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

// Registers the page benchmarks: text regions, halftone, the decode chain and a layered page.
void register_jbig2_pages();
// libjbig2dec in embedded mode on a page stream and its global segments (may be empty);
// pixels of the page for the rate.
void jbig2dec_decode(benchmark::State& state, const std::vector<std::uint8_t>& globals,
                     const std::vector<std::uint8_t>& page, double pixels);
