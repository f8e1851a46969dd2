/*
 * Builds JBIG2 test streams from known bitmaps, in two layers. The lower layer walks a bitmap in
 * row order, gathers a context number from neighbouring pixels for each pixel and hands both to
 * the MQ encoder; generic regions, refinements, halftone planes and pattern dictionaries all rest
 * on it. The upper layer puts region headers before the coded bytes and wraps them in numbered
 * segments up to a whole page stream. Headers and coded data are made by separate calls, so the
 * caller must pass the same template, flags and AT pixels to both.
 */
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_test_encoder.h"

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_arith.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_mq_encoder.h"

namespace {

using qvccitt_testing::BitPage;

struct Offset {
    int dx;
    int dy;
};

// The template's pixels from context bit 0 up; AT pixels are marked by dy = 100 + index.
const std::vector<Offset>& template_pixels(std::uint32_t gb_template) {
    // The position in a list is the bit number in the context, so reordering entries changes the
    // context numbers and the row-flag contexts in encode_region no longer fit. Entries reach only
    // pixels above or to the left, which a decoder already has.
    static const std::vector<Offset> pixels[4] = {
        {{-1, 0},
         {-2, 0},
         {-3, 0},
         {-4, 0},
         {0, 100},
         {2, -1},
         {1, -1},
         {0, -1},
         {-1, -1},
         {-2, -1},
         {0, 101},
         {0, 102},
         {1, -2},
         {0, -2},
         {-1, -2},
         {0, 103}},
        {{-1, 0},
         {-2, 0},
         {-3, 0},
         {0, 100},
         {2, -1},
         {1, -1},
         {0, -1},
         {-1, -1},
         {-2, -1},
         {2, -2},
         {1, -2},
         {0, -2},
         {-1, -2}},
        {{-1, 0},
         {-2, 0},
         {0, 100},
         {1, -1},
         {0, -1},
         {-1, -1},
         {-2, -1},
         {1, -2},
         {0, -2},
         {-1, -2}},
        {{-1, 0},
         {-2, 0},
         {-3, 0},
         {-4, 0},
         {0, 100},
         {1, -1},
         {0, -1},
         {-1, -1},
         {-2, -1},
         {-3, -1}},
    };
    return pixels[gb_template];
}

// Pixels outside the page read as 0, so contexts at the borders need no special case. Within a row
// the high bit is leftmost: x = 10 is bit 5 of byte 1.
std::uint32_t pixel(const BitPage& page, std::int64_t x, std::int64_t y) {
    if (x < 0 || y < 0 || x >= page.width || y >= page.height) {
        return 0;
    }
    return (page.row(static_cast<std::uint32_t>(y))[x / 8] >> (7 - x % 8)) & 1U;
}

std::uint32_t context(const BitPage& page, std::uint32_t gb_template, const Jbf2At& at,
                      std::int64_t x, std::int64_t y) {
    std::uint32_t cx = 0;
    const std::vector<Offset>& pixels = template_pixels(gb_template);
    for (std::size_t bit = 0; bit < pixels.size(); ++bit) {
        Offset o = pixels[bit];
        if (o.dy >= 100) {
            // An AT entry takes its offset from a pair in at: dy = 101 is index 1 and reads at[2]
            // and at[3], which is (-3, -1) for the nominal template 0.
            o = {at[2 * (o.dy - 100)], at[2 * (o.dy - 100) + 1]};
        }
        cx |= pixel(page, x + o.dx, y + o.dy) << bit;
    }
    return cx;
}

// Row 0 is compared with the row above the page, which reads as all 0, so a blank first row counts
// as a repeat.
bool same_as_above(const BitPage& page, std::uint32_t y) {
    for (std::uint32_t x = 0; x < page.width; ++x) {
        if (pixel(page, x, y) != pixel(page, x, std::int64_t{y} - 1)) {
            return false;
        }
    }
    return true;
}

// A refinement template pixel: of the region (own) or of the reference, AT pixels by index.
struct RefinePixel {
    bool own;
    int dx;
    int dy;
    // An index of 0 or more replaces dx and dy by that pair of the AT array; -1 keeps the fixed
    // offset.
    int at = -1;
};

const std::vector<RefinePixel>& refine_pixels(std::uint32_t gr_template) {
    // As in the generic templates, the list position is the context bit. The region's own entries
    // stay at pixels already coded, while the reference is known in full and may be read ahead, to
    // the right and below. Template 1 has no AT pixels.
    static const std::vector<RefinePixel> pixels[2] = {
        {{true, -1, 0},
         {true, 1, -1},
         {true, 0, -1},
         {true, 0, 0, 0},
         {false, 1, 1},
         {false, 0, 1},
         {false, -1, 1},
         {false, 1, 0},
         {false, 0, 0},
         {false, -1, 0},
         {false, 1, -1},
         {false, 0, -1},
         {false, 0, 0, 1}},
        {{true, -1, 0},
         {true, 1, -1},
         {true, 0, -1},
         {true, -1, -1},
         {false, 1, 1},
         {false, 0, 1},
         {false, 1, 0},
         {false, 0, 0},
         {false, -1, 0},
         {false, 0, -1}},
    };
    return pixels[gr_template];
}

// The reference's pixel (x - dx, y - dy) stands under pixel (x, y).
struct Shifted {
    // Held by reference, so the page has to outlive this view; the callers here build it for a
    // single call.
    const BitPage& page;
    std::int64_t dx;
    std::int64_t dy;
    std::uint32_t at(std::int64_t x, std::int64_t y) const { return pixel(page, x - dx, y - dy); }
};

std::uint32_t refine_context(const BitPage& page, const Shifted& reference,
                             std::uint32_t gr_template, const std::array<std::int8_t, 4>& at,
                             std::int64_t x, std::int64_t y) {
    std::uint32_t cx = 0;
    const std::vector<RefinePixel>& pixels = refine_pixels(gr_template);
    for (std::size_t bit = 0; bit < pixels.size(); ++bit) {
        RefinePixel p = pixels[bit];
        if (p.at >= 0) {
            p.dx = at[2 * p.at];
            p.dy = at[2 * p.at + 1];
        }
        const std::uint32_t value =
            p.own ? pixel(page, x + p.dx, y + p.dy) : reference.at(x + p.dx, y + p.dy);
        cx |= value << bit;
    }
    return cx;
}

// The reference value when its 3 x 3 neighbourhood is uniform, else -1.
int uniform(const Shifted& reference, std::int64_t x, std::int64_t y) {
    const std::uint32_t v = reference.at(x, y);
    // Pixels beyond the reference's edge read as 0, so a black pixel on its border is never
    // uniform, while a white one can be.
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            if (reference.at(x + i, y + j) != v) {
                return -1;
            }
        }
    }
    return static_cast<int>(v);
}

// A row is typical when each pixel over a uniform neighbourhood has that neighbourhood's value.
// Pixels over mixed neighbourhoods do not count, because they are coded in either case.
bool typical_refine_row(const BitPage& page, const Shifted& reference, std::uint32_t y) {
    for (std::uint32_t x = 0; x < page.width; ++x) {
        const int u = uniform(reference, x, y);
        if (u >= 0 && static_cast<std::uint32_t>(u) != pixel(page, x, y)) {
            return false;
        }
    }
    return true;
}

}  // namespace

namespace {

void encode_refinement(Jbf2MqEncoder& encoder, const BitPage& page, const Shifted& reference,
                       std::uint32_t gr_template, bool tpgron,
                       const std::array<std::int8_t, 4>& at) {
    static constexpr std::uint32_t sltp[2] = {0x0100, 0x0040};
    bool ltp = false;
    for (std::uint32_t y = 0; y < page.height; ++y) {
        if (tpgron) {
            const bool typical = typical_refine_row(page, reference, y);
            // The coded bit says whether the typical state changed, not what it is. Starting from
            // false, rows that are typical, typical and not typical give 1, 0, 1.
            encoder.encode(typical != ltp ? 1 : 0, sltp[gr_template], JBF2_ARITH_GR);
            ltp = typical;
        }
        for (std::uint32_t x = 0; x < page.width; ++x) {
            // In a typical row the decoder fills this pixel from the reference, so coding it would
            // put the two out of step. The test must match the one in typical_refine_row.
            if (ltp && uniform(reference, x, y) >= 0) {
                continue;
            }
            encoder.encode(pixel(page, x, y),
                           refine_context(page, reference, gr_template, at, x, y), JBF2_ARITH_GR);
        }
    }
}

}  // namespace

std::vector<std::uint8_t> jbf2_encode_refine(const BitPage& page, const BitPage& reference,
                                             std::uint32_t gr_template, bool tpgron,
                                             const std::array<std::int8_t, 4>& at) {
    Jbf2MqEncoder encoder;
    encode_refinement(encoder, page, Shifted{reference, 0, 0}, gr_template, tpgron, at);
    return encoder.finish();
}

// Adds one refined bitmap to a stream that the caller goes on using, with the contexts learnt so
// far. Typical prediction is off and nothing is flushed, so finish is left to the caller.
void jbf2_encode_refine_into(Jbf2MqEncoder& encoder, const BitPage& page, const BitPage& reference,
                             std::int32_t dx, std::int32_t dy, std::uint32_t gr_template,
                             const std::array<std::int8_t, 4>& at) {
    encode_refinement(encoder, page, Shifted{reference, dx, dy}, gr_template, false, at);
}

// Region data placed at (0, 0): size, position, operator, flags, AT bytes and coded data. The AT
// bytes are there for template 0 only, as template 1 has none to move.
std::vector<std::uint8_t> jbf2_refine_region_data(std::uint32_t width, std::uint32_t height,
                                                  std::uint32_t gr_template, bool tpgron,
                                                  const std::array<std::int8_t, 4>& at,
                                                  const std::vector<std::uint8_t>& coded) {
    std::vector<std::uint8_t> out;
    jbf2_put32(out, width);
    jbf2_put32(out, height);
    jbf2_put32(out, 0);
    jbf2_put32(out, 0);
    out.push_back(4);  // REPLACE: the page under the region is its reference
    out.push_back(static_cast<std::uint8_t>(gr_template | (tpgron ? 2 : 0)));
    if (gr_template == 0) {
        out.insert(out.end(), at.begin(), at.end());
    }
    out.insert(out.end(), coded.begin(), coded.end());
    return out;
}

Jbf2At jbf2_nominal_at(std::uint32_t gb_template) {
    if (gb_template == 0) {
        return {3, -1, -3, -1, 2, -2, -2, -2};
    }
    // Templates 1 to 3 have a single AT pixel, so the other three pairs are unread filler.
    return {static_cast<std::int8_t>(gb_template == 1 ? 3 : 2), -1, 0, 0, 0, 0, 0, 0};
}

namespace {

// Codes a bitmap row by row, leaving out rows marked as repeats and pixels set in skip. Skipped
// pixels still feed the contexts of later ones through page, so page should hold 0 there, the
// value a decoder gives them.
void encode_region(Jbf2MqEncoder& encoder, const BitPage& page, std::uint32_t gb_template,
                   bool tpgdon, const Jbf2At& at, const BitPage* skip) {
    static constexpr std::uint32_t sltp[4] = {0x9B25, 0x0795, 0x00E5, 0x0195};
    bool ltp = false;
    for (std::uint32_t y = 0; y < page.height; ++y) {
        if (tpgdon) {
            // As in the refinement coder, the bit marks a change of state. Here a typical row is
            // wholly equal to the one above, so none of its pixels are coded.
            const bool typical = same_as_above(page, y);
            encoder.encode(typical != ltp ? 1 : 0, sltp[gb_template], JBF2_ARITH_GB);
            ltp = typical;
            if (ltp) {
                continue;
            }
        }
        for (std::uint32_t x = 0; x < page.width; ++x) {
            if (skip != nullptr && pixel(*skip, x, y) != 0) {
                continue;
            }
            encoder.encode(pixel(page, x, y), context(page, gb_template, at, x, y), JBF2_ARITH_GB);
        }
    }
}

}  // namespace

std::vector<std::uint8_t> jbf2_encode_generic(const BitPage& page, std::uint32_t gb_template,
                                              bool tpgdon, const Jbf2At& at) {
    Jbf2MqEncoder encoder;
    encode_region(encoder, page, gb_template, tpgdon, at, nullptr);
    return encoder.finish();
}

// For bitmaps inside a larger stream, such as symbols: the caller's encoder keeps its contexts
// from one bitmap to the next and is not flushed here.
void jbf2_encode_generic_into(Jbf2MqEncoder& encoder, const BitPage& page,
                              std::uint32_t gb_template, const Jbf2At& at) {
    encode_region(encoder, page, gb_template, false, at, nullptr);
}

// Splits the values into Gray-coded bit planes and codes them from the highest down with one
// encoder, so the contexts carry on from plane to plane. values holds width * height entries in
// row order, each below 2^depth.
std::vector<std::uint8_t> jbf2_encode_gray_planes(const std::vector<std::uint32_t>& values,
                                                  std::uint32_t width, std::uint32_t height,
                                                  std::uint32_t depth, std::uint32_t gb_template,
                                                  const BitPage& skip) {
    const Jbf2At at = {
        static_cast<std::int8_t>(gb_template <= 1 ? 3 : 2), -1, -3, -1, 2, -2, -2, -2};
    Jbf2MqEncoder encoder;
    for (std::uint32_t plane = depth; plane-- > 0;) {
        BitPage bits = qvccitt_testing::blank_page(width, height);
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::uint32_t v = values[std::size_t{y} * width + x];
                // Gray code makes neighbouring values differ in one plane. With depth 3, the value
                // 6 (110) becomes 6 ^ 3 = 5 (101), so planes 2 and 0 are set; a decoder undoes
                // this by XORing each plane with the one above.
                if ((((v ^ (v >> 1)) >> plane) & 1U) != 0) {
                    bits.set(x, y);
                }
            }
        }
        // A skip page of width 0 means that no cell is skipped.
        encode_region(encoder, bits, gb_template, false, at, skip.width == 0 ? nullptr : &skip);
    }
    return encoder.finish();
}

// Joins the patterns side by side into one bitmap and codes that. The list must not be empty, and
// all patterns need the size of the first. Eight patterns of width 4 make a row of 32, where
// column 1 of pattern 3 is x = 13.
std::vector<std::uint8_t> jbf2_pattern_dictionary_data(const std::vector<BitPage>& patterns) {
    const std::uint32_t pw = patterns[0].width;
    const std::uint32_t ph = patterns[0].height;
    BitPage collective = qvccitt_testing::blank_page(pw * patterns.size(), ph);
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        for (std::uint32_t y = 0; y < ph; ++y) {
            for (std::uint32_t x = 0; x < pw; ++x) {
                if (pixel(patterns[i], x, y) != 0) {
                    collective.set(static_cast<std::uint32_t>(i * pw + x), y);
                }
            }
        }
    }
    // The first AT pixel looks one pattern width to the left, at the same spot in the pattern
    // before. The offset is a signed byte, so widths above 128 do not fit.
    const Jbf2At at = {static_cast<std::int8_t>(-static_cast<int>(pw)), 0, -3, -1, 2, -2, -2, -2};
    std::vector<std::uint8_t> out = {0, static_cast<std::uint8_t>(pw),
                                     static_cast<std::uint8_t>(ph)};
    // Holds the highest pattern index, not the count: 7 for eight patterns.
    jbf2_put32(out, static_cast<std::uint32_t>(patterns.size() - 1));
    const std::vector<std::uint8_t> coded = jbf2_encode_generic(collective, 0, false, at);
    out.insert(out.end(), coded.begin(), coded.end());
    return out;
}

std::vector<std::uint8_t> jbf2_halftone_region_data(const Jbf2HalftoneGrid& grid,
                                                    const std::vector<std::uint8_t>& coded) {
    std::vector<std::uint8_t> out;
    jbf2_put32(out, grid.width);
    jbf2_put32(out, grid.height);
    jbf2_put32(out, 0);
    jbf2_put32(out, 0);
    out.push_back(0);
    // The template bits stay 0, so the coded planes have to be made with template 0 and without
    // MMR. Skip is bit 3, and the operator starts at bit 4.
    out.push_back(static_cast<std::uint8_t>((grid.enable_skip ? 8 : 0) | grid.combop << 4));
    jbf2_put32(out, grid.grid_width);
    jbf2_put32(out, grid.grid_height);
    jbf2_put32(out, static_cast<std::uint32_t>(grid.grid_x));
    jbf2_put32(out, static_cast<std::uint32_t>(grid.grid_y));
    // Steps are 16-bit values in 1/256 pixel: a step of 4 pixels is 1024, written 04 00.
    out.push_back(static_cast<std::uint8_t>(grid.step_x >> 8));
    out.push_back(static_cast<std::uint8_t>(grid.step_x));
    out.push_back(static_cast<std::uint8_t>(grid.step_y >> 8));
    out.push_back(static_cast<std::uint8_t>(grid.step_y));
    out.insert(out.end(), coded.begin(), coded.end());
    return out;
}

// Big-endian, as are all multi-byte fields of these streams: 300 is written 00 00 01 2C.
void jbf2_put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// The short way to a segment on page 1. The count of referred segments sits in the top three bits,
// so two references give 0x40; this form holds at most four.
std::vector<std::uint8_t> jbf2_segment(std::uint32_t number, std::uint8_t type,
                                       const std::vector<std::uint8_t>& data,
                                       const std::vector<std::uint8_t>& referred) {
    std::vector<std::uint8_t> out;
    jbf2_put32(out, number);
    out.push_back(type);                                             // one-byte page association
    out.push_back(static_cast<std::uint8_t>(referred.size() << 5));  // short form, no retain bits
    out.insert(out.end(), referred.begin(), referred.end());         // one byte each below 256
    out.push_back(1);                                                // page 1
    jbf2_put32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<std::uint8_t> jbf2_concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const std::vector<std::uint8_t>& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

std::vector<std::uint8_t> jbf2_segment(const Jbf2SegmentHeader& h,
                                       const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out;
    jbf2_put32(out, h.number);
    // The width of the page field is announced by bit 6 of the type byte, so the flag and the
    // field written below must follow the same test.
    const bool long_page = h.page > 255;
    out.push_back(static_cast<std::uint8_t>(h.type | (long_page ? 0x40 : 0)));
    out.push_back(static_cast<std::uint8_t>(h.referred.size() << 5 | (h.retain ? 1 : 0)));
    for (const std::uint32_t number : h.referred) {
        // The width of a reference depends on the number of this segment, not on the number it
        // refers to: segment 300 names segment 5 in two bytes, 00 05.
        const int bytes = h.number <= 256 ? 1 : h.number <= 65536 ? 2 : 4;
        for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
            out.push_back(static_cast<std::uint8_t>(number >> shift));
        }
    }
    if (long_page) {
        jbf2_put32(out, h.page);
    } else {
        out.push_back(static_cast<std::uint8_t>(h.page));
    }
    jbf2_put32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<std::uint8_t> jbf2_page_info_data(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> out;
    jbf2_put32(out, width);
    jbf2_put32(out, height);
    // The two zero words are the resolutions, left unknown; the two zero bytes at the end say that
    // the page is not striped.
    jbf2_put32(out, 0);
    jbf2_put32(out, 0);
    out.push_back(0x01);  // lossless, default pixel 0, operator OR
    out.push_back(0);
    out.push_back(0);
    return out;
}

std::vector<std::uint8_t> jbf2_generic_region_data(std::uint32_t width, std::uint32_t height,
                                                   std::uint32_t gb_template, bool tpgdon, bool mmr,
                                                   const Jbf2At& at,
                                                   const std::vector<std::uint8_t>& coded) {
    std::vector<std::uint8_t> out;
    jbf2_put32(out, width);
    jbf2_put32(out, height);
    jbf2_put32(out, 0);
    jbf2_put32(out, 0);
    out.push_back(0);  // OR
    // Bit 0 is MMR, bits 1 and 2 the template, bit 3 typical prediction: template 2 with
    // prediction gives 4 | 8 = 0x0C.
    out.push_back(static_cast<std::uint8_t>((mmr ? 1 : 0) | gb_template << 1 | (tpgdon ? 8 : 0)));
    // MMR data uses no contexts, so it has no AT bytes. Otherwise template 0 writes four pairs and
    // the others one, and a wrong count would shift the start of the coded data.
    if (!mmr) {
        out.insert(out.end(), at.begin(), at.begin() + (gb_template == 0 ? 8 : 2));
    }
    out.insert(out.end(), coded.begin(), coded.end());
    return out;
}

// Numbers the segments in order: page information 0, the regions from 1, and the end of page after
// the last region, so two regions make the end segment 3. No segment refers to another here, so
// regions that need a dictionary cannot be built this way.
std::vector<std::uint8_t> jbf2_page_stream(
    std::uint32_t width, std::uint32_t height,
    const std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>>& regions) {
    std::vector<std::uint8_t> out = jbf2_segment(0, 48, jbf2_page_info_data(width, height));
    std::uint32_t number = 1;
    for (const auto& [type, data] : regions) {
        const std::vector<std::uint8_t> segment = jbf2_segment(number++, type, data);
        out.insert(out.end(), segment.begin(), segment.end());
    }
    const std::vector<std::uint8_t> end = jbf2_segment(number, 49, {});
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

std::vector<std::uint8_t> jbf2_generic_page_stream(std::uint32_t width, std::uint32_t height,
                                                   const std::vector<std::uint8_t>& region) {
    return jbf2_page_stream(width, height, {{38, region}});
}
