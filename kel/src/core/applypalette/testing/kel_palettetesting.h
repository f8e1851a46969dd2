#pragma once

// Test only: a byte-array source whose header carries a palette.

#include <cstdint>
#include <vector>

#include "kel/src/core/colormatrix/testing/kel_imagetestchain.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"

namespace kel::palette_test {

struct Palette {
    std::uint16_t bits = 8;
    std::uint16_t channels = 1;
    std::uint32_t entries = 0;
    // Entry after entry, 16-bit values in host order.
    std::vector<unsigned char> values;
};

// A source of in's rows described with the palette; the image must outlive the job. Null
// when the header refuses the palette.
inline KEL_Engine* indexed_source(image_test::Job& job, const image_test::Image& in,
                                  const Palette& p) {
    KEL_Header header(job);
    in.describe(header);
    KEL_Header::KEL_Palette palette(job);
    palette.bits = p.bits;
    palette.channels = p.channels;
    palette.entries = p.entries;
    if (!palette.value(p.values.data(), static_cast<unsigned int>(p.values.size())) ||
        !header.palette(palette)) {
        return nullptr;
    }
    return KEL_ReadByteArray(job).engine(header, in.bytes.data(), in.bytes.size(), nullptr);
}

// An 8-bit one-channel palette holding 0, 1, 2, ...
inline Palette ramp(std::uint32_t entries) {
    Palette p;
    p.entries = entries;
    for (std::uint32_t i = 0; i < entries; ++i) {
        p.values.push_back(static_cast<unsigned char>(i));
    }
    return p;
}

}  // namespace kel::palette_test
