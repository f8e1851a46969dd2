/*
 * Decodes LZW data from a storage into raw rows, one row per execute() call. The option carries
 * the settings, initiate() turns them into a decoder bound to the engine's storage, and execute()
 * lets that decoder write straight into the destination buffer's blocks. initiate() must succeed
 * first, since it creates the decoder and fixes the row size; terminate() gives the decoder up.
 */
#include "kel/src/core/lzw/public/kel_decodelzwengine.h"

#include <cstring>

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/wrapper/lzw/public/kel_lzwdecoder.h"

namespace kel {

KEL_DecodeLZWOption::KEL_DecodeLZWOption(KEL_Manager& manager, std::uint64_t data_size, bool tiff,
                                         KEL_Endian::EndianType endian, bool recover_diff,
                                         std::uint32_t rows_per_strip,
                                         const KEL_Vector<unsigned int>* strip_byte_counts)
    : KEL_DecodeOption(manager),
      data_size_(data_size),
      tiff_(tiff),
      endian_(endian),
      recover_diff_(recover_diff),
      rows_per_strip_(rows_per_strip),
      strip_byte_counts_(manager) {
    if (strip_byte_counts != nullptr) {
        strip_byte_counts_ = *strip_byte_counts;
    }
}

bool KEL_DecodeLZWOption::copy_from(const KEL_DecodeLZWOption& other) {
    data_size_ = other.data_size_;
    tiff_ = other.tiff_;
    endian_ = other.endian_;
    recover_diff_ = other.recover_diff_;
    rows_per_strip_ = other.rows_per_strip_;
    strip_byte_counts_ = other.strip_byte_counts_;
    return true;
}

bool KEL_DecodeLZWOption::is_valid() const {
    return endian_ == KEL_Endian::big || endian_ == KEL_Endian::little;
}

bool KEL_DecodeLZWEngine::initiate(KEL_InputStorage* storage, const KEL_Header* header,
                                   KEL_DstBuffer* dst, const KEL_DecodeLZWOption& option) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, "KEL_DecodeLZWEngine::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    // The read engine's initiate() also makes the engine depend on the storage.
    if (!KEL_ReadEngine::initiate(storage, header, dst)) {
        return false;
    }
    rows_per_strip_ = option.rows_per_strip();
    decoder_ = KEL_LZWWrapper::create_lzwdecoder(manager(), this->storage(), option.data_size(),
                                                 option.endian(), option.is_tiff(),
                                                 option.strip_byte_counts());
    if (decoder_ == nullptr) {
        return false;
    }
    // Bits are rounded up to whole bytes: 10 one-bit samples give (10 + 7) / 8 = 2. The buffer's
    // block gets the same size, because execute() fills one block with one row.
    row_bytes_ = (header->width * header->channels * header->bits + 7) / 8;
    return dst->block_bytes(row_bytes_);
}

bool KEL_DecodeLZWEngine::execute() {
    if (rows_ >= header()->height) {
        return false;
    }
    // The strip changes only when another row is needed, so no strip is opened after the last row.
    // With 2 rows per strip and height 5, next_strip() runs before the third and fifth rows; with
    // 0 it never runs. Clearing the counter here keeps a retry after a failed get() from skipping
    // a strip.
    if (rows_per_strip_ != 0 && strip_rows_ >= rows_per_strip_) {
        strip_rows_ = 0;
        decoder_->next_strip();
    }
    unsigned char* row = dst()->get();
    if (row == nullptr) {
        return false;
    }
    unsigned long length = row_bytes_;
    if (!decoder_->process(row, length)) {
        // After a failure the length tells two cases apart: nonzero stops with an error and the
        // row is not counted, while zero keeps the row, so the image can still reach its full
        // height.
        if (length != 0) {
            manager().status(KEL_ERROR_INVALID_DATA, "KEL_DecodeLZWEngine::execute()", __FILE__,
                             __LINE__);
            return false;
        }
        // The data ended early: the row is filled with a mid-gray byte.
        std::memset(row, 0x7F, row_bytes_);
        manager().status(KEL_WARNING_INVALID_DATA, "KEL_DecodeLZWEngine::execute()", __FILE__,
                         __LINE__);
    }
    ++rows_;
    ++strip_rows_;
    return dst()->release(row_bytes_);
}

bool KEL_DecodeLZWEngine::terminate() {
    if (decoder_ != nullptr) {
        // The pointer is cleared afterwards so that a second call does not destroy the decoder
        // twice.
        decoder_->destroy();
        decoder_ = nullptr;
    }
    return KEL_BufferOutputEngine::terminate();
}

}  // namespace kel
