/*
 * Codes JBIG2 text regions and user Huffman tables, and draws the bitmap that a text region should
 * decode to. Instances are first turned into strip and S coordinates and sorted; the coding and
 * the drawing share that step, so both walk the instances in the same order. One instance loop
 * serves arithmetic and Huffman coding, with the coder object deciding how each value is written.
 * Jbf2BitWriter supplies the bit-level output for the Huffman path and the tables.
 */
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_text_encoder.h"

#include <algorithm>
#include <stdexcept>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_arith.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_g4.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_test_encoder.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_text_encoder_internal.h"

using qvccitt_testing::BitPage;

namespace {

// Pixels outside the page read as 0. The leftmost pixel is the top bit: x = 10 is in byte 1,
// shifted right by 5.
std::uint32_t pixel(const BitPage& page, std::int64_t x, std::int64_t y) {
    if (x < 0 || y < 0 || x >= page.width || y >= page.height) {
        return 0;
    }
    return (page.row(static_cast<std::uint32_t>(y))[x / 8] >> (7 - x % 8)) & 1U;
}

// Draws part with its top left pixel at (x0, y0), which may be negative; whatever falls off the
// page is dropped. Operators 0, 1 and 2 are OR, AND and XOR, and every other value acts as XNOR.
void combine(BitPage& page, const BitPage& part, std::int64_t x0, std::int64_t y0,
             std::uint8_t op) {
    for (std::uint32_t y = 0; y < part.height; ++y) {
        for (std::uint32_t x = 0; x < part.width; ++x) {
            const std::int64_t px = x0 + x;
            const std::int64_t py = y0 + y;
            if (px < 0 || py < 0 || px >= page.width || py >= page.height) {
                continue;
            }
            const std::uint32_t d = pixel(page, px, py);
            const std::uint32_t s = pixel(part, x, y);
            const std::uint32_t v = op == 0   ? (d | s)
                                    : op == 1 ? (d & s)
                                    : op == 2 ? (d ^ s)
                                              : (~(d ^ s) & 1U);
            auto& byte = page.row(static_cast<std::uint32_t>(py))[px / 8];
            const auto bit = static_cast<std::uint8_t>(0x80 >> (px % 8));
            byte = v != 0 ? byte | bit : byte & static_cast<std::uint8_t>(~bit);
        }
    }
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) { jbf2_put32(out, value); }

// An instance in the coder's terms: its strip, CURT and S, and its extent along S.
struct Placed {
    // Both pointers refer to the caller's instances and symbols, which must outlive the placement.
    const Jbf2TextInstance* instance;
    const BitPage* bitmap;
    std::int32_t strip_t;
    std::uint32_t curt;
    std::int32_t s;
    std::int32_t extent;
};

// Division rounding down for positive b, where plain division would round towards zero: -1 / 4
// gives -1 and -5 / 4 gives -2. This keeps CURT from going negative for instances above or left of
// the region.
std::int32_t floor_div(std::int32_t a, std::int32_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

std::vector<Placed> placements(const Jbf2TextParams& p, const std::vector<BitPage>& symbols,
                               const std::vector<Jbf2TextInstance>& instances) {
    const std::int32_t strips = 1 << p.log_strips;
    const bool bottom = p.corner == 0 || p.corner == 2;
    const bool right = p.corner == 2 || p.corner == 3;
    std::vector<Placed> out;
    for (const Jbf2TextInstance& i : instances) {
        const BitPage* b = i.refine ? &i.refined : &symbols.at(i.id);
        const auto w = static_cast<std::int32_t>(b->width);
        const auto h = static_cast<std::int32_t>(b->height);
        std::int32_t s = i.x;
        // T is the edge that holds the reference corner, while S is always the left or top edge.
        // With y = 10, a height of 5 and a bottom corner, T is 14; strips of 4 then give strip 12
        // and CURT 2.
        std::int32_t t = bottom ? i.y + h - 1 : i.y;
        std::int32_t extent = w;
        if (p.transposed) {
            s = i.y;
            t = right ? i.x + w - 1 : i.x;
            extent = h;
        }
        const std::int32_t strip_t = floor_div(t, strips) * strips;
        out.push_back({&i, b, strip_t, static_cast<std::uint32_t>(t - strip_t), s, extent});
    }
    // Strips must ascend, and S ascends within a strip; the stable sort leaves instances with
    // equal keys in the caller's order.
    std::stable_sort(out.begin(), out.end(), [](const Placed& a, const Placed& b) {
        return a.strip_t != b.strip_t ? a.strip_t < b.strip_t : a.s < b.s;
    });
    return out;
}

}  // namespace

namespace jbf2_testing {

void encode_instances(Coder& coder, const Jbf2TextParams& p, const std::vector<BitPage>& symbols,
                      const std::vector<Jbf2TextInstance>& instances) {
    const std::int32_t strips = 1 << p.log_strips;
    const std::vector<Placed> placed = placements(p, symbols, instances);
    // A decoder negates the first DT value, so coding 1 starts it one strip above 0. With strips
    // of 4, a first strip at 12 is then coded as (12 + 4) / 4 = 4.
    std::int32_t strip_t = -strips;
    coder.dt(1);
    std::int32_t first_s = 0;
    for (std::size_t k = 0; k < placed.size();) {
        coder.dt((placed[k].strip_t - strip_t) / strips);
        strip_t = placed[k].strip_t;
        // The first S of a strip is relative to the first S of the strip before it, not to the
        // last instance coded.
        coder.fs(placed[k].s - first_s);
        first_s = placed[k].s;
        // Each pass codes one instance and the step to the next. The exit advances k itself,
        // because break skips the loop's own increment and the outer loop has none.
        for (;; ++k) {
            const Placed& here = placed[k];
            coder.curt(here.curt, p.log_strips);
            coder.id(here.instance->id);
            // The RI flag exists only in regions with refinement, so an instance may ask for
            // refinement only if the region does too.
            if (p.refine) {
                coder.ri(here.instance->refine ? 1 : 0);
            }
            if (here.instance->refine) {
                coder.refinement(*here.instance, symbols.at(here.instance->id), p.rtemplate, p.rat);
            }
            if (k + 1 == placed.size() || placed[k + 1].strip_t != strip_t) {
                coder.ds_oob();
                ++k;
                break;
            }
            // The gap counts from the last pixel of this instance. With S = 10, extent 8, next S =
            // 20 and an offset of 2, the value is 20 - (17 + 2) = 1.
            coder.ds(placed[k + 1].s - (here.s + here.extent - 1 + p.ds_offset));
        }
    }
}

}  // namespace jbf2_testing

namespace {

using jbf2_testing::ceil_log2;
using jbf2_testing::standard;

// The DS offset is a signed five-bit field, so it must lie in -16 to 15; -1 is stored as 31.
std::uint16_t text_flags(const Jbf2TextParams& p) {
    return static_cast<std::uint16_t>(
        (p.huffman ? 1 : 0) | (p.refine ? 2 : 0) | p.log_strips << 2 |
        static_cast<std::uint32_t>(p.corner) << 4 | (p.transposed ? 0x40 : 0) | p.combop << 7 |
        (p.default_pixel ? 0x200 : 0) | (static_cast<std::uint32_t>(p.ds_offset) & 0x1F) << 10 |
        (p.rtemplate != 0 ? 0x8000 : 0));
}

// The symbol-ID table: every symbol coded with the same length, so symbol i has code i; the
// lengths are sent with run codes of 6 bits each, repeats by run code 32.
void put_symbol_id_table(Jbf2BitWriter& bits, std::size_t count, std::uint32_t length) {
    // All 35 run codes get length 6, which makes the code of each run code equal to its number.
    for (int i = 0; i < 35; ++i) {
        bits.put(6, 4);
    }
    std::size_t done = 0;
    // The first length is written out since run code 32 repeats the previous one. This also means
    // count must be at least 1, or the unsigned count - done below would wrap.
    bits.put(length, 6);
    ++done;
    while (count - done >= 3) {
        // Run code 32 covers 3 to 6 repeats, stored less 3 in two bits. Ten symbols give one
        // literal, a run of 6 and a run of 3; a remainder of one or two is written literally.
        const std::size_t repeat = std::min<std::size_t>(6, count - done);
        bits.put(32, 6);
        bits.put(static_cast<std::uint32_t>(repeat - 3), 2);
        done += repeat;
    }
    for (; done < count; ++done) {
        bits.put(length, 6);
    }
}

// The region sits at (0, 0), and the final zero byte selects OR for combining it with the page.
void put_region_info(std::vector<std::uint8_t>& out, std::uint32_t width, std::uint32_t height) {
    put32(out, width);
    put32(out, height);
    put32(out, 0);
    put32(out, 0);
    out.push_back(0);
}

}  // namespace

// Writes the lowest bits of value, highest first. An unfinished byte waits in bits_ until later
// calls fill it or align pads it.
void Jbf2BitWriter::put(std::uint32_t value, std::uint32_t bits) {
    for (std::uint32_t i = bits; i-- > 0;) {
        bits_ = bits_ << 1 | ((value >> i) & 1U);
        if (++count_ == 8) {
            out_.push_back(static_cast<std::uint8_t>(bits_));
            bits_ = 0;
            count_ = 0;
        }
    }
}

// Uses the first line whose range holds the value: its prefix, then the offset in range_length
// bits. On a line for 16 to 271, the value 20 is the prefix followed by 4 in eight bits.
void Jbf2BitWriter::put_value(const JBF2Table* table, std::int32_t value) {
    for (std::uint32_t i = 0; i < jbf2_table_length(table); ++i) {
        const JBF2TableLine line = jbf2_table_get_nth(table, i);
        // The lower line runs downwards without end from range_low, so its offset is low - value;
        // the upper line runs upwards from the table's high.
        const bool lower = line.range_low < jbf2_table_low(table);
        const bool upper = line.range_length == 32 && line.range_low == jbf2_table_high(table);
        const std::int64_t low = line.range_low;
        // 64-bit arithmetic, since a 32-bit range length gives a span that does not fit in 32
        // bits.
        const std::int64_t span = std::int64_t{1} << std::min<std::uint32_t>(line.range_length, 32);
        if (line.oob != 0 || (lower && value > low) || (upper && value < low) ||
            (!lower && !upper && (value < low || value >= low + span))) {
            continue;
        }
        put(line.code, line.prefix_length);
        put(static_cast<std::uint32_t>(lower ? low - value : value - low), line.range_length);
        return;
    }
    throw std::invalid_argument("value outside the Huffman table");
}

void Jbf2BitWriter::put_oob(const JBF2Table* table) {
    for (std::uint32_t i = 0; i < jbf2_table_length(table); ++i) {
        const JBF2TableLine line = jbf2_table_get_nth(table, i);
        if (line.oob != 0) {
            put(line.code, line.prefix_length);
            return;
        }
    }
    throw std::invalid_argument("the Huffman table has no OOB line");
}

void Jbf2BitWriter::align() {
    if (count_ != 0) {
        put(0, 8 - count_);
    }
}

// Aligning first matters: pending bits are not yet in out_ and would otherwise land after the
// appended bytes.
void Jbf2BitWriter::append(const std::vector<std::uint8_t>& bytes) {
    align();
    out_.insert(out_.end(), bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> Jbf2BitWriter::finish() {
    align();
    return out_;
}

std::vector<std::uint8_t> jbf2_text_region_data(const Jbf2TextParams& p,
                                                const std::vector<BitPage>& symbols,
                                                const std::vector<Jbf2TextInstance>& instances) {
    std::vector<std::uint8_t> out;
    put_region_info(out, p.width, p.height);
    const std::uint16_t flags = text_flags(p);
    out.push_back(static_cast<std::uint8_t>(flags >> 8));
    out.push_back(static_cast<std::uint8_t>(flags));
    if (p.huffman) {
        // FS B.6, DS B.8 or the user table, DT B.11, RDW to RDY B.15, RSIZE B.1.
        const std::uint16_t huffman = static_cast<std::uint16_t>(
            (p.ds_table != nullptr ? 3 : 0) << 2 | 1 << 6 | 1 << 8 | 1 << 10 | 1 << 12);
        out.push_back(static_cast<std::uint8_t>(huffman >> 8));
        out.push_back(static_cast<std::uint8_t>(huffman));
    }
    // Only refinement template 0 has AT pixels, so the field is absent for the other template.
    if (p.refine && p.rtemplate == 0) {
        out.insert(out.end(), p.rat.begin(), p.rat.end());
    }
    put32(out, static_cast<std::uint32_t>(instances.size()));
    Jbf2MqEncoder mq;
    if (p.huffman) {
        // A code length of 0 marks a symbol as unused, so even a single symbol needs one bit here.
        // The arithmetic coder takes the logarithm as it is.
        const std::uint32_t length = std::max<std::uint32_t>(1, ceil_log2(symbols.size()));
        Jbf2BitWriter bits;
        put_symbol_id_table(bits, symbols.size(), length);
        // The instance data starts on a byte boundary after the symbol-ID table.
        bits.align();
        jbf2_testing::HuffmanCoder coder(bits, mq, p.ds_table != nullptr ? p.ds_table : standard(8),
                                         length);
        jbf2_testing::encode_instances(coder, p, symbols, instances);
        const std::vector<std::uint8_t> coded = bits.finish();
        out.insert(out.end(), coded.begin(), coded.end());
    } else {
        jbf2_testing::ArithCoder coder(mq, ceil_log2(symbols.size()));
        jbf2_testing::encode_instances(coder, p, symbols, instances);
        const std::vector<std::uint8_t> coded = mq.finish();
        out.insert(out.end(), coded.begin(), coded.end());
    }
    return out;
}

BitPage jbf2_text_region_page(const Jbf2TextParams& p, const std::vector<BitPage>& symbols,
                              const std::vector<Jbf2TextInstance>& instances) {
    BitPage page = qvccitt_testing::blank_page(p.width, p.height);
    if (p.default_pixel) {
        for (std::uint32_t y = 0; y < page.height; ++y) {
            for (std::uint32_t x = 0; x < page.width; ++x) {
                page.set(x, y);
            }
        }
    }
    // In the decoder's order: strips, then S.
    for (const Placed& placed : placements(p, symbols, instances)) {
        // Drawing uses the instance's own top left position, so the reference corner affects only
        // the order and the coding.
        combine(page, *placed.bitmap, placed.instance->x, placed.instance->y, p.combop);
    }
    return page;
}

BitPage jbf2_aggregate_bitmap(std::uint32_t width, std::uint32_t height,
                              const std::vector<BitPage>& working,
                              const std::vector<Jbf2TextInstance>& parts) {
    Jbf2TextParams p{width, height};
    return jbf2_text_region_page(p, working, parts);
}

// The number of lines is not stored: a reader adds up their ranges until it reaches high, so the
// lines must span low to high without gaps.
std::vector<std::uint8_t> jbf2_user_table_data(const Jbf2UserTable& t) {
    Jbf2BitWriter bits;
    // Both field widths are stored less 1 in three bits, so they must be 1 to 8. Widths of 4 and 8
    // with an OOB line give 1 + 6 + 112 = 0x77.
    bits.put((t.oob != 0 ? 1U : 0U) | (t.prefix_bits - 1) << 1 | (t.range_bits - 1) << 4, 8);
    bits.put(static_cast<std::uint32_t>(t.low), 32);
    bits.put(static_cast<std::uint32_t>(t.high), 32);
    for (const auto& line : t.lines) {
        bits.put(line[0], t.prefix_bits);
        bits.put(line[1], t.range_bits);
    }
    // The lower and upper lines carry only a prefix length, as their range length is fixed at 32.
    // The OOB length comes last, and 0 means there is no such line.
    bits.put(t.lower, t.prefix_bits);
    bits.put(t.upper, t.prefix_bits);
    if (t.oob != 0) {
        bits.put(t.oob, t.prefix_bits);
    }
    return bits.finish();
}
