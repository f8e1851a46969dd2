/*
 * Checks the two ways into the JPEG decoder, a reader over a storage and a decoder behind an
 * upstream engine, together with the header classes they rest on. Pages are made with libjpeg or
 * the lossless encoder helper, run through a chain inside a job, and judged by the bytes, status
 * and message the run leaves. The codec's direct output must match byte for byte, while libjpeg
 * serves as an independent reference within a tolerance. Where a table of cases drives a test,
 * each case gets its own job, so a status recorded by one cannot leak into the next.
 */
#include "kel/src/core/jpeg/public/kel_decodejpeg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "kel/src/core/jfif/public/kel_jfifinfo.h"
#include "kel/src/core/jfif/public/kel_readjfif.h"
#include "kel/src/core/jpeg/testing/kel_jpegtestpages.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_decode_helper.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_encode_helper.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_libjpeg_oracle.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_lossless_helper.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"

namespace kel {
namespace {

using namespace jpeg_test;
using Ratio = KEL_DecodeJPEGOption::ScaleRatio;

// The chain gets nothing but the bytes and the ratio, so size, channels and resolution have to
// come from the stream itself.
codec_test::Result read_jfif(KEL_Manager& job, const Bytes& page, Ratio ratio) {
    return run_storage(job, page, [ratio](KEL_Manager& m, KEL_InputStorage* s) {
        return KEL_ReadJFIF(m).engine(s, ratio);
    });
}

// Here the page arrives through an engine whose header is filled from spec, so the decoder also
// sees what the upstream claims about it. The option carries no shared tables, as the pages hold
// their own.
codec_test::Result decode_upstream(KEL_Manager& job, const Bytes& page, const PageSpec& spec,
                                   Ratio ratio) {
    KEL_Header header(job);
    describe_page(header, spec);
    return codec_test::run(job, header, page, [ratio](KEL_Manager& m, KEL_Engine* up) {
        KEL_DecodeJPEGOption option(m, nullptr, 0, ratio);
        return KEL_DecodeJPEG(m, option).engine(up);
    });
}

// Over the first `compared` channels of the rectangle both images cover.
bool overlap_within(const Bytes& ours, std::uint64_t width, std::uint64_t height,
                    const qvjpeg_testing::DecodedStream& reference, std::uint64_t compared,
                    int tolerance) {
    // The two sizes can differ by a row or a column at reduced scales, so only the smaller of each
    // is walked.
    const std::uint64_t w = std::min<std::uint64_t>(width, reference.width);
    const std::uint64_t h = std::min<std::uint64_t>(height, reference.height);
    const std::uint64_t c = reference.components;
    for (std::uint64_t y = 0; y < h; ++y) {
        for (std::uint64_t i = 0; i < w * c; ++i) {
            // Each image is stepped by its own width; using the common width w here would shift
            // every row after the first as soon as the widths differ.
            const int a = ours[y * width * c + i];
            const int b = reference.pixels[y * reference.width * c + i];
            // Samples are interleaved, so i % c is the channel: with c = 3 and compared = 1 only
            // samples 0, 3, 6 and so on count. The bytes were widened to int above, so the
            // difference may go negative.
            if (i % c < compared && std::abs(a - b) > tolerance) {
                ADD_FAILURE() << "row " << y << " sample " << i << ": " << a << " " << b;
                return false;
            }
        }
    }
    // An empty overlap would pass without a single comparison, so it counts as a failure.
    return w > 0 && h > 0;
}

struct PageCase {
    const char* name;
    PageSpec spec;
};

// In each spec the size and channel count come first, then the sampling factors across and down,
// the flags for progressive coding and for the APP0 segment, and the density unit with its two
// values. The odd sizes make the scaled sizes inexact, so rounding is tested too.
const PageCase kPages[] = {
    {"4:2:0, no unit", {101, 77, 3, 2, 2, false, true, 0, 1, 1, 85}},
    {"4:2:2, dots per inch", {64, 101, 3, 2, 1, false, true, 1, 300, 300, 75}},
    {"gray, dots per centimetre", {90, 61, 1, 1, 1, false, true, 2, 118, 118, 90}},
};

// Both chains must give the same bytes as the codec driven directly, which shows that the engines
// neither lose nor alter a row. Since that alone would not notice an error in the codec, the
// pixels are also held against libjpeg's.
TEST(DecodeJPEG, ChainsGiveTheCodecsRowsAndAgreeWithLibjpeg) {
    for (const PageCase& c : kPages) {
        const Bytes pixels =
            qvjpeg_testing::photo_like(c.spec.width, c.spec.height, c.spec.channels);
        const Bytes page = libjpeg_page(pixels, c.spec);
        for (const Ratio ratio : {Ratio::full, Ratio::half, Ratio::quarter, Ratio::eighth}) {
            // A ratio is a fraction of 256 while the codec and libjpeg take a denominator: 256
            // gives 1 and 128 gives 2.
            const unsigned denom = 256 / ratio;
            SCOPED_TRACE(std::string(c.name) + " at 1/" + std::to_string(denom));
            qvjpeg_testing::DecodeOptions codec_options;
            codec_options.scale_denom = denom;
            const qvjpeg_testing::DecodeResult own =
                qvjpeg_testing::decode_image(page, codec_options);
            ASSERT_EQ(own.process, 1);
            qvjpeg_testing::OracleOptions oracle_options;
            oracle_options.scale_denom = denom;
            const qvjpeg_testing::DecodedStream reference =
                qvjpeg_testing::libjpeg_decode(page, oracle_options);
            ASSERT_TRUE(reference.ok) << reference.error;

            // The two chains run in separate jobs, so each status belongs to one chain alone.
            codec_test::Job read_job;
            const codec_test::Result read = read_jfif(read_job, page, ratio);
            EXPECT_EQ(read.status, KEL_SUCCESS) << read.message;
            EXPECT_EQ(read.bytes, own.pixels);
            codec_test::Job decode_job;
            const codec_test::Result decoded = decode_upstream(decode_job, page, c.spec, ratio);
            EXPECT_EQ(decoded.status, KEL_SUCCESS) << decoded.message;
            EXPECT_EQ(decoded.bytes, own.pixels);
            // libjpeg rounds a scaled size up, the codec to the nearest: the overlap agrees.
            // Scaled chroma sampled across only is the codec's own (a larger inverse DCT and
            // the mean of line pairs), so there only the luminance is compared.
            const bool own_chroma = ratio != Ratio::full && c.spec.h_samp != c.spec.v_samp;
            // Of the three pages only the 4:2:2 one has unequal factors, 2 and 1, so its chroma is
            // left out at the reduced scales. For size, 101 columns at a quarter are 25.25: the
            // codec gives 25 and libjpeg 26, and 25 are compared.
            EXPECT_TRUE(overlap_within(read.bytes, own.width, own.height, reference,
                                       own_chroma ? 1 : c.spec.channels, 3));
        }
    }
}

// The ratio is a plain number rather than the enum so that values outside the enum can be listed.
// For a refused page rows is 0, meaning no output at all.
struct EdgeCase {
    const char* name;
    PageSpec spec;
    std::uint32_t ratio;
    unsigned int status;
    const char* message;
    std::uint64_t rows;
};

// The message names the place that recorded the status, so a case also fixes which stage refuses
// the page. Progressive coding is refused only when scaled. A zero density is a warning, so all 16
// rows still come out. Ratio 96 matters because 256 / 96 is 2 in integer division and would pass
// for half size if only the quotient were checked.
const EdgeCase kEdges[] = {
    {"101 lines at half size",
     {40, 101, 3, 2, 2, false, true, 1, 300, 300, 85},
     128,
     KEL_SUCCESS,
     "",
     51},
    {"progressive at half size",
     {40, 32, 3, 2, 1, true, true, 1, 300, 300, 85},
     128,
     KEL_ERROR_NOT_SUPPORTED,
     "KEL_DecodeJPEGEngine::initiate()",
     0},
    {"progressive at full size",
     {40, 32, 3, 2, 1, true, true, 1, 300, 300, 85},
     256,
     KEL_SUCCESS,
     "",
     32},
    {"zero density",
     {16, 16, 1, 1, 1, false, true, 1, 0, 300, 85},
     256,
     KEL_WARNING_INVALID_RESOLUTION,
     "KEL_JFIFInfo::update()",
     16},
    {"four channels",
     {16, 16, 4, 1, 1, false, true, 1, 300, 300, 85},
     256,
     KEL_ERROR_INVALID_ATTRIBUTE,
     "KEL_ReadJFIF::initiate()",
     0},
    {"no APP0 segment",
     {16, 16, 1, 1, 1, false, false, 1, 300, 300, 85},
     256,
     KEL_ERROR_INVALID_FORMAT,
     "KEL_ReadJFIF::engine()",
     0},
    {"ratio 0",
     {16, 16, 1, 1, 1, false, true, 1, 300, 300, 85},
     0,
     KEL_ERROR_INVALID_PARAM,
     "KEL_DecodeJPEGEngine::initiate()",
     0},
    {"ratio 512",
     {16, 16, 1, 1, 1, false, true, 1, 300, 300, 85},
     512,
     KEL_ERROR_INVALID_PARAM,
     "KEL_DecodeJPEGEngine::initiate()",
     0},
    {"ratio 96",
     {16, 16, 1, 1, 1, false, true, 1, 300, 300, 85},
     96,
     KEL_ERROR_INVALID_PARAM,
     "KEL_DecodeJPEGEngine::initiate()",
     0},
};

// The first case traced: 101 lines at half size are 50.5, rounded to 51, and 40 columns become 20,
// so 51 * 20 * 3 = 3060 bytes are expected.
TEST(DecodeJPEG, EdgeCasesOfTheReader) {
    for (const EdgeCase& c : kEdges) {
        SCOPED_TRACE(c.name);
        const Bytes page = libjpeg_page(
            qvjpeg_testing::photo_like(c.spec.width, c.spec.height, c.spec.channels), c.spec);
        codec_test::Job job;
        const codec_test::Result r = read_jfif(job, page, static_cast<Ratio>(c.ratio));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.message, c.message);
        // Only ratio 128 needs a scaled width: the other cases either run at full size or expect 0
        // rows, where the width drops out of the product.
        const std::uint64_t width = c.ratio == 128 ? (c.spec.width + 1) / 2 : c.spec.width;
        EXPECT_EQ(r.bytes.size(), c.rows * width * c.spec.channels);
    }
}

// A side that rounds to 0 at a reduced scale keeps one pixel, as the codec's own size does.
TEST(DecodeJPEG, OnePixelSidesStayOnePixelAtEveryScale) {
    // One column at a quarter is 0.25, which rounds to 0 and is raised to 1. The 3 by 3 page
    // reaches that limit only at an eighth, where 0.375 rounds to 0; at a quarter 0.75 already
    // rounds to 1.
    const PageSpec specs[] = {
        {1, 37, 1, 1, 1, false, true, 1, 300, 300, 85},
        {1, 37, 3, 2, 1, false, true, 1, 300, 300, 85},
        {1, 37, 3, 4, 1, false, true, 1, 300, 300, 85},
        {37, 1, 3, 2, 2, false, true, 1, 300, 300, 85},
        {3, 3, 3, 1, 1, false, true, 1, 300, 300, 85},
    };
    for (const PageSpec& spec : specs) {
        const Bytes page =
            libjpeg_page(qvjpeg_testing::photo_like(spec.width, spec.height, spec.channels), spec);
        // Full size is left out, as no side can round to 0 there.
        for (const Ratio ratio : {Ratio::half, Ratio::quarter, Ratio::eighth}) {
            const unsigned denom = 256 / ratio;
            SCOPED_TRACE(testing::Message()
                         << spec.width << "x" << spec.height << " sampling " << spec.h_samp << "x"
                         << spec.v_samp << " at 1/" << denom);
            qvjpeg_testing::DecodeOptions options;
            options.scale_denom = denom;
            const qvjpeg_testing::DecodeResult own = qvjpeg_testing::decode_image(page, options);
            ASSERT_EQ(own.process, 1);
            // The codec's own size is checked first, because the chains below are measured against
            // it.
            EXPECT_GE(own.width, 1u);
            EXPECT_GE(own.height, 1u);
            codec_test::Job read_job;
            const codec_test::Result read = read_jfif(read_job, page, ratio);
            EXPECT_EQ(read.status, KEL_SUCCESS) << read.message;
            EXPECT_EQ(read.bytes, own.pixels);
            codec_test::Job decode_job;
            const codec_test::Result decoded = decode_upstream(decode_job, page, spec, ratio);
            EXPECT_EQ(decoded.status, KEL_SUCCESS) << decoded.message;
            EXPECT_EQ(decoded.bytes, own.pixels);
            qvjpeg_testing::OracleOptions oracle_options;
            oracle_options.scale_denom = denom;
            const qvjpeg_testing::DecodedStream reference =
                qvjpeg_testing::libjpeg_decode(page, oracle_options);
            ASSERT_TRUE(reference.ok) << reference.error;
            // Only the first channel is compared with libjpeg, whatever the sampling. The long
            // side may still differ: 37 lines at a quarter are 9 for the codec and 10 for libjpeg.
            EXPECT_TRUE(overlap_within(read.bytes, own.width, own.height, reference, 1, 3));
        }
    }
}

// The refusal has to come from the decode engine's initiate(), so the header must load without
// complaint first; accepts() takes lossy streams at 8 bits only. The plain JPEG reader is used so
// that no JFIF check comes in between.
TEST(DecodeJPEG, TwelveBitPagesAreRefused) {
    const PageSpec spec{24, 16, 1, 1, 1, false, true, 1, 300, 300, 85};
    const Bytes page = as_twelve_bit(libjpeg_page(qvjpeg_testing::photo_like(24, 16, 1), spec));
    codec_test::Job job;
    const codec_test::Result r = run_storage(job, page, [](KEL_Manager& m, KEL_InputStorage* s) {
        return KEL_ReadJPEG(m).engine(s, Ratio::full);
    });
    EXPECT_EQ(r.status, KEL_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(r.message, "KEL_DecodeJPEGEngine::initiate()");
}

// The density in dots per inch is derived while the stored value stays readable through real_x().
// For dots per centimetre 118 * 2.54 is 299.72, which gives 300.
TEST(JFIFInfo, ResolutionByUnit) {
    struct Case {
        int units;
        std::uint16_t x, y;
        std::uint32_t dpi_x, dpi_y;
        KEL_ResolutionInfo::Unit unit;
        unsigned int status;
    };
    // Without a unit the two densities are only an aspect ratio, so both dpi values are 0 and no
    // warning is raised. In the last case one zero density brings the warning, but the other axis
    // is still converted.
    const Case cases[] = {
        {1, 200, 100, 200, 100, KEL_ResolutionInfo::dpi, KEL_SUCCESS},
        {2, 118, 118, 300, 300, KEL_ResolutionInfo::dpcm, KEL_SUCCESS},
        {0, 1, 1, 0, 0, KEL_ResolutionInfo::unit_none, KEL_SUCCESS},
        {2, 0, 118, 0, 300, KEL_ResolutionInfo::dpcm, KEL_WARNING_INVALID_RESOLUTION},
    };
    for (const Case& c : cases) {
        // Unit and horizontal density make one number for the trace: 2118 is unit 2 with 118.
        SCOPED_TRACE(c.units * 1000 + c.x);
        const Bytes page = libjpeg_page(qvjpeg_testing::photo_like(16, 16, 1),
                                        {16, 16, 1, 1, 1, false, true, c.units, c.x, c.y, 85});
        codec_test::Job job;
        KEL_ByteArrayInputStorage* storage = KEL_ByteArrayInputStorage::create(
            job, page.data(), static_cast<long long>(page.size()));
        KEL_JFIFInfo info(job);
        // Must succeed in the warning case too, since a bad resolution does not make the stream
        // unreadable.
        ASSERT_TRUE(info.load(storage));
        EXPECT_EQ(info.x_resolution(), c.dpi_x);
        EXPECT_EQ(info.y_resolution(), c.dpi_y);
        EXPECT_EQ(info.resolution_info().unit(), c.unit);
        EXPECT_EQ(info.resolution_info().real_x(), c.x);
        EXPECT_EQ(info.color_type(), KEL_ColorType::gray());
        EXPECT_STREQ(info.string(), "jfif");
        EXPECT_TRUE(info.is_jfif());
        EXPECT_EQ(job.status().ext_code(), c.status);
        storage->destroy();
    }
}

// A stream without the APP0 segment makes load() return false with no status recorded; it is
// KEL_ReadJFIF that turns this into an error. The same storage is then loaded as plain JPEG, which
// works only if the first attempt put it back.
TEST(JFIFInfo, APlainJPEGStreamIsNoJFIFAndTheStorageStaysWhereItWas) {
    const Bytes body = libjpeg_page(qvjpeg_testing::photo_like(16, 16, 3),
                                    {16, 16, 3, 2, 2, false, false, 1, 300, 300, 85});
    // Seven filler bytes move the stream away from position 0, so a load that rewinds to the
    // beginning instead of to its starting point is caught.
    Bytes page(7, 0xAA);
    page.insert(page.end(), body.begin(), body.end());
    codec_test::Job job;
    KEL_ByteArrayInputStorage* storage =
        KEL_ByteArrayInputStorage::create(job, page.data(), static_cast<long long>(page.size()));
    ASSERT_TRUE(storage->move_from_begin(7));
    KEL_JFIFInfo jfif(job);
    EXPECT_FALSE(jfif.load(storage));
    EXPECT_FALSE(jfif.loaded());
    EXPECT_EQ(storage->position(), 7);
    EXPECT_EQ(job.status().ext_code(), KEL_SUCCESS);
    // As plain JPEG it loads, as YCbCr 4:2:0 that may be scaled.
    KEL_JPEGInfo jpeg(job);
    ASSERT_TRUE(jpeg.load(storage));
    EXPECT_EQ(jpeg.storage_begin(), 7);
    EXPECT_EQ(jpeg.color_type(), KEL_ColorType::ycbcr());
    // Luminance has factors 2 by 2 (0x22) and both chroma components 1 by 1 (0x11).
    EXPECT_EQ(jpeg.subsampling(), 0x221111u);
    EXPECT_TRUE(KEL_DecodeJPEGOption::can_do_jpegscale(jpeg));
    EXPECT_FALSE(jpeg.is_jfif());
    storage->destroy();
}

// Bytes that are no JPEG at all are a quiet false, so a caller can try another format; a JPEG that
// breaks off in its header is an error. In both cases the storage must be back at 0.
TEST(JPEGInfo, NotJPEGAndTruncatedHeaders) {
    const Bytes page = libjpeg_page(qvjpeg_testing::photo_like(16, 16, 1),
                                    {16, 16, 1, 1, 1, false, true, 1, 300, 300, 85});
    struct Case {
        const char* name;
        Bytes bytes;
        unsigned int status;
        const char* message;
    };
    const Case cases[] = {
        {"not a JPEG", Bytes{'P', '5', '\n', '1', ' ', '1'}, KEL_SUCCESS, ""},
        {"ends inside the header", Bytes(page.begin(), page.begin() + 100), KEL_ERROR_INVALID_DATA,
         "KEL_JPEGInfoInternal::get_jpeginfo()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        codec_test::Job job;
        KEL_ByteArrayInputStorage* storage = KEL_ByteArrayInputStorage::create(
            job, c.bytes.data(), static_cast<long long>(c.bytes.size()));
        KEL_JPEGInfo info(job);
        EXPECT_FALSE(info.load(storage));
        EXPECT_EQ(storage->position(), 0);
        EXPECT_EQ(job.status().ext_code(), c.status);
        EXPECT_EQ(std::string(job.status().message()), c.message);
        // Neither input is a 4:2:2 stream, so this is the value info reports with nothing loaded.
        EXPECT_EQ(info.subsampling(), 0x211111u);
        storage->destroy();
    }
}

// A null upstream is refused with a status, while a raw one is returned as the same engine, with
// nothing added to the chain.
TEST(DecodeJPEG, RawUpstreamAndNullUpstream) {
    codec_test::Job job;
    KEL_DecodeJPEG decode(job);
    EXPECT_EQ(decode.engine(nullptr), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    EXPECT_STREQ(job.status().message(), "KEL_DecodeJPEG::engine()");
    EXPECT_EQ(decode.type(), KEL_EncodeType::jpeg());
    codec_test::Job raw_job;
    KEL_Header header(raw_job);
    codec_test::describe(header, 4, 4, 8, 1, KEL_EncodeType::raw());
    // Sixteen bytes are the whole 4 by 4 page of one 8-bit channel.
    const Bytes rows(16, 7);
    const codec_test::Result r =
        codec_test::run(raw_job, header, rows, [](KEL_Manager& m, KEL_Engine* up) {
            KEL_Engine* same = KEL_DecodeJPEG(m).engine(up);
            EXPECT_EQ(same, up);
            return same;
        });
    EXPECT_EQ(r.bytes, rows);
}

// The stream itself is an ordinary page that decodes well when labelled unsigned; the signed label
// alone causes the refusal. The message is that of KEL_DecodeJPEG, as the decode engine has
// already accepted the page by then.
TEST(DecodeJPEG, BaselineUnderSignedDataIsRefused) {
    const PageSpec spec{16, 16, 1, 1, 1, false, true, 1, 300, 300, 85};
    const Bytes page = libjpeg_page(qvjpeg_testing::photo_like(16, 16, 1), spec);
    codec_test::Job job;
    KEL_Header header(job);
    describe_page(header, spec);
    header.data_type(KEL_DataType::s_integer_id);
    const codec_test::Result r = codec_test::run(
        job, header, page,
        [](KEL_Manager& m, KEL_Engine* up) { return KEL_DecodeJPEG(m).engine(up); });
    EXPECT_EQ(r.status, KEL_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(r.message, "KEL_DecodeJPEG::engine()");
}

// Lossless streams of ours at full size only; the upstream's signed label is kept, and three
// components without a colour hint are RGB.
TEST(DecodeJPEG, LosslessStreams) {
    // The half-size case fails in accepts(), which lets lossless streams through at full size
    // only; its null colour is never compared.
    struct Case {
        std::uint32_t channels, bits;
        Ratio ratio;
        const KEL_DataType* data_type;
        unsigned int status;
        const KEL_ColorType* color;
    } const cases[] = {
        {1, 16, KEL_DecodeJPEGOption::full, KEL_DataType::u_integer_id, 0, KEL_ColorType::gray()},
        {1, 16, KEL_DecodeJPEGOption::half, KEL_DataType::u_integer_id, 0x81000000u, nullptr},
        {1, 16, KEL_DecodeJPEGOption::full, KEL_DataType::s_integer_id, 0, KEL_ColorType::gray()},
        {3, 8, KEL_DecodeJPEGOption::full, KEL_DataType::u_integer_id, 0, KEL_ColorType::s_rgb()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << "x" << c.bits << " ratio " << c.ratio);
        qvjpeg_testing::LosslessParams p;
        p.width = 11;
        p.height = 6;
        p.channels = c.channels;
        p.precision = c.bits;
        // 66 is 11 * 6, the samples of one channel.
        const auto samples =
            qvjpeg_testing::noise_samples(66 * c.channels, static_cast<int>(c.bits), 9);
        const Bytes stream = qvjpeg_testing::encode_lossless(samples, p).bytes;
        codec_test::Job job;
        KEL_Header header(job);
        header.width = p.width;
        header.height = p.height;
        header.bits = static_cast<std::uint16_t>(c.bits);
        header.channels = static_cast<std::uint16_t>(c.channels);
        header.encode_type(KEL_EncodeType::jpeg());
        header.data_type(c.data_type);
        // Filled inside the callback, where the engine is at hand, and compared after the run.
        const KEL_DataType* out_type = nullptr;
        const KEL_ColorType* out_color = nullptr;
        const codec_test::Result r =
            codec_test::run(job, header, stream, [&](KEL_Manager& m, KEL_Engine* up) {
                KEL_DecodeJPEGOption option(m, nullptr, 0, c.ratio);
                KEL_Engine* e = KEL_DecodeJPEG(m, option).engine(up);
                // The refused case yields no engine.
                if (e) {
                    out_type = e->header()->data_type();
                    out_color = e->header()->color_type();
                }
                return e;
            });
        EXPECT_EQ(r.status, c.status);
        // A refused stream has no label, colour or rows to compare.
        if (c.status != 0) continue;
        EXPECT_EQ(out_type, c.data_type);
        EXPECT_EQ(out_color, c.color);
        const Bytes expected = qvjpeg_testing::samples_as_bytes(samples, c.bits > 8);
        // Lossless coding allows no tolerance, so the bytes must equal the source samples exactly.
        EXPECT_EQ(r.bytes, expected);
    }
}

}  // namespace
}  // namespace kel
