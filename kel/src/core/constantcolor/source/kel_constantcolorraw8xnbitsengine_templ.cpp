/*
 * Prepares the row of a constant-colour image whose samples fill whole bytes, for integer and
 * floating types alike. The base initiate validates the request and allocates row; this one checks
 * that the header agrees with T and then repeats the channel values across the width. The base
 * execute copies the finished row to the destination.
 */
#include "kel/src/core/constantcolor/public/kel_constantcolorraw8xnbitsengine_templ.h"

#include <cstring>
#include <type_traits>

#include "kel/src/core/constantcolor/source/kel_constantcolorstatus.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"

namespace kel {

namespace {

namespace ks = constantcolor_status;

// Floating types must be tested first, because is_signed_v is true for float and double as well
// and would label them signed integers.
template <class T>
const KEL_DataType* data_type_of() {
    if constexpr (std::is_floating_point_v<T>) {
        return KEL_DataType::floating_id;
    } else if constexpr (std::is_signed_v<T>) {
        return KEL_DataType::s_integer_id;
    } else {
        return KEL_DataType::u_integer_id;
    }
}

}  // namespace

template <class T>
bool KEL_ConstantColorRaw8xNBitsEngine<T>::initiate(const KEL_Header* header, KEL_DstBuffer* dst,
                                                    const KEL_Vector<T>& color) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        return ks::bytes_engine.refuse(this->manager(), KEL_ERROR_VERSION_MISMATCH,
                                       ks::bytes_version);
    }
    if (!KEL_ConstantColorRawEngine<T>::initiate(header, dst, color)) {
        return false;
    }
    const std::uint16_t bits = header->bits;
    if (bits != 8 && bits != 16 && bits != 32 && bits != 64) {
        return ks::bytes_engine.refuse(this->manager(), KEL_ERROR_NOT_SUPPORTED, ks::bytes_bits);
    }
    // The size match keeps the loop below in step with the row, which was sized from the header's
    // bits. A 64-bit header with T = unsigned int is refused, since 64 is not 32.
    if (header->data_type() != data_type_of<T>() || bits != sizeof(T) * 8) {
        return ks::bytes_engine.refuse(this->manager(), KEL_ERROR_INVALID_PARAM, ks::bytes_type);
    }
    const std::uint16_t channels = header->channels;
    unsigned char* out = this->row;
    for (std::uint64_t x = 0; x < header->width; ++x) {
        for (std::uint16_t c = 0; c < channels; ++c) {
            const T value = color[c];
            // memcpy writes the sample in the machine's own byte order and asks no alignment of
            // out.
            std::memcpy(out, &value, sizeof(T));
            out += sizeof(T);
        }
    }
    return dst->block_bytes(static_cast<unsigned long>(this->row_bytes));
}

// The bodies live in this source file, so a T that other sources use has to be listed here to
// link.
template class KEL_ConstantColorRaw8xNBitsEngine<char>;
template class KEL_ConstantColorRaw8xNBitsEngine<short>;
template class KEL_ConstantColorRaw8xNBitsEngine<int>;
template class KEL_ConstantColorRaw8xNBitsEngine<unsigned char>;
template class KEL_ConstantColorRaw8xNBitsEngine<unsigned short>;
template class KEL_ConstantColorRaw8xNBitsEngine<unsigned int>;
template class KEL_ConstantColorRaw8xNBitsEngine<float>;
template class KEL_ConstantColorRaw8xNBitsEngine<double>;

}  // namespace kel
