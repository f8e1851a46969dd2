// The whole-image coefficient store of progressive frames. With 8-bit samples the scans
// decode into a narrow store of 16-bit coefficients: the DC coefficients of all blocks side by
// side, the AC coefficients in zig-zag order (a band is one contiguous run) of just the blocks
// that have any, and per block a mask of its non-zero AC coefficients, so that a scan touches
// only the memory it changes or reads bits for. Coefficients of valid streams always fit; the first
// value of a damaged or hostile stream that does not fit widens the store into the 32-bit blocks of
// `blocks` (every value so far copied exactly), and the scans go on there. The results are the
// same either way.
#pragma once

#include <cstdint>

#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"

namespace qvjpeg {

constexpr int kBlockCoefficients = 64;

// The whole-image store of a progressive decoder with `capacity` blocks: narrow for 8-bit
// samples (and `blocks` one MCU for the final pass), else 32-bit in `blocks`. The memory limit
// is judged by the 32-bit store, as the stream may need it.
int allocate_progressive_store(qvjpeg_info* info, std::uint64_t capacity);
// Frees the narrow store and `blocks` (of any decoder or encoder).
void free_coefficient_stores(qvjpeg_info* info);

// The narrow store: AC coefficients in blocks of 64 handed out as blocks first need them, then
// per block of the image its mask (bit k: AC coefficient k non-zero), the count of blocks
// handed out, per block of the image its block number (0: none yet) and its DC coefficient.
// A block's AC coefficients are at zig-zag indexes 1 to 63 (index 0 unused); a block whose
// mask is zero has none but zeros, and no memory of its own need be read for them.
inline std::uint64_t* narrow_masks(const qvjpeg_info* info) {
    return reinterpret_cast<std::uint64_t*>(info->narrow_coefficients +
                                            (info->block_capacity + 1) * kBlockCoefficients);
}
inline std::uint64_t* narrow_blocks_used(const qvjpeg_info* info) {
    return narrow_masks(info) + info->block_capacity + 1;
}
inline std::uint32_t* narrow_numbers(const qvjpeg_info* info) {
    return reinterpret_cast<std::uint32_t*>(narrow_blocks_used(info) + 1);
}
inline std::int16_t* narrow_dc(const qvjpeg_info* info) {
    return reinterpret_cast<std::int16_t*>(narrow_numbers(info) + info->block_capacity + 1);
}
// The AC coefficients of block `index`, which has been handed a block.
inline std::int16_t* narrow_block(const qvjpeg_info* info, std::uint64_t index) {
    return info->narrow_coefficients +
           std::uint64_t{narrow_numbers(info)[index] - 1} * kBlockCoefficients;
}

// Every narrow block copied exactly into a new 32-bit store in `blocks`, which then holds the
// coefficients alone; false (the narrow store kept) when the memory cannot be had.
bool widen_coefficient_store(qvjpeg_info* info);

// Bit k set for each non-zero coefficient k of a narrow block; the vector build, and the
// scalar one it must equal.
std::uint64_t nonzero_coefficients(const std::int16_t* block);
std::uint64_t nonzero_coefficients_scalar(const std::int16_t* block);

// The 64 coefficients of a block at 16 bits, or false (nothing written) when one does not fit;
// the vector build, and the scalar one it must equal.
bool pack_coefficients(const std::int32_t* coef, std::int16_t* narrow);
bool pack_coefficients_scalar(const std::int32_t* coef, std::int16_t* narrow);

// One block of a scan in the narrow store, unpacked for the block decoder: its first N
// coefficients (zig-zag order), the DC coefficient alone or all of them; packing them back
// renews the block's mask.
template <int N>
class NarrowBlock {
public:
    NarrowBlock(qvjpeg_info* info, std::uint64_t index, std::int32_t* coef);
    // Packs the coefficients back, or widens the store where one does not fit; the decoder's
    // status, or kNoMemory (the decode stops as at the end of the data) when the wide store
    // cannot be had.
    int store(int status);

private:
    // Into the narrow store; false (the store unchanged) when a coefficient does not fit.
    bool pack();

    qvjpeg_info* info_;
    std::uint64_t index_;
    std::int32_t* coef_;
};

// A block decoder of the current scan on the narrow store.
int decode_narrow_block(qvjpeg_info* info, std::uint64_t index, int component);

// The final pass over the MCU at the block cursor: its blocks inverse transformed in place (only
// the first component's with `first_component_only`), in the 32-bit store itself or unpacked
// from the narrow store into `blocks`; the cursor moves past them. The MCU's first block.
qvjpeg_block* transform_progressive_mcu(qvjpeg_info* info, bool first_component_only);

}  // namespace qvjpeg
