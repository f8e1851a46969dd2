#include <algorithm>
#include <cstring>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_bitmap.h"
#include "kel/src/qvextension/exlibs/jbig2/source/jbf2_bitmap_body.h"
#include "kel/src/qvextension/exlibs/jbig2/source/jbf2_combine.h"

namespace {

// A clipped rectangle: width columns from source column sx to destination column dx.
struct Span {
    std::uint32_t sx;
    std::uint32_t dx;
    std::uint32_t width;
};

template <class Op>
void combine(std::uint8_t* d, std::uint8_t s, std::uint8_t mask) {
    *d = static_cast<std::uint8_t>((*d & ~mask) | (Op::apply(*d, s) & mask));
}

// Source and destination start at the same bit of a byte: bytes combine directly.
template <class Op>
void copy_line_without_shift(std::uint8_t* dst, const std::uint8_t* src, const Span& span) {
    const std::uint32_t first = span.dx / 8;
    const std::uint32_t last = (span.dx + span.width - 1) / 8;
    src += span.sx / 8;
    dst += first;
    const auto head = static_cast<std::uint8_t>(0xFF >> (span.dx % 8));
    const auto tail = static_cast<std::uint8_t>(0xFF << (7 - (span.dx + span.width - 1) % 8));
    if (first == last) {
        combine<Op>(dst, *src, head & tail);
        return;
    }
    combine<Op>(dst, src[0], head);
    const std::uint32_t middle = last - first - 1;
    for (std::uint32_t i = 1; i <= middle; ++i) {
        dst[i] = Op::apply(dst[i], src[i]);
    }
    combine<Op>(dst + last - first, src[last - first], tail);
}

// Bytes [0, count) of a row as a word, the first in the top byte; all 8 are read at once when
// the row has them.
std::uint64_t load_word(const std::uint8_t* p, std::uint32_t count, std::uint32_t readable) {
    std::uint64_t word = 0;
    if (readable >= 8) {
        std::memcpy(&word, p, 8);
        return __builtin_bswap64(word);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        word |= std::uint64_t{p[i]} << (56 - 8 * i);
    }
    return word;
}

void store_word(std::uint8_t* p, std::uint64_t word, std::uint32_t count, std::uint32_t writable) {
    if (writable >= 8) {
        word = __builtin_bswap64(word);
        std::memcpy(p, &word, 8);
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        p[i] = static_cast<std::uint8_t>(word >> (56 - 8 * i));
    }
}

// Each destination byte is built from two neighbouring source bytes. Source bytes outside
// [0, source bytes) are never read: their bits would fall outside the mask anyway.
template <class Op>
void copy_line_with_shift(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t src_bytes,
                          const Span& span) {
    const std::uint32_t first = span.dx / 8;
    const std::uint32_t last = (span.dx + span.width - 1) / 8;
    // Source bit of destination bit 8 * first.
    const std::int64_t start = std::int64_t{span.sx} - span.dx % 8;
    const std::int64_t base = start >= 0 ? start / 8 : -1;
    const auto shift = static_cast<std::uint32_t>(start - base * 8);
    const auto at = [&](std::int64_t i) -> std::uint32_t {
        return i < 0 || i >= src_bytes ? 0U : src[i];
    };
    const auto gather = [&](std::int64_t i) {
        return static_cast<std::uint8_t>((at(i) << shift) | (at(i + 1) >> (8 - shift)));
    };
    const auto head = static_cast<std::uint8_t>(0xFF >> (span.dx % 8));
    const auto tail = static_cast<std::uint8_t>(0xFF << (7 - (span.dx + span.width - 1) % 8));
    dst += first;
    if (first == last) {
        combine<Op>(dst, gather(base), head & tail);
        return;
    }
    combine<Op>(dst, gather(base), head);
    const std::uint32_t count = last - first;
    // Inner bytes read base + i and base + i + 1, both inside the source row here; eight of
    // them at a time read base + i to base + i + 8.
    std::uint32_t i = 1;
    for (; i + 8 <= count; i += 8) {
        const std::int64_t k = base + i;
        const std::uint64_t value =
            (load_word(src + k, 8, 8) << shift) | (std::uint64_t{src[k + 8]} >> (8 - shift));
        store_word(dst + i, Op::apply(load_word(dst + i, 8, 8), value), 8, 8);
    }
    for (; i < count; ++i) {
        const std::int64_t k = base + i;
        const auto value =
            static_cast<std::uint8_t>((src[k] << shift) | (src[k + 1] >> (8 - shift)));
        dst[i] = Op::apply(dst[i], value);
    }
    combine<Op>(dst + count, gather(base + count), tail);
}

// A span this narrow, shifted by up to 7 bits, fits one 64-bit word.
constexpr std::uint32_t max_word_span = 57;

// Each row of a narrow span as one word: the source bits gathered, shifted into place and
// combined under the span's mask (bytes outside the span are written back as they were).
template <class Op>
void copy_rows_narrow(const JBF2BitmapBody& destination, const JBF2BitmapBody& source,
                      const Span& span, std::uint32_t sy, std::uint32_t dy, std::uint32_t rows) {
    const std::uint32_t src_shift = span.sx % 8;
    const std::uint32_t dst_shift = span.dx % 8;
    const std::uint32_t src_count = (src_shift + span.width + 7) / 8;
    const std::uint32_t dst_count = (dst_shift + span.width + 7) / 8;
    const std::uint32_t src_readable = source.stride - span.sx / 8;
    const std::uint32_t dst_readable = destination.stride - span.dx / 8;
    const std::uint64_t bits = ~std::uint64_t{0} << (64 - span.width);
    const std::uint64_t mask = bits >> dst_shift;
    std::uint8_t* dst = destination.rows + std::size_t{dy} * destination.stride + span.dx / 8;
    const std::uint8_t* src = source.rows + std::size_t{sy} * source.stride + span.sx / 8;
    for (std::uint32_t row = 0; row < rows;
         ++row, dst += destination.stride, src += source.stride) {
        const std::uint64_t s =
            ((load_word(src, src_count, src_readable) << src_shift) & bits) >> dst_shift;
        const std::uint64_t d = load_word(dst, dst_count, dst_readable);
        store_word(dst, (d & ~mask) | (Op::apply(d, s) & mask), dst_count, dst_readable);
    }
}

template <class Op>
void copy_rows(const JBF2BitmapBody& destination, const JBF2BitmapBody& source, const Span& span,
               std::uint32_t sy, std::uint32_t dy, std::uint32_t rows) {
    if (span.width <= max_word_span) {
        copy_rows_narrow<Op>(destination, source, span, sy, dy, rows);
        return;
    }
    const bool aligned = span.sx % 8 == span.dx % 8;
    std::uint8_t* dst = destination.rows + std::size_t{dy} * destination.stride;
    const std::uint8_t* src = source.rows + std::size_t{sy} * source.stride;
    for (std::uint32_t row = 0; row < rows;
         ++row, dst += destination.stride, src += source.stride) {
        if (aligned) {
            copy_line_without_shift<Op>(dst, src, span);
        } else {
            copy_line_with_shift<Op>(dst, src, source.stride, span);
        }
    }
}

}  // namespace

void jbf2_bitmap_copy(JBF2Bitmap* destination, const JBF2Bitmap* source, std::int64_t sx0,
                      std::int64_t sy0, std::int64_t sx1, std::int64_t sy1, std::int64_t dx,
                      std::int64_t dy, std::int32_t op) noexcept {
    const JBF2BitmapBody* d = jbf2_bitmap_rows_of(destination);
    const JBF2BitmapBody* s = jbf2_bitmap_rows_of(source);
    if (d == nullptr || s == nullptr || op < JBF2_OP_OR || op > JBF2_OP_REPLACE) {
        return;
    }
    if (sx0 < 0) {
        dx -= sx0;
        sx0 = 0;
    }
    if (sy0 < 0) {
        dy -= sy0;
        sy0 = 0;
    }
    sx1 = std::min<std::int64_t>(sx1, s->width);
    sy1 = std::min<std::int64_t>(sy1, s->height);
    if (dx < 0) {
        sx0 -= dx;
        dx = 0;
    }
    if (dy < 0) {
        sy0 -= dy;
        dy = 0;
    }
    const std::int64_t width = std::min(sx1 - sx0, std::int64_t{d->width} - dx);
    const std::int64_t rows = std::min(sy1 - sy0, std::int64_t{d->height} - dy);
    if (width <= 0 || rows <= 0) {
        return;
    }
    const Span span{static_cast<std::uint32_t>(sx0), static_cast<std::uint32_t>(dx),
                    static_cast<std::uint32_t>(width)};
    const auto sy = static_cast<std::uint32_t>(sy0);
    const auto ry = static_cast<std::uint32_t>(dy);
    const auto count = static_cast<std::uint32_t>(rows);
    jbf2_with_operator(op, [&]<class Op>() { copy_rows<Op>(*d, *s, span, sy, ry, count); });
}
