/*
 * Codes run lines into CCITT data. Lines vary in length and need not match the source blocks, so
 * execute gathers pairs in line_ until the closing pair arrives, then hands the line to the
 * encoder. The count in values_ lives on between calls, which lets a line go on in the next block.
 */
#include "kel/src/core/ccitt/public/kel_encodeqvrletoccittengine.h"

#include <cstring>

#include "kel/src/core/ccitt/public/kel_ccittdecoding.h"
#include "kel/src/core/codec/public/kel_codecengine.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

namespace {

const char* const execute_name = "KEL_EncodeQVRLEToCCITTEngine::execute()";

}  // namespace

bool KEL_EncodeQVRLEToCCITTEngine::check_src_condition(const KEL_Header* header) const {
    return kel_ccitt_page_accepted(header) && header->encode_type() == input_code();
}

bool KEL_EncodeQVRLEToCCITTEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                            KEL_DstBuffer* dst) {
    if (!kel_codec_initiate(*this, header, src, dst, "KEL_EncodeQVRLEToCCITTEngine::initiate()")) {
        return false;
    }
    capacity_ = qvccitt_run_buffer_bytes(static_cast<std::uint32_t>(header->width));
    const bool src_ok = src->block_bytes(capacity_);
    const bool dst_ok = dst->block_bytes(manager().default_block_bytes());
    if (!encoding_.open(dst, header->height)) {
        return false;
    }
    line_ = static_cast<std::uint32_t*>(manager().allocate(capacity_));
    return src_ok && dst_ok && line_ != nullptr;
}

bool KEL_EncodeQVRLEToCCITTEngine::execute() {
    unsigned long bytes = 0;
    const unsigned char* block = src()->get(&bytes);
    if (block == nullptr) {
        return false;
    }
    // Run-length producers give whole (start, end) pairs only.
    if (bytes % 8 != 0) {
        manager().status(KEL_ERROR_INVALID_DATA, execute_name, __FILE__, __LINE__);
        return false;
    }
    const std::uint64_t room = capacity_ / 4;
    for (unsigned long at = 0; at < bytes; at += 8) {
        // Checked before the copy, so a line without a closing pair cannot run past line_. With
        // room for 12 values, the seventh pair is refused.
        if (room < values_ + 2) {
            manager().status(KEL_ERROR_INVALID_DATA, execute_name, __FILE__, __LINE__);
            return false;
        }
        std::memcpy(line_ + values_, block + at, 8);
        values_ += 2;
        // Both values must be the end mark; the pair is kept as part of the line and counted.
        if (line_[values_ - 2] != qvrle_eol || line_[values_ - 1] != qvrle_eol) {
            continue;
        }
        QVRLELine line(line_, static_cast<std::uint32_t>(room));
        line.count = static_cast<std::uint32_t>(values_);
        // The line has its own count by now, so the next pair can start at the front again.
        values_ = 0;
        if (!encoding_.encoder->encode(line)) {
            manager().status(KEL_ERROR_INVALID_DATA, execute_name, __FILE__, __LINE__);
            return false;
        }
    }
    return src()->release();
}

bool KEL_EncodeQVRLEToCCITTEngine::terminate() {
    encoding_.close("KEL_EncodeQVRLEToCCITTEngine::terminate()");
    // An unfinished line still in line_ is dropped here without being coded.
    manager().deallocate(line_);
    line_ = nullptr;
    return KEL_ProcessEngine::terminate();
}

}  // namespace kel
