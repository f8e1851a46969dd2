#pragma once

// Test only: JFIF and plain JPEG pages written with libjpeg's own API, and the storages and
// chains the JPEG operation tests run them through.

#include <cstdint>
#include <vector>

#include "kel/src/core/codec/testing/kel_codectest.h"
#include "kel/src/framework/io/public/kel_stream.h"

namespace kel::jpeg_test {

using Bytes = std::vector<std::uint8_t>;

struct PageSpec {
    std::uint32_t width = 64;
    std::uint32_t height = 48;
    std::uint32_t channels = 3;
    // Sampling factors of the first component (the others are 1 x 1).
    int h_samp = 2;
    int v_samp = 2;
    bool progressive = false;
    // false: no APP0 "JFIF" segment.
    bool jfif = true;
    int units = 1;
    std::uint16_t x_density = 300;
    std::uint16_t y_density = 300;
    int quality = 85;
};

// YCbCr (three channels), CMYK (four) or gray samples taken as they are, no colour conversion.
Bytes libjpeg_page(const Bytes& pixels, const PageSpec& spec);

// The same page with its frame declared 12-bit (extended sequential).
Bytes as_twelve_bit(Bytes page);

// bytes in a byte-array storage -> make -> memory sink.
codec_test::Result run_storage(
    KEL_Manager& job, const Bytes& bytes,
    const std::function<KEL_Engine*(KEL_Manager&, KEL_InputStorage*)>& make);

// The header of coded page bytes as an upstream would describe them.
void describe_page(KEL_Header& header, const PageSpec& spec);

// A source of header's raw rows that stops quietly after the rows in `rows` (whole rows), as
// a scan that is cut short does. The bytes must outlive the chain.
KEL_Engine* short_source(KEL_Manager& job, const KEL_Header& header, const Bytes& rows);

// Whether two sample arrays of the same size differ by at most tolerance everywhere.
bool within(const Bytes& a, const Bytes& b, int tolerance);

}  // namespace kel::jpeg_test
