/*
 * Feeds coded blocks from a source buffer to the PDF storage and writes out what the storage gives
 * back. initiate() checks that the coding is one the writer takes and starts the page; execute()
 * then follows the storage's return codes, which say whether to write output, convert or supply
 * input. The current output block and its length are members, so they last from one execute() to
 * the next. terminate() gives back the held source block and ends the page.
 */
#include "kel/src/qvextension/pdf/public/kel_writepdfcodeengine.h"

#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/manager/public/kel_manager.h"
#include "kel/src/qvextension/pdf/public/kel_writepdfstorageimplcore.h"

namespace kel {

namespace {

constexpr const char* kExecute = "KEL_WritePDFCodeEngine::execute()";
constexpr const char* kInitiate = "KEL_WritePDFCodeEngine::initiate()";

bool is_rgb(const KEL_ColorType* c) {
    return c == KEL_ColorType::s_rgb() || c == KEL_ColorType::adobe_rgb();
}

}  // namespace

// What passes depends on palette, depth, colour and coding together. For example, 8-bit sRGB
// passes as Flate with a palette, but without one only as a layered qv_mrcs stream.
bool KEL_WritePDFCodeEngine::check_src_condition(const KEL_Header* header) const {
    if (header == nullptr || header->data_type() != KEL_DataType::u_integer_id) return false;
    const KEL_ColorType* c = header->color_type();
    const KEL_EncodeType* e = header->encode_type();
    if (!header->palette().is_empty()) {
        return (header->bits == 8 || header->bits == 1) && e == KEL_EncodeType::flate() &&
               (c == KEL_ColorType::gray() || is_rgb(c) || c == KEL_ColorType::cmyk());
    }
    if (header->bits == 8) {
        if (c == KEL_ColorType::gray() || c == KEL_ColorType::ycbcr()) {
            return e == KEL_EncodeType::jpeg() || e == KEL_EncodeType::qv_mrcs();
        }
        if (is_rgb(c)) return e == KEL_EncodeType::qv_mrcs();
        return c == KEL_ColorType::cmyk() && e == KEL_EncodeType::flate();
    }
    if (header->bits == 1) {
        // Fax-coded pages must be gray_reverse; plain gray at one bit is refused.
        if (c == KEL_ColorType::gray_reverse()) {
            return e == KEL_EncodeType::mh() || e == KEL_EncodeType::mmr();
        }
        return c == KEL_ColorType::cmyk() && e == KEL_EncodeType::flate();
    }
    return false;
}

bool KEL_WritePDFCodeEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                      KEL_WritePDFStorage* storage,
                                      const KEL_PDFAttributes& attributes) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, kInitiate, __FILE__, __LINE__);
        return false;
    }
    if (!KEL_WriteEngine::initiate(header, src, storage)) return false;
    if (!check_src_condition(header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, kInitiate, __FILE__, __LINE__);
        return false;
    }
    storage_ = static_cast<KEL_WritePDFStorageImplCore*>(storage);
    // Copied first, so the pointer given to start_page() refers to the engine's own member and not
    // to the caller's object, which may be a temporary.
    attributes_ = attributes;
    int block = 0;
    if (!storage_->start_page(header, &attributes_, block)) return false;
    // Kept so that terminate() can tell whether this page is still the storage's current one.
    page_ = storage_->page_serial();
    // The storage sets the block size. It is tested as a signed number first, since a negative one
    // would turn into a huge unsigned size.
    return block > 0 && src->block_bytes(static_cast<unsigned long>(block));
}

// Latches the failure, so later calls of execute() return false at once; the false result lets
// callers report and leave in one statement.
bool KEL_WritePDFCodeEngine::failure(unsigned int code) {
    failed_ = true;
    manager().status(code, kExecute, __FILE__, __LINE__);
    return false;
}

bool KEL_WritePDFCodeEngine::execute() {
    using Core = KEL_WritePDFStorageImplCore;
    if (failed_ || storage_ == nullptr || storage_->state() == Core::page_data_ended) return false;
    // Each call asks the storage where it stands, because the last one may have left output behind
    // after buffer_end().
    int r = storage_->get_data();
    if (Core::failed(r)) return failure(KEL_ERROR);
    for (;;) {
        if (r == Core::kOutputWaiting) {
            // A storage that took less will take no more: stop here.
            if (length_ > 0 &&
                storage_->write(static_cast<const unsigned char*>(block_), length_) != length_) {
                return failure(KEL_ERROR_IO_ERROR);
            }
            r = storage_->get_data();
            if (Core::failed(r)) return failure(KEL_ERROR);
        } else if (r == Core::kConvert) {
            r = storage_->convert_data(&block_, &length_);
            if (Core::failed(r)) return failure(KEL_ERROR);
        } else if (r == Core::kInputWanted) {
            // The block lent to put_data() is held until the storage asks for more, and only then
            // released and replaced.
            if (holds_block_ && !src()->release()) return false;
            holds_block_ = false;
            unsigned long n = 0;
            const unsigned char* data = src()->get(&n);
            if (data != nullptr) {
                holds_block_ = true;
                r = storage_->put_data(const_cast<unsigned char*>(data), static_cast<int>(n));
                if (Core::failed(r)) return failure(KEL_ERROR);
            } else {
                // The source has no more data: the storage is told so, and true asks for another
                // call, which picks up whatever is left.
                r = storage_->buffer_end(&block_, &length_);
                if (Core::failed(r)) return failure(KEL_ERROR);
                return true;
            }
        } else {
            return false;
        }
    }
}

bool KEL_WritePDFCodeEngine::terminate() {
    bool ok = true;
    if (holds_block_) ok = src()->release();
    // A failed release does not cut the clean-up short: end_page() and the base terminate() stand
    // before ok in their expressions, so they still run.
    holds_block_ = false;
    // A later page may have ended this one already.
    if (storage_ != nullptr && storage_->page_serial() == page_) ok = storage_->end_page() && ok;
    // With no storage a later execute() returns false, and a second terminate() does not end the
    // page again.
    storage_ = nullptr;
    return KEL_WriteEngine::terminate() && ok;
}

}  // namespace kel
