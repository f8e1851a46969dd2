/*
 * Expands run-length rows into raw rows of one bit per pixel, one destination block for each
 * execute() call. initiate() builds a chain: DataInStream loads source blocks and hands out 32-bit
 * words, and the decoder constructed on it fills a row from them. execute() counts finished rows
 * in rows_ and stops at the header's height. terminate() takes the chain down in the opposite
 * order, because the decoder refers to the stream.
 */
#include "kel/src/core/qvrle/public/kel_decodeqvrleengine.h"

#include <cstring>

#include "kel/src/core/codec/public/kel_plainobject.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"

namespace kel {

using DataInStream = KEL_DecodeQVRLEEngine::DataInStream;

DataInStream* DataInStream::create(KEL_Manager& manager, KEL_SrcBuffer* src) {
    return KEL_ObjectCreator<DataInStream>::create(manager, src);
}

bool DataInStream::initiate(KEL_SrcBuffer* src) {
    src_ = src;
    // Rounds up to whole 8-byte pairs, so a block size of 20 gives a 24-byte buffer.
    end_ = (src->block_bytes() + 7) & ~7UL;
    // An offset at the end marks the buffer as used up, which makes the first get() load a block.
    offset_ = end_;
    buffer_ = static_cast<unsigned char*>(manager().allocate(end_));
    return buffer_ != nullptr;
}

bool DataInStream::terminate() {
    manager().deallocate(buffer_);
    buffer_ = nullptr;
    return true;
}

bool DataInStream::get(std::uint32_t& value) {
    if (offset_ >= end_) {
        offset_ = 0;
        unsigned long n = 0;
        // A block must hold at least one whole pair: 12 bytes or an empty block end the read. With
        // end_ at 0 no stale word can be handed out afterwards.
        if (!src_->get(buffer_, &n) || n % 8 != 0 || n == 0) {
            end_ = 0;
            return false;
        }
        // A block may be shorter than the buffer, so the limit follows the bytes delivered.
        end_ = n;
        if (!src_->release()) {
            return false;
        }
    }
    std::memcpy(&value, buffer_ + (offset_ & ~3ull), 4);
    offset_ += 4;
    return true;
}

bool KEL_DecodeQVRLEEngine::check_src_condition(const KEL_Header* header) const {
    // The width limit also keeps the cast to 32 bits in initiate() lossless.
    return header->width <= 0x7FFFFFFFu && header->encode_type() == KEL_EncodeType::qv_rle() &&
           header->data_type() == KEL_DataType::u_integer_id && header->bits == 1 &&
           header->channels == 1;
}

bool KEL_DecodeQVRLEEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                     KEL_DstBuffer* dst) {
    static const char* const name = "KEL_DecodeQVRLEEngine::initiate()";
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, name, __FILE__, __LINE__);
        return false;
    }
    if (!KEL_ProcessEngine::initiate(header, src, dst)) {
        return false;
    }
    if (!check_src_condition(header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    stream_ = DataInStream::create(manager(), src);
    if (stream_ == nullptr) {
        return false;
    }
    decoder_ = kel_construct_plain<QVRLEDecoder>(manager(), stream_,
                                                 static_cast<std::uint32_t>(header->width));
    if (decoder_ == nullptr) {
        return false;
    }
    output_header().encode_type(KEL_EncodeType::raw());
    // One row per block, rounded up to whole bytes: a width of 10 takes 2 bytes.
    return dst->block_bytes((header->width + 7) / 8);
}

bool KEL_DecodeQVRLEEngine::execute() {
    if (rows_ >= header()->height) {
        return false;
    }
    unsigned char* row = dst()->get();
    if (row == nullptr) {
        return false;
    }
    // On bad data the block goes back with 0 bytes, so a half-decoded row is not passed on as
    // output.
    if (!decoder_->decode(row)) {
        manager().status(KEL_ERROR_INVALID_DATA, "KEL_DecodeQVRLEEngine::execute()", __FILE__,
                         __LINE__);
        dst()->release(0);
        return false;
    }
    ++rows_;
    return dst()->release(dst()->block_bytes());
}

bool KEL_DecodeQVRLEEngine::terminate() {
    kel_destroy_plain(manager(), decoder_);
    decoder_ = nullptr;
    kel_destroy(stream_);
    stream_ = nullptr;
    return KEL_ProcessEngine::terminate();
}

}  // namespace kel
