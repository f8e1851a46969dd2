// The narrow and the 32-bit coefficient store of progressive frames and the widening from one
// to the other.
#include <cstring>

#include "kel/src/core/qvjpeg/source/qvjpeg_idct_vector.h"
#include "kel/src/core/qvjpeg/source/qvjpeg_progressive.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace qvjpeg {
namespace {

// Zeros, then the DC and the non-zero AC coefficients (few in most blocks) to their natural
// places.
void unpack(const qvjpeg_info* info, std::uint64_t index, qvjpeg_block* block) {
    std::memset(block, 0, sizeof(qvjpeg_block));
    block->coef[0] = narrow_dc(info)[index];
    const std::uint64_t mask = narrow_masks(info)[index];
    if (mask == 0) return;
    const std::int16_t* narrow = narrow_block(info, index);
    for (std::uint64_t todo = mask; todo != 0; todo &= todo - 1) {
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
    for (std::uint64_t i = 0; i < count; ++i) unpack(info, i, wide + i);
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

bool pack_coefficients_scalar(const std::int32_t* coef, std::int16_t* narrow) {
    std::uint32_t outside = 0;
    for (int k = 0; k < kBlockCoefficients; ++k)
        outside |= (static_cast<std::uint32_t>(coef[k]) + 32768u) >> 16;
    if (outside != 0) return false;
    for (int k = 0; k < kBlockCoefficients; ++k) narrow[k] = static_cast<std::int16_t>(coef[k]);
    return true;
}

#ifdef __SSE2__
// Eight coefficients at a time: offset into the unsigned 16-bit range to test them, packed
// with saturation (exact once they fit).
bool pack_coefficients(const std::int32_t* coef, std::int16_t* narrow) {
    const auto* in = reinterpret_cast<const __m128i*>(coef);
    const __m128i offset = _mm_set1_epi32(32768);
    __m128i outside = _mm_setzero_si128();
    for (int i = 0; i < kBlockCoefficients / 4; ++i)
        outside = _mm_or_si128(outside, _mm_add_epi32(_mm_loadu_si128(in + i), offset));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_srli_epi32(outside, 16), _mm_setzero_si128())) !=
        0xFFFF)
        return false;
    auto* out = reinterpret_cast<__m128i*>(narrow);
    for (int i = 0; i < kBlockCoefficients / 8; ++i)
        _mm_storeu_si128(
            out + i, _mm_packs_epi32(_mm_loadu_si128(in + 2 * i), _mm_loadu_si128(in + 2 * i + 1)));
    return true;
}
#else
bool pack_coefficients(const std::int32_t* coef, std::int16_t* narrow) {
    return pack_coefficients_scalar(coef, narrow);
}
#endif

int allocate_progressive_store(qvjpeg_info* info, std::uint64_t capacity) {
    std::uint64_t wide_bytes = 0;
    if (!checked_size(capacity + 1, sizeof(qvjpeg_block), &wide_bytes)) return kNoMemory;
    if (info->bits_stored <= 8) {
        // The AC blocks are left unset (their pages untouched) until handed out and written
        // whole; the rest starts at zero.
        constexpr std::uint64_t kAcBytes = kBlockCoefficients * sizeof(std::int16_t);
        constexpr std::uint64_t kZeroedBytes =
            sizeof(std::uint64_t) + sizeof(std::uint32_t) + sizeof(std::int16_t);
        std::uint64_t bytes = 0;
        if (!checked_size(capacity + 1, kAcBytes + kZeroedBytes, &bytes)) return kNoMemory;
        bytes += sizeof(std::uint64_t);
        info->narrow_coefficients = static_cast<std::int16_t*>(qvjpeg_malloc(info, bytes));
        if (!info->narrow_coefficients) return kNoMemory;
        std::memset(narrow_masks(info), 0, (capacity + 1) * kZeroedBytes + sizeof(std::uint64_t));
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
    coef[0] = narrow_dc(info)[index];
    if (narrow_masks(info)[index] != 0) {
        const std::int16_t* narrow = narrow_block(info, index);
        for (int k = 1; k < N; ++k) coef[k] = narrow[k];
    } else {
        for (int k = 1; k < N; ++k) coef[k] = 0;
    }
}

template <>
bool NarrowBlock<1>::pack() {
    if (coef_[0] != static_cast<std::int16_t>(coef_[0])) return false;
    narrow_dc(info_)[index_] = static_cast<std::int16_t>(coef_[0]);
    return true;
}

// Into the block's AC block, or into the next free one, which it keeps if any is non-zero.
template <>
bool NarrowBlock<kBlockCoefficients>::pack() {
    std::uint32_t& number = narrow_numbers(info_)[index_];
    std::uint64_t& used = *narrow_blocks_used(info_);
    std::int16_t* narrow = number != 0 ? narrow_block(info_, index_)
                                       : info_->narrow_coefficients + used * kBlockCoefficients;
    if (!pack_coefficients(coef_, narrow)) return false;
    narrow_dc(info_)[index_] = narrow[0];
    narrow[0] = 0;
    const std::uint64_t mask = nonzero_coefficients(narrow);
    narrow_masks(info_)[index_] = mask;
    if (number == 0 && mask != 0) number = static_cast<std::uint32_t>(++used);
    return true;
}

template <int N>
int NarrowBlock<N>::store(int status) {
    if (pack()) return status;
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
void transform_narrow_block(qvjpeg_info* info, std::uint64_t index, qvjpeg_block* block,
                            int component) {
    const std::int32_t* dequant = info->dequantize + 64 * info->qtable_index[component];
    const std::int64_t dc = std::int64_t{narrow_dc(info)[index]} * dequant[0];
    const std::uint64_t mask = narrow_masks(info)[index];
    if (mask == 0) {
        // Both passes of either transform carry a lone DC value to every sample.
        const auto sample = static_cast<std::int32_t>(dc >> 13);
        for (std::int32_t& c : block->coef) c = sample;
        block->eob = 0;
        return;
    }
    std::memset(block, 0, sizeof(qvjpeg_block));
    block->coef[0] = static_cast<std::int32_t>(dc);
    std::int64_t outside = (dc + (std::int64_t{1} << 31)) >> 32;
    const std::int16_t* narrow = narrow_block(info, index);
    for (std::uint64_t todo = mask; todo != 0; todo &= todo - 1) {
        const int k = __builtin_ctzll(todo), z = kZigzagOrder[k];
        const std::int64_t p = std::int64_t{narrow[k]} * dequant[z];
        block->coef[z] = static_cast<std::int32_t>(p);
        outside |= (p + (std::int64_t{1} << 31)) >> 32;
    }
    if (outside == 0 && idct_fast_lanes(block->coef)) return;
    unpack(info, index, block);
    idct_fast_scalar(block->coef, dequant);
}

void transform_block(qvjpeg_info* info, qvjpeg_block* block, int component, bool transform) {
    const std::uint64_t index = static_cast<std::uint64_t>(info->block_cursor);
    if (!info->narrow_coefficients) {
        if (transform) _idctWithDequantize(info, block, component);
        return;
    }
    if (transform && info->idct_reduction[component] <= 1) {
        transform_narrow_block(info, index, block, component);
        return;
    }
    unpack(info, index, block);
    if (transform) _idctWithDequantize(info, block, component);
}

// The narrow blocks with AC coefficients of the MCU `ahead` MCUs on, fetched while this one is
// transformed: the final pass reads the store in order, but only the blocks that hold any.
void prefetch_mcu(const qvjpeg_info* info, std::uint64_t ahead) {
    const std::uint64_t from = static_cast<std::uint64_t>(info->block_cursor) +
                               ahead * static_cast<std::uint64_t>(info->blocks_per_mcu);
    const std::uint64_t to = from + static_cast<std::uint64_t>(info->blocks_per_mcu);
    if (to > info->block_capacity) return;
    const std::uint64_t* masks = narrow_masks(info);
    for (std::uint64_t i = from; i < to; ++i) {
        if (masks[i] == 0) continue;
        const std::int16_t* narrow = narrow_block(info, i);
        __builtin_prefetch(narrow);
        if (masks[i] >> 32) __builtin_prefetch(narrow + kBlockCoefficients / 2);
    }
}

constexpr std::uint64_t kPrefetchMcus = 8;

}  // namespace

qvjpeg_block* transform_progressive_mcu(qvjpeg_info* info, bool first_component_only) {
    if (info->narrow_coefficients) prefetch_mcu(info, kPrefetchMcus);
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
