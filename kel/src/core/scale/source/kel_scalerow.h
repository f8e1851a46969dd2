#pragma once

#include <cstdint>
#include <type_traits>

#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

// Calls f(std::integral_constant<unsigned, CH>{}) with CH 1, 3 or 4 for those channel counts,
// so that the common pixel loops are unrolled, and CH 0 (the run-time count) for any other.
template <class F>
void kel_scale_by_channels(std::uint64_t channels, F&& f) {
    switch (channels) {
        case 1:
            f(std::integral_constant<unsigned, 1>{});
            break;
        case 3:
            f(std::integral_constant<unsigned, 3>{});
            break;
        case 4:
            f(std::integral_constant<unsigned, 4>{});
            break;
        default:
            f(std::integral_constant<unsigned, 0>{});
            break;
    }
}

// One row of a row pass: read() gives the input row (null when there is none), the output row
// is taken, write(in, out) fills it, then both rows are released; true when both releases
// succeeded.
template <class Read, class Write>
bool kel_scale_row(KEL_SrcBuffer& src, KEL_DstBuffer& dst, std::uint64_t dst_bytes, Read&& read,
                   Write&& write) {
    const unsigned char* in = read();
    if (in == nullptr) {
        return false;
    }
    unsigned char* out = dst.get();
    if (out == nullptr) {
        return false;
    }
    write(in, out);
    const bool released = src.release();
    return dst.release(dst_bytes) && released;
}

// The same for a row read in place.
template <class Write>
bool kel_scale_row(KEL_SrcBuffer& src, KEL_DstBuffer& dst, std::uint64_t dst_bytes, Write&& write) {
    return kel_scale_row(
        src, dst, dst_bytes, [&src] { return src.get(nullptr); }, write);
}

}  // namespace kel
