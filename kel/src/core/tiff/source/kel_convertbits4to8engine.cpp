/*
 * Unpacks rows of 4-bit samples, two to a byte, into one byte per sample. initiate() builds a
 * table holding the two output bytes for each possible input byte, process() copies pairs out of
 * it, and terminate() frees it. Samples are stretched to the full 8-bit range unless the image has
 * a palette.
 */
#include "kel/src/core/tiff/public/kel_convertbits4to8engine.h"

#include <cstring>

#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

namespace {

const char* const initiate_name = "KEL_ConvertBits4To8Engine::initiate()";

}  // namespace

bool KEL_ConvertBits4To8Engine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                         KEL_DstBuffer* dst) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, initiate_name, __FILE__, __LINE__);
        return false;
    }
    if (header->encode_type() != KEL_EncodeType::raw() || header->bits != 4) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, initiate_name, __FILE__, __LINE__);
        return false;
    }
    if (!KEL_ProcessLineToLineEngine::initiate(header, src, dst)) {
        return false;
    }
    // 256 input byte values with two output bytes each.
    expansion_table_ = static_cast<unsigned char*>(manager().allocate(512));
    if (expansion_table_ == nullptr) {
        return false;
    }
    // Multiplying by 0x11 repeats the four bits, so 0 stays 0 and 15 becomes 255. Palette samples
    // are indices and must keep their value: byte 0xA3 gives 0xAA, 0x33 without a palette and
    // 0x0A, 0x03 with one.
    const unsigned scale = header->palette().is_empty() ? 0x11u : 1u;
    for (unsigned b = 0; b < 256; ++b) {
        expansion_table_[2 * b] = static_cast<unsigned char>((b >> 4) * scale);
        expansion_table_[2 * b + 1] = static_cast<unsigned char>((b & 0x0Fu) * scale);
    }
    samples_ = std::uint64_t{header->width} * header->channels;
    // The depth has to change before row_bytes() is asked, so that the output block is sized for
    // the widened row.
    output_header().bits = 8;
    std::uint64_t row = 0;
    return output_header().row_bytes(row) && dst->block_bytes(row);
}

bool KEL_ConvertBits4To8Engine::process(const unsigned char* src_row, unsigned char* dst_row) {
    const std::uint64_t pairs = samples_ / 2;
    const unsigned char* table = expansion_table_;
    for (std::uint64_t i = 0; i < pairs; ++i) {
        std::memcpy(dst_row + 2 * i, table + 2u * src_row[i], 2);
    }
    // An odd count leaves one sample in the high half of the last source byte. With 5 samples, two
    // pairs fill bytes 0 to 3 and byte 4 comes from src_row[2]; copying a whole pair would write a
    // sixth byte.
    if (samples_ % 2 != 0) {
        dst_row[2 * pairs] = table[2u * src_row[pairs]];
    }
    return true;
}

bool KEL_ConvertBits4To8Engine::terminate() {
    if (expansion_table_ != nullptr) {
        manager().deallocate(expansion_table_);
        // Clearing the pointer lets terminate() run again without freeing the table twice.
        expansion_table_ = nullptr;
    }
    return KEL_ProcessLineToLineEngine::terminate();
}

}  // namespace kel
