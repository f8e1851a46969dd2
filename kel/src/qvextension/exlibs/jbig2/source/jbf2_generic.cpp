#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_generic.h"

#include <cstring>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_memory.h"

struct JBF2Generic {
    JBF2Error* owner;
    std::uint8_t flags;
    std::int8_t at[8];
    JBF2Bitmap* bitmap;
};

namespace {

constexpr std::uint32_t sltp_contexts[4] = {0x9B25, 0x0795, 0x00E5, 0x0195};
constexpr std::uint32_t unknown_length = 0xFFFFFFFF;
// Region segment information and the flags byte: what precedes MMR data in the segment.
constexpr std::uint32_t mmr_header_bytes = 18;

// The decoded rows around the pixel: pixels outside the bitmap read as 0.
struct Rows {
    const std::uint8_t* rows;
    std::uint32_t stride;
    std::int64_t width;
    std::int64_t height;

    std::uint32_t pixel(std::int64_t x, std::int64_t y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return 0;
        }
        return (rows[y * stride + x / 8] >> (7 - x % 8)) & 1U;
    }
};

// The context of pixel (x, y) by the template, the AT pixels at their positions.
std::uint32_t generic_context(const Rows& r, std::uint32_t gb_template, const std::int8_t* at,
                              std::int64_t x, std::int64_t y) {
    const auto p = [&r, x, y](std::int64_t dx, std::int64_t dy) { return r.pixel(x + dx, y + dy); };
    switch (gb_template) {
        case 0:
            return p(-1, 0) | p(-2, 0) << 1 | p(-3, 0) << 2 | p(-4, 0) << 3 | p(at[0], at[1]) << 4 |
                   p(2, -1) << 5 | p(1, -1) << 6 | p(0, -1) << 7 | p(-1, -1) << 8 | p(-2, -1) << 9 |
                   p(at[2], at[3]) << 10 | p(at[4], at[5]) << 11 | p(1, -2) << 12 | p(0, -2) << 13 |
                   p(-1, -2) << 14 | p(at[6], at[7]) << 15;
        case 1:
            return p(-1, 0) | p(-2, 0) << 1 | p(-3, 0) << 2 | p(at[0], at[1]) << 3 | p(2, -1) << 4 |
                   p(1, -1) << 5 | p(0, -1) << 6 | p(-1, -1) << 7 | p(-2, -1) << 8 | p(2, -2) << 9 |
                   p(1, -2) << 10 | p(0, -2) << 11 | p(-1, -2) << 12;
        case 2:
            return p(-1, 0) | p(-2, 0) << 1 | p(at[0], at[1]) << 2 | p(1, -1) << 3 | p(0, -1) << 4 |
                   p(-1, -1) << 5 | p(-2, -1) << 6 | p(1, -2) << 7 | p(0, -2) << 8 | p(-1, -2) << 9;
        default:
            return p(-1, 0) | p(-2, 0) << 1 | p(-3, 0) << 2 | p(-4, 0) << 3 | p(at[0], at[1]) << 4 |
                   p(1, -1) << 5 | p(0, -1) << 6 | p(-1, -1) << 7 | p(-2, -1) << 8 | p(-3, -1) << 9;
    }
}

void decode_row(JBF2Bitmap* bitmap, const Rows& rows, std::uint32_t gb_template,
                const std::int8_t* at, const JBF2Bitmap* skip, JBF2Arith* arith, std::uint32_t y) {
    std::uint8_t* row = jbf2_bitmap_line(bitmap, y);
    for (std::uint32_t x = 0; x < rows.width; ++x) {
        if (skip != nullptr && jbf2_bitmap_get_pixel(skip, x, y) != 0) {
            continue;  // stays 0
        }
        const std::uint32_t cx = generic_context(rows, gb_template, at, x, y);
        if (jbf2_arith_decode(arith, cx, JBF2_ARITH_GB) != 0) {
            row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    }
}

// With the AT pixels at their nominal places every context bit comes from a window of the
// current row and the two above: each window slides by one pixel per pixel. lead: how far
// ahead of x a row's window reaches; bits: its width; shift: where it lands in the context.
struct NominalShape {
    std::int64_t lead1;
    std::uint32_t bits1;
    std::uint32_t shift1;
    std::int64_t lead2;
    std::uint32_t bits2;
    std::uint32_t shift2;
    std::uint32_t bits0;
};

constexpr NominalShape nominal_shapes[4] = {
    {3, 7, 4, 2, 5, 11, 4}, {3, 6, 3, 2, 4, 9, 3}, {2, 5, 2, 1, 3, 7, 2}, {2, 6, 4, 0, 0, 0, 4}};

bool nominal_at(std::uint32_t gb_template, const std::int8_t* at) {
    if (gb_template == 0) {
        return at[0] == 3 && at[1] == -1 && at[2] == -3 && at[3] == -1 && at[4] == 2 &&
               at[5] == -2 && at[6] == -2 && at[7] == -2;
    }
    return at[0] == (gb_template == 1 ? 3 : 2) && at[1] == -1;
}

// Pixel x of a row; 0 without the row or outside it.
inline std::uint32_t bit_at(const std::uint8_t* row, std::int64_t x, std::int64_t width) {
    return row != nullptr && x < width ? (row[x >> 3] >> (7 - (x & 7))) & 1U : 0;
}

std::uint32_t window(const std::uint8_t* row, std::int64_t lead, std::int64_t width) {
    std::uint32_t w = 0;
    for (std::int64_t x = 0; x <= lead; ++x) {
        w |= bit_at(row, x, width) << (lead - x);
    }
    return w;
}

void decode_row_nominal(std::uint8_t* row, const Rows& rows, std::uint32_t gb_template,
                        JBF2Arith* arith, std::uint32_t y) {
    const NominalShape& s = nominal_shapes[gb_template];
    const std::uint8_t* up1 = y >= 1 ? row - rows.stride : nullptr;
    const std::uint8_t* up2 = y >= 2 && s.bits2 != 0 ? row - 2 * std::size_t{rows.stride} : nullptr;
    std::uint32_t w0 = 0;
    std::uint32_t w1 = window(up1, s.lead1, rows.width);
    std::uint32_t w2 = window(up2, s.lead2, rows.width);
    const std::uint32_t m0 = (1U << s.bits0) - 1;
    const std::uint32_t m1 = (1U << s.bits1) - 1;
    const std::uint32_t m2 = (1U << s.bits2) - 1;
    for (std::int64_t x = 0; x < rows.width; ++x) {
        const std::uint32_t cx = (w0 & m0) | (w1 & m1) << s.shift1 | (w2 & m2) << s.shift2;
        const std::uint32_t bit = jbf2_arith_decode(arith, cx, JBF2_ARITH_GB);
        row[x >> 3] |= static_cast<std::uint8_t>(bit << (7 - (x & 7)));
        w0 = (w0 << 1) | bit;
        w1 = (w1 << 1) | bit_at(up1, x + s.lead1 + 1, rows.width);
        w2 = (w2 << 1) | bit_at(up2, x + s.lead2 + 1, rows.width);
    }
}

void read_row_count(JBF2Generic* generic, JBF2Io* io) {
    jbf2_bitmap_resize(generic->bitmap, jbf2_io_read_uint32(io), 0);
}

// Bytes up to and including two 0x00 in a row, or until an error. The end query is no guide:
// the bytes the MMR decoder read ahead wait on the put-back stack, and past the end the reader
// gives zeros, which end the loop.
void skip_to_end_marker(JBF2Io* io, JBF2Error* owner) {
    std::uint32_t zeros = 0;
    while (zeros < 2 && jbf2_error_get(owner) == 0) {
        zeros = jbf2_io_read_uint8(io) == 0 ? zeros + 1 : 0;
    }
}

}  // namespace

void jbf2_bitmap_read_arith(JBF2Bitmap* bitmap, std::uint32_t gb_template, bool tpgdon,
                            const std::int8_t at[8], const JBF2Bitmap* skip,
                            JBF2Arith* arith) noexcept {
    jbf2_bitmap_fill(bitmap, 0);
    if (jbf2_bitmap_line(bitmap, 0) == nullptr || arith == nullptr || at == nullptr ||
        gb_template > 3) {
        return;
    }
    const Rows rows{jbf2_bitmap_line(bitmap, 0), jbf2_bitmap_stride(bitmap),
                    jbf2_bitmap_width(bitmap), jbf2_bitmap_height(bitmap)};
    bool ltp = false;
    const bool nominal = nominal_at(gb_template, at);
    // A damaged stream ends the decoding: the rows left stay 0.
    const JBF2Error* owner = jbf2_bitmap_owner(bitmap);
    for (std::uint32_t y = 0; y < rows.height && (owner == nullptr || *owner == 0); ++y) {
        if (tpgdon) {
            ltp = ltp != (jbf2_arith_decode(arith, sltp_contexts[gb_template], JBF2_ARITH_GB) != 0);
            if (ltp) {
                if (y > 0) {
                    std::memcpy(jbf2_bitmap_line(bitmap, y), jbf2_bitmap_line(bitmap, y - 1),
                                rows.stride);
                }
                continue;
            }
        }
        if (skip == nullptr && nominal) {
            decode_row_nominal(jbf2_bitmap_line(bitmap, y), rows, gb_template, arith, y);
        } else {
            decode_row(bitmap, rows, gb_template, at, skip, arith, y);
        }
    }
}

JBF2Generic* jbf2_generic_new(JBF2Error* owner) noexcept {
    auto* generic = static_cast<JBF2Generic*>(jbf2_malloc0(owner, sizeof(JBF2Generic)));
    if (generic != nullptr) {
        generic->owner = owner;
    }
    return generic;
}

void jbf2_generic_free(JBF2Generic* generic) noexcept {
    if (generic != nullptr) {
        jbf2_bitmap_free(generic->bitmap);
        jbf2_free(generic);
    }
}

JBF2Bitmap* jbf2_generic_get_bitmap(const JBF2Generic* generic) noexcept {
    return generic == nullptr ? nullptr : generic->bitmap;
}

void jbf2_generic_read_header(JBF2Generic* generic, JBF2Io* io) noexcept {
    if (generic == nullptr) {
        return;
    }
    jbf2_bitmap_free(generic->bitmap);
    generic->bitmap = nullptr;
    JBF2BitmapHeader header{};
    jbf2_bitmap_read_header(generic->owner, io, &header);
    generic->flags = jbf2_io_read_uint8(io) & 0x0F;
    std::memset(generic->at, 0, sizeof generic->at);
    if ((generic->flags & 1) == 0) {
        const std::uint32_t count = ((generic->flags >> 1) & 3) == 0 ? 8 : 2;
        for (std::uint32_t i = 0; i < count; ++i) {
            generic->at[i] = static_cast<std::int8_t>(jbf2_io_read_uint8(io));
        }
    }
    const JBF2Coding coding = (generic->flags & 1) != 0   ? JBF2Coding::mmr
                              : (generic->flags & 8) != 0 ? JBF2Coding::arith_typical
                                                          : JBF2Coding::arith;
    if (jbf2_bitmap_backed(generic->owner, jbf2_io_data_left(io), header.width, header.height,
                           coding)) {
        generic->bitmap = jbf2_bitmap_new_with_header(generic->owner, header);
    }
}

void jbf2_generic_read_data(JBF2Generic* generic, std::uint32_t data_length, JBF2Io* io) noexcept {
    if (generic == nullptr || jbf2_bitmap_line(generic->bitmap, 0) == nullptr) {
        return;
    }
    if ((generic->flags & 1) != 0) {
        // The data length counts the whole segment; the MMR data follows the header.
        const std::uint32_t mmr_length = data_length == unknown_length ? unknown_length
                                         : data_length > mmr_header_bytes
                                             ? data_length - mmr_header_bytes
                                             : 0;
        jbf2_bitmap_read_mmr(generic->bitmap, mmr_length, io);
        jbf2_io_reset_bits(io);
        if (data_length == unknown_length) {
            skip_to_end_marker(io, generic->owner);
        }
    } else {
        JBF2Arith* arith = jbf2_arith_new(generic->owner, io);
        jbf2_arith_initdec(arith);
        jbf2_bitmap_read_arith(generic->bitmap, (generic->flags >> 1) & 3,
                               (generic->flags & 8) != 0, generic->at, nullptr, arith);
        jbf2_arith_free(arith);
    }
    if (data_length == unknown_length) {
        read_row_count(generic, io);
    }
}
