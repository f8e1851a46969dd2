/*
 * Decodes a JBIG2 text region: symbol instances, grouped in strips, are combined one after another
 * onto the region's bitmap. The header, read from the stream or handed over ready, has to be in
 * place first, since it creates that bitmap and sets the flags. jbf2_text_read_data then prepares
 * the decoders and picks the Huffman or the arithmetic form. Both forms run the same templated
 * loop through coder structs with matching methods, so the order of reads is written once.
 * Failures are recorded in the shared owner, which the loop checks before each instance.
 */
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_text.h"

#include <cstring>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_memory.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_refine.h"
#include "kel/src/qvextension/exlibs/jbig2/source/jbf2_table_build.h"

// Owns the bitmap but only borrows the tables. The flags use the JBF2_TEXT_ layout, not the bit
// positions of the segment; corner and operator are kept apart from them.
struct JBF2Text {
    JBF2Error* owner;
    std::uint16_t flags;
    std::int32_t refcorner;
    std::int32_t combop;
    const JBF2Table* tables[JBF2_TEXT_TABLES];
    std::int8_t rat[4];
    std::uint32_t instances;
    JBF2Bitmap* bitmap;
};

namespace {

constexpr std::int8_t user = jbf2_select_user;
constexpr std::int8_t bad = jbf2_select_bad;
// Standard table numbers (B.n is n - 1) for each two-bit selection value.
constexpr std::int8_t fs_choices[4] = {5, 6, bad, user};
// All three standard tables here have an OOB line, which is what ends a strip; those for the first
// S and the strip step have none.
constexpr std::int8_t ds_choices[4] = {7, 8, 9, user};
constexpr std::int8_t dt_choices[4] = {10, 11, 12, user};
constexpr std::int8_t refine_choices[4] = {13, 14, bad, user};
constexpr std::int8_t rsize_choices[2] = {0, user};

bool has(const JBF2Text* text, std::uint16_t flag) { return (text->flags & flag) != 0; }

// The result is 0 to 3, for strips 1, 2, 4 or 8 rows high.
std::uint32_t log_strips(const JBF2Text* text) {
    return (text->flags >> JBF2_TEXT_LOGSBSTRIPS_SHIFT) & 3U;
}

// SBDSOFFSET as the 5-bit signed value it is.
std::int32_t ds_offset(const JBF2Text* text) {
    const std::int32_t raw = (text->flags >> JBF2_TEXT_SBDSOFFSET_SHIFT) & 0x1F;
    // 15 stays 15, 16 becomes -16 and 30 becomes -2.
    return raw >= 16 ? raw - 32 : raw;
}

// The refinement's reference offsets and bitmap size from the decoded deltas.
struct RefineDeltas {
    std::int32_t dw, dh, dx, dy;
};

// The Huffman form: values from the region's tables, refinements with their byte counts.
struct HuffmanCoder {
    const JBF2Text* text;
    const JBF2Table* ids;
    // May be null when the region has no refinement, as only refined symbols use it.
    JBF2Arith* arith;
    JBF2Io* io;

    // The argument is a slot in text->tables, not the number of a standard table.
    std::int32_t value(std::uint32_t table, bool* oob = nullptr) const {
        return jbf2_table_decode(text->tables[table], text->owner, oob, io);
    }
    std::int32_t dt() const { return value(JBF2_TEXT_DT); }
    std::int32_t fs() const { return value(JBF2_TEXT_FS); }
    std::int32_t ds(bool* oob) const { return value(JBF2_TEXT_DS, oob); }
    std::uint32_t curt(std::uint32_t bits) const { return jbf2_io_read_bits(io, bits); }
    std::uint32_t id() const {
        return static_cast<std::uint32_t>(jbf2_table_decode(ids, text->owner, nullptr, io));
    }
    std::uint32_t ri() const { return jbf2_io_read_bits(io, 1); }
    RefineDeltas deltas() const {
        // Braced initialisers are evaluated left to right, so the stream is read in the order RDW,
        // RDH, RDX, RDY. A call with parentheses would not promise that.
        return {value(JBF2_TEXT_RDW), value(JBF2_TEXT_RDH), value(JBF2_TEXT_RDX),
                value(JBF2_TEXT_RDY)};
    }
    void refine(JBF2Bitmap* bitmap, std::int32_t dx, std::int32_t dy, const JBF2Bitmap* reference,
                std::uint32_t gr_template) const {
        // The byte count comes first, as a Huffman value; the refinement data then begins on a
        // byte boundary.
        const auto size = static_cast<std::uint32_t>(value(JBF2_TEXT_RSIZE));
        jbf2_io_reset_bits(io);
        const std::uint32_t start = jbf2_io_read_count(io);
        // The decoder starts afresh for each refined symbol. The start position is taken before
        // this, so bytes consumed by the initialisation count as used.
        jbf2_arith_initdec(arith);
        jbf2_bitmap_read_refine(bitmap, gr_template, dx, dy, false, text->rat, reference, arith);
        const std::uint32_t used = jbf2_io_read_count(io) - start;
        if (used > size) {
            jbf2_error_set(text->owner, JBF2_ERROR_BITMAP_OVERRUN);
        } else {
            // Skips what the decoder left, so that the next Huffman code is read from the right
            // place: with a size of 20 and 17 bytes used, 3 are passed over.
            jbf2_io_read(io, nullptr, size - used);
        }
    }
};

// The arithmetic form: every value from its integer contexts.
struct ArithCoder {
    const JBF2Text* text;
    JBF2Arith* arith;
    // Bits in a symbol ID: 8 symbols need 3, 9 need 4 and a single symbol 0.
    std::uint32_t id_length;

    std::int32_t integer(std::uint32_t table, bool* oob = nullptr) const {
        return jbf2_arith_decode_integer(arith, oob, table);
    }
    std::int32_t dt() const { return integer(JBF2_ARITH_IADT); }
    std::int32_t fs() const { return integer(JBF2_ARITH_IAFS); }
    std::int32_t ds(bool* oob) const { return integer(JBF2_ARITH_IADS, oob); }
    std::uint32_t curt(std::uint32_t bits) const {
        // Strips one row high have no T offset in the stream. Decoding one anyway would put the
        // decoder out of step.
        return bits == 0 ? 0 : static_cast<std::uint32_t>(integer(JBF2_ARITH_IAIT));
    }
    std::uint32_t id() const { return jbf2_arith_decode_id(arith, id_length); }
    std::uint32_t ri() const { return static_cast<std::uint32_t>(integer(JBF2_ARITH_IARI)); }
    RefineDeltas deltas() const {
        return {integer(JBF2_ARITH_IARDW), integer(JBF2_ARITH_IARDH), integer(JBF2_ARITH_IARDX),
                integer(JBF2_ARITH_IARDY)};
    }
    // Refinement data continues in the same arithmetic stream, so there is no byte count,
    // realignment or restart as in the Huffman form.
    void refine(JBF2Bitmap* bitmap, std::int32_t dx, std::int32_t dy, const JBF2Bitmap* reference,
                std::uint32_t gr_template) const {
        jbf2_bitmap_read_refine(bitmap, gr_template, dx, dy, false, text->rat, reference, arith);
    }
};

// 32-bit integer arithmetic of the standard, wrapping rather than overflowing.
std::int32_t add(std::int32_t a, std::int64_t b) {
    // Unsigned sums wrap by definition, and the low 32 bits are the same as in signed arithmetic:
    // -5 + 3 is 4294967291 + 3 = 4294967294, which converts to -2.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint64_t>(b));
}

// The refined symbol, or null after an error; the deltas are read even without a symbol.
template <class Coder>
JBF2Bitmap* refined_symbol(const JBF2Text* text, const Coder& coder, const JBF2Bitmap* symbol) {
    const RefineDeltas d = coder.deltas();
    if (symbol == nullptr) {
        return nullptr;
    }
    const auto width = static_cast<std::uint32_t>(add(d.dw, jbf2_bitmap_width(symbol)));
    const auto height = static_cast<std::uint32_t>(add(d.dh, jbf2_bitmap_height(symbol)));
    const std::uint32_t left = jbf2_io_data_left(jbf2_arith_get_io(coder.arith));
    // The size comes from the stream, so it is checked against the data left before memory is
    // asked for.
    if (!jbf2_bitmap_backed(text->owner, left, width, height, JBF2Coding::arith)) {
        return nullptr;
    }
    JBF2Bitmap* bitmap = jbf2_bitmap_new_with(text->owner, width, height, 0, 0, JBF2_OP_OR);
    // floor(RDW / 2): an arithmetic shift rounds towards minus infinity.
    const std::int32_t dx = add(d.dw >> 1, d.dx);
    // An RDH of -3 contributes -2 here, where division by 2 would give -1.
    const std::int32_t dy = add(d.dh >> 1, d.dy);
    coder.refine(bitmap, dx, dy, symbol, has(text, JBF2_TEXT_SBRTEMPLATE) ? 1 : 0);
    return bitmap;
}

// Combines the instance onto the region with its reference corner at (s, t).
void place(const JBF2Text* text, const JBF2Bitmap* symbol, std::int32_t s, std::int32_t t) {
    // Signed 64-bit sizes keep the corner sums below from wrapping.
    const std::int64_t w = jbf2_bitmap_width(symbol);
    const std::int64_t h = jbf2_bitmap_height(symbol);
    const bool bottom =
        text->refcorner == JBF2_CORNER_BOTTOMLEFT || text->refcorner == JBF2_CORNER_BOTTOMRIGHT;
    const bool right =
        text->refcorner == JBF2_CORNER_BOTTOMRIGHT || text->refcorner == JBF2_CORNER_TOPRIGHT;
    // For right corners too, s is the left edge: the standard first moves S on by width - 1 and
    // then sets the right edge there, which comes to the same x. Transposed, the same holds for
    // the top edge.
    std::int64_t x = s;
    // With t = 20 and a height of 9, y is 12 and the last row falls on 20.
    std::int64_t y = bottom ? std::int64_t{t} - h + 1 : t;
    if (has(text, JBF2_TEXT_TRANSPOSED)) {
        y = s;
        x = right ? std::int64_t{t} - w + 1 : t;
    }
    jbf2_bitmap_copy(text->bitmap, symbol, 0, 0, w, h, x, y, text->combop);
}

// One strip's instances from CURS; false when the region's decoding has to end.
template <class Coder>
bool decode_strip(JBF2Text* text, const JBF2Array* symbols, const Coder& coder,
                  std::int32_t strip_t, std::int32_t curs, std::uint32_t& instances) {
    const bool refine = has(text, JBF2_TEXT_SBREFINE);
    for (;;) {
        if (jbf2_error_get(text->owner) != 0) {
            return false;
        }
        // T offset, symbol ID, refinement flag and deltas must be read in this order, as the
        // stream has them.
        const std::int32_t t = add(strip_t, coder.curt(log_strips(text)));
        const std::uint32_t id = coder.id();
        // The flag is in the stream only if the region allows refinement, so the short circuit
        // also decides whether it is read.
        const bool refined = refine && coder.ri() != 0;
        const auto* symbol = static_cast<const JBF2Bitmap*>(jbf2_array_get_nth(symbols, id));
        JBF2Bitmap* own = refined ? refined_symbol(text, coder, symbol) : nullptr;
        if (symbol == nullptr) {
            // Nothing is leaked here, since refined_symbol returns null for a null symbol.
            jbf2_error_set(text->owner, JBF2_ERROR_SYMBOL_NOT_FOUND);
            return false;
        }
        if (refined && own == nullptr) {
            return false;  // refused
        }
        const JBF2Bitmap* instance = refined ? own : symbol;
        place(text, instance, curs, t);
        // The extent along S has to be taken before the refined bitmap is freed, as instance may
        // point to it.
        const std::uint32_t extent = has(text, JBF2_TEXT_TRANSPOSED) ? jbf2_bitmap_height(instance)
                                                                     : jbf2_bitmap_width(instance);
        jbf2_bitmap_free(own);
        ++instances;
        bool oob = false;
        const std::int32_t ds = coder.ds(&oob);
        // OOB in place of a distance ends the strip. The total is compared with the region's count
        // in decode_instances.
        if (oob) {
            return true;
        }
        // An instance 7 wide at 10 covers 10 to 16; with a distance of 1 and no offset the next
        // starts at 10 + 7 + 1 - 1 = 17, directly beside it.
        curs = add(curs, std::int64_t{extent} + ds + ds_offset(text) - 1);
    }
}

template <class Coder>
void decode_instances(JBF2Text* text, const JBF2Array* symbols, const Coder& coder) {
    // Done before the count is looked at, so a region without instances still gets its default
    // pixels.
    jbf2_bitmap_fill(text->bitmap, has(text, JBF2_TEXT_SBDEFPIXEL) ? 1 : 0);
    const std::int64_t strips = std::int64_t{1} << log_strips(text);
    // The initial strip position is coded negated. With strips of 4, a value of 2 gives -8, and a
    // first step of 3 then puts the first strip at 4.
    std::int32_t strip_t = add(0, -std::int64_t{coder.dt()} * strips);
    if (text->instances == 0) {
        return;
    }
    std::int32_t first_s = 0;
    std::uint32_t instances = 0;
    while (instances < text->instances && jbf2_error_get(text->owner) == 0) {
        strip_t = add(strip_t, std::int64_t{coder.dt()} * strips);
        // Relative to the first S of the strip before, not to where that strip ended.
        first_s = add(first_s, coder.fs());
        if (!decode_strip(text, symbols, coder, strip_t, first_s, instances)) {
            return;
        }
    }
}

void read_huffman_flags(JBF2Text* text, const JBF2Array* tables, JBF2Io* io) {
    const std::uint16_t flags = jbf2_io_read_uint16(io);
    // Shared by all selections, so user tables are handed out in the order of the calls below. If
    // only FS and DT ask for one, they get the first and the second; reordering the calls would
    // swap them.
    std::uint32_t next = 0;
    const auto select = [&](std::uint32_t value, const std::int8_t* choices) {
        return jbf2_table_select(text->owner, value, choices, tables, &next);
    };
    text->tables[JBF2_TEXT_FS] = select(flags & 3, fs_choices);
    text->tables[JBF2_TEXT_DS] = select((flags >> 2) & 3, ds_choices);
    text->tables[JBF2_TEXT_DT] = select((flags >> 4) & 3, dt_choices);
    // Relies on the slots for RDW, RDH, RDX and RDY being consecutive; their values sit at bits 6,
    // 8, 10 and 12.
    for (std::uint32_t i = 0; i < 4; ++i) {
        text->tables[JBF2_TEXT_RDW + i] = select((flags >> (6 + 2 * i)) & 3, refine_choices);
    }
    text->tables[JBF2_TEXT_RSIZE] = select((flags >> 14) & 1, rsize_choices);
}

}  // namespace

// Zeroed memory leaves the bitmap and table pointers null until a header fills them.
JBF2Text* jbf2_text_new(JBF2Error* owner) noexcept {
    auto* text = static_cast<JBF2Text*>(jbf2_malloc0(owner, sizeof(JBF2Text)));
    if (text != nullptr) {
        text->owner = owner;
    }
    return text;
}

// The tables are left alone, as they belong to whoever supplied them.
void jbf2_text_free(JBF2Text* text) noexcept {
    if (text != nullptr) {
        jbf2_bitmap_free(text->bitmap);
        jbf2_free(text);
    }
}

// Tables and AT offsets are copied only if the flags use them and stay zero otherwise. The text is
// returned even when its bitmap could not be made; the reading functions check for that.
JBF2Text* jbf2_text_new_with_header(JBF2Error* owner, const JBF2TextHeader& header) noexcept {
    JBF2Text* text = jbf2_text_new(owner);
    if (text == nullptr) {
        return nullptr;
    }
    text->flags = header.flags;
    text->refcorner = header.refcorner;
    text->combop = header.combop;
    text->instances = header.instances;
    if (has(text, JBF2_TEXT_SBHUFF)) {
        std::memcpy(text->tables, header.tables, sizeof text->tables);
    }
    if (has(text, JBF2_TEXT_SBREFINE) && !has(text, JBF2_TEXT_SBRTEMPLATE)) {
        std::memcpy(text->rat, header.rat, sizeof text->rat);
    }
    text->bitmap = jbf2_bitmap_new_with_header(owner, header.bitmap);
    return text;
}

// The tables in the result are the same pointers the text holds, not copies.
void jbf2_text_get_header(const JBF2Text* text, JBF2TextHeader* header) noexcept {
    if (text == nullptr || header == nullptr) {
        return;
    }
    *header = {};
    jbf2_bitmap_get_header(text->bitmap, &header->bitmap);
    header->flags = text->flags;
    header->refcorner = text->refcorner;
    header->combop = text->combop;
    std::memcpy(header->tables, text->tables, sizeof header->tables);
    std::memcpy(header->rat, text->rat, sizeof header->rat);
    header->instances = text->instances;
}

// Can be called again on the same text: the old bitmap is freed, and tables and AT offsets are
// cleared so that none survive from an earlier header.
void jbf2_text_read_header(JBF2Text* text, const JBF2Array* tables, JBF2Io* io) noexcept {
    if (text == nullptr) {
        return;
    }
    jbf2_bitmap_free(text->bitmap);
    text->bitmap = jbf2_bitmap_new_with_read_header(text->owner, io);
    const std::uint16_t flags = jbf2_io_read_uint16(io);
    std::uint16_t own = flags & 0x0F;  // SBHUFF, SBREFINE, LOGSBSTRIPS
    own |= (flags & 0x40) != 0 ? JBF2_TEXT_TRANSPOSED : 0;
    own |= (flags & 0x200) != 0 ? JBF2_TEXT_SBDEFPIXEL : 0;
    own |= (flags & 0x8000) != 0 ? JBF2_TEXT_SBRTEMPLATE : 0;
    // Moved still as five raw bits; ds_offset applies the sign on use.
    own |= static_cast<std::uint16_t>(((flags >> 10) & 0x1F) << JBF2_TEXT_SBDSOFFSET_SHIFT);
    text->flags = own;
    text->refcorner = (flags >> 4) & 3;
    text->combop = (flags >> 7) & 3;
    std::memset(text->tables, 0, sizeof text->tables);
    std::memset(text->rat, 0, sizeof text->rat);
    if (has(text, JBF2_TEXT_SBHUFF)) {
        read_huffman_flags(text, tables, io);
    }
    if (has(text, JBF2_TEXT_SBREFINE) && !has(text, JBF2_TEXT_SBRTEMPLATE)) {
        for (std::int8_t& at : text->rat) {
            // The offsets are signed bytes, so 0xFF means -1.
            at = static_cast<std::int8_t>(jbf2_io_read_uint8(io));
        }
    }
    text->instances = jbf2_io_read_uint32(io);
}

void jbf2_text_read_data(JBF2Text* text, const JBF2Array* symbols, JBF2Io* io) noexcept {
    if (text == nullptr || jbf2_bitmap_line(text->bitmap, 0) == nullptr) {
        return;
    }
    const bool huffman = has(text, JBF2_TEXT_SBHUFF);
    // Every instance takes at least one code or decision.
    if (text->instances > jbf2_max_decisions_left(io, huffman)) {
        // Refused before any decoder is created, so a huge count in a short stream costs no work.
        jbf2_error_set(text->owner, JBF2_ERROR_OUT_OF_MEMORY);
        return;
    }
    JBF2Arith* arith = nullptr;
    // A Huffman region needs the arithmetic decoder only for refined symbols; without them it
    // stays null.
    if (!huffman || has(text, JBF2_TEXT_SBREFINE)) {
        arith = jbf2_arith_new(text->owner, io);
        if (arith == nullptr) {
            return;
        }
    }
    if (huffman) {
        JBF2Table* ids = jbf2_table_new(text->owner);
        jbf2_table_read_symbol_id(ids, jbf2_array_length(symbols), io);
        // The strip data starts on a byte boundary after the symbol ID table.
        jbf2_io_reset_bits(io);
        // Covers failures in both making and reading the ID table, so no instance is decoded with
        // a broken one.
        if (jbf2_error_get(text->owner) == 0) {
            jbf2_text_read_huffman(text, symbols, ids, arith, io);
        }
        jbf2_io_reset_bits(io);
        jbf2_table_free(ids);
    } else {
        // Only this form starts the decoder here; the Huffman form does so for each refined
        // symbol.
        jbf2_arith_initdec(arith);
        jbf2_text_read_arith(text, symbols, arith);
    }
    jbf2_arith_free(arith);
}

// Frees neither the ID table nor the decoder, which remain the caller's. The decoder may be null
// only if the flags exclude refinement.
void jbf2_text_read_huffman(JBF2Text* text, const JBF2Array* symbols, const JBF2Table* symbol_ids,
                            JBF2Arith* arith, JBF2Io* io) noexcept {
    if (text == nullptr || jbf2_bitmap_line(text->bitmap, 0) == nullptr) {
        return;
    }
    decode_instances(text, symbols, HuffmanCoder{text, symbol_ids, arith, io});
}

// The decoder must already be initialised, as this goes straight to the first value.
void jbf2_text_read_arith(JBF2Text* text, const JBF2Array* symbols, JBF2Arith* arith) noexcept {
    if (text == nullptr || jbf2_bitmap_line(text->bitmap, 0) == nullptr) {
        return;
    }
    decode_instances(text, symbols,
                     ArithCoder{text, arith, jbf2_ceil_log2(jbf2_array_length(symbols))});
}

// The bitmap still belongs to the text and goes away with jbf2_text_free or the next
// jbf2_text_read_header.
JBF2Bitmap* jbf2_text_get_bitmap(const JBF2Text* text) noexcept {
    return text == nullptr ? nullptr : text->bitmap;
}
