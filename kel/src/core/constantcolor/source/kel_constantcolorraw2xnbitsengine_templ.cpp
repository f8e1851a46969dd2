/*
 * Prepares the packed row of a 2- or 4-bit unsigned constant-colour image. The base initiate must
 * succeed first, since it allocates row and sets row_bytes; the samples are then packed once, and
 * the base execute repeats that row.
 */
#include "kel/src/core/constantcolor/public/kel_constantcolorraw2xnbitsengine_templ.h"

#include <cstring>

#include "kel/src/core/constantcolor/source/kel_constantcolorstatus.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"

namespace kel {

namespace {
namespace ks = constantcolor_status;
}  // namespace

template <class T>
bool KEL_ConstantColorRaw2xNBitsEngine<T>::initiate(const KEL_Header* header, KEL_DstBuffer* dst,
                                                    const KEL_Vector<T>& color) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        return ks::packed_engine.refuse(this->manager(), KEL_ERROR_VERSION_MISMATCH,
                                        ks::packed_version);
    }
    if (!KEL_ConstantColorRawEngine<T>::initiate(header, dst, color)) {
        return false;
    }
    const std::uint16_t bits = header->bits;
    if (bits != 2 && bits != 4) {
        return ks::packed_engine.refuse(this->manager(), KEL_ERROR_NOT_SUPPORTED, ks::packed_bits);
    }
    if (header->data_type() != KEL_DataType::u_integer_id) {
        return ks::packed_engine.refuse(this->manager(), KEL_ERROR_INVALID_PARAM, ks::packed_type);
    }
    // Samples are merged in with OR below, so the row has to start as zeros.
    std::memset(this->row, 0, this->row_bytes);
    const std::uint16_t channels = header->channels;
    const unsigned int mask = (1u << bits) - 1;
    std::uint64_t at = 0;  // bit offset of the sample from the row's start
    for (std::uint64_t x = 0; x < header->width; ++x) {
        for (std::uint16_t c = 0; c < channels; ++c, at += bits) {
            // The mask keeps a value that is too large from spilling into its neighbour: at 4 bits
            // 0x1F becomes 0xF.
            const unsigned int value = color[c] & mask;
            // As bits divides 8, a sample never straddles two bytes. At 2 bits the shifts run 6,
            // 4, 2, 0, so five samples of value 2 give 0xAA 0x80.
            this->row[at / 8] |= static_cast<unsigned char>(value << (8 - bits - at % 8));
        }
    }
    return dst->block_bytes(static_cast<unsigned long>(this->row_bytes));
}

template class KEL_ConstantColorRaw2xNBitsEngine<unsigned char>;

}  // namespace kel
