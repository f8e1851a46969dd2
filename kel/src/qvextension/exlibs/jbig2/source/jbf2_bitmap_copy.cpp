#include <algorithm>
#include <cstring>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_bitmap.h"
#include "kel/src/qvextension/exlibs/jbig2/source/jbf2_bitmap_body.h"

namespace {

struct Or {
    static std::uint8_t apply(std::uint8_t d, std::uint8_t s) { return d | s; }
};
struct And {
    static std::uint8_t apply(std::uint8_t d, std::uint8_t s) { return d & s; }
};
struct Xor {
    static std::uint8_t apply(std::uint8_t d, std::uint8_t s) { return d ^ s; }
};
struct Xnor {
    static std::uint8_t apply(std::uint8_t d, std::uint8_t s) {
        return static_cast<std::uint8_t>(~(d ^ s));
    }
};
struct Replace {
    static std::uint8_t apply(std::uint8_t, std::uint8_t s) { return s; }
};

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
    // Inner bytes read base + i and base + i + 1, both inside the source row here.
    for (std::uint32_t i = 1; i < count; ++i) {
        const std::int64_t k = base + i;
        const auto value =
            static_cast<std::uint8_t>((src[k] << shift) | (src[k + 1] >> (8 - shift)));
        dst[i] = Op::apply(dst[i], value);
    }
    combine<Op>(dst + count, gather(base + count), tail);
}

template <class Op>
void copy_rows(const JBF2BitmapBody& destination, const JBF2BitmapBody& source, const Span& span,
               std::uint32_t sy, std::uint32_t dy, std::uint32_t rows) {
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
    switch (op) {
        case JBF2_OP_OR:
            return copy_rows<Or>(*d, *s, span, sy, ry, count);
        case JBF2_OP_AND:
            return copy_rows<And>(*d, *s, span, sy, ry, count);
        case JBF2_OP_XOR:
            return copy_rows<Xor>(*d, *s, span, sy, ry, count);
        case JBF2_OP_XNOR:
            return copy_rows<Xnor>(*d, *s, span, sy, ry, count);
        default:
            return copy_rows<Replace>(*d, *s, span, sy, ry, count);
    }
}
