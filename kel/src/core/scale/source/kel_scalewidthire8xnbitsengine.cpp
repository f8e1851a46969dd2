/*
 * Widens rows by a whole factor, writing each source pixel that many times side by side.
 * initiate() refuses a zero factor, a sample type that does not match the template argument and
 * sizes its checks reject, then stores the factor, source width and channel count. process() reads
 * those three for each row, so initiate() must have succeeded first. process() picks a copy loop
 * by channel count, with one general loop for the counts that have no loop of their own.
 */
#include "kel/src/core/scale/public/kel_scalewidthire8xnbitsengine.h"

#include <cstring>

#include "kel/src/core/scale/source/kel_scalecheck.h"
#include "kel/src/core/scale/source/kel_scalesampletype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"

namespace kel {

namespace {

const char* const initiate_name = "KEL_ScaleWidthIRE8xNBitsEngine::initiate()";

// CH samples of every source pixel, factor times; CH 0 means the run-time count.
template <class T, unsigned CH>
void repeat_pixels(const T* in, T* out, std::uint64_t width, std::uint64_t factor,
                   std::uint64_t channels) {
    // With CH set, the stride is a compile-time constant and the channels argument is ignored.
    const std::uint64_t ch = CH != 0 ? CH : channels;
    for (std::uint64_t j = 0; j < width; ++j, in += ch) {
        for (std::uint64_t i = 0; i < factor; ++i, out += ch) {
            if constexpr (CH == 1) {
                out[0] = in[0];
            } else if constexpr (CH != 0) {
                for (unsigned c = 0; c < CH; ++c) {
                    out[c] = in[c];
                }
            } else {
                // ch counts samples, so it is scaled to bytes: a pixel of five 16-bit channels
                // copies 10 bytes.
                std::memcpy(out, in, ch * sizeof(T));
            }
        }
    }
}

}  // namespace

template <class T>
bool KEL_ScaleWidthIRE8xNBitsEngine<T>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                                 KEL_DstBuffer* dst, unsigned long n) {
    if (!kel_scale_version(manager(), {initiate_name, __FILE__, __LINE__}) ||
        !KEL_ProcessLineToLineEngine::initiate(header, src, dst)) {
        return false;
    }
    // A factor of 0 would leave an output row without pixels.
    if (n == 0) {
        manager().status(KEL_ERROR_INVALID_PARAM, initiate_name, __FILE__, __LINE__);
        return false;
    }
    if (!kel_integer_sample_of<T>(*header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, initiate_name, __FILE__, __LINE__);
        return false;
    }
    // The row size is computed from the checked width. A wrapped product would size the
    // destination for a shorter row than process() writes, so nothing is stored until both checks
    // pass.
    std::uint64_t width = 0;
    std::uint64_t dst_line_bytes = 0;
    if (!kel_scale_product(manager(), n, header->width, {initiate_name, __FILE__, __LINE__},
                           width) ||
        !kel_scale_row_bytes(manager(), width, header->bits, header->channels,
                             {initiate_name, __FILE__, __LINE__}, dst_line_bytes)) {
        return false;
    }
    output_header().width = width;
    factor = n;
    src_width = header->width;
    channels = header->channels;
    // The destination learns its row size last, and its failure fails initiate() too.
    return dst->block_bytes(dst_line_bytes);
}

template <class T>
bool KEL_ScaleWidthIRE8xNBitsEngine<T>::process(const unsigned char* src_row,
                                                unsigned char* dst_row) {
    const T* in = reinterpret_cast<const T*>(src_row);
    T* out = reinterpret_cast<T*>(dst_row);
    switch (channels) {
        case 1:
            repeat_pixels<T, 1>(in, out, src_width, factor, channels);
            break;
        case 3:
            repeat_pixels<T, 3>(in, out, src_width, factor, channels);
            break;
        case 4:
            repeat_pixels<T, 4>(in, out, src_width, factor, channels);
            break;
        default:
            repeat_pixels<T, 0>(in, out, src_width, factor, channels);
            break;
    }
    return true;
}

template class KEL_ScaleWidthIRE8xNBitsEngine<unsigned char>;
template class KEL_ScaleWidthIRE8xNBitsEngine<char>;
template class KEL_ScaleWidthIRE8xNBitsEngine<unsigned short>;
template class KEL_ScaleWidthIRE8xNBitsEngine<short>;

}  // namespace kel
