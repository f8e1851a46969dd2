// VELL encoder residual candidates, colour decorrelation and the search entry points per level.
#include <cstring>

#include "FWKCommunication/vell/vell_internal.h"
#include "FWKCommunication/vell/vell_lowlevel.h"

namespace {

bool block_args(const vell_encoder* enc, const std::uint8_t* line, const std::uint8_t* left,
                std::uint32_t channels, std::uint32_t width) {
    // Only counts and null pointers can be checked here, so the caller vouches for the buffers:
    // line holds width x channels bytes, and left reaches past index 4, because residuals reads
    // left[4 + c] as well as left[c].
    return enc && line && left && channels >= 1 && channels <= 4 && width >= 1 && width <= 32;
}

// Residual arrays: which = bit 0 lft (arrays 0 and 3), bit 1 lin, bit 2 avg.
void residuals(vell_encoder& enc, const std::uint8_t* X, const std::uint8_t* U,
               const std::uint8_t* left, std::uint32_t C, std::uint32_t n, unsigned which) {
    // The whole array is cleared before filling, not just the part in use. After a 32 pixel block,
    // a 5 pixel block would otherwise keep old residuals in positions 5 to 31, and colour works on
    // all 32 positions.
    if (which & 1u) {
        std::memset(enc.cand[0], 0, sizeof enc.cand[0]);
        std::memset(enc.cand_pixels, 0, sizeof enc.cand_pixels);
    }
    if (which & 2u) std::memset(enc.cand[1], 0, sizeof enc.cand[1]);
    if (which & 4u) std::memset(enc.cand[2], 0, sizeof enc.cand[2]);
    for (std::uint32_t c = 0; c < C; ++c) {
        // left holds the pixel to the left of the block in bytes 0 to 3 and the pixel above that
        // one in bytes 4 to 7, one byte per channel in both halves.
        std::uint8_t xl = left[c], ul = left[4 + c];
        for (std::uint32_t p = 0; p < n; ++p) {
            const std::uint8_t x = X[p * C + c];
            if (which & 1u) {
                // Differences wrap modulo 256 instead of growing to nine bits: x = 2 and xl = 250
                // give -248, stored as 8, and 250 + 8 wraps back to 2. The same value is stored
                // twice, by channel in cand[0] and interleaved like the pixels in cand_pixels.
                const auto e = static_cast<std::int8_t>(x - xl);
                enc.cand[0][c][p] = e;
                enc.cand_pixels[p * C + c] = e;
            }
            if (which & 6u) {
                // U is null when only bit 0 is asked for, so the row above may be read only inside
                // this branch.
                const std::uint8_t u = U[p * C + c];
                // The prediction follows the gradient and is not clamped: xl = 100, u = 110 and ul
                // = 105 predict 105, so x = 107 leaves 2.
                if (which & 2u) enc.cand[1][c][p] = static_cast<std::int8_t>(x - (xl + u - ul));
                // The average rounds up: 100 and 111 predict 106. The sum is formed as int, so two
                // large bytes do not overflow before the shift.
                if (which & 4u)
                    enc.cand[2][c][p] = static_cast<std::int8_t>(x - ((xl + u + 1) >> 1));
                ul = u;
            }
            xl = x;
        }
    }
}

// Subtracts (sign -1) or adds back (sign 1) the reference channel in place. The two directions
// cancel out only when both get the same reference and flags.
std::uint32_t colour(vell_residuals e, std::uint32_t channels, const vell_dpcm* d, int sign) {
    if (!e || !d || channels < 1 || channels > 4) return VELL_ERR_ARGUMENT;
    if (d->reference > 3) return VELL_ERR_DPCM;
    if (channels == 1) return VELL_OK;
    const std::uint32_t ref = d->reference;
    // A reference outside the channels means no decorrelation: with three channels, reference 3
    // and clear flags, the residuals stay as they are.
    if (ref >= channels) {
        // A flag naming a channel without a reference channel among them is no valid setting.
        for (std::uint32_t c = 0; c < channels; ++c)
            if (d->flag[c]) return VELL_ERR_DPCM;
        return VELL_OK;
    }
    for (std::uint32_t c = 0; c < channels; ++c) {
        // The reference channel is skipped even if its own flag is set. Subtracted from itself it
        // would become zero, and the inverse would have nothing left to add back.
        if (c == ref || !d->flag[c]) continue;
        for (std::uint32_t p = 0; p < 32; ++p)
            e[c][p] = static_cast<std::int8_t>(static_cast<std::uint8_t>(e[c][p]) +
                                               sign * static_cast<std::uint8_t>(e[ref][p]));
    }
    return VELL_OK;
}

// search_block receives only the encoder and the block, so the level travels inside the encoder
// and is put back afterwards. Because the encoder is written to during the search, two threads
// must not share one.
std::uint32_t search(vell_answer* answer, vell_encoder* enc, const vell_block_record* b,
                     std::uint32_t level) {
    if (!answer || !enc || !b || !b->line || !b->above || b->channels < 1 || b->channels > 4 ||
        b->width < 1 || b->width > 32)
        return VELL_ERR_ARGUMENT;
    const std::uint32_t saved = enc->level;
    enc->level = level;
    vell_detail::search_block(*enc, *b);
    enc->level = saved;
    *answer = enc->answer;
    return VELL_OK;
}

}  // namespace

std::uint32_t vell_lftmch_dpcm(vell_encoder* enc, const std::uint8_t* line,
                               const std::uint8_t* left, std::uint32_t channels,
                               std::uint32_t width) {
    if (!block_args(enc, line, left, channels, width)) return VELL_ERR_ARGUMENT;
    residuals(*enc, line, nullptr, left, channels, width, 1u);
    return VELL_OK;
}

std::uint32_t vell_lftlinmch_dpcm(vell_encoder* enc, const std::uint8_t* line,
                                  const std::uint8_t* above, const std::uint8_t* left,
                                  std::uint32_t channels, std::uint32_t width) {
    if (!block_args(enc, line, left, channels, width) || !above) return VELL_ERR_ARGUMENT;
    residuals(*enc, line, above, left, channels, width, 3u);
    return VELL_OK;
}

std::uint32_t vell_linave_dpcm(vell_encoder* enc, const std::uint8_t* line,
                               const std::uint8_t* above, const std::uint8_t* left,
                               std::uint32_t channels, std::uint32_t width) {
    if (!block_args(enc, line, left, channels, width) || !above) return VELL_ERR_ARGUMENT;
    residuals(*enc, line, above, left, channels, width, 6u);
    return VELL_OK;
}

// Works in two passes, left first and then the two that need the row above. The second clears only
// arrays 1 and 2, so the left residuals survive it. With a null above, the left arrays are already
// rewritten when the error comes back.
std::uint32_t vell_all_dpcm(vell_encoder* enc, const std::uint8_t* line, const std::uint8_t* above,
                            const std::uint8_t* left, std::uint32_t channels, std::uint32_t width) {
    const std::uint32_t rc = vell_lftmch_dpcm(enc, line, left, channels, width);
    return rc != VELL_OK ? rc : vell_linave_dpcm(enc, line, above, left, channels, width);
}

std::uint32_t vell_color_dpcm(vell_residuals e, std::uint32_t channels, const vell_dpcm* dpcm) {
    return colour(e, channels, dpcm, -1);
}

std::uint32_t vell_color_idpcm(vell_residuals e, std::uint32_t channels, const vell_dpcm* dpcm) {
    return colour(e, channels, dpcm, 1);
}

// The four entry points differ only in the level, which holds for this one call and overrides the
// encoder's own.
std::uint32_t vell_optimum_search_low(vell_answer* a, vell_encoder* enc,
                                      const vell_block_record* b) {
    return search(a, enc, b, VELL_LEVEL_LOW);
}
std::uint32_t vell_optimum_search_soso(vell_answer* a, vell_encoder* enc,
                                       const vell_block_record* b) {
    return search(a, enc, b, VELL_LEVEL_SOSO);
}
std::uint32_t vell_optimum_search_high(vell_answer* a, vell_encoder* enc,
                                       const vell_block_record* b) {
    return search(a, enc, b, VELL_LEVEL_HIGH);
}
std::uint32_t vell_optimum_search_best(vell_answer* a, vell_encoder* enc,
                                       const vell_block_record* b) {
    return search(a, enc, b, VELL_LEVEL_BEST);
}
