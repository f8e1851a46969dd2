#pragma once

// Helpers shared by the channel engines: sample units moved bit for bit, and the one-row
// step of an engine that turns one input row into one output row.

#include <cstdint>
#include <cstring>

#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel::channel {

// The unsigned integer of a sample's size: samples of any data type (NaN payloads included)
// move as these, never through a floating-point register.
template <std::size_t Bytes>
struct UnitOf;
template <>
struct UnitOf<1> {
    using type = std::uint8_t;
};
template <>
struct UnitOf<2> {
    using type = std::uint16_t;
};
template <>
struct UnitOf<4> {
    using type = std::uint32_t;
};
template <>
struct UnitOf<8> {
    using type = std::uint64_t;
};
template <class T>
using Unit = typename UnitOf<sizeof(T)>::type;

template <class U>
inline U load(const unsigned char* p) {
    U v;
    std::memcpy(&v, p, sizeof(U));
    return v;
}

template <class U>
inline void store(unsigned char* p, U v) {
    std::memcpy(p, &v, sizeof(U));
}

// One step: the next input row, the output row (cleared when asked), fill(in, out), both
// released. False when the input has ended or a buffer fails.
template <class Fill>
bool row_step(KEL_SrcBuffer* src, KEL_DstBuffer* dst, std::uint64_t out_bytes, bool clear,
              Fill&& fill) {
    const unsigned char* in = src->get(nullptr);
    if (in == nullptr) {
        return false;
    }
    unsigned char* out = dst->get();
    if (out == nullptr) {
        src->release();
        return false;
    }
    if (clear) {
        std::memset(out, 0, out_bytes);
    }
    fill(in, out);
    const bool released = src->release();
    return dst->release(out_bytes) && released;
}

}  // namespace kel::channel
