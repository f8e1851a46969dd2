/*
 * Expands 4:2:0 units, each four Y samples and one Cb Cr pair, to full pixels. A unit row covers
 * two output rows, so one read fills both: the upper goes to the caller's row, the lower waits in
 * lower_row_ for the next call. The base class has to be initiated first, since it sets the
 * row_bytes_ that sizes lower_row_.
 */
#include "kel/src/core/tiff/public/kel_upsamplechroma420engine.h"

#include <cstring>

#include "kel/src/core/tiff/source/kel_upsamplepixels.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

bool KEL_UpsampleChroma420Engine::initiate(KEL_InputStorage* storage, const KEL_Header* header,
                                           KEL_DstBuffer* dst) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, "KEL_UpsampleChroma420Engine::initiate()",
                         __FILE__, __LINE__);
        return false;
    }
    if (!KEL_UpsampleChromaEngine::initiate(storage, header, dst)) {
        return false;
    }
    lower_row_ = static_cast<unsigned char*>(manager().allocate(row_bytes_));
    return lower_row_ != nullptr;
}

bool KEL_UpsampleChroma420Engine::terminate() {
    manager().deallocate(lower_row_);
    lower_row_ = nullptr;
    return KEL_UpsampleChromaEngine::terminate();
}

unsigned long KEL_UpsampleChroma420Engine::line_bytes(unsigned long width) const {
    return (width + width % 2) * 3;
}

bool KEL_UpsampleChroma420Engine::upsample(unsigned char* row) {
    // Odd rows read no input. A page of height 3 reads two unit rows, and the lower row of the
    // second is not handed on.
    if (rows_produced_ % 2 != 0) {
        std::memcpy(row, lower_row_, row_bytes_);
        return true;
    }
    unsigned char* const rows[2] = {row, lower_row_};
    const std::uint64_t units = read_units(rows, 2);
    const unsigned char* in = this->units();
    unsigned char* lower = lower_row_;
    for (std::uint64_t u = 0; u < units; ++u, in += 6, row += 6, lower += 6) {
        // A full row ends with its last unit, where the 8-byte store would run two bytes over.
        if (u + 1 < units) {
            upsample::put_pair_over(row, in[0], in[1], in + 4);
            upsample::put_pair_over(lower, in[2], in[3], in + 4);
        } else {
            upsample::put_pair(row, in[0], in[1], in + 4);
            upsample::put_pair(lower, in[2], in[3], in + 4);
        }
    }
    return units == units_per_row();
}

}  // namespace kel
