#pragma once

#include <cstdint>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_error.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_io.h"

// A handle on a 1-bit bitmap body; handles of one body form a ring, the last one frees it.
// Rows are (width + 7) / 8 bytes, leftmost pixel in the most significant bit, 1 = black,
// padding bits 0.
struct JBF2Bitmap;

enum : std::int32_t {
    JBF2_OP_OR = 0,
    JBF2_OP_AND = 1,
    JBF2_OP_XOR = 2,
    JBF2_OP_XNOR = 3,
    JBF2_OP_REPLACE = 4,
};

// Sizes come from a few header bytes: a larger bitmap is refused with error 8 before any
// allocation (an A4 page at 1,200 dpi is about 2^27 pixels).
inline constexpr std::uint64_t jbf2_bitmap_max_pixels = std::uint64_t{1} << 28;

struct JBF2BitmapHeader {
    std::uint32_t width;
    std::uint32_t height;
    std::int32_t x;
    std::int32_t y;
    std::int32_t op;
};

// Null when the handle or body cannot be had; no rows when they cannot (error 8) or the size
// is 0.
JBF2Bitmap* jbf2_bitmap_new_with(JBF2Error* owner, std::uint32_t width, std::uint32_t height,
                                 std::int32_t x, std::int32_t y, std::int32_t op) noexcept;
JBF2Bitmap* jbf2_bitmap_new_with_header(JBF2Error* owner, const JBF2BitmapHeader& header) noexcept;
// count zeroed bitmaps of width x height (at 0, 0, operator OR) in three blocks rather than
// three each: the handles, their bodies and their rows. The set is freed whole; its bitmaps
// are neither freed nor duplicated one by one. Null for count 0, and (error 8) when the
// blocks cannot be had or the pixels together pass the bound.
JBF2Bitmap* jbf2_bitmap_new_set(JBF2Error* owner, std::uint32_t count, std::uint32_t width,
                                std::uint32_t height) noexcept;
// Bitmap i of a set of more than i bitmaps.
JBF2Bitmap* jbf2_bitmap_set_nth(JBF2Bitmap* set, std::uint32_t i) noexcept;
void jbf2_bitmap_free_set(JBF2Bitmap* set) noexcept;
// Reads a region segment information field; an operator above 4 records error 3 and is OR.
JBF2Bitmap* jbf2_bitmap_new_with_read_header(JBF2Error* owner, JBF2Io* io) noexcept;
void jbf2_bitmap_read_header(JBF2Error* owner, JBF2Io* io, JBF2BitmapHeader* header) noexcept;

// How a bitmap's pixels are coded, for the least data that can carry it.
enum class JBF2Coding { mmr, arith, arith_typical };
// Whether bytes of coded data can carry a width x height bitmap: an MMR row takes at least one
// bit, an arithmetic-coded pixel (a row, with typical prediction) at least one decision. A
// bitmap the data cannot carry is refused before it is made (error 8).
bool jbf2_bitmap_backed(JBF2Error* owner, std::uint32_t bytes, std::uint64_t width,
                        std::uint64_t height, JBF2Coding coding) noexcept;
void jbf2_bitmap_get_header(const JBF2Bitmap* bitmap, JBF2BitmapHeader* header) noexcept;
void jbf2_bitmap_free(JBF2Bitmap* bitmap) noexcept;
JBF2Bitmap* jbf2_bitmap_duplicate(JBF2Bitmap* bitmap) noexcept;

std::uint32_t jbf2_bitmap_width(const JBF2Bitmap* bitmap) noexcept;
std::uint32_t jbf2_bitmap_height(const JBF2Bitmap* bitmap) noexcept;
std::int32_t jbf2_bitmap_xpos(const JBF2Bitmap* bitmap) noexcept;
std::int32_t jbf2_bitmap_ypos(const JBF2Bitmap* bitmap) noexcept;
// REPLACE without body.
std::int32_t jbf2_bitmap_operator(const JBF2Bitmap* bitmap) noexcept;
std::uint32_t jbf2_bitmap_stride(const JBF2Bitmap* bitmap) noexcept;
JBF2Error* jbf2_bitmap_owner(const JBF2Bitmap* bitmap) noexcept;
// Null when row is not below the height or there are no rows.
std::uint8_t* jbf2_bitmap_line(const JBF2Bitmap* bitmap, std::uint32_t row) noexcept;
std::uint32_t jbf2_bitmap_get_pixel(const JBF2Bitmap* bitmap, std::int64_t x,
                                    std::int64_t y) noexcept;
void jbf2_bitmap_set_pixel(JBF2Bitmap* bitmap, std::int64_t x, std::int64_t y,
                           std::uint32_t value) noexcept;
void jbf2_bitmap_fill(JBF2Bitmap* bitmap, std::uint32_t value) noexcept;
// Kept rows keep their pixels; added rows get value in every pixel.
void jbf2_bitmap_resize(JBF2Bitmap* bitmap, std::uint32_t height, std::uint32_t value) noexcept;

// Combines source columns sx0..sx1-1, rows sy0..sy1-1 into the destination with (sx0, sy0) at
// (dx, dy), clipped to both bitmaps; an operator above 4 changes nothing.
void jbf2_bitmap_copy(JBF2Bitmap* destination, const JBF2Bitmap* source, std::int64_t sx0,
                      std::int64_t sy0, std::int64_t sx1, std::int64_t sy1, std::int64_t dx,
                      std::int64_t dy, std::int32_t op) noexcept;

// Decodes the rows from T.6 two-dimensional data; a data length of 0xFFFFFFFF requires EOFB
// after the last row (error 5). Unknown mode codes record error 4.
void jbf2_bitmap_read_mmr(JBF2Bitmap* bitmap, std::uint32_t data_length, JBF2Io* io) noexcept;
