/*
 * Inflates a zlib stream into raw rows. initiate() sets the block sizes and the total of bytes the
 * image needs, then each execute() fills one output block while next_input() feeds zlib whenever
 * its input runs dry. Input and output blocks need not line up: an input block used only in part
 * stays held for the next call, which holding_input_ records. result_ carries the end of the
 * stream from one step to the next, and stream_ready_ tells terminate() whether zlib has a state
 * to free.
 */
#include "kel/src/wrapper/z/public/kel_decodeflateengine.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/wrapper/z/source/kel_flatesetup.h"

namespace kel {

bool KEL_DecodeFlateEngine::check_src_condition(const KEL_Header* header) const {
    return kel_flate_accepts(header, KEL_EncodeType::flate());
}

bool KEL_DecodeFlateEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                     KEL_DstBuffer* dst) {
    static const char* const name = "KEL_DecodeFlateEngine::initiate()";
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, name, __FILE__, __LINE__);
        return false;
    }
    if (!KEL_ProcessEngine::initiate(header, src, dst)) {
        return false;
    }
    std::uint64_t row = 0;
    // Refusing a row of 0 bytes here also keeps the division below defined.
    if (!check_src_condition(header) || !kel_flate_row_bytes(*header, row)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    // Keeps row * height within 64 bits: rows of 4096 bytes allow at most 2^52 - 1 of them.
    if (header->height > UINT64_MAX / row) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return false;
    }
    output_header().encode_type(KEL_EncodeType::raw());
    kel_flate_stream_setup(stream_, manager());
    flush_ = Z_SYNC_FLUSH;
    if (inflateInit(&stream_) != Z_OK) {
        manager().status(KEL_ERROR, "KEL_DecodeFlateEngine::initiate", __FILE__, __LINE__);
        return false;
    }
    // Set only after inflateInit() succeeded, so terminate() does not end a stream that was not
    // opened.
    stream_ready_ = true;
    expected_ = row * header->height;
    return src->block_bytes(row) && dst->block_bytes(row);
}

// Releases the used-up input block and takes the next one (none at the end of the input).
void KEL_DecodeFlateEngine::next_input(bool& released) {
    if (holding_input_) {
        released = src()->release() && released;
        holding_input_ = false;
    }
    unsigned long n = 0;
    const unsigned char* block = src()->get(&n);
    stream_.next_in = const_cast<unsigned char*>(block);
    stream_.avail_in = block == nullptr ? 0 : static_cast<uInt>(n);
    holding_input_ = block != nullptr;
}

bool KEL_DecodeFlateEngine::execute() {
    static const char* const name = "KEL_DecodeFlateEngine::execute()";
    if (result_ == Z_STREAM_END) {
        return false;
    }
    unsigned char* out = dst()->get();
    if (out == nullptr) {
        return false;
    }
    const unsigned long block = dst()->block_bytes();
    stream_.next_out = out;
    stream_.avail_out = static_cast<uInt>(block);
    bool released = true;
    while (result_ != Z_STREAM_END && stream_.avail_out > 0) {
        if (stream_.avail_in == 0) {
            next_input(released);
        }
        // With no input left and nothing pending, inflate() answers Z_BUF_ERROR, so a stream cut
        // short ends as invalid data below.
        result_ = inflate(&stream_, flush_);
        if (result_ != Z_OK && result_ != Z_STREAM_END) {
            manager().status(KEL_ERROR_INVALID_DATA, name, __FILE__, __LINE__);
            dst()->release(0);
            return false;
        }
    }
    if (holding_input_ && (stream_.avail_in == 0 || result_ == Z_STREAM_END)) {
        // Input after the end of the stream is dropped.
        released = src()->release() && released;
        holding_input_ = false;
    }
    std::uint64_t produced = block - stream_.avail_out;
    produced_ += produced;
    // Bytes past the image are cut: with expected_ 300, 256 bytes made earlier and 128 now, the
    // excess is 84 and 44 are released. Z_STREAM_END then makes the next execute() stop, even if
    // zlib has more to give.
    if (produced_ >= expected_) {
        produced -= produced_ - expected_;
        produced_ = expected_;
        result_ = Z_STREAM_END;
    } else if (result_ == Z_STREAM_END) {
        // The stream ended before the plane was full: the rows so far stand, flagged.
        manager().status(KEL_WARNING_INVALID_DATA, name, __FILE__, __LINE__);
    }
    return dst()->release(produced) && released;
}

bool KEL_DecodeFlateEngine::terminate() {
    // The result is kept rather than returned at once, so the base class terminates even when
    // inflateEnd() fails.
    const bool ended = !stream_ready_ || inflateEnd(&stream_) == Z_OK;
    stream_ready_ = false;
    return KEL_ProcessEngine::terminate() && ended;
}

}  // namespace kel
