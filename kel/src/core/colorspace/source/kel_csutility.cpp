#include "kel/src/core/colorspace/public/kel_csutility.h"

namespace kel {

namespace {

// Tables are asked for only for 1-, 8- and 16-bit samples and one to four grid inputs; a
// larger request is refused rather than sized by an overflowing count.
constexpr unsigned long max_table_bits = 16;
constexpr unsigned short max_grid_inputs = 4;

std::uint64_t bytes_per_sample(unsigned long bits) { return bits / 8 == 0 ? 1 : bits / 8; }

}  // namespace

KEL_CsUtility::~KEL_CsUtility() {
    free_lut();
    free_dlut();
}

bool KEL_CsUtility::malloc_lut(unsigned long bits, unsigned long channels) {
    if (bits > max_table_bits) {
        return false;
    }
    lut_entries_ = std::uint64_t{1} << bits;
    lut_size_ = channels * lut_entries_ * bytes_per_sample(bits);
    lut_ = static_cast<unsigned char*>(manager().allocate(lut_size_));
    return lut_ != nullptr;
}

bool KEL_CsUtility::malloc_dlut(unsigned long bits, unsigned short inputs, unsigned short outputs) {
    if (bits > max_table_bits || inputs > max_grid_inputs) {
        return false;
    }
    dlut_points_ = 1;
    for (unsigned short k = 0; k < inputs; ++k) {
        dlut_points_ *= grids_1d_;
    }
    dlut_size_ = dlut_points_ * outputs * bytes_per_sample(bits);
    dlut_ = static_cast<unsigned char*>(manager().allocate(dlut_size_));
    return dlut_ != nullptr;
}

void KEL_CsUtility::free_lut() {
    manager().deallocate(lut_);
    lut_ = nullptr;
}

void KEL_CsUtility::free_dlut() {
    manager().deallocate(dlut_);
    dlut_ = nullptr;
}

}  // namespace kel
