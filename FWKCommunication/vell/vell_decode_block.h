// Decoding one block of C channels from the bit window, in named steps. All steps are forced
// inline into the caller, which holds the window as a local (see vell_bit_in.h).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "FWKCommunication/vell/vell.h"
#include "FWKCommunication/vell/vell_bit_in.h"
#include "FWKCommunication/vell/vell_internal.h"

namespace vell_detail {

// Position lookups by peeked bits: position in the low byte, code length in the high byte.
template <std::size_t N>
std::array<std::uint16_t, (1u << N)> make_position_lut(const std::uint32_t* codes,
                                                       std::uint32_t count) {
    std::array<std::uint16_t, (1u << N)> lut{};
    for (std::uint32_t pos = 0; pos < count; ++pos) {
        const std::uint32_t len = code_length(codes[pos]);
        const std::uint32_t code = code_value(codes[pos]);
        for (std::uint32_t v = 0; v < (1u << N); ++v)
            if ((v >> (N - len)) == code) lut[v] = static_cast<std::uint16_t>(pos | (len << 8));
    }
    return lut;
}

// Built from the stream format's code tables at start-up.
inline const auto kMacroLut = make_position_lut<4>(vell_macro_id_table, 6);
inline const auto kMicroLut = make_position_lut<5>(vell_micro_id_table, 10);
inline const auto kTabLut = make_position_lut<5>(vell_tab_id_table, 7);
inline const auto kBumpy4Lut = make_position_lut<3>(vell_bumpy4_code, 4);
inline const auto kBumpy5Lut = make_position_lut<4>(vell_bumpy5_code, 8);

// The decoder state a block reads and updates besides the bit window.
struct BlockState {
    std::uint32_t run;
    vell_id_list* macro;
    vell_id_list* micro;
    vell_id_list* tab;
    const vell_dpcm* dpcm;
};

// Id at the position whose code starts the next `N` bits.
template <std::size_t N>
[[gnu::always_inline]] inline std::uint32_t read_id(BitIn& in,
                                                    const std::array<std::uint16_t, (1u << N)>& lut,
                                                    const vell_id_list& list) {
    const std::uint16_t entry = lut[in.peek(N)];
    in.skip(entry >> 8);
    return list.id_at[entry & 0xFF];
}

[[gnu::always_inline]] inline std::uint32_t read_tab(BitIn& in, vell_id_list& list) {
    const std::uint32_t id = read_id<5>(in, kTabLut, list);
    mtf_move(list, id);
    return id;
}

// The codes of the listed positions of one channel.
[[gnu::always_inline]] inline void read_codes(BitIn& in, std::uint32_t k, const std::uint8_t* pos,
                                              std::uint32_t count, std::int8_t* e) {
    std::uint32_t i = 0;
    for (; i + 3 <= count; i += 3) {
        in.refill();
        e[pos[i]] = in.residual(k);
        e[pos[i + 1]] = in.residual(k);
        e[pos[i + 2]] = in.residual(k);
    }
    if (i < count) {
        in.refill();
        for (; i < count; ++i) e[pos[i]] = in.residual(k);
    }
}

// All 32 positions in order.
[[gnu::always_inline]] inline void read_all(BitIn& in, std::uint32_t k, std::int8_t* e) {
    for (std::uint32_t i = 0; i < 30; i += 3) {
        in.refill();
        e[i] = in.residual(k);
        e[i + 1] = in.residual(k);
        e[i + 2] = in.residual(k);
    }
    in.refill();
    e[30] = in.residual(k);
    e[31] = in.residual(k);
}

// The position map of a bumpy class (micro 0, 1 or 2); false for a map that marks position 32.
[[gnu::always_inline]] inline bool read_position_map(BitIn& in, std::uint32_t micro,
                                                     std::uint32_t& mask) {
    mask = 0;
    in.refill();
    if (micro == 0) {
        mask = reverse32(in.take(32));
    } else if (micro == 1) {
        for (std::uint32_t i = 0; i < 16; ++i) {
            const std::uint16_t b = kBumpy4Lut[in.peek(3)];
            in.skip(b >> 8);
            const std::uint32_t s = b & 0xFF;
            mask |= ((s >> 1) & 1u) << (2 * i);
            mask |= (s & 1u) << (2 * i + 1);
        }
    } else {
        for (std::uint32_t i = 0; i < 11; ++i) {
            const std::uint16_t b = kBumpy5Lut[in.peek(4)];
            in.skip(b >> 8);
            const std::uint32_t s = b & 0xFF;
            if (i == 10 && (s & 1u)) return false;
            mask |= ((s >> 2) & 1u) << (3 * i);
            if (i < 10) mask |= (s & 1u) << (3 * i + 2);
            mask |= ((s >> 1) & 1u) << (3 * i + 1);
        }
    }
    return true;
}

// The residuals of a predicted block of class `micro`; positions not carried are 0. False for a
// bumpy map that marks position 32.
template <std::uint32_t C>
[[gnu::always_inline]] inline bool read_residuals(BitIn& in, std::uint32_t micro, vell_id_list* tab,
                                                  std::int8_t (&e)[C][32]) {
    if (micro == 9) {
        for (std::uint32_t c = 0; c < C; ++c) {
            in.refill();
            const std::uint32_t k = read_tab(in, tab[c]);
            read_all(in, k, e[c]);
        }
        return true;
    }
    std::memset(e, 0, sizeof e);
    if (micro == 3) return true;
    PositionList bumpy;
    const PositionList* list;
    switch (micro) {
        case 4:
            list = &kS2a;
            break;
        case 5:
            list = &kS2b;
            break;
        case 6:
            list = &kS3a;
            break;
        case 7:
            list = &kS3b;
            break;
        case 8:
            list = &kS3c;
            break;
        default: {
            std::uint32_t mask;
            if (!read_position_map(in, micro, mask)) return false;
            bumpy = positions_of(mask);
            list = &bumpy;
            break;
        }
    }
    for (std::uint32_t c = 0; c < C; ++c) {
        in.refill();
        const std::uint32_t k = read_tab(in, tab[c]);
        read_codes(in, k, list->pos, list->count, e[c]);
    }
    return true;
}

// Colour decorrelation undone: flagged channels carry their difference to the reference.
template <std::uint32_t C>
[[gnu::always_inline]] inline void undo_dpcm(const vell_dpcm& d, std::int8_t (&e)[C][32]) {
    for (std::uint32_t c = 0; c < C; ++c) {
        if (c == d.reference || !d.flag[c]) continue;
        for (std::uint32_t p = 0; p < 32; ++p)
            e[c][p] = static_cast<std::int8_t>(static_cast<std::uint8_t>(e[c][p]) +
                                               static_cast<std::uint8_t>(e[d.reference][p]));
    }
}

// Pixels from the residuals with the predictor of macro id 0 (lin), 1 (avg) or 2 (lft).
template <std::uint32_t C>
[[gnu::always_inline]] inline void predict(std::uint32_t macro, const std::int8_t (&e)[C][32],
                                           std::uint8_t* X, const std::uint8_t* U,
                                           const std::uint8_t* L, const std::uint8_t* UL,
                                           std::uint32_t n) {
    std::uint8_t x[C];
    if (macro == 2) {  // lft
        for (std::uint32_t c = 0; c < C; ++c) x[c] = L[c];
        for (std::uint32_t p = 0; p < n; ++p)
            for (std::uint32_t c = 0; c < C; ++c) {
                x[c] = static_cast<std::uint8_t>(x[c] + e[c][p]);
                X[p * C + c] = x[c];
            }
    } else if (macro == 0) {  // lin: X - U runs on as a left prediction
        for (std::uint32_t c = 0; c < C; ++c) x[c] = static_cast<std::uint8_t>(L[c] - UL[c]);
        for (std::uint32_t p = 0; p < n; ++p)
            for (std::uint32_t c = 0; c < C; ++c) {
                x[c] = static_cast<std::uint8_t>(x[c] + e[c][p]);
                X[p * C + c] = static_cast<std::uint8_t>(x[c] + U[p * C + c]);
            }
    } else {  // avg
        for (std::uint32_t c = 0; c < C; ++c) x[c] = L[c];
        for (std::uint32_t p = 0; p < n; ++p)
            for (std::uint32_t c = 0; c < C; ++c) {
                const std::uint32_t pred = (std::uint32_t{x[c]} + U[p * C + c] + 1) >> 1;
                x[c] = static_cast<std::uint8_t>(pred + static_cast<std::uint8_t>(e[c][p]));
                X[p * C + c] = x[c];
            }
    }
}

// The 32 x C bytes of a raw block; the first n x C go to X.
template <std::uint32_t C>
[[gnu::always_inline]] inline void read_raw(BitIn& in, std::uint8_t* X, std::uint32_t n) {
    constexpr std::uint32_t kBytes = 32 * C;
    std::uint8_t raw[kBytes];
    std::uint32_t i = 0;
    for (; i + 7 <= kBytes; i += 7) {
        in.refill();
        for (std::uint32_t j = 0; j < 7; ++j) raw[i + j] = static_cast<std::uint8_t>(in.take(8));
    }
    in.refill();
    for (; i < kBytes; ++i) raw[i] = static_cast<std::uint8_t>(in.take(8));
    std::memcpy(X, raw, n * C);
}

// Decodes one block of n pixels into X against the line above U, the left pixel L and the pixel
// above it UL; 0 or 4. A run leaves its remaining count in s.run.
template <std::uint32_t C>
[[gnu::always_inline]] inline std::uint32_t decode_block(BitIn& in, BlockState& s, std::uint8_t* X,
                                                         const std::uint8_t* U,
                                                         const std::uint8_t* L,
                                                         const std::uint8_t* UL, std::uint32_t n) {
    in.refill();
    const std::uint32_t macro = read_id<4>(in, kMacroLut, *s.macro);
    mtf_move(*s.macro, macro);
    if (macro == 3) {
        std::uint32_t bits;
        const std::uint32_t length = run_length(in.peek(8), bits);
        in.skip(bits);
        std::memcpy(X, U, n * C);
        s.run = length - 1;
        return VELL_OK;
    }
    if (macro == 4) {
        read_raw<C>(in, X, n);
        return VELL_OK;
    }
    if (macro == 5) return VELL_ERR_STREAM;

    const std::uint32_t micro = read_id<5>(in, kMicroLut, *s.micro);
    mtf_move(*s.micro, micro_follower(micro));
    alignas(16) std::int8_t e[C][32];
    if (!read_residuals<C>(in, micro, s.tab, e)) return VELL_ERR_STREAM;
    if constexpr (C > 1) undo_dpcm<C>(*s.dpcm, e);
    predict<C>(macro, e, X, U, L, UL, n);
    return VELL_OK;
}

}  // namespace vell_detail
