/*
 * Holds the parts of zlib coding that do not depend on direction: checking the row, feeding input,
 * filling an output block and ending the stream. A derived engine passes in the zlib function to
 * run, and opens the stream itself after the row check, setting stream_ready_ once that succeeded.
 */
#include "kel/src/wrapper/z/public/kel_flateengine.h"

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/wrapper/z/public/kel_zwrapper.h"

namespace kel {

bool KEL_FlateEngine::check_row(const KEL_Header* header, const char* name, std::uint64_t& row) {
    if (!header->row_bytes(row)) {
        return false;
    }
    // The counters are cast to uInt later: a row of 4294967296 bytes would become 0 there.
    if (row == 0 || row > 0xFFFFFFFFu) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    stream_ = z_stream{};
    // Set before the stream is opened, because zlib's init functions read these three fields and
    // allocate through them.
    stream_.zalloc = &kel_malloc_callback;
    stream_.zfree = &kel_free_callback;
    stream_.opaque = &manager();
    flush_ = Z_SYNC_FLUSH;
    return true;
}

// Releases the used-up input block and takes the next one (none at the end of the input).
void KEL_FlateEngine::next_input(bool& released) {
    if (holding_input_) {
        released = src()->release() && released;
        holding_input_ = false;
    }
    unsigned long n = 0;
    const unsigned char* block = src()->get(&n);
    stream_.next_in = const_cast<unsigned char*>(block);
    stream_.avail_in = block == nullptr ? 0 : static_cast<uInt>(n);
    holding_input_ = block != nullptr;
    took_input(block);
}

// On success the output block is still held, and the caller must release it with the count in
// produced, which it may lower first. On failure produced is left untouched. released is only ever
// lowered to false, so it must come in as true. If the stream had already ended, the loop is
// skipped and produced is 0.
bool KEL_FlateEngine::code_block(Coder code, const char* name, unsigned long& produced,
                                 bool& released) {
    unsigned char* out = dst()->get();
    if (out == nullptr) {
        return false;
    }
    const unsigned long block = dst()->block_bytes();
    stream_.next_out = out;
    stream_.avail_out = static_cast<uInt>(block);
    while (result_ != Z_STREAM_END && stream_.avail_out > 0) {
        if (stream_.avail_in == 0) {
            next_input(released);
        }
        result_ = code(&stream_, flush_);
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
    produced = block - stream_.avail_out;
    return true;
}

bool KEL_FlateEngine::terminate_flate(int (*end)(z_streamp)) {
    // Skipping a stream that was not opened counts as success.
    const bool ended = !stream_ready_ || end(&stream_) == Z_OK;
    stream_ready_ = false;
    return KEL_ProcessEngine::terminate() && ended;
}

}  // namespace kel
