/*
 * Encodes the rows of an upstream engine and hands the JPEG stream on in blocks. initiate()
 * prepares the codec, execute() codes one row a call, finish() closes the stream, and terminate()
 * discards whatever is still open. The codec writes through callbacks that share one block: block_
 * is null between blocks, filled_ is the write position, held_ the extent of the data in it, and
 * written_ counts the bytes already released. The stream position is therefore written_ + filled_.
 */
#include "kel/src/core/jpeg/public/kel_encodejpegengine.h"

#include <cstring>

#include "kel/src/core/jpeg/public/kel_jpegregiststatus.h"
#include "kel/src/core/jpeg/public/kel_qvjpeglock.h"
#include "kel/src/core/jpeg/source/kel_jpegencodersetup.h"
#include "kel/src/core/qvjpeg/public/qvjpeg.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

namespace {
constexpr const char* kInitiate = "KEL_EncodeJPEGEngine::initiate()";
constexpr const char* kExecute = "KEL_EncodeJPEGEngine::execute()";
}  // namespace

bool KEL_EncodeJPEGEngine::check_src_condition(const KEL_Header* header) const {
    return kel_jpeg_accepts_input(header);
}

bool KEL_EncodeJPEGEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                    KEL_DstBuffer* dst) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, kInitiate, __FILE__, __LINE__);
        return false;
    }
    if (!KEL_ProcessEngine::initiate(header, src, dst)) {
        return false;
    }
    rows_to_encode_ = header->height;
    if (!header->row_bytes(row_bytes_)) {
        return false;
    }
    if (!check_src_condition(header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, kInitiate, __FILE__, __LINE__);
        return false;
    }
    output_header().encode_type(KEL_EncodeType::jpeg());
    kel_qvjpeg_locked_init(allocator(), this);
    // Set before the context is created, so terminate() ends the codec even if that creation
    // fails.
    codec_started_ = true;
    const qvjpeg_write_funcs funcs{&kel_put, &kel_write, &kel_tell, &kel_seek, nullptr};
    context_ = kel_jpeg_create_encoder(manager(), funcs, allocator(), this, kInitiate);
    return context_ != nullptr;
}

bool KEL_EncodeJPEGEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                    KEL_DstBuffer* dst, const KEL_EncodeJPEGOption* option) {
    // The order counts: the shared initiate() creates context_, which the option's setup then
    // needs.
    return initiate(header, src, dst) && option != nullptr &&
           kel_jpeg_init_baseline(manager(), context_, header, *option, kInitiate) &&
           block_sizes(src, dst, option->restart());
}

bool KEL_EncodeJPEGEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                    KEL_DstBuffer* dst,
                                    const KEL_EncodeLosslessJPEGOption* option) {
    return initiate(header, src, dst) && option != nullptr &&
           kel_jpeg_init_lossless(manager(), context_, header, *option, kInitiate) &&
           block_sizes(src, dst, option->restart());
}

bool KEL_EncodeJPEGEngine::block_sizes(KEL_SrcBuffer* src, KEL_DstBuffer* dst, int restart) {
    restart_ = restart;
    block_size_ = manager().default_block_bytes();
    // Input is asked for in blocks of one row, matching the one row that execute() codes.
    return src->block_bytes(row_bytes_) && dst->block_bytes(block_size_);
}

bool KEL_EncodeJPEGEngine::execute() {
    // finish() clears context_, so calls after the end return false and touch nothing.
    if (context_ == nullptr || rows_encoded_ >= rows_to_encode_) {
        return false;
    }
    if (!started_) {
        const int started = qvjpegenc_start(context_, nullptr, &restart_);
        if (started != 1) {
            KEL_JPEGRegistStatus::regist_error(manager(), started, kExecute);
            return false;
        }
        started_ = true;
    }
    const KEL_JPEGRowStep step = kel_jpeg_code_row(manager(), context_, src(), kExecute);
    if (step == KEL_JPEGRowStep::no_input) {
        finish(false);
        return false;
    }
    // Coding the last row also closes the stream, and that call returns what finish() returns.
    // With 3 rows, the third call finishes and a fourth gives false.
    return step == KEL_JPEGRowStep::coded && (++rows_encoded_ < rows_to_encode_ || finish(true));
}

bool KEL_EncodeJPEGEngine::finish(bool complete) {
    // Ending comes first because the codec may still write or seek through the callbacks, and the
    // block must be there for that.
    const int ended = qvjpegenc_end(context_);
    context_ = nullptr;
    bool released = true;
    if (block_ != nullptr) {
        block_ = nullptr;
        // held_, not filled_, is released: after a seek back to patch a header, filled_ lies
        // before the end of the data. With 500 bytes held and the position at 165, filled_ would
        // cut off 335.
        released = dst()->release(held_);
        written_ += held_;
        filled_ = held_ = 0;
    }
    return kel_jpeg_report_end(manager(), ended, complete, rows_encoded_ != 0, kExecute,
                               "KEL_EncodeJPEGEngine::terminate()") &&
           released;
}

bool KEL_EncodeJPEGEngine::terminate() {
    if (context_ != nullptr) {
        // Nobody reads the output any more: the codec's last bytes are refused.
        discarding_ = true;
        qvjpegenc_end(context_);
        context_ = nullptr;
    }
    if (block_ != nullptr) {
        // Gives the block back with no bytes in it, so a partial block is not passed on.
        dst()->release(0);
        block_ = nullptr;
    }
    if (codec_started_) {
        kel_qvjpeg_locked_end(allocator(), this);
        codec_started_ = false;
    }
    return KEL_ProcessEngine::terminate();
}

bool KEL_EncodeJPEGEngine::take_block() {
    block_ = discarding_ ? nullptr : dst()->get();
    filled_ = held_ = 0;
    return block_ != nullptr;
}

bool KEL_EncodeJPEGEngine::hand_on() {
    // Cleared before the release, so the block is not written to or released again even if the
    // release fails.
    block_ = nullptr;
    filled_ = held_ = 0;
    written_ += block_size_;
    return dst()->release(block_size_);
}

int KEL_EncodeJPEGEngine::kel_put(void* user, int byte) {
    auto* self = static_cast<KEL_EncodeJPEGEngine*>(user);
    if (self->block_ == nullptr && !self->take_block()) {
        return 0;
    }
    self->block_[self->filled_++] = static_cast<unsigned char>(byte);
    // Overwriting after a seek back leaves held_ alone; it grows only when the position passes the
    // old end.
    if (self->filled_ > self->held_) {
        self->held_ = self->filled_;
    }
    return self->filled_ < self->block_size_ || self->hand_on() ? 1 : 0;
}

std::int64_t KEL_EncodeJPEGEngine::kel_write(void* user, const void* data, std::uint64_t n) {
    auto* self = static_cast<KEL_EncodeJPEGEngine*>(user);
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::uint64_t taken = 0;
    // Splits the data at block borders: with blocks of 100 bytes and 90 filled, 150 bytes go in as
    // 10, 100 and 40. On failure the count stored so far is returned, which can be less than n.
    while (taken < n) {
        if (self->block_ == nullptr && !self->take_block()) {
            break;
        }
        const std::uint64_t room = self->block_size_ - self->filled_;
        const std::uint64_t part = n - taken < room ? n - taken : room;
        std::memcpy(self->block_ + self->filled_, bytes + taken, part);
        self->filled_ += static_cast<unsigned long>(part);
        if (self->filled_ > self->held_) {
            self->held_ = self->filled_;
        }
        taken += part;
        if (self->filled_ == self->block_size_ && !self->hand_on()) {
            break;
        }
    }
    return static_cast<std::int64_t>(taken);
}

std::int64_t KEL_EncodeJPEGEngine::kel_tell(void* user) {
    const auto* self = static_cast<const KEL_EncodeJPEGEngine*>(user);
    return static_cast<std::int64_t>(self->written_ + self->filled_);
}

std::int64_t KEL_EncodeJPEGEngine::kel_seek(void* user, std::int64_t offset) {
    auto* self = static_cast<KEL_EncodeJPEGEngine*>(user);
    // Released blocks cannot be changed any more, so a position before written_ is refused.
    if (offset < 0 || static_cast<std::uint64_t>(offset) < self->written_) {
        return -1;
    }
    // Forward past the held block: the blocks are handed on with what they hold.
    while (static_cast<std::uint64_t>(offset) >= self->written_ + self->block_size_) {
        if (self->block_ == nullptr && !self->take_block()) {
            return static_cast<std::int64_t>(self->written_);
        }
        std::memset(self->block_ + self->held_, 0, self->block_size_ - self->held_);
        if (!self->hand_on()) {
            return static_cast<std::int64_t>(self->written_);
        }
    }
    const auto within =
        static_cast<unsigned long>(static_cast<std::uint64_t>(offset) - self->written_);
    // A target exactly on a block border takes no block yet; the next write does, so no empty
    // block is left over at the end.
    if (within > 0 && self->block_ == nullptr && !self->take_block()) {
        return static_cast<std::int64_t>(self->written_);
    }
    if (within > self->held_) {
        std::memset(self->block_ + self->held_, 0, within - self->held_);
        self->held_ = within;
    }
    self->filled_ = within;
    return offset;
}

}  // namespace kel
