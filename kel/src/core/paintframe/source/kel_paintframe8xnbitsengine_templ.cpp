/*
 * Paints the frame into rows whose samples are whole bytes, with V the type of the colour values
 * and P the type of a sample. initiate checks the image and the colour, converts the colour to P
 * and builds one full row of it in color_row_. process then needs only copies: the whole colour
 * row inside a band, or its ends around the middle of the source row.
 */
#include "kel/src/core/paintframe/public/kel_paintframe8xnbitsengine_templ.h"

#include <cstring>
#include <utility>

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"

namespace kel {

namespace {

const char* const initiate_name = "KEL_PaintFrame8xNBitsEngine::initiate()";

template <class P>
const KEL_DataType* data_type_of() {
    // Floating types are tested first because std::is_signed_v is true for them too.
    if constexpr (std::is_floating_point_v<P>) {
        return KEL_DataType::floating_id;
    } else if constexpr (std::is_signed_v<P>) {
        return KEL_DataType::s_integer_id;
    } else {
        return KEL_DataType::u_integer_id;
    }
}

// Integer colours must fit the sample type; float and double values go as they are.
template <class P, class V>
bool fits(V v) {
    if constexpr (std::is_integral_v<P> && std::is_integral_v<V>) {
        // std::in_range takes no plain char; signed char has the same range here.
        using Q = std::conditional_t<std::is_same_v<P, char>, signed char, P>;
        // std::in_range compares by value without sign conversion, so 256 is refused for unsigned
        // char and -129 for signed char.
        return std::in_range<Q>(v);
    } else {
        return true;
    }
}

}  // namespace

template <class V, class P>
KEL_PaintFrame8xNBitsEngine<V, P>::~KEL_PaintFrame8xNBitsEngine() {
    // The engine owns this row; it goes back to the manager that make_color_row got it from.
    manager().deallocate(color_row_);
}

template <class V, class P>
bool KEL_PaintFrame8xNBitsEngine<V, P>::check_src_condition(const KEL_Header* header) const {
    // Both parts are needed: int and float samples are each 32 bits wide, and only the data type
    // tells them apart.
    return header->bits == sizeof(P) * 8 && header->data_type() == data_type_of<P>();
}

template <class V, class P>
bool KEL_PaintFrame8xNBitsEngine<V, P>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                                 KEL_DstBuffer* dst, unsigned long top,
                                                 unsigned long bottom, unsigned long left,
                                                 unsigned long right, const KEL_Vector<V>& color) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, initiate_name, __FILE__, __LINE__);
        return false;
    }
    if (!KEL_PaintFrameEngine::initiate(header, src, dst, top, bottom, left, right)) {
        return false;
    }
    if (!check_src_condition(header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, initiate_name, __FILE__, __LINE__);
        return false;
    }
    // make_color_row copies one value per channel out of colors_, so a shorter colour would be
    // read past its end. Extra values are accepted.
    if (color.size() < header->channels) {
        manager().status(KEL_ERROR_INVALID_PARAM, initiate_name, __FILE__, __LINE__);
        return false;
    }
    // The order matters: the colour row is filled from colors_, and row_bytes_ is set while that
    // row is made.
    return store_colors(color) && make_color_row() && dst->block_bytes(row_bytes_);
}

template <class V, class P>
bool KEL_PaintFrame8xNBitsEngine<V, P>::store_colors(const KEL_Vector<V>& color) {
    if (!colors_.reserve(color.size())) {
        return false;
    }
    // Values beyond the channel count are range-checked too, so {0, 0, 256} is refused on two
    // 8-bit channels.
    for (const V v : color) {
        if (!fits<P>(v)) {
            manager().status(KEL_ERROR_INVALID_PARAM, initiate_name, __FILE__, __LINE__);
            return false;
        }
        if (!colors_.push_back(static_cast<P>(v))) {
            return false;
        }
    }
    return true;
}

template <class V, class P>
bool KEL_PaintFrame8xNBitsEngine<V, P>::make_color_row() {
    const KEL_Header& header = output_header();
    if (!header.row_bytes(row_bytes_)) {
        return false;
    }
    pixel_bytes_ = std::uint64_t{header.channels} * sizeof(P);
    color_row_ = static_cast<unsigned char*>(manager().allocate(row_bytes_));
    if (color_row_ == nullptr) {
        return false;
    }
    // Relies on a row being a whole number of pixels, or the last copy would run past the buffer.
    // Ten RGB pixels of 8 bits give 30 bytes and ten copies of 3.
    for (std::uint64_t at = 0; at < row_bytes_; at += pixel_bytes_) {
        std::memcpy(color_row_ + at, colors_.data(), pixel_bytes_);
    }
    return true;
}

template <class V, class P>
bool KEL_PaintFrame8xNBitsEngine<V, P>::process(const unsigned char* src_row,
                                                unsigned char* dst_row) {
    if (in_band(rows())) {
        std::memcpy(dst_row, color_row_, row_bytes_);
        return true;
    }
    const std::uint64_t left = left_ * pixel_bytes_;
    const std::uint64_t right = right_ * pixel_bytes_;
    // Ten RGB pixels with left 3 and right 3 give 9 colour bytes, 12 source bytes and 9 colour
    // bytes. The middle length cannot wrap, since the base class refuses a left and right that use
    // up the width.
    std::memcpy(dst_row, color_row_, left);
    std::memcpy(dst_row + left, src_row + left, row_bytes_ - left - right);
    // The right part can be taken from the start of the colour row because both places begin on a
    // pixel.
    std::memcpy(dst_row + row_bytes_ - right, color_row_, right);
    return true;
}

#define KEL_PAINTFRAME_INSTANTIATE(V, P) template class KEL_PaintFrame8xNBitsEngine<V, P>;
// The template bodies are visible only in this source file, so a pair left out of the list would
// fail at link time.
KEL_PAINTFRAME_TYPES(KEL_PAINTFRAME_INSTANTIATE)
#undef KEL_PAINTFRAME_INSTANTIATE

}  // namespace kel
