/*
 * Writes a chain's blocks to a storage from a given offset, with pad zeros after each block and a
 * gap between blocks. initiate() positions the storage and allocates a one-block buffer, which
 * execute() refills on each call and terminate() frees. Raw rows are masked and put into the
 * requested byte order on the way; other encode types are written as they come.
 */
#include "kel/src/core/memory/public/kel_lastbytemask.h"
#include "kel/src/core/storage/public/kel_samplebytes.h"
#include "kel/src/core/storage/public/kel_writestorage.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/io/public/kel_stream.h"

namespace kel {

bool KEL_WriteStorageEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                      KEL_OutputStorage* storage, long offset, long pad,
                                      long long gap, KEL_Endian::EndianType order) {
    static const char* const name = "KEL_WriteStorageEngine::initiate()";
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, name, __FILE__, __LINE__);
        return false;
    }
    if (!KEL_WriteEngine::initiate(header, src, storage)) {
        return false;
    }
    if (offset < 0 || pad < 0) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return false;
    }
    pad_ = pad;
    gap_ = gap;
    height_ = header->height;
    raw_ = header->encode_type() == KEL_EncodeType::raw();
    sample_bytes_ = static_cast<std::uint16_t>((header->bits + 7u) / 8u);
    order_ = order;
    mask_ = kel_last_byte_mask(*header);
    // A storage shorter than the offset moves only part of the way: grow it to the offset.
    if (!storage->move_from_begin(offset) || storage->position() != offset) {
        if (!storage->to_end()) {
            manager().status(KEL_ERROR_IO_ERROR, name, __FILE__, __LINE__);
            return false;
        }
        const long long at = storage->position();
        // With 4 bytes stored and an offset of 10, the end is at 4 and 6 bytes are skipped. An end
        // beyond the offset means the first move failed for another reason.
        if (at > offset || storage->skip(static_cast<long>(offset - at)) != offset - at) {
            manager().status(KEL_ERROR_IO_ERROR, name, __FILE__, __LINE__);
            return false;
        }
    }
    std::uint64_t block = 0;
    if (!kel_block_bytes(manager(), *header, block) || !src->block_bytes(block)) {
        return false;
    }
    // Allocated last, so the refusals above leave no buffer behind.
    buffer_ = static_cast<unsigned char*>(manager().allocate(block));
    return buffer_ != nullptr;
}

bool KEL_WriteStorageEngine::terminate() {
    manager().deallocate(buffer_);
    buffer_ = nullptr;
    return KEL_WriteEngine::terminate();
}

bool KEL_WriteStorageEngine::execute() {
    static const char* const name = "KEL_WriteStorageEngine::execute()";
    if (raw_ && rows_ >= height_) {
        return false;
    }
    unsigned long n = 0;
    // Fetched before the gap is applied, so a source that has ended leaves no gap behind the last
    // row.
    if (!src()->get(buffer_, &n)) {
        return false;
    }
    bool ok = true;
    if (rows_ != 0 && gap_ != 0) {
        // Past the end the move stops; skip grows the storage by the rest.
        const long long rest = gap_ - storage()->move(gap_);
        // At the storage's end a gap of 5 moves 0 and skips 5. A negative rest comes from a
        // backward gap cut short, which skipping forward cannot make up.
        ok = rest == 0 || (rest > 0 && storage()->skip(static_cast<long>(rest)) == rest);
        if (!ok) {
            manager().status(KEL_ERROR_IO_ERROR, name, __FILE__, __LINE__);
        }
    }
    if (ok && raw_) {
        if (n != src()->block_bytes()) {
            manager().status(KEL_ERROR_INVALID_DATA, name, __FILE__, __LINE__);
            ok = false;
        } else {
            // Masked before the reversal, which would put another byte at the end of the block.
            buffer_[n - 1] &= mask_;
            if (sample_bytes_ >= 2 && order_ != KEL_Endian::little) {
                kel_reverse_samples(buffer_, n, sample_bytes_);
            }
        }
    }
    if (ok && storage()->write(buffer_, static_cast<long>(n)) != static_cast<long>(n)) {
        manager().status(KEL_ERROR_IO_ERROR, name, __FILE__, __LINE__);
        ok = false;
    }
    for (long i = 0; ok && i < pad_; ++i) {
        if (storage()->put(0) < 0) {
            manager().status(KEL_ERROR_IO_ERROR, name, __FILE__, __LINE__);
            ok = false;
        }
    }
    // The block obtained by get() is given back even after a failed write; only a written row is
    // counted.
    const bool released = src()->release();
    if (!ok) {
        return false;
    }
    ++rows_;
    return released;
}

}  // namespace kel
