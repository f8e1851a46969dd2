/*
 * Decodes a one-bit JBIG2 page and passes it down the chain one row per execute() call. initiate()
 * checks the header, creates the decoder and feeds it the optional global segments; the first
 * execute() then decodes the whole page, and later calls only copy rows out of it. The decoder
 * pulls its input through jbf2_callback(), which reads from the global storage while that pointer
 * is set and from the source buffer afterwards. A failed read is recorded both in the engine and
 * in the decoder, and terminate() releases the decoder and the input area.
 */
#include "kel/src/qvextension/exlibs/jbig2/public/kel_decodejbig2engine.h"

#include <cstring>

#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/io/public/kel_stream.h"
#include "kel/src/framework/manager/public/kel_manager.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_pdf.h"
#include "kel/src/qvextension/exlibs/jbig2/public/kel_decodejbig2.h"

namespace kel {

namespace {

const char* const path = "kel/src/qvextension/exlibs/jbig2/source/kel_decodejbig2engine";
const char* const initiate_name = "KEL_DecodeJBIG2Engine::initiate()";
const char* const execute_name = "KEL_DecodeJBIG2Engine::execute()";
// These numbers are reported as the line of a status and are compared literally by the tests, for
// example 138 for broken globals, so they must not follow the real line positions when code moves.
constexpr unsigned int line_version = 97;
constexpr unsigned int line_condition = 106;
constexpr unsigned int line_closed = 113;
constexpr unsigned int line_globals = 138;
constexpr unsigned int line_page = 47;
constexpr unsigned int line_row = 55;

}  // namespace

bool KEL_DecodeJBIG2Engine::check_src_condition(const KEL_Header* header) const {
    return header->palette().is_empty() && header->bits == 1 && header->channels == 1 &&
           header->data_type() == KEL_DataType::u_integer_id &&
           header->encode_type() == KEL_EncodeType::jbig2();
}

// The steps depend on their order: the base class takes the buffers first, the storage is checked
// before anything is allocated, and the callback is set before the first decode call. On false the
// caller destroys the engine.
bool KEL_DecodeJBIG2Engine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                     KEL_DstBuffer* dst, const KEL_DecodeJBIG2Option& option) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, initiate_name, path, line_version);
        return false;
    }
    if (!KEL_ProcessEngine::initiate(header, src, dst)) {
        return false;
    }
    if (!check_src_condition(header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, initiate_name, path, line_condition);
        return false;
    }
    global_storage_ = option.globals();
    if (global_storage_ != nullptr && global_storage_->closed()) {
        manager().status(KEL_ERROR_INVALID_PARAM, initiate_name, path, line_closed);
        return false;
    }
    // What leaves this engine is plain rows, so the next engine must not see the JBIG2 type of the
    // source header.
    output_header().encode_type(KEL_EncodeType::raw());
    area_ = static_cast<std::uint8_t*>(manager().allocate(area_bytes));
    decoder_ = area_ == nullptr ? nullptr : jbf2_pdf_new();
    if (decoder_ == nullptr) {
        release_decoder();
        return false;
    }
    jbf2_pdf_set_callback(decoder_, jbf2_callback, this);
    if (global_storage_ != nullptr) {
        jbf2_pdf_decode_global_cb(decoder_);
        global_storage_ = nullptr;  // every later read comes from the source buffer
    }
    if (jbf2_pdf_get_errno(decoder_) != 0 || input_status_ != KEL_SUCCESS) {
        manager().status(KEL_ERROR_INVALID_DATA, initiate_name, path, line_globals);
        release_decoder();
        return false;
    }
    // Bits are rounded up to whole bytes: 80 pixels give 10, 81 give 11. The source block size
    // equals the size of area_, so refill() has room for a full block.
    const std::uint64_t row = (header->width * header->bits * header->channels + 7) / 8;
    return src->block_bytes(area_bytes) && dst->block_bytes(row);
}

// Returns false both when all rows are out and when something failed; only the manager's status
// tells the two apart.
bool KEL_DecodeJBIG2Engine::execute() {
    const KEL_Header& header = output_header();
    if (rows_ >= header.height) {
        return false;
    }
    // The page is decoded once, when row 0 is asked for.
    if (rows_ == 0) {
        jbf2_pdf_decode_bitmap_cb(decoder_);
        if (jbf2_pdf_get_errno(decoder_) != 0 || input_status_ != KEL_SUCCESS) {
            manager().status(KEL_ERROR_INVALID_DATA, execute_name, path, line_page);
            return false;
        }
    }
    const std::uint8_t* line = rows_ > 0x7FFFFFFF
                                   ? nullptr
                                   : jbf2_pdf_get_line(decoder_, static_cast<std::int32_t>(rows_));
    // Reached when the stream made no page at all, and also when its page has fewer rows than the
    // header announces.
    if (line == nullptr) {
        manager().status(KEL_ERROR_INVALID_DATA, execute_name, path, line_row);
        return false;
    }
    unsigned char* block = dst()->get();
    if (block == nullptr) {
        return false;
    }
    // A narrower page fills the rest of the row white; nothing is read past its row.
    const unsigned long bytes = dst()->block_bytes();
    // Example: a page 20 pixels wide under an 80-pixel header gives decoded = 3 and bytes = 10, so
    // 3 bytes are copied and 7 cleared. A wider page is cut at bytes.
    const std::uint64_t decoded = (std::uint64_t{jbf2_pdf_get_width(decoder_)} + 7) / 8;
    const std::size_t copied = static_cast<std::size_t>(decoded < bytes ? decoded : bytes);
    std::memcpy(block, line, copied);
    std::memset(block + copied, 0, bytes - copied);
    ++rows_;
    return dst()->release(bytes);
}

bool KEL_DecodeJBIG2Engine::terminate() {
    release_decoder();
    return KEL_ProcessEngine::terminate();
}

// Called from failing paths of initiate() and from terminate(), so both pointers are reset to keep
// a second call from freeing them again.
void KEL_DecodeJBIG2Engine::release_decoder() {
    jbf2_pdf_free(decoder_);
    decoder_ = nullptr;
    manager().deallocate(area_);
    area_ = nullptr;
}

// Serves a request whole or not at all. Length 0 asks only whether the end is reached, and a null
// buffer means the bytes are to be skipped.
bool KEL_DecodeJBIG2Engine::read_globals(void* buffer, std::uint32_t length, std::int32_t* at_end) {
    const long long left = global_storage_->size() - global_storage_->position();
    if (length == 0) {
        *at_end = left <= 0 ? 1 : 0;
        return true;
    }
    if (left < static_cast<long long>(length)) {
        return false;
    }
    const long moved =
        buffer == nullptr
            ? global_storage_->skip(static_cast<long>(length))
            : global_storage_->read(static_cast<unsigned char*>(buffer), static_cast<long>(length));
    return moved == static_cast<long>(length);
}

// Overwrites area_, so it may only run when area_left_ is 0. A fetch of 0 bytes counts as the end
// of the source.
bool KEL_DecodeJBIG2Engine::refill() {
    unsigned long fetched = 0;
    if (!src()->get(area_, &fetched) || fetched == 0) {
        return false;
    }
    area_position_ = 0;
    area_left_ = static_cast<std::uint32_t>(fetched);
    return src()->release();
}

// A request may span several source blocks: with 4 bytes left and 10 wanted, 4 are taken, the area
// is refilled and 6 follow. Unlike read_globals(), a request that runs out has already consumed
// what was left.
bool KEL_DecodeJBIG2Engine::read_source(std::uint8_t* buffer, std::uint32_t length,
                                        std::int32_t* at_end) {
    if (length == 0) {
        *at_end = area_left_ == 0 && !refill() ? 1 : 0;
        return true;
    }
    while (length > 0) {
        if (area_left_ == 0 && !refill()) {
            return false;
        }
        const std::uint32_t taken = length < area_left_ ? length : area_left_;
        if (buffer != nullptr) {
            std::memcpy(buffer, area_ + area_position_, taken);
            buffer += taken;
        }
        area_position_ += taken;
        area_left_ -= taken;
        length -= taken;
    }
    return true;
}

void KEL_DecodeJBIG2Engine::jbf2_callback(JBF2Pdf* decoder, void* buffer, unsigned int length,
                                          void* user) {
    auto* engine = static_cast<KEL_DecodeJBIG2Engine*>(user);
    // With length 0 the decoder passes a 32-bit flag in place of a data buffer, so the same
    // pointer is read as that flag here.
    auto* at_end = length == 0 ? static_cast<std::int32_t*>(buffer) : nullptr;
    const bool served =
        engine->global_storage_ != nullptr
            ? engine->read_globals(buffer, length, at_end)
            : engine->read_source(static_cast<std::uint8_t*>(buffer), length, at_end);
    if (!served) {
        engine->input_status_ = KEL_ERROR_INVALID_DATA;
        jbf2_pdf_set_errno(decoder, JBF2_ERROR_UNEXPECTED_EOF);
    }
}

}  // namespace kel
