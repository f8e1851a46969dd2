#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_refine.h"

#include <cstring>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_memory.h"
#include "kel/src/qvextension/exlibs/jbig2/source/jbf2_arith_body.h"

struct JBF2Refine {
    JBF2Error* owner;
    std::uint8_t flags;
    std::int8_t at[4];
    JBF2Bitmap* bitmap;
};

namespace {

constexpr std::uint32_t sltp_contexts[2] = {0x0100, 0x0040};

// Pixel x of a row of width pixels; 0 outside the row or without it.
inline std::uint32_t pixel(const std::uint8_t* row, std::int64_t x, std::int64_t width) {
    if (row == nullptr || x < 0 || x >= width) {
        return 0;
    }
    return (row[x >> 3] >> (7 - (x & 7))) & 1U;
}

// Row y of a bitmap; null outside it or without rows.
const std::uint8_t* row_of(const JBF2Bitmap* bitmap, std::int64_t y) {
    return y < 0 || y >= jbf2_bitmap_height(bitmap)
               ? nullptr
               : jbf2_bitmap_line(bitmap, static_cast<std::uint32_t>(y));
}

// Three pixels of a row around x: x - 1 in bit 2, x in bit 1, x + 1 in bit 0; the row's pixel
// under x is x - offset.
struct Window {
    const std::uint8_t* row;
    std::int64_t offset;
    std::int64_t width;
    std::uint32_t bits;

    Window(const std::uint8_t* r, std::int64_t off, std::int64_t w)
        : row(r),
          offset(off),
          width(w),
          bits(pixel(r, -1 - off, w) << 2 | pixel(r, -off, w) << 1 | pixel(r, 1 - off, w)) {}
    // From x to x + 1.
    void next(std::int64_t x) { bits = (bits << 1 & 7U) | pixel(row, x + 2 - offset, width); }
};

// What the decoding of one region row reads: the region's row above, the reference's rows
// under the row above, the row itself and the row below, and the AT pixels' rows.
struct RefineRow {
    Window above;
    Window ref_above;
    Window ref;
    Window ref_below;
    const std::uint8_t* at_own;
    const std::uint8_t* at_ref;
};

struct RefineJob {
    const JBF2Bitmap* bitmap;
    const JBF2Bitmap* reference;
    std::uint32_t gr_template;
    std::int64_t dx;
    std::int64_t dy;
    const std::int8_t* at;
    std::int64_t width;
    std::int64_t ref_width;

    RefineRow row(std::int64_t y) const {
        return {{row_of(bitmap, y - 1), 0, width},
                {row_of(reference, y - 1 - dy), dx, ref_width},
                {row_of(reference, y - dy), dx, ref_width},
                {row_of(reference, y + 1 - dy), dx, ref_width},
                row_of(bitmap, y + at[1]),
                row_of(reference, y + at[3] - dy)};
    }

    // The context of pixel x; left is pixel x - 1 of the row being decoded. The pixels of the
    // region not yet decoded read 0, as the bitmap still holds them.
    std::uint32_t context(const RefineRow& r, std::int64_t x, std::uint32_t left) const {
        if (gr_template == 0) {
            return left | (r.above.bits & 3U) << 1 | pixel(r.at_own, x + at[0], width) << 3 |
                   r.ref_below.bits << 4 | r.ref.bits << 7 | (r.ref_above.bits & 3U) << 10 |
                   pixel(r.at_ref, x + at[2] - dx, ref_width) << 12;
        }
        return left | r.above.bits << 1 | (r.ref_below.bits & 3U) << 4 | r.ref.bits << 6 |
               (r.ref_above.bits >> 1 & 1U) << 9;
    }
};

// Whether the 3 x 3 reference pixels around x are all 0 or all 1.
bool uniform(const RefineRow& r) {
    const std::uint32_t any = r.ref_above.bits | r.ref.bits | r.ref_below.bits;
    const std::uint32_t all = r.ref_above.bits & r.ref.bits & r.ref_below.bits;
    return any == 0 || all == 7U;
}

// Row y, typically predicted where ltp; the decoder's registers held in locals for the row. A
// damaged stream (an error recorded) ends the decoding at the next byte of the row: the pixels
// left stay 0.
void decode_row(const RefineJob& job, std::uint32_t y, bool ltp, JBF2MqDecoder& mq,
                std::uint8_t* contexts) {
    RefineRow r = job.row(y);
    std::uint8_t* out = jbf2_bitmap_line(job.bitmap, y);
    const JBF2Error* owner = jbf2_bitmap_owner(job.bitmap);
    std::uint32_t left = 0;
    for (std::int64_t x = 0; x < job.width; ++x) {
        if ((x & 7) == 0 && owner != nullptr && *owner != 0) {
            return;
        }
        const std::uint32_t bit = ltp && uniform(r) ? r.ref.bits >> 1 & 1U
                                                    : mq.decode(contexts[job.context(r, x, left)]);
        if (bit != 0) {
            out[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
        }
        left = bit;
        r.above.next(x);
        r.ref_above.next(x);
        r.ref.next(x);
        r.ref_below.next(x);
    }
}

}  // namespace

void jbf2_bitmap_read_refine(JBF2Bitmap* bitmap, std::uint32_t gr_template, std::int32_t dx,
                             std::int32_t dy, bool tpgron, const std::int8_t at[4],
                             const JBF2Bitmap* reference, JBF2Arith* arith) noexcept {
    jbf2_bitmap_fill(bitmap, 0);
    if (jbf2_bitmap_line(bitmap, 0) == nullptr || reference == nullptr || arith == nullptr ||
        at == nullptr || gr_template > 1 || arith->tables[JBF2_ARITH_GR] == nullptr) {
        return;
    }
    const RefineJob job{bitmap, reference, gr_template, dx, dy, at, jbf2_bitmap_width(bitmap),
                        jbf2_bitmap_width(reference)};
    std::uint8_t* const contexts = arith->tables[JBF2_ARITH_GR];
    const std::uint32_t height = jbf2_bitmap_height(bitmap);
    bool ltp = false;
    const JBF2Error* owner = jbf2_bitmap_owner(bitmap);
    for (std::uint32_t y = 0; y < height && (owner == nullptr || *owner == 0); ++y) {
        JBF2MqDecoder mq(arith);
        if (tpgron) {
            ltp = ltp != (mq.decode(contexts[sltp_contexts[gr_template]]) != 0);
        }
        decode_row(job, y, ltp, mq, contexts);
    }
}

JBF2Refine* jbf2_refine_new(JBF2Error* owner) noexcept {
    auto* refine = static_cast<JBF2Refine*>(jbf2_malloc0(owner, sizeof(JBF2Refine)));
    if (refine != nullptr) {
        refine->owner = owner;
    }
    return refine;
}

void jbf2_refine_free(JBF2Refine* refine) noexcept {
    if (refine != nullptr) {
        jbf2_bitmap_free(refine->bitmap);
        jbf2_free(refine);
    }
}

JBF2Bitmap* jbf2_refine_get_bitmap(const JBF2Refine* refine) noexcept {
    return refine == nullptr ? nullptr : refine->bitmap;
}

void jbf2_refine_read_header(JBF2Refine* refine, JBF2Io* io) noexcept {
    if (refine == nullptr) {
        return;
    }
    jbf2_bitmap_free(refine->bitmap);
    refine->bitmap = nullptr;
    JBF2BitmapHeader header{};
    jbf2_bitmap_read_header(refine->owner, io, &header);
    refine->flags = jbf2_io_read_uint8(io) & 0x03;
    std::memset(refine->at, 0, sizeof refine->at);
    if ((refine->flags & 1) == 0) {
        for (std::int8_t& at : refine->at) {
            at = static_cast<std::int8_t>(jbf2_io_read_uint8(io));
        }
    }
    const JBF2Coding coding =
        (refine->flags & 2) != 0 ? JBF2Coding::arith_typical : JBF2Coding::arith;
    if (jbf2_bitmap_backed(refine->owner, jbf2_io_data_left(io), header.width, header.height,
                           coding)) {
        refine->bitmap = jbf2_bitmap_new_with_header(refine->owner, header);
    }
}

void jbf2_refine_read_data(JBF2Refine* refine, const JBF2Bitmap* reference, JBF2Io* io) noexcept {
    if (refine == nullptr || jbf2_bitmap_line(refine->bitmap, 0) == nullptr) {
        return;
    }
    JBF2Arith* arith = jbf2_arith_new(refine->owner, io);
    jbf2_arith_initdec(arith);
    jbf2_bitmap_read_refine(refine->bitmap, refine->flags & 1, 0, 0, (refine->flags & 2) != 0,
                            refine->at, reference, arith);
    jbf2_arith_free(arith);
}
