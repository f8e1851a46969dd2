/*
 * Clips run-length coded lines to a window without expanding them to pixels. Setup turns the
 * window into inclusive row and column bounds and creates the line reader. Each execute() then
 * reads one line: above the window it is only counted, inside it the runs are clipped into
 * clipped_ and written out. The reader lives until terminate().
 */
#include "kel/src/core/crop/public/kel_cropqvrleengine.h"

#include <algorithm>

#include "kel/src/core/qvrle/public/kel_qvrleline.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"

namespace kel {

namespace {

const char* const execute_name = "KEL_CropQVRLEEngine::execute()";

}  // namespace

bool KEL_CropQVRLEEngine::check_src_condition(const KEL_Header* header) const {
    return header->encode_type() == KEL_EncodeType::qv_rle() && header->bits == 1 &&
           header->channels == 1 && header->width <= 0xFFFFFFFFu && header->height <= 0xFFFFFFFFu;
}

bool KEL_CropQVRLEEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                                   unsigned int x, unsigned int y, unsigned int width,
                                   unsigned int height) {
    static const char* const name = "KEL_CropQVRLEEngine::initiate()";
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, name, __FILE__, __LINE__);
        return false;
    }
    // The header is tested here, ahead of the base class call, because the window is compared with
    // its fields.
    if (header == nullptr || x >= header->width || height == 0 || width == 0 ||
        y >= header->height) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return false;
    }
    if (!KEL_ProcessEngine::initiate(header, src, dst)) {
        return false;
    }
    if (!check_src_condition(header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    const auto kept_columns =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(width, header->width - x));
    const auto kept_rows =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(height, header->height - y));
    // Bounds are inclusive: x 12 and width 20 in 48 columns give 12 and 31. At least one column is
    // kept and x + kept_columns is at most the image width, so neither the sum nor the subtraction
    // wraps.
    first_column_ = x;
    last_column_ = x + kept_columns - 1;
    first_row_ = y;
    last_row_ = y + kept_rows - 1;
    output_header().width = kept_columns;
    output_header().height = kept_rows;
    line_ = KEL_QVRLELine::create(manager(), src, header);
    if (line_ == nullptr) {
        return false;
    }
    // Runs with a blank column between them number at most (columns + 1) / 2, at 8 bytes each,
    // plus 8 for the end-of-line pair. 20 columns give 10 runs and 88 bytes.
    return dst->block_bytes((std::uint64_t{kept_columns} + 1) / 2 * 8 + 8);
}

bool KEL_CropQVRLEEngine::read_line() {
    if (line_->get_next_line()) {
        return true;
    }
    line_->runs.runs.clear();
    // A source without its next line is a short image, never a complete one.
    if ((manager().status().ext_code() & KEL_ERROR) == 0) {
        // Reached only if the reader has set no error, so a more exact message from it is kept.
        manager().status(KEL_ERROR_INVALID_DATA, execute_name, __FILE__, __LINE__);
    }
    return false;
}

bool KEL_CropQVRLEEngine::clip_line() {
    clipped_.runs.clear();
    clipped_.cursor = 0;
    const std::uint32_t f = first_column_;
    const std::uint32_t l = last_column_;
    for (const KEL_QVRLERun& run : line_->runs.runs) {
        // This comes before the window test, so a reversed run fails the line even when it lies
        // outside the kept columns.
        if (run.end < run.start) {
            manager().status(KEL_ERROR_INVALID_DATA, execute_name, __FILE__, __LINE__);
            return false;
        }
        if (run.start > l || run.end < f) {
            continue;
        }
        // Cutting to the window first keeps both values at f or above, so the shift cannot go
        // below zero.
        if (!clipped_.put(std::max(run.start, f) - f, std::min(run.end, l) - f)) {
            return false;
        }
    }
    return true;
}

bool KEL_CropQVRLEEngine::execute() {
    if (lines_read_ < first_row_) {
        if (!read_line()) {
            return false;
        }
        // Lines differ in length, so those above the window have to be read to find where the next
        // begins. The call succeeds without writing output.
        ++lines_read_;
        return true;
    }
    if (lines_read_ > last_row_) {
        return false;
    }
    if (!read_line() || !clip_line()) {
        return false;
    }
    ++lines_read_;
    return clipped_.write(*dst());
}

bool KEL_CropQVRLEEngine::terminate() {
    // The reader is null if setup stopped before creating it, and clearing the pointer keeps a
    // second call from destroying it twice.
    if (line_ != nullptr) {
        line_->destroy();
        line_ = nullptr;
    }
    return KEL_ProcessEngine::terminate();
}

}  // namespace kel
