/*
 * Resamples rows to a new size by copying, for each output pixel, the source pixel under its
 * centre. initiate checks the format, works out the row ratio and fills column_offsets once, so
 * the columns of a row need only table lookups. execute and skip both move position on by ratio
 * per output row, and advance_count records how many source rows are used up, since the source is
 * read forward only. terminate frees the table, so rows can be made only between initiate and
 * terminate.
 */
#include "kel/src/core/scale/public/kel_scaleshrinknnengine.h"

#include "kel/src/core/scale/source/kel_scalecheck.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

namespace {

const char* const initiate_name = "KEL_ScaleShrinkNNEngine::initiate()";

// CH samples per output pixel; CH 0 means the run-time count.
template <unsigned CH, class T>
void gather(const T* in, T* out, const std::uint64_t* offsets, std::uint64_t count,
            std::uint64_t channels) {
    const std::uint64_t ch = CH != 0 ? CH : channels;
    for (std::uint64_t k = 0; k < count; ++k, out += ch) {
        const T* pixel = in + offsets[k];
        for (std::uint64_t c = 0; c < ch; ++c) {
            out[c] = pixel[c];
        }
    }
}

}  // namespace

template <class T>
bool KEL_ScaleShrinkNNEngine<T>::accepts(const KEL_Header& header) const {
    const bool integer = header.data_type() == KEL_DataType::u_integer_id ||
                         header.data_type() == KEL_DataType::s_integer_id;
    // 1-bit data passes only with one channel, because a column offset then doubles as a bit
    // number. Other depths must fill T exactly, while signedness is not compared.
    const bool depth = (header.bits == 1 && header.channels == 1 && sizeof(T) == 1) ||
                       header.bits == 8 * sizeof(T);
    // Column indexes are 32-bit.
    return header.encode_type() == KEL_EncodeType::raw() && integer && depth &&
           header.width <= 0xFFFFFFFFu;
}

template <class T>
bool KEL_ScaleShrinkNNEngine<T>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                          KEL_DstBuffer* dst, unsigned long width,
                                          unsigned long height) {
    const KEL_ScaleSite site{initiate_name, __FILE__, __LINE__};
    if (!kel_scale_version(manager(), site) || !KEL_ProcessEngine::initiate(header, src, dst)) {
        return false;
    }
    if (!accepts(*header)) {
        kel_scale_refuse(manager(), KEL_ERROR_NOT_SUPPORTED, site);
        return false;
    }
    if (width == 0 || height == 0) {
        kel_scale_refuse(manager(), KEL_ERROR_INVALID_PARAM, site);
        return false;
    }
    output_header().width = width;
    output_header().height = height;
    dst_height = height;
    dst_width = width;
    channels = header->channels;
    bits_per_sample = header->bits;
    src_height = header->height;
    ratio = static_cast<double>(src_height) / static_cast<double>(height);
    // Half a ratio puts the first position at the centre of output row 0: 9 source rows to 3 give
    // ratio 3 and positions 1.5, 4.5 and 7.5, hence rows 1, 4 and 7.
    position = ratio * 0.5;
    column_offsets = kel_scale_table<std::uint64_t>(manager(), dst_width, site);
    if (column_offsets == nullptr) {
        return false;
    }
    // Relies on dst_width, channels and the table being set above.
    fill_column_offsets(header->width);
    if (!kel_scale_row_bytes(manager(), width, header->bits, header->channels, site,
                             dst_row_bytes) ||
        !header->row_bytes(src_row_bytes)) {
        return false;
    }
    // Both calls run before their results are combined, so dst gets its row size even if src
    // reports failure.
    const bool src_set = src->block_bytes(src_row_bytes);
    const bool dst_set = dst->block_bytes(dst_row_bytes);
    return src_set && dst_set;
}

template <class T>
void KEL_ScaleShrinkNNEngine<T>::fill_column_offsets(std::uint64_t src_width) {
    const double rx = static_cast<double>(src_width) / static_cast<double>(dst_width);
    const auto last = static_cast<std::uint32_t>(src_width - 1);
    double p = rx * 0.5;
    // Width 10 to 4 gives rx 2.5 and p 1.25, 3.75, 6.25 and 8.75, so columns 1, 3, 6 and 8; with 3
    // channels the stored offsets are 3, 9, 18 and 24.
    for (std::uint64_t k = 0; k < dst_width; ++k, p += rx) {
        // The accumulated position may creep past the last column; it never leaves the row.
        const std::uint32_t index =
            p < static_cast<double>(last) ? static_cast<std::uint32_t>(p) : last;
        column_offsets[k] = std::uint64_t{index} * channels;
    }
}

template <class T>
std::uint64_t KEL_ScaleShrinkNNEngine<T>::row_index() const {
    const auto idx = static_cast<std::uint64_t>(position);
    return idx < src_height ? idx : src_height - 1;
}

template <class T>
bool KEL_ScaleShrinkNNEngine<T>::skip_to(std::uint64_t idx) {
    // A row is counted only once its skip has succeeded, and nothing is skipped when advance_count
    // has already reached idx.
    for (; advance_count < idx; ++advance_count) {
        if (!src()->skip()) {
            return false;
        }
    }
    return true;
}

template <class T>
void KEL_ScaleShrinkNNEngine<T>::gather_bits(const unsigned char* in, unsigned char* out) const {
    // Whole output bytes, most significant bit first; fill bits stay 0.
    for (std::uint64_t i = 0; i < dst_width; i += 8) {
        const std::uint64_t n = dst_width - i < 8 ? dst_width - i : 8;
        unsigned byte = 0;
        for (std::uint64_t k = 0; k < n; ++k) {
            const std::uint64_t at = column_offsets[i + k];
            // For at = 10 this reads byte 1 shifted right by 5, and k = 0 puts the bit at the top
            // of the output byte.
            byte |= ((in[at >> 3] >> (7 - (at & 7))) & 1u) << (7 - k);
        }
        out[i / 8] = static_cast<unsigned char>(byte);
    }
}

template <class T>
void KEL_ScaleShrinkNNEngine<T>::gather_samples(const T* in, T* out) const {
    // Counts of 1, 3 and 4 get an inner loop bound known at compile time; other counts use the
    // run-time value.
    switch (channels) {
        case 1:
            gather<1>(in, out, column_offsets, dst_width, channels);
            break;
        case 3:
            gather<3>(in, out, column_offsets, dst_width, channels);
            break;
        case 4:
            gather<4>(in, out, column_offsets, dst_width, channels);
            break;
        default:
            gather<0>(in, out, column_offsets, dst_width, channels);
            break;
    }
}

template <class T>
bool KEL_ScaleShrinkNNEngine<T>::execute() {
    // execute and skip share this count, so together they yield at most dst_height rows.
    if (++row_count > dst_height) {
        return false;
    }
    unsigned char* out = dst()->get();
    if (out == nullptr || !skip_to(row_index())) {
        return false;
    }
    unsigned long bytes = 0;
    const unsigned char* in = src()->get(&bytes);
    // A short last row would be read past its end.
    if (in == nullptr || bytes < src_row_bytes) {
        return false;
    }
    if (bits_per_sample == 1) {
        gather_bits(in, out);
    } else {
        gather_samples(reinterpret_cast<const T*>(in), reinterpret_cast<T*>(out));
    }
    const bool released = src()->release();
    // get and release used up one row that skip_to did not count: after row 1 the count is 2, so a
    // next target of 4 skips just rows 2 and 3.
    ++advance_count;
    position += ratio;
    return dst()->release(dst_row_bytes) && released;
}

template <class T>
bool KEL_ScaleShrinkNNEngine<T>::skip() {
    if (++row_count > dst_height) {
        return false;
    }
    // The target is one past the kept row, so that row is passed over too and the counters end
    // where execute would leave them.
    const bool skipped = skip_to(row_index() + 1);
    position += ratio;
    return skipped;
}

template <class T>
bool KEL_ScaleShrinkNNEngine<T>::terminate() {
    manager().deallocate(column_offsets);
    column_offsets = nullptr;
    return KEL_ProcessEngine::terminate();
}

// The template members are defined in this source file, so the types here must cover those
// KEL_ScaleShrinkNN::engine picks.
template class KEL_ScaleShrinkNNEngine<unsigned char>;
template class KEL_ScaleShrinkNNEngine<unsigned short>;
template class KEL_ScaleShrinkNNEngine<char>;
template class KEL_ScaleShrinkNNEngine<short>;

}  // namespace kel
