/*
 * Compresses raw rows into one zlib stream. execute() fills one output block a call and pulls rows
 * through next_row(), which counts them against the image height and turns flush_ from
 * Z_SYNC_FLUSH to Z_FINISH at the last one. A row that does not fit the current output block stays
 * held and is continued in the next call. Once deflate() has answered Z_STREAM_END, further calls
 * return false.
 */
#include "kel/src/wrapper/z/public/kel_encodeflateengine.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/wrapper/z/source/kel_flatesetup.h"

namespace kel {

bool KEL_EncodeFlateEngine::check_src_condition(const KEL_Header* header) const {
    return kel_flate_accepts(header, KEL_EncodeType::raw());
}

bool KEL_EncodeFlateEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                     KEL_DstBuffer* dst) {
    static const char* const name = "KEL_EncodeFlateEngine::initiate()";
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, name, __FILE__, __LINE__);
        return false;
    }
    if (!KEL_ProcessEngine::initiate(header, src, dst)) {
        return false;
    }
    std::uint64_t row = 0;
    if (!check_src_condition(header) || !kel_flate_row_bytes(*header, row)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    rows_ = header->height;
    output_header().encode_type(KEL_EncodeType::flate());
    kel_flate_stream_setup(stream_, manager());
    flush_ = Z_SYNC_FLUSH;
    if (deflateInit(&stream_, Z_DEFAULT_COMPRESSION) != Z_OK) {
        manager().status(KEL_ERROR, "KEL_EncodeFlateEngine::initiate", __FILE__, __LINE__);
        return false;
    }
    stream_ready_ = true;
    // Compressed length is not tied to the row length, so output blocks take the manager's default
    // size; one may hold several rows or part of a row.
    return src->block_bytes(row) && dst->block_bytes(manager().default_block_bytes());
}

// Releases the used-up row and takes the next; the last row switches to finishing.
void KEL_EncodeFlateEngine::next_row(bool& released) {
    if (holding_input_) {
        released = src()->release() && released;
        holding_input_ = false;
    }
    unsigned long n = 0;
    const unsigned char* row = src()->get(&n);
    stream_.next_in = const_cast<unsigned char*>(row);
    stream_.avail_in = row == nullptr ? 0 : static_cast<uInt>(n);
    holding_input_ = row != nullptr;
    // A missing row is not counted: if the source runs out early, flush_ stays Z_SYNC_FLUSH and
    // deflate(), once it has nothing new to do, answers Z_BUF_ERROR, which execute() reports as
    // invalid data.
    if (row != nullptr) {
        ++rows_taken_;
    }
    // With 3 rows, taking the third sets Z_FINISH before it is deflated, so its data and the end
    // of the stream follow each other. flush_ then stays Z_FINISH, since an end that does not fit
    // the block needs another execute().
    if (rows_taken_ >= rows_) {
        flush_ = Z_FINISH;
    }
}

bool KEL_EncodeFlateEngine::execute() {
    static const char* const name = "KEL_EncodeFlateEngine::execute()";
    if (flush_ == Z_FINISH && result_ == Z_STREAM_END) {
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
            next_row(released);
        }
        result_ = deflate(&stream_, flush_);
        if (result_ != Z_OK && result_ != Z_STREAM_END) {
            manager().status(KEL_ERROR_INVALID_DATA, name, __FILE__, __LINE__);
            dst()->release(0);
            return false;
        }
    }
    // A row with bytes left must stay held because next_in still points into it; a used-up one can
    // go, as zlib keeps its own copy of what it still needs.
    if (holding_input_ && (stream_.avail_in == 0 || result_ == Z_STREAM_END)) {
        released = src()->release() && released;
        holding_input_ = false;
    }
    return dst()->release(block - stream_.avail_out) && released;
}

bool KEL_EncodeFlateEngine::terminate() {
    const int end = stream_ready_ ? deflateEnd(&stream_) : Z_OK;
    stream_ready_ = false;
    // A stream ended before Z_FINISH answers Z_DATA_ERROR: only a finished one is clean.
    return KEL_ProcessEngine::terminate() && end == Z_OK;
}

}  // namespace kel
