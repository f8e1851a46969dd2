// Centred values to samples in vector lanes. The sample-range table gives v + 128 for v from
// -128 to 127, 255 from 128 to 639 and 0 elsewhere: with t = v + 128, min(t, 255) for t from 0
// to 767 and 0 for any other t.
#include "kel/src/core/qvjpeg/source/qvjpeg_samples_vector.h"

// The lane helpers are always inlined: no vector crosses a call, whatever the ABI says.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace qvjpeg {
namespace {

typedef std::int32_t Lanes __attribute__((vector_size(32)));
typedef std::uint32_t UnsignedLanes __attribute__((vector_size(32)));
typedef std::uint8_t Bytes __attribute__((vector_size(8)));

inline __attribute__((always_inline)) void row_to_samples(const std::int32_t* values,
                                                          std::uint8_t* dst) {
    Lanes v;
    __builtin_memcpy(&v, values, sizeof(v));
    const Lanes t = v + 128;
    const Lanes inside = reinterpret_cast<const UnsignedLanes&>(t) < 768u;
    const Lanes sample = (t < 255 ? t : 255) & inside;
    const Bytes bytes = __builtin_convertvector(sample, Bytes);
    __builtin_memcpy(dst, &bytes, sizeof(bytes));
}

}  // namespace

QVJPEG_VECTOR_CLONES void blocks_to_samples8(const qvjpeg_block* first, std::uint64_t across,
                                             std::uint64_t down, std::uint8_t* dst,
                                             std::uint64_t stride) {
    const qvjpeg_block* block = first;
    for (std::uint64_t by = 0; by < down; ++by) {
        for (std::uint64_t bx = 0; bx < across; ++bx, ++block) {
            std::uint8_t* square = dst + by * 8 * stride + bx * 8;
            for (int y = 0; y < 8; ++y) row_to_samples(block->coef + y * 8, square + y * stride);
        }
    }
}

}  // namespace qvjpeg
