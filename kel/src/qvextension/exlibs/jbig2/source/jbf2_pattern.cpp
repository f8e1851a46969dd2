/*
 * Reads a pattern dictionary, whose patterns are coded side by side in one wide collective bitmap.
 * jbf2_pattern_read parses the header, checks the size against the coded bytes, decodes the
 * collective bitmap by MMR or arithmetic coding, and cuts it into a set of equal bitmaps. If a
 * step before the cutting fails, the dictionary stays empty with a count of 0.
 */
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_pattern.h"

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_arith.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_generic.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_memory.h"

// Bit 0 of flags selects MMR and bits 1 and 2 give the template for arithmetic coding. patterns is
// owned here, and count is 0 whenever it is null.
struct JBF2Pattern {
    JBF2Error* owner;
    std::uint8_t flags;
    std::uint8_t width;
    std::uint8_t height;
    // The patterns as one set of bitmaps: a dictionary may hold 65,536 of them.
    std::uint32_t count;
    JBF2Bitmap* patterns;
};

namespace {

constexpr std::uint32_t header_bytes = 7;

void free_patterns(JBF2Pattern* pattern) {
    jbf2_bitmap_free_set(pattern->patterns);
    pattern->patterns = nullptr;
    pattern->count = 0;
}

// Whether the header's count stays within the cap and the coded bytes can carry the
// collective bitmap.
bool backed(const JBF2Pattern* pattern, std::uint64_t count, std::uint32_t coded) {
    // The cap comes before the product below is used as a width: 65,536 patterns 255 pixels wide
    // make 16,711,680, which fits in 32 bits.
    if (count > jbf2_pattern_max_count) {
        jbf2_error_set(pattern->owner, JBF2_ERROR_OUT_OF_MEMORY);
        return false;
    }
    const JBF2Coding coding = (pattern->flags & 1) != 0 ? JBF2Coding::mmr : JBF2Coding::arith;
    return jbf2_bitmap_backed(pattern->owner, coded, count * pattern->width, pattern->height,
                              coding);
}

void decode_collective(JBF2Pattern* pattern, JBF2Bitmap* collective, std::uint32_t coded,
                       JBF2Io* io) {
    if ((pattern->flags & 1) != 0) {
        jbf2_bitmap_read_mmr(collective, coded, io);
        jbf2_io_reset_bits(io);
        return;
    }
    // Four x, y pairs for the adaptive pixels. The first lies one pattern width to the left, so it
    // sees the same place in the previous pattern: a width of 8 gives -8.
    const std::int8_t at[8] = {
        static_cast<std::int8_t>(-static_cast<int>(pattern->width)), 0, -3, -1, 2, -2, -2, -2};
    JBF2Arith* arith = jbf2_arith_new(pattern->owner, io);
    jbf2_arith_initdec(arith);
    jbf2_bitmap_read_arith(collective, (pattern->flags >> 1) & 3, false, at, nullptr, arith);
    jbf2_arith_free(arith);
}

void cut_patterns(JBF2Pattern* pattern, const JBF2Bitmap* collective, std::uint32_t count) {
    pattern->patterns = jbf2_bitmap_new_set(pattern->owner, count, pattern->width, pattern->height);
    // If the set can't be allocated the count is 0 and the loop copies nothing.
    pattern->count = pattern->patterns == nullptr ? 0 : count;
    for (std::uint32_t i = 0; i < pattern->count; ++i) {
        // Pattern i takes the columns from i * width up to, but not including, (i + 1) * width.
        // With a width of 8, pattern 3 is columns 24 to 31.
        const std::int64_t x = std::int64_t{i} * pattern->width;
        jbf2_bitmap_copy(jbf2_bitmap_set_nth(pattern->patterns, i), collective, x, 0,
                         x + pattern->width, pattern->height, 0, 0, JBF2_OP_REPLACE);
    }
}

}  // namespace

JBF2Pattern* jbf2_pattern_new(JBF2Error* owner) noexcept {
    auto* pattern = static_cast<JBF2Pattern*>(jbf2_malloc0(owner, sizeof(JBF2Pattern)));
    if (pattern != nullptr) {
        pattern->owner = owner;
    }
    return pattern;
}

void jbf2_pattern_free(JBF2Pattern* pattern) noexcept {
    if (pattern != nullptr) {
        free_patterns(pattern);
        jbf2_free(pattern);
    }
}

void jbf2_pattern_read(JBF2Pattern* pattern, std::uint32_t data_length, JBF2Io* io) noexcept {
    if (pattern == nullptr) {
        return;
    }
    free_patterns(pattern);
    pattern->flags = jbf2_io_read_uint8(io) & 0x07;
    pattern->width = jbf2_io_read_uint8(io);
    pattern->height = jbf2_io_read_uint8(io);
    const std::uint32_t graymax = jbf2_io_read_uint32(io);
    // The header stores the highest index. Adding 1 in 64 bits keeps 0xFFFFFFFF from wrapping to a
    // count of 0, which would pass the cap.
    const std::uint64_t count = std::uint64_t{graymax} + 1;
    // The seven header bytes are three single bytes and the 32-bit graymax; a shorter segment
    // counts as having no coded bytes.
    const std::uint32_t coded = data_length >= header_bytes ? data_length - header_bytes : 0;
    if (!backed(pattern, count, coded)) {
        return;
    }
    const std::uint64_t width = count * pattern->width;
    JBF2Bitmap* collective = jbf2_bitmap_new_with(pattern->owner, static_cast<std::uint32_t>(width),
                                                  pattern->height, 0, 0, 0);
    // Without a first row there is nothing to decode into, so both steps are skipped.
    if (jbf2_bitmap_line(collective, 0) != nullptr) {
        decode_collective(pattern, collective, coded, io);
        cut_patterns(pattern, collective, static_cast<std::uint32_t>(count));
    }
    jbf2_bitmap_free(collective);
}

std::uint32_t jbf2_pattern_count(const JBF2Pattern* pattern) noexcept {
    return pattern == nullptr ? 0 : pattern->count;
}

// The bitmap belongs to the dictionary's set, so it is gone after the next read or free of the
// dictionary.
JBF2Bitmap* jbf2_pattern_nth(const JBF2Pattern* pattern, std::uint32_t i) noexcept {
    return pattern == nullptr || i >= pattern->count
               ? nullptr
               : jbf2_bitmap_set_nth(pattern->patterns, i);
}

std::uint32_t jbf2_pattern_width(const JBF2Pattern* pattern) noexcept {
    return pattern == nullptr ? 0 : pattern->width;
}

std::uint32_t jbf2_pattern_height(const JBF2Pattern* pattern) noexcept {
    return pattern == nullptr ? 0 : pattern->height;
}
