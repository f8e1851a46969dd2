// The main road and the routes with a fixed answer: 1-bit gray to gray_reverse, gray
// replication, the hsl routes, s_rgb and ycbcr against libjpeg-turbo; every refusal with its
// site; and every allocation failing in turn.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kel/src/core/colormatrix/testing/kel_imagetestchain.h"
#include "kel/src/core/colorspace/public/kel_colorspace.h"
#include "kel/src/core/colorspace/public/kel_colorspaceconverter.h"
#include "kel/src/core/colorspace/public/kel_colorspaceconverterptop.h"
#include "kel/src/core/colorspace/public/kel_colorspacegraytorgb.h"
#include "kel/src/core/colorspace/public/kel_csutility.h"
#include "kel/src/core/colorspace/share/kel_colorspaceconverterptopengine.h"
#include "kel/src/core/colorspace/source/kel_colorspacestatus.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_rewriteheader.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"
#include "kel/src/framework/testing/kel_allocationfault.h"

namespace kel {
namespace {

using C = KEL_ColorType;
using image_test::as_bytes;
using image_test::as_samples;
using image_test::Image;
using image_test::Job;
using image_test::Outcome;
namespace cs = colorspace_status;

// Builds a test image whose height follows from the number of bytes. Bits, channels and width must
// be set before row_bytes() is called, and the bytes may be moved only after their size is read.
// Ten 1-bit gray pixels take 2 bytes a row, so 6 bytes make 3 rows.
Image picture(const C* color, unsigned bits, std::vector<unsigned char> bytes,
              std::uint64_t width) {
    Image in;
    in.color = color;
    in.bits = static_cast<std::uint16_t>(bits);
    in.channels = color->channels();
    in.width = width;
    in.height = bytes.size() / in.row_bytes();
    in.bytes = std::move(bytes);
    return in;
}

Outcome convert(const Image& in, const C* to, bool raw_reader = false) {
    return image_test::run(
        &in,
        [to](Job& job, KEL_Engine* previous) { return KEL_ColorSpace(job).engine(previous, to); },
        raw_reader);
}

// Keeps what follows the last slash. Without a slash rfind() gives npos, and npos + 1 wraps to 0,
// so the whole string comes back.
std::string file_of(const char* path) {
    const std::string p(path);
    return p.substr(p.rfind('/') + 1);
}

// Inversion works on bytes, not pixels, so the padding bits flip too: 0x7F, whose first two bits
// are pixels 9 and 10 of the first row, becomes 0x80.
TEST(ColorSpace, OneBitGrayTypesSwapByInvertingEveryByte) {
    // 10 pixels a row: two bytes, the last six bits padding, set in the fixture.
    const std::vector<unsigned char> rows = {0xA5, 0x7F, 0x00, 0xFF, 0x3C, 0xC0};
    std::vector<unsigned char> inverted;
    for (unsigned char b : rows) {
        inverted.push_back(static_cast<unsigned char>(~b));
    }
    for (const auto& [from, to] :
         {std::pair{C::gray(), C::gray_reverse()}, std::pair{C::gray_reverse(), C::gray()}}) {
        const Outcome out = convert(picture(from, 1, rows, 10), to, true);
        ASSERT_TRUE(out.built) << out.message;
        EXPECT_EQ(out.image.color, to);
        EXPECT_EQ(out.image.bits, 1);
        EXPECT_EQ(out.image.bytes, inverted) << from->name();
    }
}

// Compares exactly, without a tolerance, because replication copies the sample and does no
// arithmetic that could round. The values take in both ends of the range and their neighbours.
TEST(ColorSpace, GrayIsCopiedIntoThreeChannels) {
    const Outcome eight = convert(picture(C::gray(), 8, {0, 1, 128, 254, 255}, 5), C::s_rgb());
    ASSERT_TRUE(eight.built);
    EXPECT_EQ(eight.image.bytes, (std::vector<unsigned char>{0, 0, 0, 1, 1, 1, 128, 128, 128, 254,
                                                             254, 254, 255, 255, 255}));
    const std::vector<unsigned short> wide = {0, 1, 32768, 65534, 65535};
    const Outcome sixteen = convert(picture(C::gray(), 16, as_bytes(wide), 5), C::s_rgb());
    ASSERT_TRUE(sixteen.built);
    // 5 pixels of three 2-byte samples make 30 bytes. An ASSERT, because the loop below indexes
    // the samples on the strength of it.
    ASSERT_EQ(sixteen.image.bytes.size(), 30u);
    const auto got = as_samples<unsigned short>(sixteen.image.bytes);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        EXPECT_EQ(got[3 * i], wide[i]);
        EXPECT_EQ(got[3 * i + 1], wide[i]);
        EXPECT_EQ(got[3 * i + 2], wide[i]);
    }
}

// Bytes are in the order hue, saturation, lightness. Pure red has hue 0, full saturation and
// lightness one half, which is 127.5 of 255 and is stored as 128.
TEST(ColorSpace, HslRoutes) {
    const Outcome red = convert(picture(C::s_rgb(), 8, {255, 0, 0}, 1), C::hsl());
    ASSERT_TRUE(red.built);
    EXPECT_EQ(red.image.bytes, (std::vector<unsigned char>{0, 255, 128}));

    // With zero saturation the hue has no effect and all three channels equal the lightness.
    const Outcome grey = convert(picture(C::hsl(), 8, {0, 0, 77}, 1), C::s_rgb());
    ASSERT_TRUE(grey.built);
    EXPECT_EQ(grey.image.bytes, (std::vector<unsigned char>{77, 77, 77}));

    // hsl to gray: point-to-point into s_rgb, then the s_rgb to gray matrix.
    const Outcome to_gray = convert(picture(C::hsl(), 8, {0, 0, 77, 0, 255, 128}, 2), C::gray());
    ASSERT_TRUE(to_gray.built) << to_gray.message;
    EXPECT_EQ(to_gray.image.channels, 1);
    EXPECT_EQ(to_gray.image.bytes[0], 77);
    // Lightness 128 is slightly over one half, so the pixel comes back as red 255 with green and
    // blue near 1 instead of 0. Its gray is then about 76.9 against the 76.2 of pure red, which
    // the tolerance of 1 covers.
    EXPECT_NEAR(to_gray.image.bytes[1], 0.298992944 * 255, 1.0);

    // gray to hsl: replication into s_rgb, then point-to-point.
    const Outcome from_gray = convert(picture(C::gray(), 8, {77, 200}, 2), C::hsl());
    ASSERT_TRUE(from_gray.built) << from_gray.message;
    // Equal channels have no hue or saturation, so both are 0 and the lightness is the gray value
    // itself.
    EXPECT_EQ(from_gray.image.bytes, (std::vector<unsigned char>{0, 0, 77, 0, 0, 200}));
}

// Synthetic RGB picture: red rises from left to right, green from top to bottom, and blue wraps
// round modulo 256 to mix in abrupt changes. Both ramps end on exactly 255, for example 63 * 255 /
// 63 at width 64. Width and height must be at least 2, or the divisors w - 1 and h - 1 become
// zero.
std::vector<unsigned char> photo(int w, int h) {
    std::vector<unsigned char> rgb(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &rgb[(std::size_t(y) * w + x) * 3];
            p[0] = static_cast<unsigned char>(x * 255 / (w - 1));
            p[1] = static_cast<unsigned char>(y * 255 / (h - 1));
            p[2] = static_cast<unsigned char>((x * 7 + y * 13) % 256);
        }
    }
    return rgb;
}

// Uses libjpeg-turbo as an independent reference in both directions. 4:4:4 keeps chroma at full
// resolution, so each pixel can be compared by itself with no subsampling in between, and a
// difference of 1 is allowed for rounding.
TEST(ColorSpace, MainRoadAgreesWithLibjpegTurboAt444) {
    const int w = 64, h = 48;
    const std::vector<unsigned char> rgb = photo(w, h);
    const Outcome ycc = convert(picture(C::s_rgb(), 8, rgb, w), C::ycbcr());
    ASSERT_TRUE(ycc.built);

    std::vector<unsigned char> planes(std::size_t(w) * h * 3);
    tjhandle encoder = tjInitCompress();
    // The pitch of 0 means tightly packed RGB rows, and the padding of 1 means plane rows without
    // filler. Each plane is therefore exactly w * h bytes, which the indexing below relies on.
    ASSERT_EQ(tjEncodeYUV3(encoder, const_cast<unsigned char*>(rgb.data()), w, 0, h, TJPF_RGB,
                           planes.data(), 1, TJSAMP_444, 0),
              0);
    tjDestroy(encoder);
    const std::size_t plane = std::size_t(w) * h;
    for (std::size_t i = 0; i < plane; ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            // Our output is interleaved and the library's is planar. With planes of 64 * 48 = 3072
            // bytes, channel 1 of pixel 2 is byte 7 on our side and byte 3074 on the library's.
            ASSERT_NEAR(ycc.image.bytes[i * 3 + c], planes[c * plane + i], 1) << i << " " << c;
        }
    }

    // And back: our ycbcr to s_rgb beside the library's decoder of our planes.
    const Outcome back = convert(picture(C::ycbcr(), 8, ycc.image.bytes, w), C::s_rgb());
    ASSERT_TRUE(back.built);
    // Overwrites the library's planes with our own ycbcr values, so that both decoders start from
    // the same input and only the way back is compared.
    for (std::size_t i = 0; i < plane; ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            planes[c * plane + i] = ycc.image.bytes[i * 3 + c];
        }
    }
    std::vector<unsigned char> decoded(rgb.size());
    tjhandle decoder = tjInitDecompress();
    ASSERT_EQ(
        tjDecodeYUV(decoder, planes.data(), 1, TJSAMP_444, decoded.data(), w, 0, h, TJPF_RGB, 0),
        0);
    tjDestroy(decoder);
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        ASSERT_NEAR(back.image.bytes[i], decoded[i], 1) << i;
    }
}

// Checks luma against the weights directly, then the round trip. The trip rounds twice, once into
// ycbcr and once back, hence the wider tolerance of 2 there.
TEST(ColorSpace, SixteenBitMainRoadRoundTrips) {
    std::vector<unsigned short> rgb;
    for (unsigned i = 0; i < 300; ++i) {
        // The first two channels stay in range without wrapping: 299 * 218 = 65182 and 65535 - 299
        // * 97 = 36532. The third is scattered over the whole range by the modulo.
        rgb.insert(rgb.end(), {static_cast<unsigned short>(i * 218),
                               static_cast<unsigned short>(65535 - i * 97),
                               static_cast<unsigned short>((i * 7919) % 65536)});
    }
    const Outcome ycc = convert(picture(C::s_rgb(), 16, as_bytes(rgb), 300), C::ycbcr());
    ASSERT_TRUE(ycc.built);
    const auto y = as_samples<unsigned short>(ycc.image.bytes);
    for (std::size_t p = 0; p < 300; ++p) {
        const double r = rgb[3 * p], g = rgb[3 * p + 1], b = rgb[3 * p + 2];
        EXPECT_NEAR(y[3 * p], 0.298992944 * r + 0.587015974 * g + 0.113991082 * b, 1.0);
    }
    const Outcome back = convert(picture(C::ycbcr(), 16, ycc.image.bytes, 300), C::s_rgb());
    ASSERT_TRUE(back.built);
    const auto got = as_samples<unsigned short>(back.image.bytes);
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        EXPECT_NEAR(got[i], rgb[i], 2) << i;
    }
}

// An image whose header the source cannot carry: relabelled after the source.
KEL_Engine* relabelled(Job& job, KEL_Engine* previous, bool palette, bool coded) {
    // Starts from a copy of the source's header, so the palette or the encoding is the only thing
    // that differs and must be what causes the refusal.
    KEL_Header header(job);
    header.copy_from(*previous->header());
    if (palette) {
        KEL_Header::KEL_Palette table(job);
        table.bits = 8;
        table.channels = 3;
        table.entries = 2;
        // Two entries of three 8-bit channels make 6 bytes, black then white; the count passed to
        // value() has to match the three fields set above.
        const unsigned char values[6] = {0, 0, 0, 255, 255, 255};
        table.value(values, 6);
        header.palette(table);
    }
    if (coded) {
        header.encode_type(KEL_EncodeType::mmr());
    }
    return KEL_RewriteHeader(job).engine(previous, header);
}

// One request that must be refused, with everything it should report: build gets the job and the
// source engine made from input, and returns what the code under test returned.
struct Refusal {
    const char* name;
    Image input;
    std::function<KEL_Engine*(Job&, KEL_Engine*)> build;
    unsigned int code;
    // Supplies the expected message text and source path.
    cs::Site site;
    // The value recorded with the refusal. The code passes it as a named constant, such as
    // cs::front_no_input, so it does not follow the position of the check in the source.
    unsigned int line;
};

KEL_Engine* to_type(Job& job, KEL_Engine* previous, const C* to) {
    return KEL_ColorSpace(job).engine(previous, to);
}

// Runs each request by itself and compares all parts of the recorded status, so a refusal by the
// wrong check fails even when the code is the same. Each input must therefore pass the checks that
// come before the one it aims at.
TEST(ColorSpace, RefusalsNameTheirSite) {
    const Image gray8 = picture(C::gray(), 8, {1, 2}, 2);
    const Image rgb8 = picture(C::s_rgb(), 8, {1, 2, 3}, 1);
    const Image gray1 = picture(C::gray(), 1, {0xF0}, 4);
    // One pixel of three 1-bit samples fits in a single byte. The target is gray, so it is the
    // source's channel count that breaks the rule for 1-bit images.
    Image rgb1 = picture(C::s_rgb(), 1, {0xE0}, 1);
    Image gray4 = picture(C::gray(), 4, {0x12}, 2);
    Image gray32 = picture(C::gray(), 32, {0, 0, 0, 1}, 1);
    // A copy of the valid 8-bit gray image with only the label changed, so that the type check
    // refuses it and not the layout check.
    Image none8 = gray8;
    none8.color = C::none();
    Image unknown8 = gray8;
    unknown8.color = C::unknown();
    const unsigned int invalid = KEL_ERROR_INVALID_PARAM, unsupported = KEL_ERROR_NOT_SUPPORTED;
    const std::vector<Refusal> cases = {
        {"no input", gray8, [](Job& j, KEL_Engine*) { return to_type(j, nullptr, C::s_rgb()); },
         invalid, cs::front, 46},
        {"no target", gray8, [](Job& j, KEL_Engine* p) { return to_type(j, p, nullptr); }, invalid,
         cs::front, 46},
        {"labelled none", none8, [](Job& j, KEL_Engine* p) { return to_type(j, p, C::s_rgb()); },
         unsupported, cs::front, 64},
        {"labelled unknown", unknown8,
         [](Job& j, KEL_Engine* p) { return to_type(j, p, C::s_rgb()); }, unsupported, cs::front,
         64},
        {"target none", gray8, [](Job& j, KEL_Engine* p) { return to_type(j, p, C::none()); },
         unsupported, cs::front, 73},
        {"1-bit three channels", rgb1,
         [](Job& j, KEL_Engine* p) { return to_type(j, p, C::gray()); }, unsupported, cs::front,
         98},
        {"1-bit gray to s_rgb", gray1,
         [](Job& j, KEL_Engine* p) { return to_type(j, p, C::s_rgb()); }, unsupported, cs::front,
         98},
        {"4-bit", gray4, [](Job& j, KEL_Engine* p) { return to_type(j, p, C::s_rgb()); },
         unsupported, cs::front, 98},
        {"32-bit", gray32, [](Job& j, KEL_Engine* p) { return to_type(j, p, C::s_rgb()); },
         unsupported, cs::front, 98},
        {"palette", gray8,
         [](Job& j, KEL_Engine* p) {
             // 8-bit gray to s_rgb is accepted without the palette, so the refusal comes from the
             // palette alone.
             return to_type(j, relabelled(j, p, true, false), C::s_rgb());
         },
         unsupported, cs::front, 98},
        {"coded", gray8,
         [](Job& j, KEL_Engine* p) {
             return to_type(j, relabelled(j, p, false, true), C::s_rgb());
         },
         unsupported, cs::front, 98},
        {"replication plan for another pair", rgb8,
         [](Job& j, KEL_Engine* p) {
             // Hand-made plan: special stands for gray to s_rgb, but the source here is s_rgb and
             // the target gray, a pair the planner would not join with this method.
             KEL_CsUtility plan(j);
             plan.method_ = KEL_CsUtility::special;
             return KEL_ColorSpaceConverter(j).engine(p, C::gray(), plan);
         },
         unsupported, cs::special, 208},
        {"gray-to-RGB without input", gray8,
         [](Job& j, KEL_Engine*) { return KEL_ColorSpaceGrayToRGB(j).engine(nullptr); }, invalid,
         cs::gray_to_rgb, 64},
        {"1-bit gray into the 16-bit replication engine", gray1,
         [](Job& j, KEL_Engine* p) { return KEL_ColorSpaceGrayToRGB(j).engine(p); }, unsupported,
         cs::gray_to_rgb_engine, 145},
        {"point-to-point without input", rgb8,
         [](Job& j, KEL_Engine*) {
             return KEL_ColorSpaceConverterPtoP(j).engine(nullptr, C::hsl());
         },
         invalid, cs::ptop, 59},
        {"point-to-point of 1 bit", gray1,
         [](Job& j, KEL_Engine* p) { return KEL_ColorSpaceConverterPtoP(j).engine(p, C::hsl()); },
         unsupported, cs::ptop, 97},
        {"point-to-point with a palette", gray8,
         [](Job& j, KEL_Engine* p) {
             // Labels the single channel as s_rgb because a point converter from s_rgb to hsl
             // exists. The request then gets past the search for a converter, and it is initiate()
             // of the engine that refuses the palette.
             KEL_Header header(j);
             header.copy_from(*p->header());
             header.color_type(C::s_rgb());
             header.channels = 1;
             KEL_Header::KEL_Palette table(j);
             table.bits = 8;
             table.channels = 3;
             table.entries = 2;
             const unsigned char values[6] = {0, 0, 0, 255, 255, 255};
             table.value(values, 6);
             header.palette(table);
             return KEL_ColorSpaceConverterPtoP(j).engine(KEL_RewriteHeader(j).engine(p, header),
                                                          C::hsl());
         },
         unsupported, cs::ptop_engine, 172},
        {"point-to-point engine without a converter", rgb8,
         [](Job& j, KEL_Engine* p) -> KEL_Engine* {
             // Creates the engine directly, with an empty shared pointer as converter. The 8-bit
             // source without a palette passes the input check in initiate(), which leaves the
             // argument check to refuse.
             KEL_SrcBuffer* reader = p->src_buffer();
             KEL_DstBuffer* dst = j.dst_buffer();
             KEL_Engine* engine =
                 KEL_ObjectCreator<KEL_ColorSpaceConverterPtoPEngine<unsigned char>>::create(
                     j, p->header(), reader, dst,
                     KEL_SharedPointer<KEL_CsPointConverter<unsigned char>>(), C::hsl());
             // The reader and the destination buffer were taken here, so they are given back here
             // whether or not an engine was created.
             reader->destroy();
             dst->destroy();
             return engine;
         },
         invalid, cs::ptop_engine, 178},
    };
    for (const Refusal& c : cases) {
        const Outcome out = image_test::run(&c.input, c.build);
        EXPECT_FALSE(out.built) << c.name;
        EXPECT_EQ(out.status, c.code) << c.name;
        EXPECT_EQ(out.message, c.site.text) << c.name;
        // Only the last path component is compared, since that is the form in which the outcome
        // holds the file.
        EXPECT_EQ(out.file, file_of(c.site.path)) << c.name;
        EXPECT_EQ(out.line, c.line) << c.name;
    }
}

// Nulls that carry no status: callers test the pointer.
TEST(ColorSpace, SilentNulls) {
    const Image rgb8 = picture(C::s_rgb(), 8, {1, 2, 3}, 1);
    const Outcome high_kind = image_test::run(&rgb8, [](Job& j, KEL_Engine* p) {
        KEL_CsUtility plan(j);
        // One above special, the highest value of Method, so no kind of plan matches it.
        plan.method_ = 11;
        return KEL_ColorSpaceConverter(j).engine(p, C::gray(), plan);
    });
    EXPECT_FALSE(high_kind.built);
    // The status still reads success, so the null pointer is the only sign of failure a caller
    // gets.
    EXPECT_EQ(high_kind.status, KEL_SUCCESS);
    const Outcome unknown_pair = image_test::run(&rgb8, [](Job& j, KEL_Engine* p) {
        // There is no point converter from s_rgb to gray; the planner reaches gray by other means,
        // such as a matrix.
        return KEL_ColorSpaceConverterPtoP(j).engine(p, C::gray());
    });
    EXPECT_FALSE(unknown_pair.built);
    EXPECT_EQ(unknown_pair.status, KEL_SUCCESS);
    // The same colour type comes back as it is, whatever the layout.
    Image gray4 = picture(C::gray(), 4, {0x12}, 2);
    // A 4-bit image would fail the layout check, but the comparison of colour types comes first
    // and returns the previous engine.
    const Outcome same = convert(gray4, C::gray());
    EXPECT_TRUE(same.passed_through);
}

// A job with in as its source; after clear() only what the job itself keeps is allocated.
KEL_Engine* source_of(Job& job, const Image& in) {
    KEL_Header header(job);
    in.describe(header);
    return KEL_ReadByteArray(job).engine(header, in.bytes.data(), in.bytes.size(), nullptr);
}

// A pair the point converters do not know gives null and takes back the reader and the
// destination buffer it had taken.
TEST(ColorSpace, PointToPointWithoutConverterReleasesItsBuffers) {
    const Image rgb8 = picture(C::s_rgb(), 8, {1, 2, 3}, 1);
    Job job;
    KEL_Engine* source = source_of(job, rgb8);
    ASSERT_NE(source, nullptr);
    // Counted after the source is built, so the difference shows only what the call itself left
    // behind.
    const long before = job.memory_manager().live_blocks();
    EXPECT_EQ(KEL_ColorSpaceConverterPtoP(job).engine(source, C::gray()), nullptr);
    EXPECT_EQ(job.memory_manager().live_blocks(), before);
    // Each allocation of the call failing in turn (the converter, its counter, the engine):
    // the same, and the converter is gone too.
    for (unsigned long n = 1;; ++n) {
        // A fresh job for each n, so that no state or recorded error from the previous failure
        // carries over.
        Job failing;
        KEL_Engine* input = source_of(failing, rgb8);
        ASSERT_NE(input, nullptr);
        const long held = failing.memory_manager().live_blocks();
        // Set up after the source, so the first allocation counted is the first one made by the
        // call under test.
        testing::AllocationFault fault(n);
        KEL_Engine* engine = KEL_ColorSpaceConverterPtoP(failing).engine(input, C::hsl());
        // A fault that has not fired means n has passed the last allocation. The call must then
        // succeed and the loop ends, so the number of allocations need not be known here.
        if (!fault.fired()) {
            EXPECT_NE(engine, nullptr);
            break;
        }
        EXPECT_EQ(engine, nullptr) << n;
        EXPECT_EQ(failing.memory_manager().live_blocks(), held) << n;
    }
}

// Every allocation of the build failing in turn: nothing stays allocated once the job is
// cleared, and the first error is the memory shortage.
void expect_clean_failures(const Image& in, const C* to) {
    // Baseline: the blocks a job still holds after clear() when nothing has failed. The failing
    // runs are compared with this figure and not with zero.
    long kept = 0;
    {
        Job job;
        ASSERT_NE(source_of(job, in), nullptr);
        job.clear();
        kept = job.memory_manager().live_blocks();
    }
    for (unsigned long n = 1;; ++n) {
        Job job;
        KEL_Engine* source = source_of(job, in);
        ASSERT_NE(source, nullptr);
        bool fired = false;
        KEL_Engine* last = nullptr;
        {
            // The inner scope ends the fault before the status is read and the job cleared, so it
            // cannot disturb the checks. fired() has to be read inside it, while the object still
            // exists.
            testing::AllocationFault fault(n);
            last = KEL_ColorSpace(job).engine(source, to);
            fired = fault.fired();
        }
        if (!fired) {
            ASSERT_NE(last, nullptr);
            // Planning, buffers and engines of at least one stage were each made to fail.
            EXPECT_GT(n, 5u) << to->name();
            return;
        }
        EXPECT_EQ(last, nullptr) << n;
        EXPECT_EQ(job.status().code(), KEL_ERROR_NOT_ENOUGH_MEMORY)
            << n << " " << job.status().message();
        job.clear();
        EXPECT_EQ(job.memory_manager().live_blocks(), kept) << to->name() << " " << n;
    }
}

// Picks routes that build different things, so that the failures fall into different code. Each
// image is two pixels wide, as the planning and building are under test and not the pixel values.
TEST(ColorSpace, EveryAllocationFailingLeavesNothingBehind) {
    const Image rgb8 = picture(C::s_rgb(), 8, {10, 20, 30, 200, 100, 0}, 2);
    expect_clean_failures(rgb8, C::icc_lab());  // grid table
    expect_clean_failures(rgb8, C::hsl());      // point-to-point
    const Image gray8 = picture(C::gray(), 8, {10, 200}, 2);
    // In a two-stage route an allocation can fail when the first stage already stands, so clearing
    // the job has to release that finished stage along with the unfinished one.
    expect_clean_failures(gray8, C::hsl());  // replication, then point-to-point
    const Image hsl8 = picture(C::hsl(), 8, {10, 200, 30, 0, 0, 77}, 2);
    expect_clean_failures(hsl8, C::gray());  // point-to-point, then a second plan
}

}  // namespace
}  // namespace kel
