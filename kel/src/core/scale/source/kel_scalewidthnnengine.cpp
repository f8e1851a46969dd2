/*
 * Scales raw rows to another width by copying, for each output pixel, the input pixel under its
 * centre. initiate() checks the format and works out one source offset per output pixel; execute()
 * then applies that table to one row per call, so positions are not computed again. Offsets count
 * bytes for 8-bit and 16-bit samples but pixels for 1-bit rows, where pixel_bytes comes out as 1.
 * terminate() gives the table back before the base class shuts down.
 */
#include "kel/src/core/scale/public/kel_scalewidthnnengine.h"

#include <cstring>

#include "kel/src/core/scale/source/kel_scalecheck.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

namespace {

const char* const initiate_name = "KEL_ScaleWidthNNEngine::initiate()";

// With N known at compile time each memcpy has a fixed size. The offsets are in bytes, and the two
// rows must not overlap.
template <unsigned N>
void gather(const unsigned char* in, unsigned char* out, const std::uint64_t* offsets,
            std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i, out += N) {
        std::memcpy(out, in + offsets[i], N);
    }
}

}  // namespace

bool KEL_ScaleWidthNNEngine::check_src_condition(const KEL_Header* header) const {
    const bool integer = header->data_type() == KEL_DataType::u_integer_id ||
                         header->data_type() == KEL_DataType::s_integer_id;
    const bool depth =
        (header->bits == 1 && header->channels == 1) || header->bits == 8 || header->bits == 16;
    // Source positions are 32-bit pixel indexes.
    return header->encode_type() == KEL_EncodeType::raw() && integer && depth &&
           header->width <= 0xFFFFFFFFu;
}

bool KEL_ScaleWidthNNEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                      KEL_DstBuffer* dst, unsigned long width) {
    if (!kel_scale_version(manager(), {initiate_name, __FILE__, __LINE__}) ||
        !KEL_ScaleWidthEngine::initiate(header, src, dst, width)) {
        return false;
    }
    if (!check_src_condition(header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, initiate_name, __FILE__, __LINE__);
        return false;
    }
    bits = header->bits;
    // Rounded up to whole bytes: 16-bit RGB gives (48 + 7) / 8 = 6, while a 1-bit pixel gives 1,
    // which leaves its offsets as plain pixel indexes for gather_bits().
    pixel_bytes = (std::uint64_t{bits} * channels + 7) / 8;
    src_offsets =
        kel_scale_table<std::uint64_t>(manager(), dst_width, {initiate_name, __FILE__, __LINE__});
    if (src_offsets == nullptr) {
        return false;
    }
    // The input pixel under each output pixel's centre, by a running position.
    const double ratio = static_cast<double>(src_width) / static_cast<double>(dst_width);
    const std::uint32_t last = static_cast<std::uint32_t>(src_width - 1);
    // Starting half a step in lands on the centres: for 5 -> 3 the positions are about 0.83, 2.5
    // and 4.17, so pixels 0, 2 and 4.
    double position = 0.5 * ratio;
    for (std::uint64_t i = 0; i < dst_width; ++i, position += ratio) {
        // The accumulated position may creep past the last pixel; it never leaves the row.
        const std::uint32_t index =
            position < static_cast<double>(last) ? static_cast<std::uint32_t>(position) : last;
        // Widened before multiplying, as a 32-bit index times the pixel size can exceed 32 bits.
        src_offsets[i] = std::uint64_t{index} * pixel_bytes;
    }
    return true;
}

void KEL_ScaleWidthNNEngine::gather_bits(const unsigned char* in, unsigned char* out) const {
    // Whole output bytes, eight pixels from the most significant bit; fill bits stay 0.
    for (std::uint64_t i = 0; i < dst_width; i += 8) {
        const std::uint64_t n = dst_width - i < 8 ? dst_width - i : 8;
        unsigned byte = 0;
        for (std::uint64_t k = 0; k < n; ++k) {
            const std::uint64_t at = src_offsets[i + k];
            // Pixel 10, for example, is in byte 1 and is shifted down by 7 - 2 = 5.
            byte |= ((in[at / 8] >> (7 - at % 8)) & 1u) << (7 - k);
        }
        out[i / 8] = static_cast<unsigned char>(byte);
    }
}

void KEL_ScaleWidthNNEngine::gather_pixels(const unsigned char* in, unsigned char* out) const {
    switch (pixel_bytes) {
        case 1:
            gather<1>(in, out, src_offsets, dst_width);
            break;
        case 2:
            gather<2>(in, out, src_offsets, dst_width);
            break;
        case 3:
            gather<3>(in, out, src_offsets, dst_width);
            break;
        case 4:
            gather<4>(in, out, src_offsets, dst_width);
            break;
        default:
            for (std::uint64_t i = 0; i < dst_width; ++i, out += pixel_bytes) {
                std::memcpy(out, in + src_offsets[i], pixel_bytes);
            }
            break;
    }
}

bool KEL_ScaleWidthNNEngine::execute() {
    const unsigned char* in = src()->get(nullptr);
    if (in == nullptr) {
        return false;
    }
    unsigned char* out = dst()->get();
    if (out == nullptr) {
        return false;
    }
    if (bits == 1) {
        gather_bits(in, out);
    } else {
        gather_pixels(in, out);
    }
    // Kept in a variable so that a failed source release does not skip the destination's release;
    // either failure makes the call return false.
    const bool released = src()->release();
    return dst()->release(dst_line_bytes) && released;
}

bool KEL_ScaleWidthNNEngine::terminate() {
    manager().deallocate(src_offsets);
    src_offsets = nullptr;
    return KEL_ScaleWidthEngine::terminate();
}

}  // namespace kel
