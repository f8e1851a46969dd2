// The generic region decoding procedure: one arithmetic decision per pixel, its context formed
// from the decoded pixels around it.
//
// The context lives in a register. Each template's own pixels lie in short windows of the
// current row and the two rows above; after each pixel the register shifts by one and the
// windows' leading pixels come in from words of the rows above, loaded a byte at a time. With
// the AT pixels at their nominal places they widen those windows; anywhere else each AT pixel
// is taken from a word of its own row, loaded once per byte of the row.

#include <cstring>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_generic.h"
#include "kel/src/qvextension/exlibs/jbig2/source/jbf2_arith_body.h"
#include "kel/src/qvextension/exlibs/jbig2/source/jbf2_bitmap_body.h"

namespace {

constexpr std::uint32_t sltp_contexts[4] = {0x9B25, 0x0795, 0x00E5, 0x0195};

// The windows of one template: the current row's decoded pixels (bits0 wide, from bit 0), and
// for each row above the pixels from x + lead leftwards (bits wide, x + lead at bit shift).
struct Shape {
    std::int32_t lead1;
    std::uint32_t bits1;
    std::uint32_t shift1;
    std::int32_t lead2;
    std::uint32_t bits2;
    std::uint32_t shift2;
    std::uint32_t bits0;
};

// The template's pixels without its AT pixels, which take the bits left free.
constexpr Shape own_shapes[4] = {
    {2, 5, 5, 1, 3, 12, 4}, {2, 5, 4, 2, 4, 9, 3}, {1, 4, 3, 1, 3, 7, 2}, {1, 5, 5, 0, 0, 0, 4}};
// With the AT pixels at their nominal places, which make the windows contiguous.
constexpr Shape nominal_shapes[4] = {
    {3, 7, 4, 2, 5, 11, 4}, {3, 6, 3, 2, 4, 9, 3}, {2, 5, 2, 1, 3, 7, 2}, {2, 6, 4, 0, 0, 0, 4}};

constexpr std::uint32_t at_counts[4] = {4, 1, 1, 1};
constexpr std::uint32_t at_bits[4][4] = {{4, 10, 11, 15}, {3, 0, 0, 0}, {2, 0, 0, 0}, {4, 0, 0, 0}};

bool nominal_at(std::uint32_t gb_template, const std::int8_t* at) {
    if (gb_template == 0) {
        return at[0] == 3 && at[1] == -1 && at[2] == -3 && at[3] == -1 && at[4] == 2 &&
               at[5] == -2 && at[6] == -2 && at[7] == -2;
    }
    return at[0] == (gb_template == 1 ? 3 : 2) && at[1] == -1;
}

// The bitmap being decoded; rows above the first and bytes outside a row read as 0, and so do
// the padding bits after the last pixel of a row.
struct Region {
    std::uint8_t* rows;
    std::uint32_t stride;
    std::uint32_t width;
    std::uint32_t height;

    const std::uint8_t* row(std::int64_t y) const {
        return y >= 0 && y < height ? rows + static_cast<std::size_t>(y) * stride : nullptr;
    }
};

// Bytes i and i + 1 of a row in the top half of a word.
inline std::uint32_t pair_at(const std::uint8_t* row, std::int64_t i, std::uint32_t stride) {
    if (row == nullptr) {
        return 0;
    }
    const std::uint32_t first = i >= 0 && i < stride ? row[i] : 0U;
    const std::uint32_t second = i + 1 >= 0 && i + 1 < stride ? row[i + 1] : 0U;
    return first << 24 | second << 16;
}

// One AT pixel away from its nominal place: at pixel j of byte k of the row it is pixel
// 8 (k + byte) + offset + j of its row, at bit 31 - offset - j of that row's word of bytes
// k + byte and k + byte + 1. On the current row the second byte may be the one being decoded.
// The word is taken shifted down by all but 7 of the shift that lands the pixel of j = 0 on its
// context bit (at least 9), so that each pixel's shift is the constant 7 - j.
struct AtPixel {
    std::int32_t dy;
    std::int32_t byte;
    std::uint32_t down;  // the word's shift for each byte: 24 - offset - bit
    std::uint32_t mask;  // the context bit
    bool never;          // a pixel not yet decoded (at or after the current one): always 0
    bool current;        // on the current row, its second byte the one being decoded
};

struct AtPixels {
    std::uint32_t count;
    AtPixel pixels[4];
};

AtPixels place_at(std::uint32_t gb_template, const std::int8_t* at) {
    AtPixels out{at_counts[gb_template], {}};
    for (std::uint32_t i = 0; i < out.count; ++i) {
        const std::int32_t dx = at[2 * i];
        const std::int32_t dy = at[2 * i + 1];
        const std::int32_t byte = dx >> 3;  // rounds down
        const std::uint32_t offset = static_cast<std::uint32_t>(dx - 8 * byte);
        const std::uint32_t bit = at_bits[gb_template][i];
        out.pixels[i] = {dy,
                         byte,
                         24 - offset - bit,
                         1U << bit,
                         dy > 0 || (dy == 0 && dx >= 0),
                         dy == 0 && byte == -1};
    }
    return out;
}

// Whether an AT pixel lies on the current row, where the byte being decoded takes part.
bool any_current(const AtPixels& at) {
    for (std::uint32_t i = 0; i < at.count; ++i) {
        if (at.pixels[i].current) {
            return true;
        }
    }
    return false;
}

// The rows of a region row's AT pixels (null for those never decoded and rows outside the
// region) and which of them lie on the current row.
struct AtRows {
    const std::uint8_t* rows[4];
    std::uint32_t current[4];  // all ones where the byte being decoded is the second byte
};

AtRows at_rows(const AtPixels& at, const Region& r, std::uint32_t y) {
    AtRows rows{};
    for (std::uint32_t i = 0; i < at.count; ++i) {
        const AtPixel& p = at.pixels[i];
        if (!p.never) {
            rows.rows[i] = r.row(std::int64_t{y} + (p.current ? 0 : p.dy));
            rows.current[i] = p.current ? ~0U : 0U;
        }
    }
    return rows;
}

// The AT pixels' words for byte k of a row, shifted down.
struct AtWords {
    std::uint32_t words[4];
};

template <std::uint32_t Count>
AtWords at_words(const AtPixels& at, const AtRows& rows, std::uint32_t stride, std::uint32_t k) {
    AtWords w{};
    for (std::uint32_t i = 0; i < Count; ++i) {
        const AtPixel& p = at.pixels[i];
        const std::uint32_t pair = pair_at(rows.rows[i], std::int64_t{k} + p.byte, stride);
        w.words[i] = (p.current ? pair & 0xFF000000U : pair) >> p.down;
    }
    return w;
}

// The AT bits of pixel j, out holding the pixels of the byte decoded so far (which take part
// only with an AT pixel on the current row).
template <std::uint32_t Count, bool Current>
std::uint32_t at_context(const AtPixels& at, const AtRows& rows, const AtWords& w,
                         std::uint32_t out, std::uint32_t j) {
    std::uint32_t cx = 0;
    for (std::uint32_t i = 0; i < Count; ++i) {
        const AtPixel& p = at.pixels[i];
        std::uint32_t word = w.words[i];
        if constexpr (Current) {
            word |= ((out << 16) >> p.down) & rows.current[i];
        }
        cx |= (word >> (7 - j)) & p.mask;
    }
    return cx;
}

// The window of a row above for pixel 0: pixels 0 to lead of its first byte.
constexpr std::uint32_t first_window(const std::uint8_t* row, std::int32_t lead,
                                     std::uint32_t shift) {
    return row == nullptr ? 0U : (std::uint32_t{row[0]} >> (7 - lead)) << shift;
}

constexpr std::uint32_t field(std::uint32_t bits, std::uint32_t shift) {
    return bits == 0 ? 0U : ((1U << bits) - 1) << shift;
}

// The bits of the windows that stay when the register shifts: all but each window's first.
constexpr std::uint32_t kept_bits(const Shape& s) {
    return (field(s.bits0, 0) & ~1U) | (field(s.bits1, s.shift1) & ~(1U << s.shift1)) |
           (s.bits2 == 0 ? 0U : field(s.bits2, s.shift2) & ~(1U << s.shift2));
}

// Whether every pixel of a region row of width pixels is marked in its skip row (bytes past
// the skip row's own stride mark nothing).
bool row_skipped(const std::uint8_t* skip_row, std::uint32_t skip_stride, std::uint32_t width) {
    if (skip_row == nullptr) {
        return false;
    }
    const std::uint32_t bytes = (width + 7) / 8;
    for (std::uint32_t k = 0; k < bytes; ++k) {
        const std::uint32_t tail = width - 8 * k;
        const std::uint32_t mask = tail >= 8 ? 0xFFU : (0xFFU << (8 - tail)) & 0xFFU;
        const std::uint32_t skips = k < skip_stride ? skip_row[k] : 0U;
        if ((skips & mask) != mask) {
            return false;
        }
    }
    return true;
}

struct RowJob {
    Region region;
    AtPixels at;
    const JBF2Bitmap* skip;
    JBF2Arith* arith;
    const JBF2Error* owner;
};

// Row y; the decoder's registers are held in locals for the row. A damaged stream (an error
// recorded) ends the decoding at the next byte of the row: the pixels left stay 0.
template <std::uint32_t Template, bool Nominal, bool Current, bool Skip>
void decode_row(const RowJob& job, std::uint32_t y) {
    constexpr Shape s = Nominal ? nominal_shapes[Template] : own_shapes[Template];
    constexpr std::uint32_t keep = kept_bits(s);
    // A row above's leading pixel for the next pixel: index j + 1 + lead of its word.
    constexpr std::uint32_t down1 = 30 - s.lead1 - s.shift1;
    constexpr std::uint32_t down2 = 30 - s.lead2 - s.shift2;
    constexpr std::uint32_t in1 = 1U << s.shift1;
    constexpr std::uint32_t in2 = s.bits2 == 0 ? 0U : 1U << s.shift2;
    const Region r = job.region;
    const AtPixels at = job.at;
    const AtRows at_row = Nominal ? AtRows{} : at_rows(at, r, y);
    std::uint8_t* const contexts = job.arith->tables[JBF2_ARITH_GB];
    std::uint8_t* const row = r.rows + std::size_t{y} * r.stride;
    const std::uint8_t* const up1 = r.row(std::int64_t{y} - 1);
    const std::uint8_t* const up2 = s.bits2 == 0 ? nullptr : r.row(std::int64_t{y} - 2);
    const std::uint8_t* skip_row = nullptr;
    std::uint32_t skip_stride = 0;
    if constexpr (Skip) {
        skip_row = y < jbf2_bitmap_height(job.skip) ? jbf2_bitmap_line(job.skip, y) : nullptr;
        skip_stride = jbf2_bitmap_stride(job.skip);
    }
    JBF2MqDecoder mq(job.arith);
    std::uint32_t cx = first_window(up1, s.lead1, s.shift1) |
                       (s.bits2 == 0 ? 0U : first_window(up2, s.lead2, s.shift2));
    const JBF2Error* const owner = job.owner;
    for (std::uint32_t k = 0; k < r.stride && (owner == nullptr || *owner == 0); ++k) {
        const std::uint32_t w1 = pair_at(up1, k, r.stride);
        const std::uint32_t w2 = s.bits2 == 0 ? 0U : pair_at(up2, k, r.stride);
        AtWords aw{};
        if constexpr (!Nominal) {
            aw = at_words<at_counts[Template]>(at, at_row, r.stride, k);
        }
        std::uint32_t skips = 0;
        if constexpr (Skip) {
            skips = skip_row != nullptr && k < skip_stride ? skip_row[k] : 0U;
            if (skips == 0xFF && r.width - 8 * k >= 8) {
                // A whole byte skipped: its pixels stay 0 and the context is that of the next
                // byte's first pixel, the current row's window holding none of them.
                cx = ((w1 >> (23 - s.lead1 - s.shift1)) & field(s.bits1, s.shift1)) |
                     (s.bits2 == 0 ? 0U
                                   : (w2 >> (23 - s.lead2 - s.shift2)) & field(s.bits2, s.shift2));
                continue;
            }
        }
        std::uint32_t out = 0;
        const auto pixel = [&](std::uint32_t j) {
            std::uint32_t bit = 0;
            if (!Skip || ((skips >> (7 - j)) & 1U) == 0) {
                std::uint32_t full = cx;
                if constexpr (!Nominal) {
                    full |= at_context<at_counts[Template], Current>(at, at_row, aw, out, j);
                }
                bit = mq.decode(contexts[full]);
            }
            out |= bit << (7 - j);
            cx = ((cx << 1) & keep) | bit | ((w1 >> (down1 - j)) & in1);
            if constexpr (s.bits2 != 0) {
                cx |= (w2 >> (down2 - j)) & in2;
            }
        };
        const std::uint32_t left = r.width - 8 * k;
        if (left >= 8) {
            // A whole byte: unrolled, every shift by a constant.
#pragma GCC unroll 8
            for (std::uint32_t j = 0; j < 8; ++j) {
                pixel(j);
            }
        } else {
            for (std::uint32_t j = 0; j < left; ++j) {
                pixel(j);
            }
        }
        row[k] = static_cast<std::uint8_t>(out);
    }
}

using RowDecoder = void (*)(const RowJob&, std::uint32_t);

template <std::uint32_t Template, bool Nominal, bool Current>
RowDecoder row_decoder_of(bool skip) {
    return skip ? decode_row<Template, Nominal, Current, true>
                : decode_row<Template, Nominal, Current, false>;
}

// The AT pixels at their nominal places lie on the rows above.
template <std::uint32_t Template>
RowDecoder row_decoder_of(bool nominal, bool current, bool skip) {
    if (nominal) {
        return row_decoder_of<Template, true, false>(skip);
    }
    return current ? row_decoder_of<Template, false, true>(skip)
                   : row_decoder_of<Template, false, false>(skip);
}

RowDecoder row_decoder(std::uint32_t gb_template, bool nominal, bool current, bool skip) {
    switch (gb_template) {
        case 0:
            return row_decoder_of<0>(nominal, current, skip);
        case 1:
            return row_decoder_of<1>(nominal, current, skip);
        case 2:
            return row_decoder_of<2>(nominal, current, skip);
        default:
            return row_decoder_of<3>(nominal, current, skip);
    }
}

}  // namespace

void jbf2_bitmap_read_arith(JBF2Bitmap* bitmap, std::uint32_t gb_template, bool tpgdon,
                            const std::int8_t at[8], const JBF2Bitmap* skip,
                            JBF2Arith* arith) noexcept {
    jbf2_bitmap_fill(bitmap, 0);
    if (jbf2_bitmap_line(bitmap, 0) == nullptr || arith == nullptr || at == nullptr ||
        gb_template > 3 || arith->tables[JBF2_ARITH_GB] == nullptr) {
        return;
    }
    const Region region{jbf2_bitmap_line(bitmap, 0), jbf2_bitmap_stride(bitmap),
                        jbf2_bitmap_width(bitmap), jbf2_bitmap_height(bitmap)};
    // A damaged stream ends the decoding: the pixels left stay 0.
    const JBF2Error* owner = jbf2_bitmap_owner(bitmap);
    const RowJob job{region, place_at(gb_template, at), skip, arith, owner};
    const RowDecoder decode_row =
        row_decoder(gb_template, nominal_at(gb_template, at), any_current(job.at), skip != nullptr);
    std::uint8_t& sltp = arith->tables[JBF2_ARITH_GB][sltp_contexts[gb_template]];
    const JBF2BitmapBody* skips = jbf2_bitmap_rows_of(skip);
    bool ltp = false;
    for (std::uint32_t y = 0; y < region.height && (owner == nullptr || *owner == 0); ++y) {
        if (tpgdon) {
            ltp = ltp != (JBF2MqDecoder(arith).decode(sltp) != 0);
            if (ltp) {
                if (y > 0) {
                    std::memcpy(region.rows + std::size_t{y} * region.stride,
                                region.rows + std::size_t{y - 1} * region.stride, region.stride);
                }
                continue;
            }
        }
        // A row skipped whole is left as it is, without a call.
        if (skips != nullptr &&
            row_skipped(y < skips->height ? skips->rows + std::size_t{y} * skips->stride : nullptr,
                        skips->stride, region.width)) {
            continue;
        }
        decode_row(job, y);
    }
}
