/*
 * Decodes a JBIG2 symbol dictionary into glyph bitmaps that callers fetch by index.
 * jbf2_symbol_read takes the flags and counts, checks the counts, then sets up a Work whose list
 * begins with the input symbols and gains the new ones as they are decoded, so that a refinement
 * can refer back to them. Symbols come in height classes, with heights and widths coded as deltas;
 * run lengths at the end choose which symbols are exported. Exports are duplicates, inputs stay
 * the caller's, and new symbols are freed after the export. Errors gather in the shared JBF2Error,
 * which the loops test.
 */
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_symbol.h"

#include <algorithm>
#include <cstring>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_generic.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_memory.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_refine.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_table.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_text.h"
#include "kel/src/qvextension/exlibs/jbig2/source/jbf2_table_build.h"

// The table pointers are borrowed and set only when sdhuff is set, so they mean nothing for
// arithmetic coding. The exported bitmaps and the contexts are owned and go away in free_exported.
struct JBF2Symbol {
    JBF2Error* owner;
    // Repacked by read_flags: the bits are those of the constants below, not the positions they
    // have in the stream.
    std::uint32_t flags;
    // Signed offsets. Template 0 fills all eight, the other templates only the first two.
    std::int8_t sdat[8];
    std::int8_t sdrat[4];
    const JBF2Table* dh;
    const JBF2Table* dw;
    const JBF2Table* bmsize;
    const JBF2Table* agginst;
    JBF2ArithStat* contexts;  // only when retained
    std::uint32_t new_symbols;
    // SDNUMEXSYMS places, of which only the first hold symbols: those the export flags chose.
    std::uint32_t export_count;
    JBF2Array* exported;
};

namespace {

constexpr std::uint32_t sdhuff = 1U << 0;
constexpr std::uint32_t sdrefagg = 1U << 1;
constexpr std::uint32_t context_used = 1U << 2;
constexpr std::uint32_t context_retained = 1U << 3;
constexpr std::uint32_t sdtemplate_shift = 4;  // two bits
constexpr std::uint32_t sdrtemplate = 1U << 6;

constexpr std::int8_t user = jbf2_select_user;
constexpr std::int8_t bad = jbf2_select_bad;
// The index is the selector from the flags, the value a standard table counted from 0, so 3 stands
// for B.4. Selector 2 ends in an error and selector 3 takes the next user table.
constexpr std::int8_t dh_choices[4] = {3, 4, bad, user};
constexpr std::int8_t dw_choices[4] = {1, 2, bad, user};
constexpr std::int8_t b1_or_user[2] = {0, user};
// Standard tables of an aggregate text region (B.6, B.8, B.11, B.15 four times, B.1).
constexpr std::uint32_t aggregate_tables[JBF2_TEXT_TABLES] = {5, 7, 10, 14, 14, 14, 14, 0};

bool has(const JBF2Symbol* d, std::uint32_t flag) { return (d->flags & flag) != 0; }

std::uint32_t sd_template(const JBF2Symbol* d) { return (d->flags >> sdtemplate_shift) & 3; }

// The decoding in progress: the working list (input symbols, then the new ones) and the
// coders. The list holds all places for aggregate coding, whose text regions count them;
// otherwise it grows with the symbols decoded, since a few bytes can declare millions.
struct Work {
    JBF2Symbol* d;
    JBF2Io* io;
    JBF2Array* list;
    std::uint32_t inputs;
    std::uint32_t all;  // input and new symbols
    // Only add() advances this, so inputs + decoded is both the next free place and the end of the
    // symbols to release.
    std::uint32_t decoded = 0;
    std::uint64_t pixels = 0;  // of the new symbols
    // Stays null for Huffman coding without aggregates, which has nothing arithmetic to read.
    JBF2Arith* arith = nullptr;
    JBF2Table* ids = nullptr;  // fixed-length symbol codes of Huffman aggregate coding

    JBF2Error* owner() const { return d->owner; }
    bool failed() const { return jbf2_error_get(d->owner) != 0; }
    std::uint32_t total() const { return all; }
    // Yields 0 after an error and for an out-of-band code alike, so callers look at failed() or
    // oob before they rely on the value.
    std::int32_t huffman(const JBF2Table* table, bool* oob = nullptr) const {
        return jbf2_table_decode(table, d->owner, oob, io);
    }
    std::int32_t integer(std::uint32_t table, bool* oob = nullptr) const {
        return jbf2_arith_decode_integer(arith, oob, table);
    }
    // The next symbol's place; false (error 22) when every new place is taken.
    bool room() const {
        if (decoded < d->new_symbols) {
            return true;
        }
        jbf2_error_set(d->owner, JBF2_ERROR_BITMAP_OVERRUN);
        return false;
    }
    // Takes over the symbol, which may be null when its decoding failed. The place counts as
    // decoded in either case.
    void add(JBF2Bitmap* symbol) {
        const std::uint32_t at = inputs + decoded++;
        // Without a longer list nothing would hold the symbol, so it is freed here.
        if (at >= jbf2_array_length(list) && !grow(at + 1)) {
            jbf2_bitmap_free(symbol);
            return;
        }
        jbf2_array_set_nth(list, at, symbol);
    }
    // A longer list with the same places; the old one stays when memory cannot be had.
    bool grow(std::uint32_t need) {
        const std::uint32_t length = jbf2_array_length(list);
        // With 10 places and 500 symbols in all, the list grows to 64, then 128, 256 and at last
        // 500: doubling keeps the copying cheap and the total caps it.
        const std::uint64_t doubled = std::max<std::uint64_t>(64, std::uint64_t{length} * 2);
        const auto n = static_cast<std::uint32_t>(
            std::max<std::uint64_t>(need, std::min<std::uint64_t>(all, doubled)));
        JBF2Array* longer = jbf2_array_new(owner(), n);
        // A length other than the requested one is how a failed allocation shows.
        if (jbf2_array_length(longer) != n) {
            jbf2_array_free(longer);
            return false;
        }
        for (std::uint32_t i = 0; i < length; ++i) {
            jbf2_array_set_nth(longer, i, jbf2_array_get_nth(list, i));
        }
        // Frees the array but not the bitmaps, which the longer list now points to.
        jbf2_array_free(list);
        list = longer;
        return true;
    }
    // The new symbols together stay within one bitmap's pixel bound (error 8): a dictionary
    // holds glyphs, which together cover far less than a page.
    bool take_pixels(std::uint64_t width, std::uint64_t height) {
        // Both factors fit in 32 bits, so the product fits in 64. The sum runs over the whole
        // dictionary and is not reset between height classes.
        pixels += width * height;
        if (pixels <= jbf2_bitmap_max_pixels) {
            return true;
        }
        jbf2_error_set(d->owner, JBF2_ERROR_OUT_OF_MEMORY);
        return false;
    }
    // Asked before a bitmap is allocated, so that its size is weighed against the data left first.
    bool backed(std::uint32_t width, std::uint32_t height) const {
        return jbf2_bitmap_backed(d->owner, jbf2_io_data_left(io), width, height,
                                  JBF2Coding::arith);
    }
};

void read_flags(JBF2Symbol* d, const JBF2Array* tables, JBF2Io* io) {
    const std::uint16_t flags = jbf2_io_read_uint16(io);
    // Bits 0 and 1 stay, 8 and 9 move to 2 and 3, 10 and 11 to 4 and 5, and 12 to 6. So 0x0802
    // becomes 0x22: aggregate coding with template 2.
    d->flags = (flags & 3U) | ((flags >> 8) & 3U) << 2 | ((flags >> 10) & 3U) << sdtemplate_shift |
               ((flags & 0x1000) != 0 ? sdrtemplate : 0);
    if (has(d, sdhuff)) {
        // Shared by the four selections, which must keep this order: each user choice takes the
        // next table. If dh and bmsize are user tables, they get tables 0 and 1.
        std::uint32_t next = 0;
        d->dh = jbf2_table_select(d->owner, (flags >> 2) & 3, dh_choices, tables, &next);
        d->dw = jbf2_table_select(d->owner, (flags >> 4) & 3, dw_choices, tables, &next);
        d->bmsize = jbf2_table_select(d->owner, (flags >> 6) & 1, b1_or_user, tables, &next);
        d->agginst = jbf2_table_select(d->owner, (flags >> 7) & 1, b1_or_user, tables, &next);
    } else {
        const std::uint32_t count = sd_template(d) == 0 ? 8 : 2;
        for (std::uint32_t i = 0; i < count; ++i) {
            d->sdat[i] = static_cast<std::int8_t>(jbf2_io_read_uint8(io));
        }
    }
    // These offsets are in the stream only for refinement template 0; reading them in other cases
    // would shift the counts that follow.
    if (has(d, sdrefagg) && !has(d, sdrtemplate)) {
        for (std::int8_t& at : d->sdrat) {
            at = static_cast<std::int8_t>(jbf2_io_read_uint8(io));
        }
    }
}

// The parameters of an aggregate text region of width x height.
JBF2TextHeader aggregate_header(const Work& w, std::uint32_t width, std::uint32_t height,
                                std::uint32_t instances) {
    // Fields not set below stay zero.
    JBF2TextHeader h{};
    h.bitmap = {width, height, 0, 0, JBF2_OP_OR};
    h.flags = JBF2_TEXT_SBREFINE | (has(w.d, sdhuff) ? JBF2_TEXT_SBHUFF : 0) |
              (has(w.d, sdrtemplate) ? JBF2_TEXT_SBRTEMPLATE : 0);
    h.refcorner = JBF2_CORNER_TOPLEFT;
    h.combop = JBF2_OP_OR;
    for (std::uint32_t i = 0; i < JBF2_TEXT_TABLES; ++i) {
        h.tables[i] = jbf2_table_get_standard(aggregate_tables[i]);
    }
    std::memcpy(h.rat, w.d->sdrat, sizeof h.rat);
    h.instances = instances;
    return h;
}

JBF2Bitmap* aggregate_text(Work& w, std::uint32_t width, std::uint32_t height,
                           std::uint32_t instances) {
    JBF2Text* text =
        jbf2_text_new_with_header(w.owner(), aggregate_header(w, width, height, instances));
    if (has(w.d, sdhuff)) {
        jbf2_text_read_huffman(text, w.list, w.ids, w.arith, w.io);
    } else {
        jbf2_text_read_arith(text, w.list, w.arith);
    }
    // The region's bitmap goes with the text object, so the symbol needs a handle of its own
    // before the free.
    JBF2Bitmap* symbol = jbf2_bitmap_duplicate(jbf2_text_get_bitmap(text));
    jbf2_text_free(text);
    return symbol;
}

// One refinement of an earlier symbol: T.88 6.5.8.2.2.
JBF2Bitmap* refined_symbol(Work& w, std::uint32_t width, std::uint32_t height) {
    // The values must be read in stream order: id, dx, dy and, for Huffman coding, the size of the
    // refinement data.
    const bool huffman = has(w.d, sdhuff);
    // Both codings take their id width from the count of input and new symbols, not just those
    // decoded so far. With 5 symbols an id has 3 bits. With a single one the Huffman code still
    // takes 1 bit.
    const std::uint32_t id = huffman ? static_cast<std::uint32_t>(w.huffman(w.ids))
                                     : jbf2_arith_decode_id(w.arith, jbf2_ceil_log2(w.total()));
    const std::int32_t dx =
        huffman ? w.huffman(jbf2_table_get_standard(14)) : w.integer(JBF2_ARITH_IARDX);
    const std::int32_t dy =
        huffman ? w.huffman(jbf2_table_get_standard(14)) : w.integer(JBF2_ARITH_IARDY);
    std::uint32_t size = 0;
    std::uint32_t start = 0;
    if (huffman) {
        size = static_cast<std::uint32_t>(w.huffman(jbf2_table_get_standard(0)));
        // The refinement data is arithmetic even in a Huffman dictionary. It starts after the bit
        // reader is reset, and the decoder starts afresh on it for each symbol.
        jbf2_io_reset_bits(w.io);
        start = jbf2_io_read_count(w.io);
        jbf2_arith_initdec(w.arith);
    }
    const auto* reference = static_cast<const JBF2Bitmap*>(jbf2_array_get_nth(w.list, id));
    // An id can name a place that holds no symbol, such as one not decoded yet.
    if (reference == nullptr) {
        jbf2_error_set(w.owner(), JBF2_ERROR_SYMBOL_NOT_FOUND);
        return nullptr;
    }
    if (!w.backed(width, height)) {
        return nullptr;
    }
    JBF2Bitmap* symbol = jbf2_bitmap_new_with(w.owner(), width, height, 0, 0, JBF2_OP_OR);
    jbf2_bitmap_read_refine(symbol, has(w.d, sdrtemplate) ? 1 : 0, dx, dy, false, w.d->sdrat,
                            reference, w.arith);
    if (huffman) {
        // The next Huffman code follows the declared size, wherever the arithmetic decoder
        // stopped. With size 20 and 17 used, 3 are skipped; using more than the size is an error.
        const std::uint32_t used = jbf2_io_read_count(w.io) - start;
        if (used > size) {
            jbf2_error_set(w.owner(), JBF2_ERROR_BITMAP_OVERRUN);
        } else {
            jbf2_io_read(w.io, nullptr, size - used);
        }
    }
    return symbol;
}

JBF2Bitmap* aggregate_symbol(Work& w, std::uint32_t width, std::uint32_t height) {
    // A negative count turns into a huge unsigned one, which the limit below is there to refuse.
    const auto instances = static_cast<std::uint32_t>(
        has(w.d, sdhuff) ? w.huffman(w.d->agginst) : w.integer(JBF2_ARITH_IAAI));
    if (instances > jbf2_max_decisions_left(w.io, has(w.d, sdhuff))) {
        jbf2_error_set(w.owner(), JBF2_ERROR_OUT_OF_MEMORY);
        return nullptr;
    }
    // A single instance has a shorter coding of its own. Any other count, 0 included, goes through
    // a text region.
    return instances == 1 ? refined_symbol(w, width, height)
                          : aggregate_text(w, width, height, instances);
}

// A height class symbol by symbol: refinement and aggregate coding, or arithmetic generic
// coding.
void decode_class_symbols(Work& w, std::uint32_t height) {
    // Starts over in each class, while the height carries on from class to class.
    std::uint32_t width = 0;
    for (;;) {
        bool oob = false;
        const std::int32_t dw =
            has(w.d, sdhuff) ? w.huffman(w.d->dw, &oob) : w.integer(JBF2_ARITH_IADW, &oob);
        // The out-of-band code ends the class and has to be read even after the last new symbol,
        // or the export runs would start at the wrong place. That is why room() is tested after
        // the width code: only a further symbol is an error.
        if (oob || w.failed() || !w.room()) {
            return;
        }
        // Deltas may be negative, and unsigned addition handles them: 12 then -3 gives widths 12
        // and 9.
        width += static_cast<std::uint32_t>(dw);
        if (!w.take_pixels(width, height)) {
            return;
        }
        JBF2Bitmap* symbol = nullptr;
        if (has(w.d, sdrefagg)) {
            symbol = aggregate_symbol(w, width, height);
        } else if (w.backed(width, height)) {
            symbol = jbf2_bitmap_new_with(w.owner(), width, height, 0, 0, JBF2_OP_OR);
            jbf2_bitmap_read_arith(symbol, sd_template(w.d), false, w.d->sdat, nullptr, w.arith);
        }
        w.add(symbol);
    }
}

// The collective bitmap of a Huffman height class: uncompressed rows or MMR data.
void read_collective(Work& w, JBF2Bitmap* collective, std::uint32_t size) {
    // Both forms of the bitmap start after the leftover bits of the size code are dropped.
    jbf2_io_reset_bits(w.io);
    if (size == 0) {
        // Rows of symbols 0 pixels wide hold no bytes, however many there are: nothing to read.
        const std::uint32_t stride = jbf2_bitmap_stride(collective);
        for (std::uint32_t y = 0; stride > 0 && y < jbf2_bitmap_height(collective); ++y) {
            jbf2_io_read(w.io, jbf2_bitmap_line(collective, y), stride);
        }
        jbf2_io_reset_bits(w.io);
        return;
    }
    const std::uint32_t start = jbf2_io_read_count(w.io);
    jbf2_bitmap_read_mmr(collective, size, w.io);
    jbf2_io_reset_bits(w.io);
    // As in refined_symbol, the declared size decides where reading goes on, so an unused rest is
    // skipped.
    const std::uint32_t used = jbf2_io_read_count(w.io) - start;
    if (used > size) {
        jbf2_error_set(w.owner(), JBF2_ERROR_BITMAP_OVERRUN);
    } else {
        jbf2_io_read(w.io, nullptr, size - used);
    }
}

// Uncompressed rows must all be in the data, MMR rows take a bit each of their size.
bool collective_backed(const Work& w, std::uint64_t width, std::uint32_t height,
                       std::uint32_t size) {
    const std::uint32_t left = jbf2_io_data_left(w.io);
    if (size == 0) {
        // A collective 100 pixels wide and 20 high takes 13 bytes a row, 260 in all. The 64-bit
        // width keeps the product from wrapping.
        return (width + 7) / 8 * height <= left;
    }
    return size <= left && jbf2_bitmap_backed(w.owner(), size, width, height, JBF2Coding::mmr);
}

// A Huffman height class without refinement: the widths, then one collective bitmap cut
// into the symbols.
void decode_class_collective(Work& w, std::uint32_t height, std::uint32_t* widths) {
    // Stays valid through the width loop, since decoded moves only when the cut symbols are added
    // at the end.
    const std::uint32_t first = w.decoded;
    std::uint32_t count = 0;
    std::uint32_t width = 0;
    std::uint64_t total = 0;
    for (;;) {
        bool oob = false;
        const std::int32_t dw = w.huffman(w.d->dw, &oob);
        if (oob || w.failed()) {
            break;
        }
        // Also keeps the write to widths inside its new_symbols entries.
        if (first + count >= w.d->new_symbols) {
            jbf2_error_set(w.owner(), JBF2_ERROR_BITMAP_OVERRUN);
            return;
        }
        width += static_cast<std::uint32_t>(dw);
        widths[count++] = width;
        total += width;
    }
    // The size code comes right after the out-of-band code that ends the widths.
    const auto size = static_cast<std::uint32_t>(w.huffman(w.d->bmsize));
    if (w.failed()) {
        return;
    }
    // The order matters: the first test makes the total fit the 32-bit bitmap width and keeps the
    // pixel product from wrapping.
    if (total > 0xFFFFFFFFU || !w.take_pixels(total, height) ||
        !collective_backed(w, total, height, size)) {
        jbf2_error_set(w.owner(), JBF2_ERROR_OUT_OF_MEMORY);
        return;
    }
    JBF2Bitmap* collective = jbf2_bitmap_new_with(w.owner(), static_cast<std::uint32_t>(total),
                                                  height, 0, 0, JBF2_OP_OR);
    read_collective(w, collective, size);
    // Left edge of the next symbol in the collective. Widths 12, 9 and 10 are cut from columns 0,
    // 12 and 21 of a bitmap 31 wide.
    std::int64_t x = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        JBF2Bitmap* symbol = jbf2_bitmap_new_with(w.owner(), widths[i], height, 0, 0, JBF2_OP_OR);
        jbf2_bitmap_copy(symbol, collective, x, 0, x + widths[i], height, 0, 0, JBF2_OP_REPLACE);
        x += widths[i];
        w.add(symbol);
    }
    jbf2_bitmap_free(collective);
}

void decode_height_classes(Work& w) {
    const bool collective = has(w.d, sdhuff) && !has(w.d, sdrefagg);
    std::uint32_t* widths = nullptr;
    // One buffer serves all classes, as no class can hold more than new_symbols widths.
    if (collective && w.d->new_symbols > 0) {
        widths = static_cast<std::uint32_t*>(
            jbf2_malloc(w.owner(), sizeof(std::uint32_t) * w.d->new_symbols));
    }
    std::uint32_t height = 0;
    while (w.decoded < w.d->new_symbols && !w.failed()) {
        // The height is a running sum of deltas. A failed read is not tested here, because both
        // class functions test failed() after their first width code.
        height += static_cast<std::uint32_t>(has(w.d, sdhuff) ? w.huffman(w.d->dh)
                                                              : w.integer(JBF2_ARITH_IADH));
        if (collective) {
            decode_class_collective(w, height, widths);
        } else {
            decode_class_symbols(w, height);
        }
    }
    jbf2_free(widths);
}

// Export flags by alternating runs, not exported first; the flagged symbols get new handles.
// Places past the decoded symbols hold none, so flags and exports stop there.
void export_symbols(Work& w, std::uint32_t exports) {
    const std::uint32_t total = w.total();
    // The runs cover all declared symbols, but after an early stop fewer are held, so flags are
    // kept only for those.
    const std::uint32_t held = w.inputs + w.decoded;
    JBF2BitArray* flags = jbf2_bitarray_new(w.owner(), held);
    std::uint32_t done = 0;
    bool exported = false;
    while (done < total && !w.failed()) {
        const auto run = static_cast<std::uint32_t>(
            has(w.d, sdhuff) ? w.huffman(jbf2_table_get_standard(0)) : w.integer(JBF2_ARITH_IAEX));
        // Keeps done + run from passing the total. A negative run becomes a huge unsigned one and
        // fails here too.
        if (run > total - done) {
            jbf2_error_set(w.owner(), JBF2_ERROR_TOO_MANY_EXPORT_FLAGS);
            break;
        }
        for (std::uint32_t i = done; exported && i < done + run && i < held; ++i) {
            jbf2_bitarray_set_nth(flags, i, 1);
        }
        // With 2 inputs and 3 new symbols, runs 2 and 3 skip the inputs and export the rest. A
        // first run of 0 makes the export start at symbol 0.
        done += run;
        exported = !exported;
    }
    std::uint32_t flagged = 0;
    // Stops at the declared number, so flagged symbols beyond it are not exported.
    for (std::uint32_t i = 0; i < held && flagged < exports; ++i) {
        flagged += jbf2_bitarray_get_nth(flags, i);
    }
    w.d->exported = jbf2_array_new(w.owner(), flagged);
    // The count is the declared one even when fewer symbols were flagged; the array's length tells
    // how many there are.
    if (jbf2_array_length(w.d->exported) == flagged) {
        w.d->export_count = exports;
    }
    std::uint32_t next = 0;
    for (std::uint32_t i = 0; i < held && next < flagged; ++i) {
        if (jbf2_bitarray_get_nth(flags, i) != 0) {
            auto* symbol = static_cast<JBF2Bitmap*>(jbf2_array_get_nth(w.list, i));
            jbf2_array_set_nth(w.d->exported, next++, jbf2_bitmap_duplicate(symbol));
        }
    }
    jbf2_bitarray_free(flags);
}

// SDNUMEXSYMS, SDNUMNEWSYMS and SDNUMINSYMS + SDNUMNEWSYMS size arrays before any data.
// Each new symbol takes at least one code or decision of the data; only the input and new
// symbols can be exported.
bool counts_fit(JBF2Symbol* d, std::uint32_t inputs, std::uint32_t exports, const JBF2Io* io) {
    // Summed in 64 bits, since 16 inputs and 0xFFFFFFF8 new symbols would wrap to 8. The 32-bit
    // sum in jbf2_symbol_read depends on this check.
    const std::uint64_t all = std::uint64_t{inputs} + d->new_symbols;
    if (d->new_symbols > jbf2_max_stream_count || all > jbf2_max_stream_count || exports > all ||
        d->new_symbols > jbf2_max_decisions_left(io, has(d, sdhuff))) {
        jbf2_error_set(d->owner, JBF2_ERROR_OUT_OF_MEMORY);
        return false;
    }
    return true;
}

void decode(Work& w, const JBF2Symbol* previous, std::uint32_t exports) {
    // Everything but Huffman coding without aggregates needs the arithmetic decoder.
    if (!(has(w.d, sdhuff) && !has(w.d, sdrefagg))) {
        w.arith = jbf2_arith_new(w.owner(), w.io);
        // Contexts carry over only if the earlier dictionary retained some, and have to be in
        // place before the first symbol is decoded.
        if (has(w.d, context_used) && previous != nullptr && previous->contexts != nullptr) {
            jbf2_arith_stat_restore(previous->contexts, w.arith);
        }
        // With Huffman coding the data goes on with prefix codes, so refined_symbol starts the
        // decoder where arithmetic data begins.
        if (!has(w.d, sdhuff)) {
            jbf2_arith_initdec(w.arith);
        }
    }
    if (has(w.d, sdhuff) && has(w.d, sdrefagg)) {
        w.ids = jbf2_table_new(w.owner());
        jbf2_table_assign_symbol_code(w.ids, w.total());
    }
    decode_height_classes(w);
    export_symbols(w, exports);
    // Comes after the export, whose runs may still use the decoder, and before the decoder is
    // freed.
    if (has(w.d, context_retained) && w.arith != nullptr) {
        w.d->contexts = jbf2_arith_stat_new(w.owner());
        jbf2_arith_stat_save(w.d->contexts, w.arith);
    }
    jbf2_table_free(w.ids);
    jbf2_arith_free(w.arith);
}

// Also resets the fields, since jbf2_symbol_read calls this on a dictionary that may be read again
// or freed later.
void free_exported(JBF2Symbol* d) {
    jbf2_array_foreach(d->exported,
                       [](void* symbol) { jbf2_bitmap_free(static_cast<JBF2Bitmap*>(symbol)); });
    jbf2_array_free(d->exported);
    d->exported = nullptr;
    d->export_count = 0;
    jbf2_arith_stat_free(d->contexts);
    d->contexts = nullptr;
}

}  // namespace

JBF2Symbol* jbf2_symbol_new(JBF2Error* owner) noexcept {
    // Zeroed memory makes a new dictionary an empty one, with nothing exported and no contexts.
    auto* d = static_cast<JBF2Symbol*>(jbf2_malloc0(owner, sizeof(JBF2Symbol)));
    if (d != nullptr) {
        d->owner = owner;
    }
    return d;
}

void jbf2_symbol_free(JBF2Symbol* dictionary) noexcept {
    if (dictionary != nullptr) {
        free_exported(dictionary);
        jbf2_free(dictionary);
    }
}

void jbf2_symbol_read(JBF2Symbol* dictionary, const JBF2Array* input, const JBF2Array* tables,
                      const JBF2Symbol* previous, JBF2Io* io) noexcept {
    if (dictionary == nullptr) {
        return;
    }
    JBF2Symbol* d = dictionary;
    // Results of an earlier read go first, so a read that stops early leaves the dictionary empty.
    free_exported(d);
    read_flags(d, tables, io);
    const std::uint32_t exports = jbf2_io_read_uint32(io);
    d->new_symbols = jbf2_io_read_uint32(io);
    const std::uint32_t inputs = jbf2_array_length(input);
    if (jbf2_error_get(d->owner) != 0 || !counts_fit(d, inputs, exports, io)) {
        return;
    }
    const std::uint32_t all = inputs + d->new_symbols;
    // Text regions count the places of the list, so aggregate coding needs them all from the
    // start; otherwise add() makes room as symbols arrive.
    const std::uint32_t held = has(d, sdrefagg) ? all : inputs;
    Work w{d, io, jbf2_array_new(d->owner, held), inputs, all};
    if (jbf2_array_length(w.list) == held) {
        for (std::uint32_t i = 0; i < inputs; ++i) {
            jbf2_array_set_nth(w.list, i, jbf2_array_get_nth(input, i));
        }
        decode(w, previous, exports);
        // Exports are duplicates, so the new symbols are released here. The inputs before them
        // belong to the caller and are left alone.
        for (std::uint32_t i = inputs; i < inputs + w.decoded; ++i) {
            jbf2_bitmap_free(static_cast<JBF2Bitmap*>(jbf2_array_get_nth(w.list, i)));
        }
    }
    jbf2_array_free(w.list);
}

// The declared number of exports, which can exceed what jbf2_symbol_held reports.
std::uint32_t jbf2_symbol_count(const JBF2Symbol* dictionary) noexcept {
    return dictionary == nullptr ? 0 : dictionary->export_count;
}

std::uint32_t jbf2_symbol_held(const JBF2Symbol* dictionary) noexcept {
    return dictionary == nullptr ? 0 : jbf2_array_length(dictionary->exported);
}

// The bitmap stays the dictionary's own and is gone after the next read or free.
JBF2Bitmap* jbf2_symbol_nth(const JBF2Symbol* dictionary, std::uint32_t i) noexcept {
    return dictionary == nullptr
               ? nullptr
               : static_cast<JBF2Bitmap*>(jbf2_array_get_nth(dictionary->exported, i));
}
