/*
 * Holds the row loop shared by the chroma upsamplers, and the 4:2:2 and 4:1:1 forms. initiate()
 * checks the header, sizes the buffers and allocates one row of units; each execute() then lets
 * upsample() fill a destination row from read_units(). Rows are built at a width rounded up to
 * whole units but released at the real width. A short read zeroes the rest of the row, records a
 * warning and ends the page.
 */
#include "kel/src/core/tiff/public/kel_upsamplechromaengine.h"

#include <cstring>

#include "kel/src/core/tiff/source/kel_upsamplepixels.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/io/public/kel_stream.h"

namespace kel {

bool KEL_UpsampleChromaEngine::check_src_condition(const KEL_Header* header) const {
    // The input is packed units, not pixels, so a stream marked raw is refused. The colour type is
    // not looked at.
    return header != nullptr && header->bits == 8 && header->channels == 3 &&
           header->encode_type() == KEL_EncodeType::unknown();
}

bool KEL_UpsampleChromaEngine::initiate(KEL_InputStorage* storage, const KEL_Header* header,
                                        KEL_DstBuffer* dst) {
    static const char* const name = "KEL_UpsampleChromaEngine::initiate()";
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, name, __FILE__, __LINE__);
        return false;
    }
    if (!check_src_condition(header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    if (!KEL_ReadEngine::initiate(storage, header, dst)) {
        return false;
    }
    // 3 x width must fit before the unit-rounded sizes are taken from it.
    std::uint64_t out_row = 0;
    if (!output_header().row_bytes(out_row)) {
        return false;
    }
    // Rounds up: width 5 with two pixels a unit gives 3 units, and a row of 6 pixels or 18 bytes.
    units_per_row_ = (header->width + unit_pixels_ - 1) / unit_pixels_;
    row_bytes_ = line_bytes(header->width);
    // The block takes the rounded size, since upsample() writes the last unit whole even when the
    // width ends inside it.
    if (!output_header().encode_type(KEL_EncodeType::raw()) || !dst->block_bytes(row_bytes_)) {
        return false;
    }
    units_ = static_cast<unsigned char*>(manager().allocate(units_per_row_ * unit_bytes_));
    return units_ != nullptr;
}

bool KEL_UpsampleChromaEngine::terminate() {
    manager().deallocate(units_);
    units_ = nullptr;
    return KEL_ReadEngine::terminate();
}

std::uint64_t KEL_UpsampleChromaEngine::read_units(unsigned char* const* rows, unsigned n_rows) {
    const std::uint64_t want = units_per_row_ * unit_bytes_;
    const long got = storage()->read(units_, static_cast<long>(want));
    // A unit that is only partly there does not count: 6 bytes of 4-byte units give one. An error
    // or end of data gives none.
    const std::uint64_t whole = got > 0 ? static_cast<std::uint64_t>(got) / unit_bytes_ : 0;
    if (whole < units_per_row_) {
        // Each row takes unit_pixels_ pixels from a unit. With one of three two-pixel units read,
        // bytes 6 to 17 of each row are cleared.
        const std::uint64_t filled = whole * unit_pixels_ * 3;
        for (unsigned r = 0; r < n_rows; ++r) {
            std::memset(rows[r] + filled, 0, row_bytes_ - filled);
        }
    }
    return whole;
}

bool KEL_UpsampleChromaEngine::execute() {
    if (rows_produced_ >= output_header().height) {
        return false;
    }
    unsigned char* row = dst()->get();
    if (row == nullptr) {
        return false;
    }
    const bool complete = upsample(row);
    std::uint64_t out_row = 0;
    output_header().row_bytes(out_row);
    // Width 5 releases 15 of the 18 bytes, which leaves the padding pixel behind.
    if (!dst()->release(out_row)) {
        return false;
    }
    if (!complete) {
        // The page was cut short: what is handed on is a partial row, and the chain ends.
        manager().status(KEL_WARNING_INVALID_DATA, "KEL_UpsampleChromaEngine::execute()", __FILE__,
                         __LINE__);
        return false;
    }
    // Counted after upsample(), because the 4:2:0 form tells by an even or odd count whether to
    // read units or use its kept row.
    ++rows_produced_;
    return true;
}

unsigned long KEL_UpsampleChroma422Engine::line_bytes(unsigned long width) const {
    return (width + width % 2) * 3;
}

bool KEL_UpsampleChroma422Engine::upsample(unsigned char* row) {
    const std::uint64_t units = read_units(&row, 1);
    const unsigned char* in = this->units();
    for (std::uint64_t u = 0; u < units; ++u, in += 4, row += 6) {
        // Only the last pair needs the exact six-byte store; behind the others the next pair
        // overwrites the two extra bytes.
        if (u + 1 < units) {
            upsample::put_pair_over(row, in[0], in[1], in + 2);
        } else {
            upsample::put_pair(row, in[0], in[1], in + 2);
        }
    }
    return units == units_per_row();
}

unsigned long KEL_UpsampleChroma411Engine::line_bytes(unsigned long width) const {
    // Width 7 rounds up to 2 units of 4 pixels, so 24 bytes.
    return ((width + 3) / 4) * 12;
}

bool KEL_UpsampleChroma411Engine::upsample(unsigned char* row) {
    const std::uint64_t units = read_units(&row, 1);
    const unsigned char* in = this->units();
    for (std::uint64_t u = 0; u < units; ++u, in += 6, row += 12) {
        // The first pair can use the 8-byte store even in the last unit, since the unit's own
        // second pair follows it.
        upsample::put_pair_over(row, in[0], in[1], in + 4);
        if (u + 1 < units) {
            upsample::put_pair_over(row + 6, in[2], in[3], in + 4);
        } else {
            upsample::put_pair(row + 6, in[2], in[3], in + 4);
        }
    }
    return units == units_per_row();
}

}  // namespace kel
