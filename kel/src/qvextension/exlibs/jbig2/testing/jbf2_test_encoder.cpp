#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_test_encoder.h"

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_arith.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_mq_encoder.h"

namespace {

using qvccitt_testing::BitPage;

struct Offset {
    int dx;
    int dy;
};

// The template's pixels from context bit 0 up; AT pixels are marked by dy = 100 + index.
const std::vector<Offset>& template_pixels(std::uint32_t gb_template) {
    static const std::vector<Offset> pixels[4] = {
        {{-1, 0},
         {-2, 0},
         {-3, 0},
         {-4, 0},
         {0, 100},
         {2, -1},
         {1, -1},
         {0, -1},
         {-1, -1},
         {-2, -1},
         {0, 101},
         {0, 102},
         {1, -2},
         {0, -2},
         {-1, -2},
         {0, 103}},
        {{-1, 0},
         {-2, 0},
         {-3, 0},
         {0, 100},
         {2, -1},
         {1, -1},
         {0, -1},
         {-1, -1},
         {-2, -1},
         {2, -2},
         {1, -2},
         {0, -2},
         {-1, -2}},
        {{-1, 0},
         {-2, 0},
         {0, 100},
         {1, -1},
         {0, -1},
         {-1, -1},
         {-2, -1},
         {1, -2},
         {0, -2},
         {-1, -2}},
        {{-1, 0},
         {-2, 0},
         {-3, 0},
         {-4, 0},
         {0, 100},
         {1, -1},
         {0, -1},
         {-1, -1},
         {-2, -1},
         {-3, -1}},
    };
    return pixels[gb_template];
}

std::uint32_t pixel(const BitPage& page, std::int64_t x, std::int64_t y) {
    if (x < 0 || y < 0 || x >= page.width || y >= page.height) {
        return 0;
    }
    return (page.row(static_cast<std::uint32_t>(y))[x / 8] >> (7 - x % 8)) & 1U;
}

std::uint32_t context(const BitPage& page, std::uint32_t gb_template, const Jbf2At& at,
                      std::int64_t x, std::int64_t y) {
    std::uint32_t cx = 0;
    const std::vector<Offset>& pixels = template_pixels(gb_template);
    for (std::size_t bit = 0; bit < pixels.size(); ++bit) {
        Offset o = pixels[bit];
        if (o.dy >= 100) {
            o = {at[2 * (o.dy - 100)], at[2 * (o.dy - 100) + 1]};
        }
        cx |= pixel(page, x + o.dx, y + o.dy) << bit;
    }
    return cx;
}

bool same_as_above(const BitPage& page, std::uint32_t y) {
    for (std::uint32_t x = 0; x < page.width; ++x) {
        if (pixel(page, x, y) != pixel(page, x, std::int64_t{y} - 1)) {
            return false;
        }
    }
    return true;
}

}  // namespace

Jbf2At jbf2_nominal_at(std::uint32_t gb_template) {
    if (gb_template == 0) {
        return {3, -1, -3, -1, 2, -2, -2, -2};
    }
    return {static_cast<std::int8_t>(gb_template == 1 ? 3 : 2), -1, 0, 0, 0, 0, 0, 0};
}

std::vector<std::uint8_t> jbf2_encode_generic(const BitPage& page, std::uint32_t gb_template,
                                              bool tpgdon, const Jbf2At& at) {
    static constexpr std::uint32_t sltp[4] = {0x9B25, 0x0795, 0x00E5, 0x0195};
    Jbf2MqEncoder encoder;
    bool ltp = false;
    for (std::uint32_t y = 0; y < page.height; ++y) {
        if (tpgdon) {
            const bool typical = same_as_above(page, y);
            encoder.encode(typical != ltp ? 1 : 0, sltp[gb_template], JBF2_ARITH_GB);
            ltp = typical;
            if (ltp) {
                continue;
            }
        }
        for (std::uint32_t x = 0; x < page.width; ++x) {
            encoder.encode(pixel(page, x, y), context(page, gb_template, at, x, y), JBF2_ARITH_GB);
        }
    }
    return encoder.finish();
}

void jbf2_put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

std::vector<std::uint8_t> jbf2_segment(std::uint32_t number, std::uint8_t type,
                                       const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out;
    jbf2_put32(out, number);
    out.push_back(type);  // one-byte page association
    out.push_back(0);     // no referred segments
    out.push_back(1);     // page 1
    jbf2_put32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<std::uint8_t> jbf2_page_info_data(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> out;
    jbf2_put32(out, width);
    jbf2_put32(out, height);
    jbf2_put32(out, 0);
    jbf2_put32(out, 0);
    out.push_back(0x01);  // lossless, default pixel 0, operator OR
    out.push_back(0);
    out.push_back(0);
    return out;
}

std::vector<std::uint8_t> jbf2_generic_region_data(std::uint32_t width, std::uint32_t height,
                                                   std::uint32_t gb_template, bool tpgdon, bool mmr,
                                                   const Jbf2At& at,
                                                   const std::vector<std::uint8_t>& coded) {
    std::vector<std::uint8_t> out;
    jbf2_put32(out, width);
    jbf2_put32(out, height);
    jbf2_put32(out, 0);
    jbf2_put32(out, 0);
    out.push_back(0);  // OR
    out.push_back(static_cast<std::uint8_t>((mmr ? 1 : 0) | gb_template << 1 | (tpgdon ? 8 : 0)));
    if (!mmr) {
        out.insert(out.end(), at.begin(), at.begin() + (gb_template == 0 ? 8 : 2));
    }
    out.insert(out.end(), coded.begin(), coded.end());
    return out;
}

std::vector<std::uint8_t> jbf2_generic_page_stream(std::uint32_t width, std::uint32_t height,
                                                   const std::vector<std::uint8_t>& region) {
    std::vector<std::uint8_t> out = jbf2_segment(0, 48, jbf2_page_info_data(width, height));
    const std::vector<std::uint8_t> generic = jbf2_segment(1, 38, region);
    out.insert(out.end(), generic.begin(), generic.end());
    const std::vector<std::uint8_t> end = jbf2_segment(2, 49, {});
    out.insert(out.end(), end.begin(), end.end());
    return out;
}
