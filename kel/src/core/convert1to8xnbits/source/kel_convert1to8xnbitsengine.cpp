/*
 * Expands 1-bit rows by table lookup. initiate checks the request, splits the row into full bytes
 * and a remainder, builds a table with 8 ready samples for each possible byte, and describes the
 * output format; process then copies one table entry per source byte. The table belongs to the
 * engine from initiate until terminate.
 */
#include "kel/src/core/convert1to8xnbits/public/kel_convert1to8xnbitsengine.h"

#include <cstring>
#include <limits>

#include "kel/src/core/convert1to8xnbits/source/kel_convert1to8xnbitsstatus.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

namespace st = convert1to8xnbits_status;

namespace {

// Both limits promote to int for the four T used here, so -1 compares as -1. With T = unsigned int
// it would convert to 4294967295 and pass.
template <class T>
bool fits(int value) {
    return value >= std::numeric_limits<T>::min() && value <= std::numeric_limits<T>::max();
}

}  // namespace

template <class T>
bool KEL_Convert1To8xNBitsEngine<T>::check_src_condition(const KEL_Header* header) const {
    return header->palette().is_empty() && header->data_type() == KEL_DataType::u_integer_id &&
           header->bits == 1;
}

template <class T>
bool KEL_Convert1To8xNBitsEngine<T>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                              KEL_DstBuffer* dst, const KEL_DataType* type,
                                              unsigned short bits, int zero, int one) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        return st::engine.refuse(manager(), KEL_ERROR_VERSION_MISMATCH, st::engine_version);
    }
    if (!KEL_ProcessLineToLineWSEngine::initiate(header, src, dst)) {
        return false;
    }
    if (!check_src_condition(header)) {
        return st::engine.refuse(manager(), KEL_ERROR_NOT_SUPPORTED, st::engine_source);
    }
    const bool integer = type == KEL_DataType::u_integer_id || type == KEL_DataType::s_integer_id;
    // This accepts either integer type without comparing it to T's sign; the caller has to pair
    // them, as the front does when it picks the sample.
    if (bits != sizeof(T) * 8 || !fits<T>(zero) || !fits<T>(one) || !integer) {
        return st::engine.refuse(manager(), KEL_ERROR_INVALID_PARAM, st::engine_values);
    }
    value_for_0 = static_cast<T>(zero);
    value_for_1 = static_cast<T>(one);
    // Widening channels first makes the product 64 bits wide. 13 samples give one full byte and a
    // rest of 5.
    const std::uint64_t samples = std::uint64_t{header->channels} * header->width;
    full_bytes = samples / 8;
    rest_samples = static_cast<std::uint16_t>(samples % 8);
    // 2048 bytes for 8-bit samples, 4096 for 16-bit ones.
    expansion_table = static_cast<T*>(manager().allocate(256 * 8 * sizeof(T)));
    if (expansion_table == nullptr) {
        return false;
    }
    for (unsigned e = 0; e < 256; ++e) {
        for (unsigned k = 0; k < 8; ++k) {
            // k = 0 takes the top bit, so entry 0x80 holds value_for_1 followed by seven times
            // value_for_0.
            expansion_table[e * 8 + k] = (e >> (7 - k)) & 1u ? value_for_1 : value_for_0;
        }
    }
    // Type and depth must be set before row_bytes is asked for, or the block would be sized for
    // the old format.
    output_header().data_type(type);
    output_header().bits = bits;
    std::uint64_t row = 0;
    return output_header().row_bytes(row) && dst->block_bytes(row);
}

template <class T>
bool KEL_Convert1To8xNBitsEngine<T>::process(const unsigned char* src_row, unsigned char* dst_row) {
    constexpr std::size_t entry_bytes = 8 * sizeof(T);
    const T* table = expansion_table;
    const std::uint64_t whole = full_bytes;
    for (std::uint64_t i = 0; i < whole; ++i) {
        // Entry n starts at sample n * 8: byte 0x57, which is 87, copies from sample 696.
        std::memcpy(dst_row + i * entry_bytes, table + src_row[i] * 8u, entry_bytes);
    }
    // With no remainder, src_row[whole] would lie past the row's samples. Otherwise only the first
    // rest_samples of the entry are copied, since a full entry would overrun the output row.
    if (rest_samples != 0) {
        std::memcpy(dst_row + whole * entry_bytes, table + src_row[whole] * 8u,
                    rest_samples * sizeof(T));
    }
    return true;
}

template <class T>
bool KEL_Convert1To8xNBitsEngine<T>::terminate() {
    manager().deallocate(expansion_table);
    // A repeated terminate then no longer sees the freed table.
    expansion_table = nullptr;
    return KEL_ProcessLineToLineWSEngine::terminate();
}

// The header declares these four as extern templates, so their code has to be generated here.
template class KEL_Convert1To8xNBitsEngine<unsigned char>;
template class KEL_Convert1To8xNBitsEngine<unsigned short>;
template class KEL_Convert1To8xNBitsEngine<char>;
template class KEL_Convert1To8xNBitsEngine<short>;

}  // namespace kel
