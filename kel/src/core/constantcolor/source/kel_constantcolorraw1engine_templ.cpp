/*
 * Prepares the single packed row of a 1-bit constant-colour image. The base initiate checks the
 * request and allocates row, this one fills it, and the base execute then copies it out once per
 * image row.
 */
#include "kel/src/core/constantcolor/public/kel_constantcolorraw1engine_templ.h"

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
bool KEL_ConstantColorRaw1Engine<T>::initiate(const KEL_Header* header, KEL_DstBuffer* dst,
                                              const KEL_Vector<T>& color) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        return ks::bit_engine.refuse(this->manager(), KEL_ERROR_VERSION_MISMATCH, ks::bit_version);
    }
    if (!KEL_ConstantColorRawEngine<T>::initiate(header, dst, color)) {
        return false;
    }
    if (header->bits != 1 || header->data_type() != KEL_DataType::u_integer_id) {
        return ks::bit_engine.refuse(this->manager(), KEL_ERROR_NOT_SUPPORTED, ks::bit_layout);
    }
    const std::uint16_t channels = header->channels;
    // With one channel all bits of the row are equal, so whole bytes can be set without a loop.
    if (channels == 1) {
        // Padding included: every consumer reads only the width's bits.
        std::memset(this->row, color[0] != 0 ? 0xFF : 0x00, this->row_bytes);
    } else {
        std::memset(this->row, 0, this->row_bytes);
        std::uint64_t bit = 0;
        for (std::uint64_t x = 0; x < header->width; ++x) {
            for (std::uint16_t c = 0; c < channels; ++c, ++bit) {
                if (color[c] != 0) {
                    // Samples run from the most significant bit down, channels interleaved. Three
                    // channels {1, 0, 1} at width 3 give the bits 10110110 1, stored as 0xB6 0x80.
                    // The earlier memset supplies the 0 bits.
                    this->row[bit / 8] |= static_cast<unsigned char>(0x80u >> (bit % 8));
                }
            }
        }
    }
    return dst->block_bytes(static_cast<unsigned long>(this->row_bytes));
}

template class KEL_ConstantColorRaw1Engine<unsigned int>;

}  // namespace kel
