// MCU handler: frame geometry, the coefficient block buffer and the conversion between blocks
// and per-component sample windows.
#include <algorithm>

#include "kel/src/core/qvjpeg/source/qvjpeg_encode_kernels.h"
#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"
#include "kel/src/core/qvjpeg/source/qvjpeg_progressive.h"
#include "kel/src/core/qvjpeg/source/qvjpeg_samples_vector.h"

namespace qvjpeg {
namespace {

// The two-byte length, P, the pad byte, Y and X fill bytes 0 to 7, Nf is at 8 and the first C at
// 9, which puts the first HV at 10 and the next ones 3 bytes apart.
constexpr int kSamplingByteOffset = 10;  // frame header: Lf, P, pad, Y, X, Nf, then (C, HV, Tq)

// Rounds up: 17 over 8 gives 3, and 0 gives 0. b must not be zero.
std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// Ratios say how far a component is reduced, factors how many blocks it has, so they run in
// opposite directions: horizontal ratios 1, 2, 2 become factors 2, 1, 1. A ratio of 0 gives factor
// 0, which factors_usable then refuses.
void factors_from_ratios(qvjpeg_info* info, int n) {
    int max_r = 1, max_s = 1;
    for (int i = 0; i < n; ++i) {
        max_r = std::max<int>(max_r, info->h_ratio[i]);
        max_s = std::max<int>(max_s, info->v_ratio[i]);
    }
    for (int i = 0; i < n; ++i) {
        info->h_samp[i] = info->h_ratio[i] ? max_r / info->h_ratio[i] : 0;
        info->v_samp[i] = info->v_ratio[i] ? max_s / info->v_ratio[i] : 0;
    }
}

void factors_from_frame_header(qvjpeg_info* info, int n) {
    for (int i = 0; i < n; ++i) {
        // High nibble horizontal, low nibble vertical: 0x21 is two blocks across and one down.
        const std::uint8_t hv = info->frame_header[kSamplingByteOffset + 3 * i];
        info->h_samp[i] = hv >> 4;
        info->v_samp[i] = hv & 0x0F;
    }
}

// Factors 1 to 4 that divide the largest; anything else would size the buffers by one
// factor and count the MCUs by another.
bool factors_usable(const qvjpeg_info* info, int n, int* h_max, int* v_max) {
    *h_max = *v_max = 1;
    for (int i = 0; i < n; ++i) {
        if (info->h_samp[i] < 1 || info->h_samp[i] > 4) return false;
        if (info->v_samp[i] < 1 || info->v_samp[i] > 4) return false;
        *h_max = std::max(*h_max, info->h_samp[i]);
        *v_max = std::max(*v_max, info->v_samp[i]);
    }
    // Needs the final maxima and nonzero factors, hence a second loop. Factors 3 and 2 are each in
    // range but are refused, as 3 % 2 is 1.
    for (int i = 0; i < n; ++i) {
        if (*h_max % info->h_samp[i] != 0 || *v_max % info->v_samp[i] != 0) return false;
    }
    return true;
}

// A per-component decoder of a non-interleaved image takes a whole row of blocks per MCU.
void widen_for_component_decoder(qvjpeg_info* info, int n) {
    for (int i = 0; i < n; ++i) {
        // A width of 100 is 13 blocks; at ratio 2 that makes 7 blocks for the component. The
        // result may exceed 4, so this must run after factors_usable, not before.
        const std::uint64_t ratio = info->h_ratio[i] ? info->h_ratio[i] : 1;
        info->h_samp[i] = static_cast<std::int32_t>(ceil_div(ceil_div(info->width, 8), ratio));
    }
}

void install_mcu_functions(qvjpeg_info* info, int n, int encoder) {
    if (encoder) {
        if (n == 3) info->mcu_func = _toInterleavedMCU;
        if (n == 1) info->mcu_func = _toMCU;
        return;
    }
    if (n == 4) info->mcu_out_func = _fromInterleavedMCU;
    if (n == 3)
        info->mcu_out_func =
            info->gray_extraction ? _fromInterleavedMCU_extract_gray : _fromInterleavedMCU;
    // _fromMCU writes full 8 by 8 blocks only. A scaled single component goes through
    // _fromInterleavedMCU, which honours idct_reduction.
    if (n == 1) info->mcu_out_func = info->scale_denom == 1 ? _fromMCU : _fromInterleavedMCU;
}

int set_geometry(qvjpeg_info* info, int n, int encoder, int* h_max, int* v_max) {
    // A lone component is always one block per MCU, whatever factors the frame header gives it.
    if (n == 1) {
        info->h_samp[0] = info->v_samp[0] = 1;
    } else if (encoder) {
        factors_from_ratios(info, n);
    } else {
        factors_from_frame_header(info, n);
    }
    if (!factors_usable(info, n, h_max, v_max)) return kUnsupported;
    if (!encoder && n > 1 && info->component_index >= 0) {
        widen_for_component_decoder(info, n);
        // h_max must follow the widened factors, because _initMCUHandler divides the width by it.
        // A width of 100 at ratio 1 gives 13 blocks, and the row then counts as one MCU of 104
        // samples.
        for (int i = 0; i < n; ++i) *h_max = std::max(*h_max, info->h_samp[i]);
    }
    // The total is accumulated below, so it starts again from zero on each set-up. Factors 2x2,
    // 1x1 and 1x1 give 4 + 1 + 1 = 6.
    info->blocks_per_mcu = 0;
    for (int i = 0; i < n; ++i) {
        info->mcu_width[i] = 8 * info->h_samp[i];
        info->mcu_height[i] = 8 * info->v_samp[i];
        info->blocks_in_mcu[i] = info->h_samp[i] * info->v_samp[i];
        info->blocks_per_mcu += info->blocks_in_mcu[i];
    }
    return kOk;
}

// Uses blocks_per_mcu, mcus_per_row and mcu_rows, which must be set first. Progressive frames and
// optimising encoders keep every block of the image: 6 blocks in 4 by 3 MCUs need 72. Other
// encoders keep one MCU.
int allocate_blocks(qvjpeg_info* info, int encoder) {
    std::uint64_t capacity = static_cast<std::uint64_t>(info->blocks_per_mcu);
    const bool whole_image =
        info->frame_marker == kProgressiveMarker || (encoder && info->optimized);
    if (whole_image) {
        // Each product is checked before the next one uses it; an overflow is reported as
        // kNoMemory.
        if (!checked_size(capacity, info->mcus_per_row, &capacity) ||
            !checked_size(capacity, info->mcu_rows, &capacity))
            return kNoMemory;
    }
    if (!whole_image && !encoder)
        capacity *= static_cast<std::uint64_t>(mcus_in_block_buffer(info));
    info->block_capacity = capacity;
    info->block_cursor = encoder && info->optimized ? 0 : -1;
    if (whole_image && !encoder) return allocate_progressive_store(info, capacity);
    // One block more than block_capacity is allocated, and the capacity does not count it.
    info->blocks =
        static_cast<qvjpeg_block*>(allocate_zeroed(info, capacity + 1, sizeof(qvjpeg_block)));
    return info->blocks ? kOk : kNoMemory;
}

// One sample from a centred value: one unsigned compare for the window of the range table.
inline std::uint8_t centred_sample(const std::int32_t* range, std::int32_t v) {
    // Accepts -511 to 767. Adding 511 maps that to 0 to 1278, and anything lower turns into a huge
    // unsigned number: -512 becomes 4294967295 and yields 0. The index may be negative, so range
    // must point inside its table.
    const bool inside = static_cast<std::uint32_t>(v + 511) <= 511u + 767u;
    return inside ? static_cast<std::uint8_t>(range[v]) : 0;
}

// The blocks of one component of one MCU into its window; returns the block after them.
qvjpeg_block* component_from_mcu(const qvjpeg_info* info, const qvjpeg_window& w,
                                 qvjpeg_block* block, int component) {
    // Blocks are counted from the window, which keeps its unscaled size at every reduction: a 16
    // by 16 window is 2 by 2 blocks, and at reduction 8 only 2 by 2 samples are written.
    const std::uint64_t across = w.width / 8, down = w.lines / 8;
    const int k = info->idct_reduction[component];
    if (k == 1 || k == 2 || k == 4) {
        const auto convert = k == 1   ? blocks_to_samples8
                             : k == 2 ? blocks_to_samples4
                                      : blocks_to_samples2;
        convert(block, across, down, w.ptr, w.stride);
        return block + across * down;
    }
    // One sample per block, taken from the first coefficient alone, which must already be a
    // centred sample value here.
    if (k == 8) {
        for (std::uint64_t by = 0; by < down; ++by) {
            std::uint8_t* dst = w.ptr + by * w.stride;
            for (std::uint64_t bx = 0; bx < across; ++bx, ++block)
                dst[bx] = centred_sample(info->range_limit, block->coef[0]);
        }
        return block;
    }
    // No other reduction is chosen: the blocks are passed over.
    return block + across * down;
}

// bx and by count blocks: by = 1, bx = 2 with a stride of 32 starts at byte 8 * 32 + 16 = 272.
// Eight full rows of eight samples must be readable from there.
void samples_to_block(const qvjpeg_window& w, std::uint64_t bx, std::uint64_t by,
                      qvjpeg_block* block) {
    const std::uint8_t* src = w.ptr + (by * 8) * w.stride + bx * 8;
    if (encoder_uses_avx2()) {
        samples_to_block_avx2(src, w.stride, block->coef);
    } else {
        samples_to_block_portable(src, w.stride, block->coef);
    }
}

// Lossless frames: one sample per component is an MCU, one row of them a line.
int init_lossless_geometry(qvjpeg_info* info) {
    const int n = static_cast<int>(info->channels);
    if (n < 1 || n > 4) return kUnsupported;
    // All four entries are filled, also those beyond the channel count, but the latter get no
    // blocks, so sums over blocks_in_mcu stay right.
    for (int c = 0; c < 4; ++c) {
        info->h_samp[c] = info->v_samp[c] = 1;
        info->mcu_width[c] = info->mcu_height[c] = 1;
        info->blocks_in_mcu[c] = c < n ? 1 : 0;
    }
    info->blocks_per_mcu = n;
    info->mcus_per_row = info->width;
    info->mcu_rows = info->height;
    return kOk;
}

}  // namespace

// Needs range_limit, which _initMCUHandler sets for decoders of frames that are not lossless.
std::uint8_t _sampleFromCentred(const qvjpeg_info* info, std::int32_t v) {
    return centred_sample(info->range_limit, v);
}

// The order matters: the factors give h_max and v_max, these give the MCU counts, and the counts
// size the block buffer. A lossless frame returns early, with no blocks, conversion functions or
// range table set up.
int _initMCUHandler(qvjpeg_info* info, int encoder) {
    info->mcus_since_restart = 0;
    if (info->frame_marker == kLosslessMarker) return init_lossless_geometry(info);
    const int n = static_cast<int>(info->channels);
    if (n < 1 || n > 4) return kUnsupported;
    int h_max = 1, v_max = 1;
    const int geometry = set_geometry(info, n, encoder, &h_max, &v_max);
    if (geometry != kOk) return geometry;
    install_mcu_functions(info, n, encoder);
    // Partial MCUs at the right and bottom edges count as whole: a width of 100 with h_max = 2
    // gives 7 MCUs of 16.
    info->mcus_per_row = ceil_div(info->width, 8 * static_cast<std::uint64_t>(h_max));
    info->mcu_rows = ceil_div(info->height, 8 * static_cast<std::uint64_t>(v_max));
    const int blocks = allocate_blocks(info, encoder);
    if (blocks != kOk) return blocks;
    // The pointer is moved into the table so that centred values can index it directly; the lowest
    // accepted value, -511, reads entry 129.
    if (!encoder) info->range_limit = range_lut_ptr + 640;
    return kOk;
}

void _termMCUHandler(qvjpeg_info* info) { free_coefficient_stores(info); }

// Converts one row of blocks, as many as the window is wide, so the blocks must lie next to each
// other. The window's line count is not used.
void _fromMCU(qvjpeg_window* windows, qvjpeg_info*, qvjpeg_block* first) {
    blocks_to_samples8(first, windows[0].width / 8, 1, windows[0].ptr, windows[0].stride);
}

void _fromInterleavedMCU(qvjpeg_window* windows, qvjpeg_info* info, qvjpeg_block* first) {
    qvjpeg_block* block = first;
    const int n = static_cast<int>(info->channels);
    for (int c = 0; c < n; ++c) {
        if (info->component_index >= 0 && c != info->component_index) {
            // The skipped component's blocks still have to be stepped over, or the selected one
            // would be read from the wrong place.
            block += info->blocks_in_mcu[c];
            continue;
        }
        // The position of the next component comes from this window's size, so each window must
        // cover exactly its component's blocks in the MCU.
        block = component_from_mcu(info, windows[c], block, c);
    }
}

// Each component has its own first block, so the runs need not follow one another in memory as
// _fromInterleavedMCU requires. component_index is not looked at here.
void _fromMCURun(qvjpeg_window* windows, qvjpeg_info* info, qvjpeg_block* const* firsts) {
    if (info->mcu_out_func == _fromMCU) return _fromMCU(windows, info, firsts[0]);
    for (int c = 0; c < static_cast<int>(info->channels); ++c)
        component_from_mcu(info, windows[c], firsts[c], c);
}

void _fromInterleavedMCU_extract_gray(qvjpeg_window* windows, qvjpeg_info* info,
                                      qvjpeg_block* first) {
    // Component 0 comes first in the MCU, so its blocks start at first and the others are never
    // touched.
    component_from_mcu(info, windows[0], first, 0);
}

void _toMCU(qvjpeg_window* windows, qvjpeg_info*, qvjpeg_block* first) {
    samples_to_block(windows[0], 0, 0, first);
}

// Blocks are written component by component and row by row within each, the order
// _fromInterleavedMCU reads. A 2 by 2 component fills top left, top right, bottom left, bottom
// right. first must have room for the blocks of all windows.
void _toInterleavedMCU(qvjpeg_window* windows, qvjpeg_info* info, qvjpeg_block* first) {
    qvjpeg_block* block = first;
    for (int c = 0; c < static_cast<int>(info->channels); ++c) {
        const qvjpeg_window& w = windows[c];
        for (std::uint64_t by = 0; by < w.lines / 8; ++by) {
            for (std::uint64_t bx = 0; bx < w.width / 8; ++bx) samples_to_block(w, bx, by, block++);
        }
    }
}

}  // namespace qvjpeg
