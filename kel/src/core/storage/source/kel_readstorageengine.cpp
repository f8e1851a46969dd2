/*
 * Feeds a chain from a storage, one block per call. initiate() keeps the layout and moves the
 * storage to the offset; execute() then skips the gap before every block but the first, reads the
 * block and releases it with the byte count. Raw data must fill each block and stops at the
 * header's height, while other encode types pass on what was read until a read gives nothing. The
 * storage's position carries over between calls, so moving the storage elsewhere in the meantime
 * shifts the rows.
 */
#include "kel/src/core/memory/public/kel_lastbytemask.h"
#include "kel/src/core/storage/public/kel_readstorage.h"
#include "kel/src/core/storage/public/kel_samplebytes.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/io/public/kel_stream.h"

namespace kel {

bool KEL_ReadStorageEngine::initiate(KEL_InputStorage* storage, const KEL_Header* header,
                                     KEL_DstBuffer* dst, long offset, long long gap,
                                     KEL_Endian::EndianType order) {
    static const char* const name = "KEL_ReadStorageEngine::initiate()";
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, name, __FILE__, __LINE__);
        return false;
    }
    if (!KEL_ReadEngine::initiate(storage, header, dst)) {
        return false;
    }
    if (offset < 0) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return false;
    }
    gap_ = gap;
    // Rounded up to whole bytes: 1 bit gives 1, 16 bits give 2.
    sample_bytes_ = (header->bits + 7u) / 8u;
    order_ = order;
    raw_ = header->encode_type() == KEL_EncodeType::raw();
    // The storage cuts a move beyond its end to its size: that is an offset not reached.
    if (!storage->move_from_begin(offset) || storage->position() != offset) {
        manager().status(KEL_ERROR_INVALID_DATA, name, __FILE__, __LINE__);
        return false;
    }
    std::uint64_t block = 0;
    return kel_block_bytes(manager(), *header, block) && dst->block_bytes(block);
}

bool KEL_ReadStorageEngine::execute() {
    static const char* const name = "KEL_ReadStorageEngine::execute()";
    if (raw_ && rows_ >= header()->height) {
        return false;
    }
    const unsigned long n = dst()->block_bytes();
    unsigned char* block = dst()->get();
    if (block == nullptr) {
        return false;
    }
    // The gap is skipped before a block, not after it, so a storage may end right behind the last
    // row. A shorter move means it ended inside the gap.
    if (rows_ != 0 && gap_ != 0 && storage()->move(gap_) != gap_) {
        manager().status(KEL_ERROR_INVALID_DATA, name, __FILE__, __LINE__);
        dst()->release(0);
        return false;
    }
    // A storage may read short without having ended: only 0 is the end.
    unsigned long got = 0;
    while (got < n) {
        const long r = storage()->read(block + got, static_cast<long>(n - got));
        if (r <= 0) {
            break;
        }
        got += static_cast<unsigned long>(r);
    }
    if (raw_) {
        if (got != n) {
            manager().status(KEL_ERROR_INVALID_DATA, name, __FILE__, __LINE__);
            dst()->release(0);
            return false;
        }
        // Single-byte samples have no byte order, and little-endian ones are passed on as stored.
        if (sample_bytes_ >= 2 && order_ != KEL_Endian::little) {
            kel_reverse_samples(block, n, sample_bytes_);
        }
    } else if (got == 0) {
        dst()->release(0);
        return false;
    }
    ++rows_;
    return dst()->release(got);
}

}  // namespace kel
