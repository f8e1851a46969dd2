/*
 * Reads raw image data straight into one caller buffer, without a copy through a separate block.
 * The last-byte mask picks the mode: with 0xFF a single execute call reads the whole plane,
 * otherwise each call reads one row and clears the unused bits of its last byte. initiate fixes
 * the mode and block size that execute relies on.
 */
#include "kel/src/core/memory/public/kel_lastbytemask.h"
#include "kel/src/core/memory/public/kel_writerawbytearray.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

bool KEL_WriteRawByteArrayEngine::check_src_condition(const KEL_Header* header) {
    return header != nullptr && header->encode_type() == KEL_EncodeType::raw();
}

bool KEL_WriteRawByteArrayEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                           unsigned char* data, unsigned long length,
                                           unsigned long* written) {
    static const char* const name = "KEL_WriteRawByteArrayEngine::initiate()";
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, name, __FILE__, __LINE__);
        return false;
    }
    if (!KEL_AnalyzeEngine::initiate(header, src)) {
        return false;
    }
    if (!check_src_condition(header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    if (data == nullptr || length == 0) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return false;
    }
    std::uint64_t row = 0;
    std::uint64_t plane = 0;
    if (!header->row_bytes(row) || !kel_plane_bytes(*header, plane)) {
        return false;
    }
    position_ = data;
    room_ = length;
    height_ = header->height;
    mask_ = kel_last_byte_mask(*header);
    if (written != nullptr) {
        written_ = written;
    }
    *written_ = 0;
    // A short buffer does not fail initiation. With 10-byte rows, a plane of 100 and length 60,
    // row mode writes six rows and fails on the seventh, while plane mode writes nothing.
    short_ = length < plane;
    return src->block_bytes(mask_ != 0xFF ? row : plane);
}

bool KEL_WriteRawByteArrayEngine::execute() {
    static const char* const name = "KEL_WriteRawByteArrayEngine::execute()";
    if (mask_ != 0xFF) {
        if (++rows_ > height_) {
            return false;
        }
        // get is given no capacity, so a whole block must be known to fit before the call.
        if (src()->block_bytes() > room_) {
            manager().status(KEL_ERROR_IO_ERROR, name, __FILE__, __LINE__);
            return false;
        }
        unsigned long n = 0;
        if (!src()->get(position_, &n)) {
            return false;
        }
        position_ += n;
        room_ -= n;
        *written_ += n;
        // After an empty first row, position_[-1] would lie before the caller's buffer.
        if (n != 0) {
            position_[-1] &= mask_;
        }
        return src()->release();
    }
    // The counter rises even when this call fails, so the plane is attempted only once.
    if (rows_++ != 0) {
        return false;
    }
    if (short_) {
        manager().status(KEL_ERROR_IO_ERROR, name, __FILE__, __LINE__);
        return false;
    }
    unsigned long n = 0;
    if (!src()->get(position_, &n)) {
        return false;
    }
    *written_ = n;
    return src()->release();
}

}  // namespace kel
