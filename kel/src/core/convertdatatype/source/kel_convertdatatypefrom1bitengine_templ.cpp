/*
 * Expands rows of one-bit samples to samples of T with scale and offset applied. initiate does the
 * arithmetic once, leaving the two possible output values and the split of a row into full bytes
 * and remaining bits. process relies on these fields for each row and checks nothing itself, so
 * initiate must have succeeded first.
 */
#include "kel/src/core/convertdatatype/public/kel_convertdatatypefrom1bitengine_templ.h"

#include <cstring>

#include "kel/src/core/convertdatatype/public/kel_convertsample.h"
#include "kel/src/core/convertdatatype/source/kel_convertinitiate.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

namespace cs = convertdatatype_status;

// With a palette the bits would be indices into it, and scaling an index has no meaning.
template <class T>
bool KEL_ConvertDataTypeFrom1bitEngine<T>::check_src_condition(const KEL_Header* header) const {
    return header->palette().is_empty() && header->bits == 1;
}

template <class T>
bool KEL_ConvertDataTypeFrom1bitEngine<T>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                                    KEL_DstBuffer* dst, const KEL_DataType* type,
                                                    unsigned short bits, double scale,
                                                    double offset) {
    if (!kel_convert_initiate_base(*this, cs::from_1bit_engine, cs::from_1bit_engine_version,
                                   header, src, dst)) {
        return false;
    }
    if (!check_src_condition(header)) {
        return cs::from_1bit_engine.refuse(manager(), KEL_ERROR_NOT_SUPPORTED,
                                           cs::from_1bit_engine_source);
    }
    // Whole samples of T are written: any other depth (1 bit included) would not fit the row.
    if (bits != sizeof(T) * 8) {
        return cs::from_1bit_engine.refuse(manager(), KEL_ERROR_NOT_SUPPORTED,
                                           cs::from_1bit_engine_depth);
    }
    // A set bit is 1 x scale + offset, a clear bit the offset alone: scale -255 and offset 255
    // give 0 and 255.
    value_for_1 = kel_sample_from_double<T>(scale + offset);
    value_for_0 = kel_sample_from_double<T>(offset);
    // Channels count as samples of one packed row: 3 channels of width 5 are 15 samples, one full
    // byte and 7 bits.
    const std::uint64_t samples = std::uint64_t{header->channels} * header->width;
    full_bytes = samples / 8;
    rest_samples = static_cast<std::uint8_t>(samples % 8);
    output_header().data_type(type);
    output_header().bits = bits;
    return kel_convert_output_row(*this, dst);
}

template <class T>
bool KEL_ConvertDataTypeFrom1bitEngine<T>::process(const unsigned char* src_row,
                                                   unsigned char* dst_row) {
    // The bit itself is the index, so the value for 0 must come first.
    const T values[2] = {value_for_0, value_for_1};
    const std::uint64_t whole = full_bytes;
    unsigned char* out = dst_row;
    for (std::uint64_t i = 0; i < whole; ++i) {
        const unsigned b = src_row[i];
        for (unsigned k = 0; k < 8; ++k) {
            // The first sample is the highest bit, hence the shift by 7 for k = 0. memcpy asks no
            // alignment of the row.
            std::memcpy(out, &values[(b >> (7 - k)) & 1u], sizeof(T));
            out += sizeof(T);
        }
    }
    // With no bits left over, the byte after the full ones may lie beyond the row and is not read.
    const unsigned b = rest_samples != 0 ? src_row[whole] : 0u;
    for (unsigned k = 0; k < rest_samples; ++k) {
        std::memcpy(out, &values[(b >> (7 - k)) & 1u], sizeof(T));
        out += sizeof(T);
    }
    return true;
}

#define KEL_FROM1BIT_INSTANTIATE(T) template class KEL_ConvertDataTypeFrom1bitEngine<T>;
KEL_CONVERT_EACH_SAMPLE_TYPE(KEL_FROM1BIT_INSTANTIATE)
#undef KEL_FROM1BIT_INSTANTIATE

}  // namespace kel
