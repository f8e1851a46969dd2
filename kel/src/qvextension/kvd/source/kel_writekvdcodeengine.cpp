/*
 * Sink that pushes one coded page, and then an optional thumbnail, through the KVD library's
 * feed-and-drain interface and writes the library's output to the storage. initiate checks the
 * format and starts the page; each call to execute then performs one step, moving the state from
 * page data to thumbnail data to written to ended, with any failure going straight to ended.
 * terminate closes the page. Page and thumbnail share process_data, which alternates between
 * supplying input and draining output.
 */
#include "kel/src/qvextension/kvd/public/kel_writekvdcodeengine.h"

#include <algorithm>

#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/manager/public/kel_manager.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/fmtlib_kvd.h"
#include "kel/src/qvextension/kvd/public/kel_writekvdstorageimpl.h"

namespace kel {

namespace {

using Kvd = kvdlib::FmtLibKvd;

constexpr const char* kInitiate = "KEL_WriteKVDCodeEngine::initiate()";
constexpr const char* kProcess = "KEL_WriteKVDCodeEngine::process_data()";
constexpr const char* kEngine = "KEL_WriteKVDCodeEngine::engine()";
constexpr const char* kTerminate = "KEL_WriteKVDCodeEngine::terminate()";
constexpr std::uint64_t kMaxSide8 = 65500;
constexpr std::uint64_t kMaxSide1 = 65535;

// Library results count as errors when negative or from 0x10000000 upwards; values in between are
// status codes that drain and process_data act on.
bool failed(int r) { return r < 0 || r >= 0x10000000; }

bool eight_bit_fits(const KEL_Header& h) {
    const KEL_ColorType* c = h.color_type();
    const bool jpeg = h.encode_type() == KEL_EncodeType::jpeg();
    const bool layout = (h.channels == 3 && c == KEL_ColorType::ycbcr() && jpeg) ||
                        (h.channels == 1 && c == KEL_ColorType::gray() && jpeg) ||
                        (h.channels != 1 && h.channels != 3);
    return layout && h.width >= 1 && h.width <= kMaxSide8 && h.height >= 1 && h.height <= kMaxSide8;
}

bool bilevel_fits(const KEL_Header& h) {
    const KEL_EncodeType* e = h.encode_type();
    if (h.channels != 1 || h.color_type() != KEL_ColorType::gray_reverse() ||
        (e != KEL_EncodeType::mh() && e != KEL_EncodeType::mmr())) {
        return false;
    }
    if (h.width < 9 || h.width > kMaxSide1 || h.height < 2 || h.height > kMaxSide1) return false;
    // Rows are rounded up to whole bytes, so a width of 9 takes 2. The limit applies to the
    // uncompressed size, computed in 64 bits.
    const std::uint64_t row = (h.width + 7) / 8;
    return row * h.height <= KEL_WriteKVDCodeEngine::max_page_bytes;
}

}  // namespace

bool KEL_WriteKVDCodeEngine::check_src_condition(const KEL_Header* header) const {
    // Layered pages are not taken by the sink.
    if (header == nullptr || header->encode_type() == KEL_EncodeType::qv_mrcs()) return false;
    if (header->data_type() != KEL_DataType::u_integer_id || !header->palette().is_empty()) {
        return false;
    }
    if (header->bits == 8) return eight_bit_fits(*header);
    return header->bits == 1 && bilevel_fits(*header);
}

bool KEL_WriteKVDCodeEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                      KEL_WriteKVDStorage* storage,
                                      const KEL_WriteKVDOption& option, KEL_Engine* thumbnail) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, kInitiate, __FILE__, __LINE__);
        return false;
    }
    if (!KEL_WriteEngine::initiate(header, src, storage)) return false;
    // Has to precede start_page, so that an unsupported format is refused before a page is opened
    // in the storage.
    if (!check_src_condition(header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, kInitiate, __FILE__, __LINE__);
        return false;
    }
    // The cast is unchecked: the storage passed in must really be a KEL_WriteKVDStorageImpl.
    storage_ = static_cast<KEL_WriteKVDStorageImpl*>(storage);
    option_ = option;
    thumbnail_ = thumbnail;
    bits_ = header->bits;
    // The storage is given the address of the member, not of the caller's argument, so the pointer
    // does not depend on how long that argument lives.
    if (!storage_->start_page(header, &option_)) {
        // Tells terminate that no page was opened, so it must not call end_page.
        state_ = page_refused;
        return false;
    }
    state_ = header->encode_type() == KEL_EncodeType::qv_mrcs() ? mrc_data : page_data;
    return src->block_bytes(manager().default_block_bytes());
}

// Returns 0, the failure value of process_data, so that an error can be reported and returned in
// one statement.
std::uint32_t KEL_WriteKVDCodeEngine::failure(unsigned int code) {
    manager().status(code, kProcess, __FILE__, __LINE__);
    return 0;
}

// Writes out everything the library has ready and returns the first status other than
// kOutputWaiting. A short write or a library error is reported here and gives -1, so callers need
// not report it again.
int KEL_WriteKVDCodeEngine::drain() {
    void* out = nullptr;
    long length = 0;
    int r = storage_->get_data(out, length);
    while (r == Kvd::kOutputWaiting) {
        if (storage_->write(static_cast<const unsigned char*>(out), length) != length) {
            failure(KEL_ERROR_IO_ERROR);
            return -1;
        }
        r = storage_->get_data(out, length);
    }
    if (failed(r)) {
        failure(KEL_ERROR_INVALID_OPERATION);
        return -1;
    }
    return r;
}

std::uint32_t KEL_WriteKVDCodeEngine::process_data(KEL_SrcBuffer* src) {
    const long chunk = storage_->get_input_buf_size();
    // Draining before the first input both flushes output left pending by the start call and
    // obtains the status that controls the loop.
    int r = drain();
    if (r < 0) return 0;
    if (chunk <= 0) return failure(KEL_ERROR_INVALID_OPERATION);
    const unsigned char* block = nullptr;
    unsigned long length = 0;
    unsigned long at = 0;
    std::uint32_t fed = 0;
    while (r == Kvd::kInputWanted) {
        // A null block means that no source block is held: a new one must be fetched, and no
        // release is owed on the error paths.
        if (block == nullptr) {
            block = src->get(&length);
            if (block == nullptr) break;
            fed += static_cast<std::uint32_t>(length);
            at = 0;
        }
        // Blocks are cut to the library's input size. With a chunk of 4096, a block of 10000 bytes
        // is fed as 4096, 4096 and 1808.
        const unsigned long n =
            std::min<unsigned long>(static_cast<unsigned long>(chunk), length - at);
        const int put =
            storage_->put_data(const_cast<unsigned char*>(block + at), static_cast<long>(n));
        at += n;
        // The finished block is released before the result of put_data is examined, so the error
        // path below releases only a block that is still partly unread.
        if (at >= length) {
            block = nullptr;
            if (!src->release()) return 0;
        }
        if (failed(put)) {
            if (block != nullptr) src->release();
            return failure(KEL_ERROR_INVALID_OPERATION);
        }
        r = drain();
        if (r < 0) {
            if (block != nullptr) src->release();
            return 0;
        }
    }
    // The library stopped asking for input before the source ran out, which counts as failure.
    // Only the break on an exhausted source gets past this point, so fed then equals the bytes
    // consumed.
    if (r != Kvd::kInputWanted) {
        if (block != nullptr) src->release();
        return 0;
    }
    if (failed(storage_->end_data())) return failure(KEL_ERROR_INVALID_OPERATION);
    // end_data can make further output available, so a last drain is needed. Empty input returns 0
    // and therefore looks like a failure to the callers.
    return drain() < 0 ? 0 : fed;
}

bool KEL_WriteKVDCodeEngine::execute_page() {
    const std::uint32_t n = counted(process_data(src()));
    if (n == 0) {
        state_ = ended;
        return false;
    }
    // The coded length is known only once the page has been fed, so the limit is tested
    // afterwards. 1-bit pages are left out because bilevel_fits has already bounded their
    // uncompressed size.
    if (n > max_page_bytes && (state_ == mrc_data || bits_ == 8)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, kEngine, __FILE__, __LINE__);
        state_ = ended;
        return false;
    }
    state_ = thumbnail_data;
    return true;
}

bool KEL_WriteKVDCodeEngine::execute_thumbnail() {
    if (thumbnail_ == nullptr) {
        state_ = written;
        return true;
    }
    const KEL_Header* header = thumbnail_->header();
    KEL_SrcBuffer* reader = thumbnail_->src_buffer();
    if (reader == nullptr) {
        state_ = ended;
        return false;
    }
    const bool ok = storage_->start_thumbnail(header) && process_data(reader) != 0;
    // The reader is destroyed whether or not the thumbnail succeeded, including when
    // start_thumbnail fails and nothing was read.
    reader->destroy();
    state_ = ok ? written : ended;
    return ok;
}

bool KEL_WriteKVDCodeEngine::execute() {
    switch (state_) {
        case page_data:
        case mrc_data:
            return execute_page();
        case thumbnail_data:
            return execute_thumbnail();
        case written:
            state_ = ended;
            return false;
        default:
            return false;
    }
}

bool KEL_WriteKVDCodeEngine::terminate() {
    bool ok = true;
    // A page that was started is closed even if execute failed part-way; only a refused page is
    // skipped.
    if (storage_ != nullptr && state_ != page_refused && !storage_->end_page()) {
        manager().status(KEL_ERROR_INVALID_OPERATION, kTerminate, __FILE__, __LINE__);
        ok = false;
    }
    // Clearing the pointer keeps a second call from ending the page again.
    storage_ = nullptr;
    // The base class call stands first so that it runs even when end_page has failed.
    return KEL_WriteEngine::terminate() && ok;
}

}  // namespace kel
