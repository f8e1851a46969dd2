// The narrow and the 32-bit coefficient store of progressive frames and the widening from one
// to the other.
#include "kel/src/core/qvjpeg/source/qvjpeg_progressive.h"
#include "kel/src/core/qvjpeg/source/qvjpeg_idct_vector.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace qvjpeg {
namespace {

// Zeros, then the non-zero coefficients (few in most blocks) to their natural places.
void unpack(const std::int16_t* narrow, qvjpeg_block* block) {
    std::memset(block, 0, sizeof(qvjpeg_block));
    for (std::uint64_t todo = nonzero_coefficients(narrow); todo != 0; todo &= todo - 1) {
        const int k = __builtin_ctzll(todo);
        block->coef[kZigzagOrder[k]] = narrow[k];
    }
}

}  // namespace

// The 32-bit store takes the place of the final pass's MCU.
bool widen_coefficient_store(qvjpeg_info* info) {
    const std::uint64_t count = info->block_capacity + 1;
    auto* wide = static_cast<qvjpeg_block*>(allocate_zeroed(info, count, sizeof(qvjpeg_block)));
    if (!wide) return false;
    for (std::uint64_t i = 0; i < count; ++i) unpack(narrow_block(info, i), wide + i);
    free_coefficient_stores(info);
    info->blocks = wide;
    return true;
}

std::uint64_t nonzero_coefficients_scalar(const std::int16_t* block) {
    std::uint64_t mask = 0;
    for (int k = 0; k < kBlockCoefficients; ++k)
        mask |= static_cast<std::uint64_t>(block[k] != 0) << k;
    return mask;
}

#ifdef __SSE2__
// Sixteen coefficients at a time: compared with zero, packed to bytes, one bit each.
std::uint64_t nonzero_coefficients(const std::int16_t* block) {
    const auto* p = reinterpret_cast<const __m128i*>(block);
    const __m128i zero = _mm_setzero_si128();
    std::uint64_t zeros = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i low = _mm_cmpeq_epi16(_mm_loadu_si128(p + 2 * i), zero);
        const __m128i high = _mm_cmpeq_epi16(_mm_loadu_si128(p + 2 * i + 1), zero);
        const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
        zeros |= static_cast<std::uint64_t>(bits) << (16 * i);
    }
    return ~zeros;
}
#else
std::uint64_t nonzero_coefficients(const std::int16_t* block) {
    return nonzero_coefficients_scalar(block);
}
#endif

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

template <int N>
NarrowBlock<N>::NarrowBlock(qvjpeg_info* info, std::uint64_t index, std::int32_t* coef)
    : info_(info), index_(index), coef_(coef) {
    const std::int16_t* narrow = narrow_block(info, index);
    for (int k = 0; k < N; ++k) coef[k] = narrow[k];
}

template <int N>
int NarrowBlock<N>::store(int status) {
    bool fits = true;
    for (int k = 0; k < N; ++k) fits &= coef_[k] == static_cast<std::int16_t>(coef_[k]);
    if (fits) {
        std::int16_t* narrow = narrow_block(info_, index_);
        for (int k = 0; k < N; ++k) narrow[k] = static_cast<std::int16_t>(coef_[k]);
        return status;
    }
    if (!widen_coefficient_store(info_)) return kNoMemory;
    qvjpeg_block* block = info_->blocks + index_;
    for (int k = 0; k < N; ++k) block->coef[kZigzagOrder[k]] = coef_[k];
    return status;
}

template class NarrowBlock<1>;
template class NarrowBlock<kBlockCoefficients>;

namespace {

// The full-size fast inverse DCT of a narrow block into `block`, as the transform of the
// unpacked block gives it: dequantised in 64 bits for the non-zero coefficients only, the
// vector transform where every product fits 32 bits and the lanes take the block, else the
// scalar transform of the unpacked coefficients.
void transform_narrow_block(qvjpeg_info* info, const std::int16_t* narrow, qvjpeg_block* block,
                            int component) {
    const std::int32_t* dequant = info->dequantize + 64 * info->qtable_index[component];
    std::memset(block, 0, sizeof(qvjpeg_block));
    std::int64_t outside = 0;
    for (std::uint64_t todo = nonzero_coefficients(narrow); todo != 0; todo &= todo - 1) {
        const int k = __builtin_ctzll(todo), z = kZigzagOrder[k];
        const std::int64_t p = std::int64_t{narrow[k]} * dequant[z];
        block->coef[z] = static_cast<std::int32_t>(p);
        outside |= (p + (std::int64_t{1} << 31)) >> 32;
    }
    if (outside == 0 && idct_fast_lanes(block->coef)) return;
    unpack(narrow, block);
    idct_fast_scalar(block->coef, dequant);
}

void transform_block(qvjpeg_info* info, qvjpeg_block* block, int component, bool transform) {
    const std::uint64_t index = static_cast<std::uint64_t>(info->block_cursor);
    if (!info->narrow_coefficients) {
        if (transform) _idctWithDequantize(info, block, component);
        return;
    }
    const std::int16_t* narrow = narrow_block(info, index);
    if (transform && info->idct_reduction[component] <= 1) {
        transform_narrow_block(info, narrow, block, component);
        return;
    }
    unpack(narrow, block);
    if (transform) _idctWithDequantize(info, block, component);
}

}  // namespace

qvjpeg_block* transform_progressive_mcu(qvjpeg_info* info, bool first_component_only) {
    qvjpeg_block* first = info->narrow_coefficients
                              ? info->blocks
                              : info->blocks + static_cast<std::uint64_t>(info->block_cursor);
    qvjpeg_block* block = first;
    for (int c = 0; c < static_cast<int>(info->channels); ++c) {
        const bool transform = !first_component_only || c == 0;
        for (int b = 0; b < info->blocks_in_mcu[c]; ++b, ++block, ++info->block_cursor)
            transform_block(info, block, c, transform);
    }
    return first;
}

}  // namespace qvjpeg
