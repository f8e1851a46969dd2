/*
 * Feeds coded bytes from a source buffer's blocks, holding one block at a time. With a strip list,
 * get() and read() stop at the end of the current strip as if the data had ended, until
 * next_strip() moves the limit on. The destructor gives back a block still held, so the source
 * must outlive the stream.
 */
#include "kel/src/core/ccitt/public/kel_ccittdatainstream.h"

#include <algorithm>
#include <cstring>

#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

KEL_CCITTDataInStream::KEL_CCITTDataInStream(KEL_SrcBuffer* src,
                                             const KEL_Vector<unsigned int>& strips)
    : src_(src), strips_(strips) {
    if (!strips_.empty()) {
        limit_ = strips_[0];
    }
}

KEL_CCITTDataInStream::~KEL_CCITTDataInStream() { flush(); }

void KEL_CCITTDataInStream::flush() {
    if (data_ != nullptr) {
        src_->release();
    }
    data_ = nullptr;
    // Lowers the count from the bytes fetched to the bytes read, while the block position is still
    // intact.
    total_ = read_bytes();
    block_size_ = 0;
    pos_ = 0;
}

bool KEL_CCITTDataInStream::next_block() {
    pos_ = 0;
    if (data_ != nullptr) {
        data_ = nullptr;
        if (!src_->release()) {
            return false;
        }
    }
    unsigned long bytes = 0;
    data_ = src_->get(&bytes);
    if (data_ == nullptr) {
        block_size_ = 0;
        return false;
    }
    block_size_ = bytes;
    total_ += bytes;
    return true;
}

bool KEL_CCITTDataInStream::get(unsigned char& byte) {
    if (pos_ >= block_size_ && !next_block()) {
        return false;
    }
    if (!strips_.empty() && read_bytes() >= limit_) {
        return false;
    }
    byte = data_[pos_++];
    return true;
}

// The bytes get() gives one at a time, copied a span of the block at a time.
std::size_t KEL_CCITTDataInStream::read(unsigned char* bytes, std::size_t n) {
    std::size_t given = 0;
    while (given < n) {
        if (pos_ >= block_size_ && !next_block()) {
            break;
        }
        std::uint64_t span = std::min<std::uint64_t>(n - given, block_size_ - pos_);
        if (!strips_.empty()) {
            const std::uint64_t read = read_bytes();
            if (read >= limit_) {
                break;
            }
            // Keeps a read inside the strip: with strips of 10 and 20 bytes and a 30-byte block, a
            // first read of 16 gives 10.
            span = std::min<std::uint64_t>(span, limit_ - read);
        }
        std::memcpy(bytes + given, data_ + pos_, static_cast<std::size_t>(span));
        pos_ += span;
        given += static_cast<std::size_t>(span);
    }
    return given;
}

bool KEL_CCITTDataInStream::next_strip() {
    if (strips_.empty()) {
        return true;
    }
    if (strip_index_ + 1 >= strips_.size()) {
        return false;
    }
    unsigned char byte = 0;
    // Skips what the decoder left unread, so that the next strip starts at its own first byte.
    for (std::uint64_t left = limit_ - read_bytes(); left > 0; --left) {
        if (!get(byte)) {
            return false;
        }
    }
    ++strip_index_;
    // The limit is a running total over the strips: sizes 10 and 20 give 10, then 30.
    limit_ += strips_[strip_index_];
    return true;
}

}  // namespace kel
