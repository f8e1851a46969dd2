/*
 * Copies source rows into caller-supplied memory, splitting a row over several chunks when the
 * current one is too small. After initiate sets the first chunk, each execute call writes one row;
 * position_ and room_ track the free part of the chunk and *written_ the running total.
 * write_across gets further chunks through the callback, and a failure there clears more_, so
 * later execute calls return false at once.
 */
#include <algorithm>

#include "kel/src/core/memory/public/kel_lastbytemask.h"
#include "kel/src/core/memory/public/kel_writememory.h"
#include "kel/src/core/memory/source/kel_copyrow.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

bool KEL_WriteMemoryEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                     unsigned char* data, unsigned long length,
                                     unsigned long* written, KEL_CallbackFunction callback,
                                     void* user) {
    static const char* const name = "KEL_WriteMemoryEngine::initiate()";
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, name, __FILE__, __LINE__);
        return false;
    }
    if (!KEL_AnalyzeEngine::initiate(header, src)) {
        return false;
    }
    // Null data with zero length passes: room_ is then 0, so the first row that has bytes asks the
    // callback for a chunk.
    if ((data == nullptr && length != 0) || callback.is_null()) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return false;
    }
    if (written != nullptr) {
        written_ = written;
    }
    *written_ = 0;
    callback_ = callback;
    info_.user_data = user;
    info_.data = data;
    info_.size = length;
    position_ = data;
    room_ = length;
    height_ = header->height;
    raw_ = header->encode_type() == KEL_EncodeType::raw();
    mask_ = kel_last_byte_mask(*header);
    copy_ = memory_rows::widest_copy_row();
    std::uint64_t block = 0;
    return kel_block_bytes(manager(), *header, block) && src->block_bytes(block);
}

bool KEL_WriteMemoryEngine::next_chunk() {
    more_ = callback_(&info_);
    ++info_.call_number;
    // An empty chunk counts as a failure, so room_ is above 0 after a successful call and the loop
    // in write_across can advance.
    if (more_ && (info_.data == nullptr || info_.size == 0)) {
        more_ = false;
    }
    if (!more_) {
        manager().status(KEL_ERROR_IO_ERROR, "KEL_WriteMemoryEngine::execute()", __FILE__,
                         __LINE__);
        return false;
    }
    position_ = info_.data;
    room_ = info_.size;
    return true;
}

bool KEL_WriteMemoryEngine::write_across(const unsigned char* p, unsigned long n) {
    // With n = 10 and room_ = 4, 4 bytes fill this chunk; a next chunk of 8 takes the other 6 and
    // keeps 2 free.
    while (n > 0) {
        if (room_ == 0 && !next_chunk()) {
            return false;
        }
        const unsigned long k = static_cast<unsigned long>(std::min<std::uint64_t>(n, room_));
        copy_(position_, p, k);
        p += k;
        n -= k;
        position_ += k;
        room_ -= k;
        *written_ += k;
    }
    return true;
}

bool KEL_WriteMemoryEngine::execute() {
    // Only raw data stops by row count; other encodings run until the source returns null.
    if (!more_ || (raw_ && rows_ >= height_)) {
        return false;
    }
    unsigned long n = 0;
    const unsigned char* p = src()->get(&n);
    if (p == nullptr) {
        return false;
    }
    if (n > 0) {
        if (n <= room_) {
            // The row fits the chunk.
            copy_(position_, p, n);
            position_ += n;
            room_ -= n;
            *written_ += n;
        } else if (!write_across(p, n)) {
            // Bytes copied before the callback failed stay counted in *written_, but the row is
            // not counted in rows_.
            src()->release();
            return false;
        }
        // position_[-1] is the row's last byte even after a split, because a new chunk is fetched
        // only while bytes remain to be put in it.
        if (mask_ != 0xFF) {
            position_[-1] &= mask_;
        }
    }
    ++rows_;
    return src()->release();
}

}  // namespace kel
