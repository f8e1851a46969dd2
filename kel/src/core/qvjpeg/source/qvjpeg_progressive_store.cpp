// The narrow and the 32-bit coefficient store of progressive frames and the widening from one
// to the other.
#include "kel/src/core/qvjpeg/source/qvjpeg_progressive.h"

namespace qvjpeg {
namespace {

std::int16_t* narrow_block(const qvjpeg_info* info, std::uint64_t index) {
    return info->narrow_coefficients + index * kBlockCoefficients;
}

void unpack(const std::int16_t* narrow, qvjpeg_block* block) {
    for (int k = 0; k < kBlockCoefficients; ++k) block->coef[kZigzagOrder[k]] = narrow[k];
    block->eob = 0;
}

// Every narrow block into a new 32-bit store, which takes the place of the final pass's MCU.
bool widen(qvjpeg_info* info) {
    const std::uint64_t count = info->block_capacity + 1;
    auto* wide = static_cast<qvjpeg_block*>(allocate_zeroed(info, count, sizeof(qvjpeg_block)));
    if (!wide) return false;
    for (std::uint64_t i = 0; i < count; ++i) unpack(narrow_block(info, i), wide + i);
    free_coefficient_stores(info);
    info->blocks = wide;
    return true;
}

}  // namespace

int allocate_progressive_store(qvjpeg_info* info, std::uint64_t capacity) {
    std::uint64_t wide_bytes = 0;
    if (!checked_size(capacity + 1, sizeof(qvjpeg_block), &wide_bytes)) return kNoMemory;
    if (info->bits_stored <= 8) {
        info->narrow_coefficients = static_cast<std::int16_t*>(
            allocate_zeroed(info, (capacity + 1) * kBlockCoefficients, sizeof(std::int16_t)));
        if (!info->narrow_coefficients) return kNoMemory;
        capacity = static_cast<std::uint64_t>(info->blocks_per_mcu);
    }
    info->blocks =
        static_cast<qvjpeg_block*>(allocate_zeroed(info, capacity + 1, sizeof(qvjpeg_block)));
    return info->blocks ? kOk : kNoMemory;
}

void free_coefficient_stores(qvjpeg_info* info) {
    qvjpeg_free(info, info->narrow_coefficients);
    info->narrow_coefficients = nullptr;
    qvjpeg_free(info, info->blocks);
    info->blocks = nullptr;
}

NarrowBlock::NarrowBlock(qvjpeg_info* info, std::uint64_t index, int first, int last,
                         std::int32_t* coef)
    : info_(info), index_(index), first_(first), last_(last), coef_(coef) {
    const std::int16_t* narrow = narrow_block(info, index);
    for (int k = first; k <= last; ++k) coef[k] = narrow[k];
}

int NarrowBlock::store(int status) {
    bool fits = true;
    for (int k = first_; k <= last_; ++k) fits &= coef_[k] == static_cast<std::int16_t>(coef_[k]);
    if (fits) {
        std::int16_t* narrow = narrow_block(info_, index_);
        for (int k = first_; k <= last_; ++k) narrow[k] = static_cast<std::int16_t>(coef_[k]);
        return status;
    }
    if (!widen(info_)) return kNoMemory;
    qvjpeg_block* block = info_->blocks + index_;
    for (int k = first_; k <= last_; ++k) block->coef[kZigzagOrder[k]] = coef_[k];
    return status;
}

qvjpeg_block* progressive_output_blocks(qvjpeg_info* info, int count) {
    const std::uint64_t cursor = static_cast<std::uint64_t>(info->block_cursor);
    if (!info->narrow_coefficients) return info->blocks + cursor;
    for (int b = 0; b < count; ++b) unpack(narrow_block(info, cursor + b), info->blocks + b);
    return info->blocks;
}

}  // namespace qvjpeg
