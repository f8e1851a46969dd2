#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_refine.h"

#include <cstring>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_memory.h"

struct JBF2Refine {
    JBF2Error* owner;
    std::uint8_t flags;
    std::int8_t at[4];
    JBF2Bitmap* bitmap;
};

namespace {

constexpr std::uint32_t sltp_contexts[2] = {0x0100, 0x0040};

// Pixels of the region being decoded (decoded so far) and of the reference; outside is 0.
struct Planes {
    const JBF2Bitmap* region;
    const JBF2Bitmap* reference;
    std::int64_t dx;
    std::int64_t dy;

    std::uint32_t own(std::int64_t x, std::int64_t y) const {
        return jbf2_bitmap_get_pixel(region, x, y);
    }
    std::uint32_t ref(std::int64_t x, std::int64_t y) const {
        return jbf2_bitmap_get_pixel(reference, x - dx, y - dy);
    }
};

std::uint32_t refine_context(const Planes& p, std::uint32_t gr_template, const std::int8_t* at,
                             std::int64_t x, std::int64_t y) {
    if (gr_template == 0) {
        return p.own(x - 1, y) | p.own(x + 1, y - 1) << 1 | p.own(x, y - 1) << 2 |
               p.own(x + at[0], y + at[1]) << 3 | p.ref(x + 1, y + 1) << 4 | p.ref(x, y + 1) << 5 |
               p.ref(x - 1, y + 1) << 6 | p.ref(x + 1, y) << 7 | p.ref(x, y) << 8 |
               p.ref(x - 1, y) << 9 | p.ref(x + 1, y - 1) << 10 | p.ref(x, y - 1) << 11 |
               p.ref(x + at[2], y + at[3]) << 12;
    }
    return p.own(x - 1, y) | p.own(x + 1, y - 1) << 1 | p.own(x, y - 1) << 2 |
           p.own(x - 1, y - 1) << 3 | p.ref(x + 1, y + 1) << 4 | p.ref(x, y + 1) << 5 |
           p.ref(x + 1, y) << 6 | p.ref(x, y) << 7 | p.ref(x - 1, y) << 8 | p.ref(x, y - 1) << 9;
}

// The value every pixel of the 3 x 3 reference neighbourhood has, or -1 when they differ.
int uniform_neighbourhood(const Planes& p, std::int64_t x, std::int64_t y) {
    const std::uint32_t first = p.ref(x - 1, y - 1);
    for (std::int64_t j = -1; j <= 1; ++j) {
        for (std::int64_t i = -1; i <= 1; ++i) {
            if (p.ref(x + i, y + j) != first) {
                return -1;
            }
        }
    }
    return static_cast<int>(first);
}

}  // namespace

void jbf2_bitmap_read_refine(JBF2Bitmap* bitmap, std::uint32_t gr_template, std::int32_t dx,
                             std::int32_t dy, bool tpgron, const std::int8_t at[4],
                             const JBF2Bitmap* reference, JBF2Arith* arith) noexcept {
    jbf2_bitmap_fill(bitmap, 0);
    if (jbf2_bitmap_line(bitmap, 0) == nullptr || reference == nullptr || arith == nullptr ||
        at == nullptr || gr_template > 1) {
        return;
    }
    const Planes planes{bitmap, reference, dx, dy};
    const std::uint32_t width = jbf2_bitmap_width(bitmap);
    const std::uint32_t height = jbf2_bitmap_height(bitmap);
    bool ltp = false;
    // A damaged stream ends the decoding: the rows left stay 0.
    const JBF2Error* owner = jbf2_bitmap_owner(bitmap);
    for (std::uint32_t y = 0; y < height && (owner == nullptr || *owner == 0); ++y) {
        if (tpgron) {
            ltp = ltp != (jbf2_arith_decode(arith, sltp_contexts[gr_template], JBF2_ARITH_GR) != 0);
        }
        for (std::uint32_t x = 0; x < width; ++x) {
            const int predicted = ltp ? uniform_neighbourhood(planes, x, y) : -1;
            const std::uint32_t bit =
                predicted >= 0
                    ? static_cast<std::uint32_t>(predicted)
                    : jbf2_arith_decode(arith, refine_context(planes, gr_template, at, x, y),
                                        JBF2_ARITH_GR);
            if (bit != 0) {
                jbf2_bitmap_set_pixel(bitmap, x, y, 1);
            }
        }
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
