/*
 * Bitmaps of one bit per pixel, with rows packed from the high bit down and padded to whole bytes.
 * A JBF2Bitmap is a light handle; size, position, operator and rows live in a body that duplicated
 * handles share. Those handles form a ring, and freeing the last one releases the body. Sets of
 * equal bitmaps are instead cut from three common blocks and are released together. Failures are
 * recorded with the owner, and a bitmap may exist without rows, so pixel access first checks for
 * them.
 */
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_bitmap.h"

#include <cstring>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_arith.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_memory.h"
#include "kel/src/qvextension/exlibs/jbig2/source/jbf2_bitmap_body.h"

namespace {

// The bytes for height rows, or 0 when the bitmap is too large to be made.
std::size_t row_bytes(std::uint32_t width, std::uint32_t height) {
    // Two 32-bit factors always fit in 64 bits, so the product is exact. Zero is also the result
    // for an empty bitmap, which callers must rule out themselves.
    const std::uint64_t pixels = std::uint64_t{width} * height;
    if (pixels > jbf2_bitmap_max_pixels) {
        return 0;
    }
    return static_cast<std::size_t>((std::uint64_t{width} + 7) / 8 * height);
}

// Every pixel of rows first..end-1 to value, padding bits 0.
void fill_rows(JBF2BitmapBody* body, std::uint32_t first, std::uint32_t end, std::uint32_t value) {
    // A zero stride means zero width, where there is nothing to write.
    if (first >= end || body->stride == 0) {
        return;
    }
    std::uint8_t* start = body->rows + std::size_t{first} * body->stride;
    std::memset(start, value != 0 ? 0xFF : 0x00, std::size_t{end - first} * body->stride);
    const std::uint32_t tail = body->width % 8;
    if (value == 0 || tail == 0) {
        return;
    }
    // Keeps the leftmost tail bits: at width 10 the tail is 2, and 0xFF << 6 cut to a byte is
    // 0xC0. Only a fill with ones needs this, as zeros leave the padding clear already.
    const auto padding_clear = static_cast<std::uint8_t>(0xFF << (8 - tail));
    for (std::uint32_t row = first; row < end; ++row) {
        body->rows[std::size_t{row} * body->stride + body->stride - 1] &= padding_clear;
    }
}

}  // namespace

// Null comes back only when the handle or body cannot be allocated. An empty bitmap, one that is
// too large and one whose rows could not be allocated all return a handle with null rows, so the
// caller has to look at the owner's error to tell them apart.
JBF2Bitmap* jbf2_bitmap_new_with(JBF2Error* owner, std::uint32_t width, std::uint32_t height,
                                 std::int32_t x, std::int32_t y, std::int32_t op) noexcept {
    auto* bitmap = static_cast<JBF2Bitmap*>(jbf2_malloc0(owner, sizeof(JBF2Bitmap)));
    auto* body = static_cast<JBF2BitmapBody*>(jbf2_malloc0(owner, sizeof(JBF2BitmapBody)));
    if (bitmap == nullptr || body == nullptr) {
        jbf2_free(bitmap);
        jbf2_free(body);
        return nullptr;
    }
    // A ring of one: a handle that is its own neighbour is how jbf2_bitmap_free recognises the
    // last user of the body.
    bitmap->prev = bitmap->next = bitmap;
    bitmap->body = body;
    *body = {owner, width, height, x, y, op, (width + 7) / 8, nullptr};
    if (width == 0 || height == 0) {
        return bitmap;
    }
    const std::size_t bytes = row_bytes(width, height);
    // Both sides are nonzero here, so 0 can only mean too large.
    if (bytes == 0) {
        jbf2_error_set(owner, JBF2_ERROR_OUT_OF_MEMORY);
        return bitmap;
    }
    body->rows = static_cast<std::uint8_t*>(jbf2_malloc0(owner, bytes));
    return bitmap;
}

// Makes count bitmaps of one size with three allocations: handles, bodies and rows. The handles
// are not blocks of their own, so none may go to jbf2_bitmap_free; the whole set goes to
// jbf2_bitmap_free_set.
JBF2Bitmap* jbf2_bitmap_new_set(JBF2Error* owner, std::uint32_t count, std::uint32_t width,
                                std::uint32_t height) noexcept {
    if (count == 0) {
        return nullptr;
    }
    const std::uint32_t stride = (width + 7) / 8;
    const std::uint64_t bytes = std::uint64_t{count} * stride * height;
    if (std::uint64_t{count} * width * height > jbf2_bitmap_max_pixels) {
        jbf2_error_set(owner, JBF2_ERROR_OUT_OF_MEMORY);
        return nullptr;
    }
    auto* set = static_cast<JBF2Bitmap*>(jbf2_malloc0(owner, sizeof(JBF2Bitmap) * count));
    auto* bodies =
        static_cast<JBF2BitmapBody*>(jbf2_malloc0(owner, sizeof(JBF2BitmapBody) * count));
    auto* rows = static_cast<std::uint8_t*>(jbf2_malloc0(owner, static_cast<std::size_t>(bytes)));
    // Missing rows are a failure only if some were needed; a set of empty bitmaps is valid.
    if (set == nullptr || bodies == nullptr || (rows == nullptr && bytes != 0)) {
        jbf2_free(set);
        jbf2_free(bodies);
        jbf2_free(rows);
        return nullptr;
    }
    const std::size_t each = std::size_t{stride} * height;
    for (std::uint32_t i = 0; i < count; ++i) {
        set[i] = {&set[i], &set[i], &bodies[i]};
        // Each bitmap starts where the previous one's rows end: with a stride of 2 and a height of
        // 3, number 4 begins at byte 24.
        bodies[i] = {owner, width, height, 0, 0, JBF2_OP_OR, stride,
                     rows == nullptr ? nullptr : rows + each * i};
    }
    return set;
}

// The index is not compared with the set's count, which is not stored; the caller must keep i
// below it.
JBF2Bitmap* jbf2_bitmap_set_nth(JBF2Bitmap* set, std::uint32_t i) noexcept {
    return set == nullptr ? nullptr : &set[i];
}

// Takes the pointer returned by jbf2_bitmap_new_set, since only the first handle's body and rows
// are the starts of their blocks. Duplicates of members must be freed earlier: they share these
// bodies, and unlinking them writes to the set's handles.
void jbf2_bitmap_free_set(JBF2Bitmap* set) noexcept {
    if (set != nullptr) {
        jbf2_free(set->body->rows);
        jbf2_free(set->body);
        jbf2_free(set);
    }
}

JBF2Bitmap* jbf2_bitmap_new_with_header(JBF2Error* owner, const JBF2BitmapHeader& header) noexcept {
    return jbf2_bitmap_new_with(owner, header.width, header.height, header.x, header.y, header.op);
}

void jbf2_bitmap_read_header(JBF2Error* owner, JBF2Io* io, JBF2BitmapHeader* header) noexcept {
    header->width = jbf2_io_read_uint32(io);
    header->height = jbf2_io_read_uint32(io);
    header->x = jbf2_io_read_int32(io);
    header->y = jbf2_io_read_int32(io);
    // The operator is in the low three bits; the rest of the byte is dropped, so 0x0A reads as 2.
    header->op = jbf2_io_read_uint8(io) & 0x07;
    // Three bits can hold values beyond the last operator. The error is recorded and OR put in, so
    // the header still holds a known operator.
    if (header->op > JBF2_OP_REPLACE) {
        jbf2_error_set(owner, JBF2_ERROR_UNKNOWN_OPERATOR);
        header->op = JBF2_OP_OR;
    }
}

JBF2Bitmap* jbf2_bitmap_new_with_read_header(JBF2Error* owner, JBF2Io* io) noexcept {
    JBF2BitmapHeader header{};
    jbf2_bitmap_read_header(owner, io, &header);
    return jbf2_bitmap_new_with_header(owner, header);
}

// Tells whether a coded size could be filled from the given number of data bytes, so that a short
// input cannot call for a huge bitmap. An empty bitmap needs no data and always passes.
bool jbf2_bitmap_backed(JBF2Error* owner, std::uint32_t bytes, std::uint64_t width,
                        std::uint64_t height, JBF2Coding coding) noexcept {
    if (width == 0 || height == 0) {
        return true;
    }
    // MMR is allowed one row per bit, so 10 bytes back at most 80 rows. Typical arithmetic coding
    // is counted at one decision per row, other arithmetic coding at one per pixel. Dividing by
    // the height avoids forming width * height, which could overflow: with 100 decisions and 7
    // rows the limit is 14, as 14 * 7 = 98 fits and 15 * 7 = 105 does not.
    const bool backed = coding == JBF2Coding::mmr ? height <= std::uint64_t{bytes} * 8
                        : coding == JBF2Coding::arith_typical
                            ? height <= jbf2_arith_max_decisions(bytes)
                            : width <= jbf2_arith_max_decisions(bytes) / height;
    if (!backed) {
        jbf2_error_set(owner, JBF2_ERROR_OUT_OF_MEMORY);
    }
    return backed;
}

// Leaves the header untouched when there is no bitmap to describe, so a caller that may pass null
// should initialise it.
void jbf2_bitmap_get_header(const JBF2Bitmap* bitmap, JBF2BitmapHeader* header) noexcept {
    if (header == nullptr || bitmap == nullptr || bitmap->body == nullptr) {
        return;
    }
    const JBF2BitmapBody& body = *bitmap->body;
    *header = {body.width, body.height, body.x, body.y, body.op};
}

void jbf2_bitmap_free(JBF2Bitmap* bitmap) noexcept {
    if (bitmap == nullptr) {
        return;
    }
    // Last handle on the body, so the body and its rows go too.
    if (bitmap->next == bitmap) {
        if (bitmap->body != nullptr) {
            jbf2_free(bitmap->body->rows);
            jbf2_free(bitmap->body);
        }
    } else {
        // Others still use the body; only this handle leaves the ring.
        bitmap->prev->next = bitmap->next;
        bitmap->next->prev = bitmap->prev;
    }
    jbf2_free(bitmap);
}

// Makes a second handle on the same body, not a copy of the pixels: drawing, filling or resizing
// through one shows through all. The handles are equals and may be freed in any order.
JBF2Bitmap* jbf2_bitmap_duplicate(JBF2Bitmap* bitmap) noexcept {
    if (bitmap == nullptr || bitmap->body == nullptr) {
        return nullptr;
    }
    auto* copy = static_cast<JBF2Bitmap*>(jbf2_malloc0(bitmap->body->owner, sizeof(JBF2Bitmap)));
    if (copy == nullptr) {
        return nullptr;
    }
    copy->body = bitmap->body;
    // Inserts the copy just after the bitmap. The old successor's prev has to be set before
    // bitmap->next is overwritten, as that is the only way to reach it. In a ring of one the
    // successor is the bitmap itself, and both its links end up at the copy.
    copy->prev = bitmap;
    copy->next = bitmap->next;
    bitmap->next->prev = copy;
    bitmap->next = copy;
    return copy;
}

std::uint32_t jbf2_bitmap_width(const JBF2Bitmap* bitmap) noexcept {
    return bitmap == nullptr || bitmap->body == nullptr ? 0 : bitmap->body->width;
}

std::uint32_t jbf2_bitmap_height(const JBF2Bitmap* bitmap) noexcept {
    return bitmap == nullptr || bitmap->body == nullptr ? 0 : bitmap->body->height;
}

std::int32_t jbf2_bitmap_xpos(const JBF2Bitmap* bitmap) noexcept {
    return bitmap == nullptr || bitmap->body == nullptr ? 0 : bitmap->body->x;
}

std::int32_t jbf2_bitmap_ypos(const JBF2Bitmap* bitmap) noexcept {
    return bitmap == nullptr || bitmap->body == nullptr ? 0 : bitmap->body->y;
}

// Without a body the answer is REPLACE, not 0 as for the other numeric getters.
std::int32_t jbf2_bitmap_operator(const JBF2Bitmap* bitmap) noexcept {
    return bitmap == nullptr || bitmap->body == nullptr ? JBF2_OP_REPLACE : bitmap->body->op;
}

std::uint32_t jbf2_bitmap_stride(const JBF2Bitmap* bitmap) noexcept {
    return bitmap == nullptr || bitmap->body == nullptr ? 0 : bitmap->body->stride;
}

JBF2Error* jbf2_bitmap_owner(const JBF2Bitmap* bitmap) noexcept {
    return bitmap == nullptr || bitmap->body == nullptr ? nullptr : bitmap->body->owner;
}

// The pointer is good only until the rows are resized or freed, through this handle or any
// duplicate.
std::uint8_t* jbf2_bitmap_line(const JBF2Bitmap* bitmap, std::uint32_t row) noexcept {
    const JBF2BitmapBody* body = jbf2_bitmap_rows_of(bitmap);
    if (body == nullptr || row >= body->height) {
        return nullptr;
    }
    return body->rows + std::size_t{row} * body->stride;
}

// Pixels outside read as 0, so callers can look past the edges. Signed 64-bit coordinates let
// negative positions be compared directly with the unsigned sizes.
std::uint32_t jbf2_bitmap_get_pixel(const JBF2Bitmap* bitmap, std::int64_t x,
                                    std::int64_t y) noexcept {
    const JBF2BitmapBody* body = jbf2_bitmap_rows_of(bitmap);
    if (body == nullptr || x < 0 || y < 0 || x >= body->width || y >= body->height) {
        return 0;
    }
    const std::uint8_t byte = body->rows[static_cast<std::size_t>(y) * body->stride + x / 8];
    // The leftmost pixel is the high bit: x = 10 is in byte 1, shifted down by 7 - 2 = 5.
    return (byte >> (7 - x % 8)) & 1U;
}

void jbf2_bitmap_set_pixel(JBF2Bitmap* bitmap, std::int64_t x, std::int64_t y,
                           std::uint32_t value) noexcept {
    const JBF2BitmapBody* body = jbf2_bitmap_rows_of(bitmap);
    // Besides guarding memory, the width test keeps the padding bits from being set.
    if (body == nullptr || x < 0 || y < 0 || x >= body->width || y >= body->height) {
        return;
    }
    std::uint8_t& byte = body->rows[static_cast<std::size_t>(y) * body->stride + x / 8];
    const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
    byte = value != 0 ? byte | bit : byte & static_cast<std::uint8_t>(~bit);
}

void jbf2_bitmap_fill(JBF2Bitmap* bitmap, std::uint32_t value) noexcept {
    if (jbf2_bitmap_rows_of(bitmap) != nullptr) {
        fill_rows(bitmap->body, 0, bitmap->body->height, value);
    }
}

// Changes the height only, filling added rows with value; every duplicate sees the new size. Not
// for members of a set, whose rows lie inside a common block and cannot be reallocated on their
// own.
void jbf2_bitmap_resize(JBF2Bitmap* bitmap, std::uint32_t height, std::uint32_t value) noexcept {
    if (bitmap == nullptr || bitmap->body == nullptr) {
        return;
    }
    JBF2BitmapBody* body = bitmap->body;
    // With zero width there are no rows to move, so the height is just a number.
    if (height == body->height || body->width == 0) {
        body->height = height;
        return;
    }
    const std::size_t bytes = row_bytes(body->width, height);
    // The old height and rows stay in force when the new size is refused.
    if (bytes == 0 && height != 0) {
        jbf2_error_set(body->owner, JBF2_ERROR_OUT_OF_MEMORY);
        return;
    }
    auto* rows = static_cast<std::uint8_t*>(jbf2_realloc(body->owner, body->rows, bytes));
    if (rows == nullptr && bytes != 0) {
        return;  // error 8 recorded; the old rows stay
    }
    // Without earlier rows nothing was kept, whatever the old height said, so filling must start
    // at row 0.
    const std::uint32_t kept = body->rows == nullptr ? 0 : body->height;
    body->rows = rows;
    body->height = height;
    if (rows != nullptr) {
        // Growing from 10 rows to 16 fills rows 10 to 15. Shrinking from 16 to 10 gives the empty
        // range 10 to 10, which fill_rows skips. A value of 0 is written as well, because this
        // path does not use the zeroing reallocation.
        fill_rows(body, kept < height ? kept : height, height, value);
    }
}
