/*
 * Turns rows of samples of T into packed bits by comparing each scaled sample with a threshold.
 * initiate() must succeed before process() runs, because it stores the scale, the threshold and
 * the split of a row into full bytes and leftover samples that process() relies on. process()
 * keeps no state between rows.
 */
#include "kel/src/core/convertdatatype/public/kel_convertdatatypeto1bitengine_templ.h"

#include <cstring>

#include "kel/src/core/convertdatatype/source/kel_convertinitiate.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

namespace cs = convertdatatype_status;

template <class T>
bool KEL_ConvertDataTypeTo1bitEngine<T>::check_src_condition(const KEL_Header* header) const {
    // Rows are read as samples of T: a source of another width would be over-read.
    return header->palette().is_empty() && header->bits == sizeof(T) * 8;
}

template <class T>
bool KEL_ConvertDataTypeTo1bitEngine<T>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                                  KEL_DstBuffer* dst, const KEL_DataType* type,
                                                  double factor, double offset) {
    if (!kel_convert_initiate_base(*this, cs::to_1bit_engine, cs::to_1bit_engine_version, header,
                                   src, dst)) {
        return false;
    }
    if (!check_src_condition(header)) {
        return cs::to_1bit_engine.refuse(manager(), KEL_ERROR_NOT_SUPPORTED,
                                         cs::to_1bit_engine_source);
    }
    scale = factor;
    // A bit is set when x * scale + offset >= 0.5; moving the offset to the other side saves an
    // addition per sample. With scale 1/255 and offset 0, sample 128 gives 0.502 and a 1, sample
    // 127 gives 0.498 and a 0.
    threshold = 0.5 - offset;
    // Widened before the multiplication so that the product is formed in 64 bits. Five pixels of 3
    // channels make 15 samples: 1 full byte and 7 left over.
    const std::uint64_t samples = std::uint64_t{header->channels} * header->width;
    full_bytes = samples / 8;
    rest_samples = static_cast<std::uint8_t>(samples % 8);
    output_header().data_type(type);
    // Has to be set before kel_convert_output_row, which takes the row size from the header.
    output_header().bits = 1;
    return kel_convert_output_row(*this, dst);
}

template <class T>
bool KEL_ConvertDataTypeTo1bitEngine<T>::process(const unsigned char* src_row,
                                                 unsigned char* dst_row) {
    const double s = scale;
    const double t = threshold;
    const auto bit = [src_row, s, t](std::uint64_t i) {
        T x;
        // Copied because src_row need not be aligned for T.
        std::memcpy(&x, src_row + i * sizeof(T), sizeof(T));
        // A NaN compares false and so becomes 0.
        return static_cast<double>(x) * s >= t ? 1u : 0u;
    };
    const std::uint64_t whole = full_bytes;
    for (std::uint64_t i = 0; i < whole; ++i) {
        unsigned b = 0;
        for (unsigned k = 0; k < 8; ++k) {
            // Shifting left puts the first of the eight samples into the highest bit.
            b = (b << 1) | bit(i * 8 + k);
        }
        dst_row[i] = static_cast<unsigned char>(b);
    }
    if (rest_samples != 0) {
        unsigned b = 0;
        for (unsigned k = 0; k < rest_samples; ++k) {
            // Fills from the highest bit down and leaves the unused low bits 0: three samples 1,
            // 0, 1 give 0xA0.
            b |= bit(whole * 8 + k) << (7 - k);
        }
        dst_row[whole] = static_cast<unsigned char>(b);
    }
    return true;
}

// The member templates are defined in this source file, so the instantiations other sources link
// against have to be made here.
#define KEL_TO1BIT_INSTANTIATE(T) template class KEL_ConvertDataTypeTo1bitEngine<T>;
KEL_CONVERT_EACH_SAMPLE_TYPE(KEL_TO1BIT_INSTANTIATE)
#undef KEL_TO1BIT_INSTANTIATE

}  // namespace kel
