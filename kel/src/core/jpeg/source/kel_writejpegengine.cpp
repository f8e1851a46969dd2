/*
 * Encodes the rows of a source buffer into a JPEG stream, one row per execute() call. initiate()
 * settles where the bytes go, starts the codec and creates the encoder, then applies the baseline
 * or lossless options and starts the stream. The encoder writes through the static callbacks,
 * which find target_ through the user pointer. finish() ends the encoder and empties the buffer
 * after the last row or when input runs out; terminate() does so for an engine stopped earlier,
 * then ends the codec.
 */
#include "kel/src/core/jpeg/public/kel_writejpegengine.h"

#include "kel/src/core/jpeg/public/kel_jpeginfo.h"
#include "kel/src/core/jpeg/public/kel_jpegregiststatus.h"
#include "kel/src/core/jpeg/public/kel_qvjpeglock.h"
#include "kel/src/core/jpeg/source/kel_jpegencodersetup.h"
#include "kel/src/core/qvjpeg/public/qvjpeg.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/io/public/kel_bufferedoutput.h"
#include "kel/src/framework/io/public/kel_bytearrayoutputstorage.h"
#include "kel/src/framework/io/public/kel_memoryoutputstorage.h"

namespace kel {

namespace {
constexpr const char* kInitiate = "KEL_WriteJPEGEngine::initiate()";
constexpr const char* kExecute = "KEL_WriteJPEGEngine::execute()";
}  // namespace

KEL_WriteJPEGOption::KEL_WriteJPEGOption(const KEL_JPEGInfo& info, unsigned int quality,
                                         int restart, bool optimize)
    : KEL_BaselineJPEGSettings(quality, info.subsampling(), restart, optimize) {}

bool KEL_WriteJPEGEngine::check_src_condition(const KEL_Header* header) const {
    return kel_jpeg_accepts_input(header);
}

bool KEL_WriteJPEGEngine::is_memory_storage(const KEL_OutputStorage* storage) const {
    return dynamic_cast<const KEL_MemoryOutputStorage*>(storage) != nullptr ||
           dynamic_cast<const KEL_ByteArrayOutputStorage*>(storage) != nullptr;
}

// Wraps a plain storage in a buffer, which takes the encoder's single-byte puts. Memory storages
// and ones that are already bufferable are used directly, as is null, which is left for the base
// class to judge.
KEL_OutputStorage* KEL_WriteJPEGEngine::choose_storage(KEL_OutputStorage* storage) {
    if (storage == nullptr || is_memory_storage(storage) ||
        dynamic_cast<KEL_Bufferable*>(storage) != nullptr) {
        return storage;
    }
    buffer_ = KEL_OutputStorageBuffer<KEL_OutputStorage>::create(
        manager(), KEL_Pointer<KEL_OutputStorage>(storage), 1024);
    return buffer_;
}

bool KEL_WriteJPEGEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                   KEL_OutputStorage* storage) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, kInitiate, __FILE__, __LINE__);
        return false;
    }
    target_ = choose_storage(storage);
    // Null from a non-null storage means that the buffer could not be made.
    if (storage != nullptr && target_ == nullptr) {
        return false;
    }
    if (!KEL_WriteEngine::initiate(header, src, target_)) {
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
    // Comes after the checks of the input, so a refused header never starts the codec; the flag
    // makes terminate() end it once.
    kel_qvjpeg_locked_init(allocator(), this);
    codec_started_ = true;
    const qvjpeg_write_funcs funcs{&kel_put, &kel_write, &kel_tell, &kel_seek, nullptr};
    context_ = kel_jpeg_create_encoder(manager(), funcs, allocator(), this, kInitiate);
    return context_ != nullptr;
}

bool KEL_WriteJPEGEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                   KEL_OutputStorage* storage, const KEL_WriteJPEGOption* option) {
    // The order matters: the settings need the context made by the first call, and markers go
    // between them and the start of the stream. A null option fails only after the codec has
    // started, so terminate() is still needed.
    return initiate(header, src, storage) && option != nullptr &&
           kel_jpeg_init_baseline(manager(), context_, header, *option, kInitiate) &&
           set_app_marker(header, option) && start(option->restart());
}

bool KEL_WriteJPEGEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                   KEL_OutputStorage* storage,
                                   const KEL_WriteLosslessJPEGOption* option) {
    return initiate(header, src, storage) && option != nullptr &&
           kel_jpeg_init_lossless(manager(), context_, header, *option, kInitiate) &&
           start(option->restart());
}

bool KEL_WriteJPEGEngine::set_app_marker(const KEL_Header*, const KEL_WriteJPEGOption*) {
    return true;
}

bool KEL_WriteJPEGEngine::set_app_marker(const qvjpeg_app_marker* marker) const {
    return qvjpegenc_set_app_marker(context_, marker) == 1;
}

bool KEL_WriteJPEGEngine::start(int restart) {
    std::int64_t interval = restart;
    const int started = qvjpegenc_start(context_, nullptr, &interval);
    if (started != 1) {
        KEL_JPEGRegistStatus::regist_error(manager(), started, kInitiate);
        return false;
    }
    // Asks for blocks of one row, matching the single row that each execute() codes.
    return src()->block_bytes(row_bytes_);
}

bool KEL_WriteJPEGEngine::execute() {
    if (context_ == nullptr || rows_encoded_ >= rows_to_encode_) {
        return false;
    }
    const KEL_JPEGRowStep step = kel_jpeg_code_row(manager(), context_, src(), kExecute);
    if (step == KEL_JPEGRowStep::no_input) {
        finish(false);
        return false;
    }
    // With three rows, the first two calls count to 1 and 2 and return true; the third reaches 3
    // and returns what finish(true) says. A failed row leaves the context open for terminate().
    return step == KEL_JPEGRowStep::coded && (++rows_encoded_ < rows_to_encode_ || finish(true));
}

bool KEL_WriteJPEGEngine::finish(bool complete) {
    // The encoder can still write while ending, so this precedes the flush. Clearing context_
    // makes later execute() calls return false and keeps terminate() from ending it again.
    const int ended = qvjpegenc_end(context_);
    context_ = nullptr;
    const bool written = drop_buffer();
    if (!written) {
        manager().status(KEL_ERROR_IO_ERROR, kExecute, __FILE__, __LINE__);
    }
    // The report comes first so that it is made even when the flush failed.
    return kel_jpeg_report_end(manager(), ended, complete, rows_encoded_ != 0, kExecute,
                               "KEL_WriteJPEGEngine::terminate()") &&
           written;
}

bool KEL_WriteJPEGEngine::drop_buffer() {
    if (buffer_ == nullptr) {
        return true;
    }
    const bool flushed = buffer_->flush();
    buffer_->destroy();
    buffer_ = nullptr;
    return flushed;
}

bool KEL_WriteJPEGEngine::terminate() {
    if (context_ != nullptr) {
        finish(false);
    }
    // Covers an initiate() that failed between making the buffer and creating the encoder; after
    // finish() the buffer is already null and this does nothing.
    drop_buffer();
    if (codec_started_) {
        kel_qvjpeg_locked_end(allocator(), this);
        codec_started_ = false;
    }
    return KEL_WriteEngine::terminate();
}

int KEL_WriteJPEGEngine::kel_put(void* user, int byte) {
    auto* self = static_cast<KEL_WriteJPEGEngine*>(user);
    const auto value = static_cast<unsigned char>(byte);
    // Through the buffer's own type its put() is inline.
    const int put =
        self->buffer_ != nullptr ? self->buffer_->put(value) : self->target_->put(value);
    return put < 0 ? 0 : 1;
}

std::int64_t KEL_WriteJPEGEngine::kel_write(void* user, const void* data, std::uint64_t n) {
    auto* self = static_cast<KEL_WriteJPEGEngine*>(user);
    // A long may have only 32 bits, so a request of 3000000000 bytes is cut to 2147483647; the
    // codec gets write()'s own result.
    const long wanted = n > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<long>(n);
    return self->target_->write(static_cast<const unsigned char*>(data), wanted);
}

std::int64_t KEL_WriteJPEGEngine::kel_tell(void* user) {
    return static_cast<KEL_WriteJPEGEngine*>(user)->target_->position();
}

std::int64_t KEL_WriteJPEGEngine::kel_seek(void* user, std::int64_t offset) {
    return static_cast<KEL_WriteJPEGEngine*>(user)->target_->move_from_begin(offset) ? 1 : -1;
}

}  // namespace kel
