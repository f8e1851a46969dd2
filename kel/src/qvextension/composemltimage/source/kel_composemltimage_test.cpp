// Layered pages unified and flattened: an MMR layer, a JPEG through a JBIG2 mask and a colour
// through another, over an 8-bit s_rgb background, against numpy composing the layers each
// decoded on its own; then the edge cases of both operations.

#include "kel/src/qvextension/composemltimage/public/kel_composemltimage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Common/testing/MemoryCeiling.h"
#include "kel/src/core/QVCCITT/testing/CcittPages.h"
#include "kel/src/core/codec/testing/kel_codectest.h"
#include "kel/src/core/colormatrix/testing/kel_imagetestchain.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/testing/kel_allocationfault.h"
#include "kel/src/qvextension/amf/testing/kel_amfexample.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_g4.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_test_encoder.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_test_support.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_text_encoder.h"
#include "kel/src/qvextension/mltimage/public/kel_mltimageunifyattributes.h"
#include "kel/src/qvextension/mltimage/public/kel_mltmaskedcolor.h"
#include "kel/src/qvextension/mltimage/public/kel_mltmaskedimage.h"
#include "kel/src/qvextension/mltimage/public/kel_mltunmaskedcolor.h"
#include "kel/src/qvextension/mltimage/public/kel_mltunmaskedimage.h"

namespace kel {
namespace {

using qvccitt_testing::BitPage;
using Bytes = std::vector<std::uint8_t>;
using codec_test::Job;

using amf_example::rectangle;

// Copies a brace list into a KEL_Vector made for the job, so a test can write a colour in place.
// The list holds one value per channel: three for s_rgb, one for gray, four for cmyk.
KEL_ColorValue color(KEL_Manager& job, unsigned short bits, const KEL_ColorType* type,
                     std::initializer_list<unsigned int> components) {
    KEL_Vector<unsigned int> values(job);
    for (const unsigned int v : components) {
        values.push_back(v);
    }
    return KEL_ColorValue(job, bits, type, values);
}

// Coded bytes as a source of the given code (the bytes must outlive the job's run).
KEL_Engine* coded(KEL_Manager& job, const Bytes& bytes, std::uint64_t width, std::uint64_t height,
                  const KEL_EncodeType* code) {
    KEL_Header header(job);
    header.width = width;
    header.height = height;
    header.bits = 1;
    header.channels = 1;
    // Each source built here is one bit deep with the reversed gray type. As a mask, a set bit is
    // a pixel where the layer shows: the generic-region test further down expects the layer's 0
    // there and the background's 255 elsewhere.
    header.color_type(KEL_ColorType::gray_reverse());
    header.encode_type(code);
    return KEL_ReadByteArray(job).engine(header, bytes.data(), bytes.size(), nullptr);
}

// The first layer becomes the page's root and later ones are appended behind it, so call order is
// layer order. A null layer or a node that could not be created gives false, which lets callers
// pass a create() call straight in and chain several with &&.
bool add_layer(KEL_Manager& job, KEL_MLTImage* page, KEL_MLTData* layer) {
    KEL_MLTNode* node = layer == nullptr ? nullptr : KEL_MLTNode::create(job, layer);
    if (node == nullptr) {
        return false;
    }
    return page->root() == nullptr ? page->root(node) : node->append(page->root());
}

// A text-region mask over globals shared by both masks.
struct Masks {
    // The encoder needs the same glyphs again when it writes a text region, so they stay here
    // beside the coded dictionary. Position in this vector is the symbol's number in both.
    std::vector<BitPage> symbols;
    Bytes globals;

    Masks() {
        std::vector<Jbf2NewSymbol> news;
        // Five glyphs whose first dimension runs from 5 to 9, each from its own seed (40 to 44),
        // so a wrong symbol number or a misplaced glyph shows up in the pixels.
        for (std::uint32_t i = 0; i < 5; ++i) {
            symbols.push_back(jbf2_random_page(5 + i, 7, 40 + i));
            news.push_back({symbols.back()});
        }
        // Segment 0 belongs to page 0, which in JBIG2 marks it as global. It is therefore kept out
        // of the streams below and has to reach the decoder separately.
        globals = jbf2_segment({0, 0, 0, {}, true},
                               jbf2_symbol_dictionary(Jbf2DictionaryParams{}, {}, news).data);
    }
    // Returns only the page information (segment 1) and the text region (segment 2). The region
    // refers to segment 0, so the stream cannot be decoded without globals.
    Bytes stream(std::uint32_t width, std::uint32_t height, std::uint32_t seed) const {
        std::vector<Jbf2TextInstance> placed;
        for (std::uint32_t i = 0; i < 14; ++i) {
            // Coordinates wrap at the page size to keep each glyph's origin on the page. With
            // width 64, height 40 and seed 1, instance 8 is symbol (8 + 1) % 5 = 4 at x = 73 % 64
            // = 9 and y = 40 % 40 = 0.
            placed.push_back({(i + seed) % 5, static_cast<std::int32_t>((i * 9 + seed) % width),
                              static_cast<std::int32_t>((i * 5) % height)});
        }
        const Jbf2TextParams p{width, height};
        Bytes out = jbf2_segment({1, 48}, jbf2_page_info_data(width, height));
        const Bytes region =
            jbf2_segment({2, 6, 1, {0}}, jbf2_text_region_data(p, symbols, placed));
        out.insert(out.end(), region.begin(), region.end());
        return out;
    }
};

std::string scratch(const std::string& name) { return codec_test::scratch("compose_" + name); }

// A smooth 64 x 40 colour picture coded by cjpeg.
Bytes jpeg_picture() {
    std::string ppm = "P6\n64 40\n255\n";
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 64; ++x) {
            // No channel wraps as a byte, which would put hard edges into the picture: red ends at
            // 63 * 4 = 252, green at 39 * 6 = 234, and blue stays between 89 and 191.
            ppm += static_cast<char>(x * 4);
            ppm += static_cast<char>(y * 6);
            ppm += static_cast<char>(128 + (x - y));
        }
    }
    codec_test::write_file(scratch("picture.ppm"), Bytes(ppm.begin(), ppm.end()));
    // Runs through the shell, so cjpeg must be on the path. Sampling 1x1 keeps the chroma at full
    // resolution, so no upsampling filter can add to the difference between two decoders.
    const std::string command =
        "cjpeg -quality 90 -sample 1x1 " + scratch("picture.ppm") + " > " + scratch("picture.jpg");
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns Bytes.
    EXPECT_EQ(std::system(command.c_str()), 0);
    return codec_test::read_file(scratch("picture.jpg"));
}

// Everything the page's engines read, kept alive for the job.
struct Inputs {
    // Members are initialised in the order they are declared: masks must come before the two
    // streams made from it, and mmr_page before its coded strip.
    Masks masks;
    // The uncoded page is kept as well, since the oracle writes it to a TIFF of its own.
    BitPage mmr_page = jbf2_text_like_page(96, 48, 5);
    Bytes mmr = jbf2_g4_strip(mmr_page);
    Bytes jpeg = jpeg_picture();
    Bytes jpeg_mask = masks.stream(64, 40, 1);
    Bytes color_mask = masks.stream(80, 30, 2);
};

// 160 x 96, white s_rgb: the MMR layer at (10, 20), the JPEG at (80, 40) through a JBIG2 mask,
// red at (20, 60) through another, and a hidden blue box at (140, 5). The MMR layer is the
// root: the others' regions are relative to it.
KEL_MLTImage* layered_page(KEL_Manager& job, const Inputs& in) {
    KEL_MLTImage* page =
        KEL_MLTImage::create(job, 160, 96, color(job, 8, KEL_ColorType::s_rgb(), {255, 255, 255}));
    // Both JBIG2 masks take their shared symbol dictionary from this one page attribute. The data
    // handed over is the globals segment that their own streams leave out.
    KEL_BasicString<char> key(job);
    key.assign("JBIG2_dict");
    page->attribute(key, KEL_MLTAttributeValue::opaque, in.masks.globals.size(),
                    in.masks.globals.data());
    // Relative to the root at (10, 20), the region's (130, -15) lands at (140, 5). A negative
    // offset is valid as long as the sum is what was meant.
    KEL_MLTData* blue = KEL_MLTUnmaskedColor::create(
        job, rectangle(130, -15, 20, 10), color(job, 8, KEL_ColorType::s_rgb(), {0, 0, 255}));
    blue->visible(false);
    // Later layers cover earlier ones where they overlap, so this order must match the oracle's
    // list. The && chain stops at the first failure, and the create() calls after it are then not
    // evaluated. Offsets add to the root's: the JPEG's (70, 20) becomes (80, 40), and the colour's
    // (10, 40) becomes (20, 60).
    const bool built =
        add_layer(
            job, page,
            KEL_MLTUnmaskedImage::create(job, rectangle(10, 20, 96, 48),
                                         coded(job, in.mmr, 96, 48, KEL_EncodeType::mmr()))) &&
        add_layer(job, page,
                  KEL_MLTMaskedImage::create(
                      job, rectangle(70, 20, 64, 40), amf_example::jpeg_source(job, in.jpeg),
                      coded(job, in.jpeg_mask, 64, 40, KEL_EncodeType::jbig2()))) &&
        add_layer(job, page,
                  KEL_MLTMaskedColor::create(
                      job, rectangle(10, 40, 80, 30),
                      color(job, 8, KEL_ColorType::s_rgb(), {200, 20, 30}),
                      coded(job, in.color_mask, 80, 30, KEL_EncodeType::jbig2()))) &&
        add_layer(job, page, blue);
    EXPECT_TRUE(built);
    return page;
}

// Returns the path, so that a file can be written in the middle of building the JSON text.
std::string write_bytes(const std::string& name, const Bytes& bytes) {
    codec_test::write_file(scratch(name), bytes);
    return scratch(name);
}

// The oracle's page for the same layers.
Bytes oracle(const Inputs& in) {
    jbf2_write_g4_tiff(scratch("mmr.tif").c_str(), in.mmr_page, false);
    const std::string globals = write_bytes("globals.jb2", in.masks.globals);
    // Positions here are absolute page coordinates, unlike the regions in layered_page(), so
    // moving the root layer means changing every entry. The box carries no hidden flag:
    // unification makes the blue layer visible, and the flattened page is expected to show it.
    const std::string spec =
        R"({"width": 160, "height": 96, "background": [255, 255, 255], "layers": [)"
        R"({"kind": "g4", "x": 10, "y": 20, "file": ")" +
        scratch("mmr.tif") +
        R"("},)"
        R"({"kind": "jpeg", "x": 80, "y": 40, "file": ")" +
        write_bytes("picture.jpg", in.jpeg) + R"(", "globals": ")" + globals + R"(", "mask": ")" +
        write_bytes("mask1.jb2", in.jpeg_mask) +
        R"("},)"
        R"({"kind": "color", "x": 20, "y": 60, "color": [200, 20, 30], "globals": ")" +
        globals + R"(", "mask": ")" + write_bytes("mask2.jb2", in.color_mask) +
        R"("},)"
        R"({"kind": "box", "x": 140, "y": 5, "width": 20, "height": 10, "color": [0, 0, 255]}]})";
    const std::string spec_path = write_bytes("spec.json", Bytes(spec.begin(), spec.end()));
    // MFP_SOURCE_DIR must be set in the environment, as the script is found relative to it.
    codec_test::python(std::string(std::getenv("MFP_SOURCE_DIR")) +
                           "/kel/src/qvextension/composemltimage/source/compose_oracle.py",
                       {spec_path, scratch("expected.ppm")});
    const Bytes ppm = codec_test::read_file(scratch("expected.ppm"));
    // Takes the last 160 * 96 * 3 = 46080 bytes, which are the pixels, and so skips the PPM header
    // without parsing it.
    return Bytes(ppm.end() - 160 * 96 * 3, ppm.end());
}

// Unifies first, then composes with scale factors. Null from either step comes back as null, with
// the reason left in the job's status.
KEL_Engine* flatten(KEL_Manager& job, KEL_MLTImage* page, double x_factor, double y_factor) {
    KEL_MLTImage* unified = KEL_MLTImageUnifyAttributes(job).unify(page);
    return unified == nullptr
               ? nullptr
               : KEL_ComposeMLTImage(job).engine(unified, nullptr, x_factor, y_factor);
}

TEST(KelComposeMLTImage, FlattensLayersAsNumpyComposesThem) {
    const Inputs in;
    Job job;
    // in is declared before job, so it is destroyed after it, and the coded bytes stay valid for
    // as long as engines may read them.
    KEL_Engine* last = flatten(job, layered_page(job, in), 1.0, 1.0);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->header()->width, 160U);
    const codec_test::Result r = codec_test::collect(job, last);
    EXPECT_EQ(r.status, KEL_SUCCESS) << r.message;
    const Bytes expected = oracle(in);
    ASSERT_EQ(r.bytes.size(), expected.size());
    // Exact but for the JPEG layer, where the decoders' inverse transforms may differ by 3
    // (as the JPEG decoder's own tests allow against libjpeg).
    int outside = 0;
    int largest = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // i / 3 is the pixel number. For i = 19440 it is 6480, giving x = 6480 % 160 = 80 and y =
        // 6480 / 160 = 40, the JPEG layer's first pixel.
        const std::size_t x = i / 3 % 160;
        const std::size_t y = i / 3 / 160;
        const int difference = std::abs(int{r.bytes[i]} - int{expected[i]});
        // The whole rectangle of the JPEG layer gets the tolerance, including pixels its mask
        // leaves out and those the red layer covers.
        const bool picture = x >= 80 && x < 144 && y >= 40 && y < 80;
        outside += !picture && difference != 0 ? 1 : 0;
        largest = std::max(largest, difference);
    }
    EXPECT_EQ(outside, 0);
    EXPECT_LE(largest, 3);
    // Only a mismatch writes the picture out; the header makes it a PPM that a viewer can open
    // next to expected.ppm.
    if (outside != 0 || largest > 3) {
        const std::string header = "P6\n160 96\n255\n";
        Bytes ppm(header.begin(), header.end());
        ppm.insert(ppm.end(), r.bytes.begin(), r.bytes.end());
        ADD_FAILURE() << "flattened page left in " << write_bytes("actual.ppm", ppm);
    }
}

TEST(KelComposeMLTImage, HalfSizeHasThePartsSizes) {
    const Inputs in;
    Job job;
    KEL_Engine* last = flatten(job, layered_page(job, in), 0.5, 0.5);
    ASSERT_NE(last, nullptr);
    // 160 * 0.5 = 80 and 96 * 0.5 = 48. Only the sizes are checked, because the oracle composes at
    // full size and has no scaled page to compare with.
    EXPECT_EQ(last->header()->width, 80U);
    EXPECT_EQ(last->header()->height, 48U);
    const codec_test::Result r = codec_test::collect(job, last);
    EXPECT_EQ(r.status, KEL_SUCCESS) << r.message;
    EXPECT_EQ(r.bytes.size(), 80U * 48U * 3U);
}

// A page with one black box layer: where the box lands.
struct BoxCase {
    // When false, x, y, w and h are not used and the page has its background alone.
    bool layer;
    std::uint64_t page_width, page_height;
    long x, y;
    std::uint64_t w, h;
    double factor;
    std::uint64_t out_width, out_height;
    long left, top, right, bottom;  // the black pixels, inclusive; left > right for none
};

TEST(KelComposeMLTImage, SizesAndPositions) {
    // The first case shows that a size does not drop to zero: 100 * 0.001 = 0.1 still gives one
    // pixel. In the second, the 8 x 8 box at (-3, 5) becomes 4 x 4 with its corner at (-1.5, 2.5)
    // rounded to (-2, 3). It covers columns -2 to 1 and rows 3 to 6, and clipping leaves columns 0
    // and 1.
    const BoxCase cases[] = {
        {false, 100, 100, 0, 0, 0, 0, 0.001, 1, 1, 1, 0, 0, 0},
        {true, 20, 20, -3, 5, 8, 8, 0.5, 10, 10, 0, 3, 1, 6},
        {true, 20, 10, 2, 3, 4, 4, 1.0, 20, 10, 2, 3, 5, 6},
    };
    for (const BoxCase& c : cases) {
        Job job;
        KEL_MLTImage* page = KEL_MLTImage::create(job, c.page_width, c.page_height,
                                                  color(job, 8, KEL_ColorType::gray(), {255}));
        if (c.layer) {
            ASSERT_TRUE(
                add_layer(job, page,
                          KEL_MLTUnmaskedColor::create(job, rectangle(c.x, c.y, c.w, c.h),
                                                       color(job, 8, KEL_ColorType::gray(), {0}))));
        }
        // The page goes in without unification, which composition accepts when the layers already
        // match the background's colour type and bits.
        KEL_Engine* last = KEL_ComposeMLTImage(job).engine(page, nullptr, c.factor, c.factor);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->header()->width, c.out_width);
        EXPECT_EQ(last->header()->height, c.out_height);
        const codec_test::Result r = codec_test::collect(job, last);
        // 8-bit gray has one byte per pixel, so the size is also the pixel count and the loops
        // below can index directly.
        ASSERT_EQ(r.bytes.size(), c.out_width * c.out_height);
        for (long y = 0; y < static_cast<long>(c.out_height); ++y) {
            for (long x = 0; x < static_cast<long>(c.out_width); ++x) {
                const bool inside = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
                EXPECT_EQ(r.bytes[y * c.out_width + x], inside ? 0 : 255) << x << "," << y;
            }
        }
    }
}

TEST(KelComposeMLTImage, PageWithoutLayersIsTheBackgroundAtTheOutputSize) {
    Job job;
    KEL_MLTImage* page =
        KEL_MLTImage::create(job, 30, 20, color(job, 8, KEL_ColorType::s_rgb(), {10, 20, 30}));
    KEL_MLTImage* unified = KEL_MLTImageUnifyAttributes(job).unify(page);
    ASSERT_NE(unified, nullptr);
    // Unifying a page without layers succeeds and leaves the root null, so code that walks the
    // layers has to allow for that.
    EXPECT_EQ(unified->root(), nullptr);
    // The UL suffixes choose the overload that takes an output size; doubles would be read as
    // scale factors. 30 x 20 to 15 x 4 uses a different ratio on each axis, so proportions are not
    // kept.
    KEL_Engine* last = KEL_ComposeMLTImage(job).engine(unified, nullptr, 15UL, 4UL);
    ASSERT_NE(last, nullptr);
    const codec_test::Result r = codec_test::collect(job, last);
    Bytes expected;
    for (int i = 0; i < 15 * 4; ++i) {
        expected.insert(expected.end(), {10, 20, 30});
    }
    EXPECT_EQ(r.bytes, expected);
}

struct Acceptance {
    const char* name;
    unsigned short bits;
    const KEL_ColorType* background;
    // The lists are written inside the initialiser of the cases array, so their backing storage
    // lives as long as that array.
    std::initializer_list<unsigned int> components;
    bool accepted;
};

TEST(KelComposeMLTImage, BackgroundsThatCanBeFlattened) {
    // Depth and colour type count together: one bit is accepted for gray and cmyk but refused for
    // s_rgb, and 16-bit gray is refused although 8-bit gray is used throughout these tests.
    const Acceptance cases[] = {
        {"16-bit gray", 16, KEL_ColorType::gray(), {1000}, false},
        {"1-bit s_rgb", 1, KEL_ColorType::s_rgb(), {1, 1, 1}, false},
        {"1-bit cmyk", 1, KEL_ColorType::cmyk(), {0, 0, 0, 0}, true},
        {"1-bit gray", 1, KEL_ColorType::gray(), {1}, true},
    };
    for (const Acceptance& c : cases) {
        Job job;
        KEL_MLTImage* page =
            KEL_MLTImage::create(job, 8, 4, color(job, c.bits, c.background, c.components));
        ASSERT_NE(page, nullptr) << c.name;
        KEL_Engine* last = KEL_ComposeMLTImage(job).engine(page, nullptr, 1.0, 1.0);
        EXPECT_EQ(last != nullptr, c.accepted) << c.name;
        if (!c.accepted) {
            EXPECT_EQ(job.status().ext_code(), KEL_ERROR_NOT_SUPPORTED) << c.name;
            page->destroy();  // a refused page stays the caller's
        }
    }
}

TEST(KelComposeMLTImage, LayersOfAnotherKindAreRefused) {
    // A gray colour on an s_rgb page; an 8-bit colour on a 1-bit page (unified first, the
    // colour keeps its bits).
    Job job;
    KEL_MLTImage* page =
        KEL_MLTImage::create(job, 8, 4, color(job, 8, KEL_ColorType::s_rgb(), {1, 2, 3}));
    ASSERT_TRUE(add_layer(job, page,
                          KEL_MLTUnmaskedColor::create(job, rectangle(0, 0, 2, 2),
                                                       color(job, 8, KEL_ColorType::gray(), {9}))));
    // Refusal comes from engine() itself, before any pixel is read, and the page can still be
    // destroyed by the caller afterwards.
    EXPECT_EQ(KEL_ComposeMLTImage(job).engine(page, nullptr, 1.0, 1.0), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_NOT_SUPPORTED);
    EXPECT_TRUE(page->destroy());
    // Without this the second half could pass on the status left by the first, as both expect the
    // same code.
    job.clear_status();
    KEL_MLTImage* bilevel =
        KEL_MLTImage::create(job, 8, 4, color(job, 1, KEL_ColorType::gray(), {1}));
    ASSERT_TRUE(add_layer(job, bilevel,
                          KEL_MLTUnmaskedColor::create(job, rectangle(0, 0, 2, 2),
                                                       color(job, 8, KEL_ColorType::gray(), {9}))));
    // Unification succeeds here, so the mismatch in bits is left for composition to refuse. From
    // this point the test works with unified and destroys that, not bilevel.
    KEL_MLTImage* unified = KEL_MLTImageUnifyAttributes(job).unify(bilevel);
    ASSERT_NE(unified, nullptr);
    EXPECT_EQ(KEL_ComposeMLTImage(job).engine(unified, nullptr, 1.0, 1.0), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_NOT_SUPPORTED);
    unified->destroy();
}

TEST(KelComposeMLTImage, SizesBeyond32BitsAreRefused) {
    Job job;
    KEL_MLTImage* page =
        KEL_MLTImage::create(job, 100, 100, color(job, 8, KEL_ColorType::gray(), {255}));
    // 100 * 1e9 = 1e11 columns, far above the 32-bit limit of about 4.29e9.
    EXPECT_EQ(KEL_ComposeMLTImage(job).engine(page, nullptr, 1e9, 1.0), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    // The message ties the error to engine() and not to some step it calls.
    EXPECT_STREQ(job.status().message(), "KEL_ComposeMLTImage::engine()");
    job.clear_status();
    // The same page is used again after being refused. At factor 2 its size is a harmless 200 x
    // 100, but the layer's x becomes -4000000000, below the signed 32-bit minimum of -2147483648,
    // so the position alone causes the refusal.
    ASSERT_TRUE(add_layer(job, page,
                          KEL_MLTUnmaskedColor::create(job, rectangle(-2000000000, 0, 2, 2),
                                                       color(job, 8, KEL_ColorType::gray(), {0}))));
    EXPECT_EQ(KEL_ComposeMLTImage(job).engine(page, nullptr, 2.0, 1.0), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    EXPECT_STREQ(job.status().message(), "KEL_ComposeMLTImage::engine()");
    EXPECT_TRUE(page->destroy());
}

// Layers reaching far below the page: only the rows that land on the page are scaled, so
// each page comes out at once in the memory a fresh small process would have.
TEST(KelComposeMLTImage, LayersFarBelowThePageAreScaledOnlyWhereTheyLand) {
    // All samples are equal, so stretching gives 7 everywhere whatever the scaling method, and the
    // check can be exact.
    const Bytes gray_2x2 = {7, 7, 7, 7};
    // One byte per row of eight 1-bit pixels, all set: the mask lets the colour through over the
    // whole region.
    const Bytes ones_8x2 = {0xff, 0xff};
    const struct {
        const char* what;
        long x, y;
        std::uint64_t w, h;
        bool masked;
    } cases[] = {
        {"image 4043309057 rows", 0, 0, 129, 4043309057U, false},
        {"image 4043309057 rows, 10 columns off the page", 10, 3, 129, 4043309057U, false},
        {"masked 4043309057 rows", 0, 0, 129, 4043309057U, true},
    };
    for (const auto& c : cases) {
        // Scaling a full layer would need 129 * 4043309057 bytes, about 521 GB, against a ceiling
        // of 1 GiB. The body reports each failure by returning false, which keeps the outcome from
        // being kPassed.
        const auto outcome = mfp::testing::RunUnderMemoryCeiling(mfp::testing::kOneGiB, [&] {
            Job job;
            KEL_MLTImage* page =
                KEL_MLTImage::create(job, 129, 65, color(job, 8, KEL_ColorType::gray(), {255}));
            const KEL_MLTData::Region region = rectangle(c.x, c.y, c.w, c.h);
            KEL_MLTData* layer = nullptr;
            if (c.masked) {
                layer = KEL_MLTMaskedColor::create(
                    job, region, color(job, 8, KEL_ColorType::gray(), {7}),
                    coded(job, ones_8x2, 8, 2, KEL_EncodeType::raw()));
            } else {
                KEL_Header header(job);
                header.width = header.height = 2;
                header.bits = 8;
                header.channels = 1;
                header.color_type(KEL_ColorType::gray());
                layer = KEL_MLTUnmaskedImage::create(
                    job, region,
                    KEL_ReadByteArray(job).engine(header, gray_2x2.data(), gray_2x2.size(),
                                                  nullptr));
            }
            KEL_Engine* last = add_layer(job, page, layer)
                                   ? KEL_ComposeMLTImage(job).engine(page, nullptr, 1.0, 1.0)
                                   : nullptr;
            if (last == nullptr) {
                return false;
            }
            const codec_test::Result r = codec_test::collect(job, last);
            if (r.status != KEL_SUCCESS || r.bytes.size() != 129U * 65U) {
                return false;
            }
            for (std::size_t i = 0; i < r.bytes.size(); ++i) {
                const long x = static_cast<long>(i % 129);
                const long y = static_cast<long>(i / 129);
                // The height exceeds a signed 32-bit value, so the sum is done in long, which must
                // be 64 bits wide. In the second case the image covers columns 10 to 128 from row
                // 3 down; its last 10 columns fall off the page.
                const bool inside = x >= c.x && x < c.x + static_cast<long>(c.w) && y >= c.y &&
                                    y < c.y + static_cast<long>(c.h);
                if (r.bytes[i] != (inside ? 7 : 255)) {
                    return false;
                }
            }
            return true;
        });
        EXPECT_EQ(outcome, mfp::testing::CeilingOutcome::kPassed) << c.what;
    }
}

TEST(KelMLTImageUnifyAttributes, HiddenLayersBecomeVisibleAndJbig2NeedsNoDictionary) {
    Job job;
    // A generic-region page stream: no global segments, so no "JBIG2_dict".
    const BitPage mask = jbf2_text_like_page(16, 8, 9);
    const Bytes stream = jbf2_generic_page_stream(
        16, 8,
        jbf2_generic_region_data(16, 8, 0, false, false, jbf2_nominal_at(0),
                                 jbf2_encode_generic(mask, 0, false, jbf2_nominal_at(0))));
    KEL_MLTImage* page =
        KEL_MLTImage::create(job, 16, 8, color(job, 8, KEL_ColorType::gray(), {255}));
    KEL_MLTData* layer = KEL_MLTMaskedColor::create(
        job, rectangle(0, 0, 16, 8), color(job, 8, KEL_ColorType::gray(), {0}),
        coded(job, stream, 16, 8, KEL_EncodeType::jbig2()));
    layer->visible(false);
    ASSERT_TRUE(add_layer(job, page, layer));
    KEL_MLTImage* unified = KEL_MLTImageUnifyAttributes(job).unify(page);
    ASSERT_NE(unified, nullptr);
    // The layer was hidden before unification. Were it still hidden, the pixel check below would
    // find background where the mask is set.
    EXPECT_TRUE(unified->root()->data()->visible());
    KEL_Engine* last = KEL_ComposeMLTImage(job).engine(unified, nullptr, 1.0, 1.0);
    const codec_test::Result r = codec_test::collect(job, last);
    ASSERT_EQ(r.bytes.size(), 16U * 8U);
    for (std::uint32_t y = 0; y < 8; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x) {
            // Rows are packed with the leftmost pixel in the highest bit: x = 10 is in byte 1,
            // shifted down by 7 - 2 = 5.
            const bool set = ((mask.row(y)[x / 8] >> (7 - x % 8)) & 1U) != 0;
            EXPECT_EQ(r.bytes[y * 16 + x], set ? 0 : 255);
        }
    }
}

TEST(KelMLTImageUnifyAttributes, NullSourceIsRefused) {
    Job job;
    EXPECT_EQ(KEL_MLTImageUnifyAttributes(job).unify(nullptr), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
}

// Every allocation of unification and composition failing in turn: the source page stays
// the caller's, and nothing leaks (the sanitizer's leak check at exit).
TEST(KelComposeMLTImage, FailuresLeaveTheSourcePageAndLeakNothing) {
    const Inputs in;
    // Counts the runs in which unification or composition gave up, as proof that the injected
    // failures reached them.
    unsigned long refused = 0;
    testing::for_each_allocation_failure([&](unsigned long) {
        // Declared outside the inner block because the job must outlive the setup and still exist
        // while its page is unified, composed or destroyed.
        std::unique_ptr<image_test::Job> job;
        KEL_MLTImage* page = nullptr;
        {
            // Suspends the injected failure while the job and page are built, so that only
            // unification and composition are put under test. It ends with the block, before
            // unify() runs.
            testing::AllocationFault none(0);
            job = std::make_unique<image_test::Job>();
            page = layered_page(*job, in);
        }
        KEL_MLTImage* unified = KEL_MLTImageUnifyAttributes(*job).unify(page);
        // Ownership moves in steps. If unify() fails, the original page is intact and is destroyed
        // here; once it succeeds, only unified may be destroyed.
        if (unified == nullptr) {
            ++refused;
            page->destroy();
            return;
        }
        KEL_Engine* last = KEL_ComposeMLTImage(*job).engine(unified, nullptr, 1.0, 1.0);
        // A refused composition leaves unified with the caller. When an engine is returned, the
        // page goes with it, and destroying it here as well would free it twice.
        if (last == nullptr) {
            ++refused;
            unified->destroy();
        }
    });
    // A test that never met a failure would otherwise pass without having checked anything.
    EXPECT_GT(refused, 0U);
}

}  // namespace
}  // namespace kel
