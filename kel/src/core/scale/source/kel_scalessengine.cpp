/*
 * Copies a regular grid of pixels out of the source rows. initiate checks the format and turns
 * steps and offsets into an output size. execute then passes over the rows between kept ones and
 * copies the chosen pixels, while skip drops one output row. Both share src_row, the next source
 * row to be read, and dst_row, the next output row, and the source is only read forward.
 */
#include "kel/src/core/scale/public/kel_scalessengine.h"

#include <cstring>

#include "kel/src/core/scale/source/kel_scalecheck.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

namespace {

const char* const initiate_name = "KEL_ScaleSSEngine::initiate()";

}  // namespace

template <class T>
bool KEL_ScaleSSEngine<T>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                    KEL_DstBuffer* dst, unsigned long xs, unsigned long ys,
                                    unsigned long xo, unsigned long yo) {
    if (!kel_scale_version(manager(), {initiate_name, __FILE__, __LINE__}) ||
        !KEL_ProcessEngine::initiate(header, src, dst)) {
        return false;
    }
    // Compares the depth but not the data type, and this is where depths without an instance of
    // their own stop, such as 12 bits against the 64 of double.
    if (header->encode_type() != KEL_EncodeType::raw() || header->bits != 8 * sizeof(T)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, initiate_name, __FILE__, __LINE__);
        return false;
    }
    // Keeping the offsets inside the image also keeps the subtractions below from wrapping, and
    // nonzero steps keep the divisions valid.
    if (xs == 0 || ys == 0 || xo >= header->width || yo >= header->height) {
        manager().status(KEL_ERROR_INVALID_PARAM, initiate_name, __FILE__, __LINE__);
        return false;
    }
    // The positions offset, offset + step, ... inside the source; written so as not to wrap.
    dst_width = (header->width - xo - 1) / xs + 1;
    dst_height = (header->height - yo - 1) / ys + 1;
    x_step = xs;
    y_step = ys;
    x_offset = xo;
    y_offset = yo;
    src_height = header->height;
    channels = header->channels;
    // The output width must be in place before output_header().row_bytes works out the output row
    // size from it.
    output_header().width = dst_width;
    output_header().height = dst_height;
    std::uint64_t src_bytes = 0;
    std::uint64_t dst_bytes = 0;
    if (!header->row_bytes(src_bytes) || !output_header().row_bytes(dst_bytes)) {
        return false;
    }
    const bool src_set = src->block_bytes(src_bytes);
    const bool dst_set = dst->block_bytes(dst_bytes);
    return src_set && dst_set;
}

template <class T>
bool KEL_ScaleSSEngine<T>::execute() {
    if (dst_row >= dst_height) {
        return false;
    }
    const std::uint64_t target = dst_row * y_step + y_offset;
    // Stops with src_row at the target, so the get that follows returns the kept row.
    for (; src_row < target && src_row + 1 < src_height; ++src_row) {
        if (!src()->skip()) {
            return false;
        }
    }
    const unsigned char* row = src()->get(nullptr);
    if (row == nullptr) {
        return false;
    }
    ++src_row;
    unsigned char* out = dst()->get();
    if (out == nullptr) {
        return false;
    }
    ++dst_row;
    const T* in = reinterpret_cast<const T*>(row) + x_offset * channels;
    T* to = reinterpret_cast<T*>(out);
    // Offsets and strides count samples, not bytes: with 4 channels, step 4 and offset 2, reading
    // starts at sample 8 and moves on by 16 per pixel.
    const std::uint64_t stride = x_step * channels;
    if (channels == 1) {
        for (std::uint64_t i = 0; i < dst_width; ++i, in += stride) {
            to[i] = *in;
        }
    } else {
        for (std::uint64_t i = 0; i < dst_width; ++i, in += stride, to += channels) {
            std::memcpy(to, in, channels * sizeof(T));
        }
    }
    // Kept in a variable so that the output row is released even when releasing the source row
    // fails.
    const bool released = src()->release();
    return dst()->release(dst()->block_bytes()) && released;
}

template <class T>
bool KEL_ScaleSSEngine<T>::skip() {
    if (dst_row >= dst_height) {
        return false;
    }
    const std::uint64_t target = dst_row * y_step + y_offset;
    // The bound includes the target, unlike in execute, because the kept row is dropped as well:
    // with step 3, offset 1 and src_row 2, rows 2, 3 and 4 go and src_row ends at 5.
    for (; src_row <= target && src_row < src_height; ++src_row) {
        if (!src()->skip()) {
            return false;
        }
    }
    ++dst_row;
    return true;
}

// These eight types match the ones with_sample_type can choose, and a type added there needs an
// instance here to link.
template class KEL_ScaleSSEngine<unsigned char>;
template class KEL_ScaleSSEngine<unsigned short>;
template class KEL_ScaleSSEngine<unsigned int>;
template class KEL_ScaleSSEngine<char>;
template class KEL_ScaleSSEngine<short>;
template class KEL_ScaleSSEngine<int>;
template class KEL_ScaleSSEngine<float>;
template class KEL_ScaleSSEngine<double>;

}  // namespace kel
