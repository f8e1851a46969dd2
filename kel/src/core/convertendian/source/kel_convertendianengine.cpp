/*
 * Copies raw rows of 16-, 32- or 64-bit samples, reversing the bytes inside each sample unless the
 * chosen order needs no swap. initiate() must succeed first: it checks the version and sample
 * width, then stores the order and samples per row that process() reads for its row.
 */
#include "kel/src/core/convertendian/public/kel_convertendianengine.h"

#include <cstring>
#include <type_traits>

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

namespace {

const char* const initiate_text = "KEL_ConvertEndianEngine::initiate()";
const char* const initiate_path = "kel/src/core/convertendian/source/kel_convertendianengine";
constexpr unsigned int line_version = 140;
constexpr unsigned int line_bits = 150;

inline std::uint16_t reversed(std::uint16_t v) { return __builtin_bswap16(v); }
inline std::uint32_t reversed(std::uint32_t v) { return __builtin_bswap32(v); }
inline std::uint64_t reversed(std::uint64_t v) { return __builtin_bswap64(v); }

// The unsigned integer of T's width, whose bytes are reversed as one unit.
template <class T>
using Unit = std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;

}  // namespace

template <class T>
bool KEL_ConvertEndianEngine<T>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                          KEL_DstBuffer* dst, KEL_Endian::EndianType order) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, initiate_text, initiate_path, line_version);
        return false;
    }
    if (!KEL_ProcessLineToLineEngine::initiate(header, src, dst)) {
        return false;
    }
    // process() steps by sizeof(T), so another sample width would mix bytes of neighbouring
    // samples.
    if (header->bits != sizeof(T) * 8) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, initiate_text, initiate_path, line_bits);
        return false;
    }
    swapper.endian(order);
    samples_per_row = std::uint64_t{header->channels} * header->width;
    std::uint64_t row = 0;
    // row_bytes() fills row before block_bytes() reads it; the && keeps that order and passes on
    // either failure.
    return output_header().row_bytes(row) && dst->block_bytes(row);
}

template <class T>
bool KEL_ConvertEndianEngine<T>::process(const unsigned char* src_row, unsigned char* dst_row) {
    const std::uint64_t n = samples_per_row;
    // The order is fixed for the engine's life: decided per row, not per sample.
    if (swapper.endian() == 1) {
        std::memcpy(dst_row, src_row, n * sizeof(T));
        return true;
    }
    using U = Unit<T>;
    for (std::uint64_t i = 0; i < n; ++i) {
        U v;
        // Going through memcpy puts no alignment demand on the rows and moves a double as plain
        // bits, never as a floating-point value. The 16-bit bytes 12 34 come out as 34 12.
        std::memcpy(&v, src_row + i * sizeof(U), sizeof(U));
        v = reversed(v);
        std::memcpy(dst_row + i * sizeof(U), &v, sizeof(U));
    }
    return true;
}

// The template bodies live in this source file, so other sources can link only against the types
// instantiated here.
template class KEL_ConvertEndianEngine<unsigned short>;
template class KEL_ConvertEndianEngine<unsigned int>;
template class KEL_ConvertEndianEngine<double>;

}  // namespace kel
