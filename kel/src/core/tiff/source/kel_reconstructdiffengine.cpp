/*
 * Undoes horizontal differencing of 8-bit rows, one row for each execute(). Each derived
 * initiate() decides whether the header suits it and passes the verdict to initiate_lines(), which
 * records the size and resets the row counter. execute() then takes a source and a destination row
 * and lets the derived reconstruct() turn differences into running sums. No sum is carried between
 * rows.
 */
#include "kel/src/core/tiff/public/kel_reconstructdiffengine.h"

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

bool KEL_ReconstructDiffEngine::initiate_lines(const KEL_Header* header, KEL_SrcBuffer* src,
                                               KEL_DstBuffer* dst, bool accepted,
                                               const char* name) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, name, __FILE__, __LINE__);
        return false;
    }
    if (!KEL_ProcessEngine::initiate(header, src, dst)) {
        return false;
    }
    // Tested after the base initiate(), so a failure there is returned before the
    // unsupported-format status can be set.
    if (!accepted) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    width_ = header->width;
    height_ = header->height;
    rows_ = 0;
    // Only the success of the three size calculations matters here; the value left in row is not
    // used.
    std::uint64_t row = 0;
    return header->row_bytes(row) && src->block_bytes(row) && dst->block_bytes(row);
}

bool KEL_ReconstructDiffEngine::execute() {
    // Counts before working, so the call after the last row returns false without touching either
    // buffer.
    if (++rows_ > height_) {
        return false;
    }
    const unsigned char* in = src()->get(nullptr);
    if (in == nullptr) {
        return false;
    }
    unsigned char* out = dst()->get();
    if (out == nullptr) {
        // The input row is already held, so it has to be given back before leaving.
        src()->release();
        return false;
    }
    reconstruct(in, out);
    // Kept in a variable so that the destination row is released even if releasing the source
    // fails.
    const bool released = src()->release();
    return dst()->release(dst()->block_bytes()) && released;
}

bool KEL_ReconstructDiffChunkyEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                               KEL_DstBuffer* dst) {
    const bool accepted = header->palette().is_empty() &&
                          header->encode_type() == KEL_EncodeType::raw() &&
                          header->data_type() == KEL_DataType::u_integer_id && header->bits == 8 &&
                          header->channels <= 4;
    channels_ = header->channels;
    return initiate_lines(header, src, dst, accepted,
                          "KEL_ReconstructDiffChunkyEngine::initiate()");
}

void KEL_ReconstructDiffChunkyEngine::reconstruct(const unsigned char* in,
                                                  unsigned char* out) const {
    const std::uint64_t c = channels_;
    const std::uint64_t bytes = width_ * c;
    // The first pixel has no left neighbour and is stored as it is. The test against bytes covers
    // a width of 0.
    for (std::uint64_t i = 0; i < bytes && i < c; ++i) {
        out[i] = in[i];
    }
    // Adds the same channel of the pixel before, modulo 256. With 3 channels, 10 followed by a
    // difference of 250 gives 260, stored as 4.
    for (std::uint64_t i = c; i < bytes; ++i) {
        out[i] = static_cast<unsigned char>(in[i] + out[i - c]);
    }
}

bool KEL_ReconstructDiffPlanarEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                               KEL_DstBuffer* dst) {
    const bool accepted = header->palette().is_empty() &&
                          header->data_type() == KEL_DataType::u_integer_id && header->bits == 8 &&
                          header->channels == 1 && header->color_type() != nullptr &&
                          header->color_type()->channels_is_valid(1) &&
                          header->encode_type() == KEL_EncodeType::raw();
    return initiate_lines(header, src, dst, accepted,
                          "KEL_ReconstructDiffPlanarEngine::initiate()");
}

void KEL_ReconstructDiffPlanarEngine::reconstruct(const unsigned char* in,
                                                  unsigned char* out) const {
    // An empty row has no first byte to copy.
    if (width_ == 0) {
        return;
    }
    out[0] = in[0];
    for (std::uint64_t x = 1; x < width_; ++x) {
        out[x] = static_cast<unsigned char>(out[x - 1] + in[x]);
    }
}

}  // namespace kel
