/*
 * Decodes PackBits rows in sequence. initiate() checks the header, sets the block sizes and builds
 * the stream and the decoder; execute() then has the decoder fill one output row, and the decoder
 * draws bytes from DecodeStream, which fetches a source block whenever the current one is used up.
 * A run or literal may cross a row end, so one decoder serves the whole image and keeps its state
 * between calls.
 */
#include "kel/src/core/packbits/public/kel_decodepackbitsengine.h"

#include <cstring>

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"

namespace kel {

bool KEL_DecodePackBitsEngine::DecodeStream::initiate(KEL_SrcBuffer* src) {
    src_ = src;
    // The buffer takes the source's block size as it stands now, so that size must be settled
    // before the stream is created.
    data_ = static_cast<unsigned char*>(manager().allocate(src->block_bytes()));
    return data_ != nullptr;
}

bool KEL_DecodePackBitsEngine::DecodeStream::terminate() {
    manager().deallocate(data_);
    data_ = nullptr;
    return true;
}

bool KEL_DecodePackBitsEngine::DecodeStream::refill() {
    cursor_ = 0;
    end_ = 0;
    // The bytes are copied into data_, so the source block can be released before they are read. A
    // block of zero bytes counts as the end of the data.
    return src_->get(data_, &end_) && src_->release() && end_ > 0;
}

bool KEL_DecodePackBitsEngine::DecodeStream::get(unsigned char& byte) {
    if (cursor_ >= end_ && !refill()) {
        return false;
    }
    byte = data_[cursor_++];
    return true;
}

bool KEL_DecodePackBitsEngine::DecodeStream::get(unsigned char* bytes, unsigned int n) {
    while (n > 0) {
        if (cursor_ >= end_ && !refill()) {
            return false;
        }
        // A request may span blocks: with 3 bytes left and n = 5, three are copied, then a refill
        // supplies the other two.
        const unsigned long here = std::min<unsigned long>(n, end_ - cursor_);
        std::memcpy(bytes, data_ + cursor_, here);
        cursor_ += here;
        bytes += here;
        n -= static_cast<unsigned int>(here);
    }
    return true;
}

bool KEL_DecodePackBitsEngine::check_src_condition(const KEL_Header* header) const {
    const unsigned bits = header->bits;
    return (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 32) &&
           header->data_type() == KEL_DataType::u_integer_id &&
           header->encode_type() == KEL_EncodeType::pack_bits();
}

bool KEL_DecodePackBitsEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                        KEL_DstBuffer* dst) {
    static const char* const name = "KEL_DecodePackBitsEngine::initiate()";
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
    // The decoder's row length is 32-bit: a wider row is refused, not wrapped.
    std::uint64_t row_bytes = 0;
    if (!header->row_bytes(row_bytes)) {
        return false;
    }
    if (row_bytes > 0xFFFFFFFFu) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    // Must come before the stream is created, because the stream sizes its buffer from this value.
    if (!src->block_bytes(manager().default_block_bytes())) {
        return false;
    }
    stream_ = KEL_ObjectCreator<DecodeStream>::create(manager(), src);
    if (stream_ == nullptr) {
        return false;
    }
    decoder_ = kel_construct_plain<QVPackBitsDecoder>(manager(), stream_,
                                                      static_cast<std::uint32_t>(row_bytes));
    if (decoder_ == nullptr) {
        return false;
    }
    rows_ = header->height;
    output_header().encode_type(KEL_EncodeType::raw());
    // One output block is exactly one row, which lets execute() release block_bytes() for a
    // finished row.
    return dst->block_bytes(row_bytes);
}

bool KEL_DecodePackBitsEngine::execute() {
    // Counting comes before the test, so with rows_ = 2 the third call sees 3 > 2 and returns
    // false. That is the normal end and sets no status.
    if (++rows_done_ > rows_) {
        return false;
    }
    unsigned char* row = dst()->get();
    if (row == nullptr) {
        return false;
    }
    if (!decoder_->decode(row)) {
        manager().status(KEL_ERROR_INVALID_DATA, "KEL_DecodePackBitsEngine::execute()", __FILE__,
                         __LINE__);
        // Gives the block back with zero bytes, so a partly decoded row does not reach the reader.
        dst()->release(0);
        return false;
    }
    return dst()->release(dst()->block_bytes());
}

bool KEL_DecodePackBitsEngine::terminate() {
    // The decoder was built on stream_, so it goes first.
    kel_destroy_plain(manager(), decoder_);
    decoder_ = nullptr;
    kel_destroy(stream_);
    stream_ = nullptr;
    return KEL_ProcessEngine::terminate();
}

}  // namespace kel
