/*
 * Decodes a halftone region: a grid of gray values, each of which picks a pattern to be drawn into
 * the region's bitmap. jbf2_halftone_read reads the header, derives the number of bit planes from
 * the pattern count, may mark cells outside the region to be skipped, and checks the sizes before
 * it allocates the planes. The gray values are then decoded plane by plane into a JBF2Pixmap and
 * drawn in one pass. Errors go to the shared owner context, which is also compared before and
 * after decoding to decide whether to draw.
 */
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_halftone.h"

#include <cstring>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_array.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_generic.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_memory.h"
#include "kel/src/qvextension/exlibs/jbig2/source/jbf2_halftone_cells.h"

// A gray image held as one bitmap per bit, plane 0 being the lowest. The planes stay Gray coded as
// they come from the stream; jbf2_pixmap_get_pixel undoes that on reading. The pixmap owns the
// array and the bitmaps in it.
struct JBF2Pixmap {
    JBF2Error* owner;
    std::uint32_t width;
    std::uint32_t height;
    JBF2Array* planes;
};

struct JBF2Halftone {
    JBF2Error* owner;
    // The low four bits of the flags byte: bit 0 selects MMR, bits 1 and 2 the template, bit 3 the
    // skipping of cells outside the region.
    std::uint8_t flags;
    std::int32_t combop;
    JBF2Grid grid;
    JBF2Bitmap* bitmap;
};

namespace {

// A gray value has to fit 32 bits, and draw_cells sizes its plane array by this, so
// jbf2_pixmap_new_with refuses more.
constexpr std::uint32_t max_depth = 32;
constexpr std::uint32_t unknown_length = 0xFFFFFFFF;

JBF2Bitmap* plane(const JBF2Pixmap* pixmap, std::uint32_t i) {
    return static_cast<JBF2Bitmap*>(jbf2_array_get_nth(pixmap->planes, i));
}

// Sets bits [first, end) of a row.
void set_run(std::uint8_t* row, std::uint32_t first, std::uint32_t end) {
    // Needs first <= end, or end - first below wraps around. For bits 3 to 20 (end 21), bits 3 to
    // 7 are set singly, byte 1 is filled whole, and bits 16 to 20 are set singly.
    for (; first < end && first % 8 != 0; ++first) {
        row[first / 8] |= static_cast<std::uint8_t>(0x80 >> (first % 8));
    }
    if (end - first >= 8) {
        std::memset(row + first / 8, 0xFF, (end - first) / 8);
        first += (end - first) / 8 * 8;
    }
    for (; first < end; ++first) {
        row[first / 8] |= static_cast<std::uint8_t>(0x80 >> (first % 8));
    }
}

// The cells whose patterns lie wholly outside the region, marked row by row on both sides of
// the run of those that can reach into it; *decoded becomes the count of the cells left.
JBF2Bitmap* make_skip(const JBF2Halftone* h, const JBF2Pattern* patterns, std::uint64_t* decoded) {
    JBF2Bitmap* skip = jbf2_bitmap_new_with(h->owner, h->grid.width, h->grid.height, 0, 0, 0);
    // Without rows nothing is marked, and *decoded keeps the caller's count of all cells.
    if (jbf2_bitmap_line(skip, 0) == nullptr) {
        return skip;
    }
    const std::int64_t pw = jbf2_pattern_width(patterns);
    const std::int64_t ph = jbf2_pattern_height(patterns);
    const std::int64_t width = jbf2_bitmap_width(h->bitmap);
    const std::int64_t height = jbf2_bitmap_height(h->bitmap);
    std::uint8_t* row = jbf2_bitmap_line(skip, 0);
    const std::uint32_t stride = jbf2_bitmap_stride(skip);
    // Rows off the region are marked whole without a search.
    const JBF2RowRun rows = jbf2_rows_touching(h->grid, pw, ph, width, height);
    *decoded = 0;
    JBF2GridWalk walk(h->grid);
    // The walk and the row pointer advance on every grid row, those off the region included, so
    // that they stay in step with mg.
    for (std::uint32_t mg = 0; mg < h->grid.height; ++mg, walk.next_row(), row += stride) {
        const JBF2CellRun run = mg >= rows.first && mg < rows.end
                                    ? jbf2_cells_touching(walk, h->grid, pw, ph, width, height)
                                    : JBF2CellRun{0, 0};
        // With a grid 10 wide and a run of 3 to 7, cells 0 to 2 and 7 to 9 are marked and 4 are
        // counted. The empty run of a row off the region marks all 10 and counts none.
        set_run(row, 0, run.first);
        set_run(row, run.end, h->grid.width);
        *decoded += run.end - run.first;
    }
    return skip;
}

std::uint32_t bits_for(std::uint32_t count) {
    // The least number of bits that tells count patterns apart: 5 patterns need 3, while 1 or 0
    // need none. The result is at most 32, which is within max_depth.
    std::uint32_t bits = 0;
    while (bits < 32 && (std::uint64_t{1} << bits) < count) {
        ++bits;
    }
    return bits;
}

void draw_cells(JBF2Halftone* h, const JBF2Pattern* patterns, const JBF2Pixmap* gray) {
    // Without the image (refused) every cell reads 0.
    const JBF2Bitmap* planes[max_depth];
    const std::uint32_t depth = gray == nullptr ? 0 : jbf2_array_length(gray->planes);
    for (std::uint32_t i = 0; i < depth; ++i) {
        planes[i] = plane(gray, i);
    }
    jbf2_draw_cells(h->bitmap, h->grid, h->combop, patterns, {planes, depth}, h->owner);
}

void read_header(JBF2Halftone* h, JBF2Io* io) {
    jbf2_bitmap_free(h->bitmap);
    h->bitmap = jbf2_bitmap_new_with_read_header(h->owner, io);
    const std::uint8_t flags = jbf2_io_read_uint8(io);
    h->flags = flags & 0x0F;
    h->combop = (flags >> 4) & 7;
    // The error is recorded, but reading goes on with OR so that the drawing gets an operator it
    // knows.
    if (h->combop > JBF2_OP_REPLACE) {
        jbf2_error_set(h->owner, JBF2_ERROR_UNKNOWN_OPERATOR);
        h->combop = JBF2_OP_OR;
    }
    h->grid.width = jbf2_io_read_uint32(io);
    h->grid.height = jbf2_io_read_uint32(io);
    h->grid.x = jbf2_io_read_int32(io);
    h->grid.y = jbf2_io_read_int32(io);
    h->grid.step_x = jbf2_io_read_uint16(io);
    h->grid.step_y = jbf2_io_read_uint16(io);
    // The region bitmap is new, all 0: only HDEFPIXEL 1 needs it filled.
    if ((flags & 0x80) != 0) {
        jbf2_bitmap_fill(h->bitmap, 1);
    }
}

// Every plane row takes an MMR bit, or every cell of every plane that is decoded (not skipped)
// a decision.
bool planes_backed(const JBF2Halftone* h, std::uint32_t depth, std::uint64_t decoded,
                   const JBF2Io* io) {
    // For a 100 x 50 grid of depth 4, MMR is checked as one bitmap 100 wide with 200 rows.
    // Arithmetic coding with no cell skipped is checked as 5000 x 4 decisions; skipped cells lower
    // the 5000. The MMR path takes no account of skipping, as its decoder gets no skip bitmap.
    const std::uint32_t left = jbf2_io_data_left(io);
    if ((h->flags & 1) != 0) {
        return jbf2_bitmap_backed(h->owner, left, h->grid.width,
                                  std::uint64_t{h->grid.height} * depth, JBF2Coding::mmr);
    }
    return jbf2_bitmap_backed(h->owner, left, decoded, depth, JBF2Coding::arith);
}

void decode_gray(JBF2Halftone* h, JBF2Pixmap* gray, const JBF2Bitmap* skip, JBF2Io* io) {
    if ((h->flags & 1) != 0) {
        jbf2_pixmap_read_mmr(gray, io);
        jbf2_io_reset_bits(io);
        return;
    }
    // One decoder serves all the planes, so its position in the data and its learned contexts
    // carry over from each plane to the next.
    JBF2Arith* arith = jbf2_arith_new(h->owner, io);
    jbf2_arith_initdec(arith);
    jbf2_pixmap_read_arith(gray, (h->flags >> 1) & 3, skip, arith);
    jbf2_arith_free(arith);
}

}  // namespace

JBF2Pixmap* jbf2_pixmap_new_with(JBF2Error* owner, std::uint32_t width, std::uint32_t height,
                                 std::uint32_t depth) noexcept {
    if (depth > max_depth) {
        jbf2_error_set(owner, JBF2_ERROR_INVALID_DEPTH);
        return nullptr;
    }
    auto* pixmap = static_cast<JBF2Pixmap*>(jbf2_malloc0(owner, sizeof(JBF2Pixmap)));
    if (pixmap == nullptr) {
        return nullptr;
    }
    *pixmap = {owner, width, height, jbf2_array_new(owner, depth)};
    for (std::uint32_t i = 0; i < jbf2_array_length(pixmap->planes); ++i) {
        jbf2_array_set_nth(pixmap->planes, i,
                           jbf2_bitmap_new_with(owner, width, height, 0, 0, JBF2_OP_XOR));
    }
    return pixmap;
}

void jbf2_pixmap_free(JBF2Pixmap* pixmap) noexcept {
    if (pixmap == nullptr) {
        return;
    }
    for (std::uint32_t i = 0; i < jbf2_array_length(pixmap->planes); ++i) {
        // The bitmaps are reachable only through the array, so they are freed before it.
        jbf2_bitmap_free(plane(pixmap, i));
    }
    jbf2_array_free(pixmap->planes);
    jbf2_free(pixmap);
}

void jbf2_pixmap_read_mmr(JBF2Pixmap* pixmap, JBF2Io* io) noexcept {
    if (pixmap == nullptr) {
        return;
    }
    // The stream holds the highest plane first. The planes carry no lengths of their own, hence
    // unknown_length, and the bit position is reset before the next one starts.
    for (std::uint32_t i = jbf2_array_length(pixmap->planes); i-- > 0;) {
        jbf2_bitmap_read_mmr(plane(pixmap, i), unknown_length, io);
        jbf2_io_reset_bits(io);
    }
}

void jbf2_pixmap_read_arith(JBF2Pixmap* pixmap, std::uint32_t gb_template, const JBF2Bitmap* skip,
                            JBF2Arith* arith) noexcept {
    if (pixmap == nullptr) {
        return;
    }
    // The nominal AT places for each template, which lets jbf2_bitmap_read_arith use its decoder
    // without separate AT lookups. Templates 1 to 3 use just the first pair.
    const std::int8_t at[8] = {
        static_cast<std::int8_t>(gb_template <= 1 ? 3 : 2), -1, -3, -1, 2, -2, -2, -2};
    for (std::uint32_t i = jbf2_array_length(pixmap->planes); i-- > 0;) {
        jbf2_bitmap_read_arith(plane(pixmap, i), gb_template, false, at, skip, arith);
    }
}

std::uint32_t jbf2_pixmap_width(const JBF2Pixmap* pixmap) noexcept {
    return pixmap == nullptr ? 0 : pixmap->width;
}

std::uint32_t jbf2_pixmap_height(const JBF2Pixmap* pixmap) noexcept {
    return pixmap == nullptr ? 0 : pixmap->height;
}

std::uint32_t jbf2_pixmap_depth(const JBF2Pixmap* pixmap) noexcept {
    return pixmap == nullptr ? 0 : jbf2_array_length(pixmap->planes);
}

std::uint32_t jbf2_pixmap_get_pixel(const JBF2Pixmap* pixmap, std::int64_t x,
                                    std::int64_t y) noexcept {
    if (pixmap == nullptr) {
        return 0;
    }
    std::uint32_t value = 0;
    for (std::uint32_t i = jbf2_array_length(pixmap->planes); i-- > 0;) {
        // Each plane bit is XORed with the value bit just found above it. Plane bits 1, 1, 1 from
        // the top give 1, then 1 ^ 1 = 0, then 0 ^ 1 = 1: the value 5.
        value = (value << 1) | ((value & 1U) ^ jbf2_bitmap_get_pixel(plane(pixmap, i), x, y));
    }
    return value;
}

void jbf2_pixmap_set_pixel(JBF2Pixmap* pixmap, std::int64_t x, std::int64_t y,
                           std::uint32_t value) noexcept {
    if (pixmap == nullptr) {
        return;
    }
    // The inverse of the reading above: 5 ^ 2 = 7 sets three planes. The value must fit the depth:
    // with two planes, 4 becomes 6, whose low bits 1, 0 read back as 3.
    const std::uint32_t gray = value ^ (value >> 1);
    for (std::uint32_t i = 0; i < jbf2_array_length(pixmap->planes); ++i) {
        jbf2_bitmap_set_pixel(plane(pixmap, i), x, y, (gray >> i) & 1U);
    }
}

JBF2Halftone* jbf2_halftone_new(JBF2Error* owner) noexcept {
    auto* halftone = static_cast<JBF2Halftone*>(jbf2_malloc0(owner, sizeof(JBF2Halftone)));
    if (halftone != nullptr) {
        halftone->owner = owner;
    }
    return halftone;
}

void jbf2_halftone_free(JBF2Halftone* halftone) noexcept {
    if (halftone != nullptr) {
        jbf2_bitmap_free(halftone->bitmap);
        jbf2_free(halftone);
    }
}

JBF2Bitmap* jbf2_halftone_get_bitmap(const JBF2Halftone* halftone) noexcept {
    // The halftone keeps ownership; the pointer is good until the next read or the free.
    return halftone == nullptr ? nullptr : halftone->bitmap;
}

void jbf2_halftone_read(JBF2Halftone* halftone, const JBF2Pattern* patterns, JBF2Io* io) noexcept {
    if (halftone == nullptr) {
        return;
    }
    read_header(halftone, io);
    if (jbf2_bitmap_line(halftone->bitmap, 0) == nullptr) {
        return;
    }
    // The grid and its planes come from header bytes: all of them together are bounded like
    // one bitmap.
    const std::uint32_t depth = bits_for(jbf2_pattern_count(patterns));
    const std::uint64_t cells = std::uint64_t{halftone->grid.width} * halftone->grid.height;
    // The + 1 keeps the grid bounded even at depth 0, where a single pattern needs no planes but
    // its cells are still drawn.
    if (cells * (depth + 1) > jbf2_bitmap_max_pixels) {
        jbf2_error_set(halftone->owner, JBF2_ERROR_OUT_OF_MEMORY);
        return;
    }
    // Starts as the whole grid; make_skip lowers it to the cells that can touch the region, so the
    // check below asks for less data.
    std::uint64_t decoded = cells;
    JBF2Bitmap* skip =
        (halftone->flags & 8) != 0 ? make_skip(halftone, patterns, &decoded) : nullptr;
    if (!planes_backed(halftone, depth, decoded, io)) {
        jbf2_error_set(halftone->owner, JBF2_ERROR_OUT_OF_MEMORY);
        jbf2_bitmap_free(skip);
        return;
    }
    JBF2Pixmap* gray =
        jbf2_pixmap_new_with(halftone->owner, halftone->grid.width, halftone->grid.height, depth);
    // Taken after the header and the allocation, so an error from those, such as an unknown
    // operator, does not by itself prevent drawing.
    const std::int32_t before = jbf2_error_get(halftone->owner);
    decode_gray(halftone, gray, skip, io);
    // Gray values the data ran out before are not drawn: nor is any cell then.
    const bool decoded_whole = jbf2_error_get(halftone->owner) == before;
    if (halftone->grid.width > 0 && halftone->grid.height > 0 && decoded_whole) {
        draw_cells(halftone, patterns, gray);
    }
    jbf2_pixmap_free(gray);
    jbf2_bitmap_free(skip);
}
