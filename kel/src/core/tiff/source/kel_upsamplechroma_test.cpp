/*
 * Tests the chroma upsampling engines and the CIELab table engine in short chains built on a Job.
 * The source pages hold counting bytes, so an output byte can be traced to its unit, and the
 * expected pixels come from a Python script run over the same bytes. Other cases cut the input
 * short, offer headers that are refused, clear a job in mid-page and make allocations fail. The
 * lab tests compare with values written out in place.
 */
#include "kel/src/core/tiff/public/kel_upsamplechroma.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <numeric>
#include <vector>

#include "kel/src/core/codec/testing/kel_codectest.h"
#include "kel/src/core/crop/testing/kel_croptestchain.h"
#include "kel/src/core/tiff/public/kel_transformtiffcielab.h"
#include "kel/src/core/tiff/public/kel_upsamplechroma420engine.h"
#include "kel/src/core/tiff/testing/kel_tiff_describedengine.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/testing/kel_allocationfault.h"

namespace kel {
namespace {

using crop_test::Job;
using crop_test::Picture;
using Form = KEL_UpsampleChroma::Subsample;

// The name is also the form argument of the Python script, not just a label for messages.
const char* form_name(Form form) {
    return form == KEL_UpsampleChroma::subsample_422   ? "422"
           : form == KEL_UpsampleChroma::subsample_411 ? "411"
                                                       : "420";
}

// The decoded strips of a YCbCr page: bytes counting up from a start, as many as given.
Picture units(std::uint64_t width, std::uint64_t height, std::size_t bytes,
              unsigned char start = 1) {
    Picture p;
    p.width = width;
    p.height = height;
    p.bits = 8;
    p.channels = 3;
    p.color = KEL_ColorType::ycbcr();
    // The upsamplers accept only the unknown encoding; a page marked raw is refused.
    p.code = KEL_EncodeType::unknown();
    // The byte count is independent of the width and height, so a test can describe a page and
    // supply fewer bytes than it needs.
    p.samples.resize(bytes);
    // The counter is an unsigned char and wraps: from 101 it reaches 255 after 155 bytes and goes
    // on at 0.
    std::iota(p.samples.begin(), p.samples.end(), start);
    return p;
}

// Gives the expected pixels: the samples go to a scratch file, the script writes its result to a
// second one, and that is read back.
std::vector<unsigned char> numpy_upsample(const Picture& p, Form form) {
    const std::string in = codec_test::scratch("upsample_in.raw");
    const std::string out = codec_test::scratch("upsample_out.raw");
    codec_test::write_file(in, p.samples);
    // Without the variable the script is looked for below the working directory.
    const char* dir = std::getenv("MFP_SOURCE_DIR");
    const std::string script =
        std::string(dir != nullptr ? dir : ".") + "/kel/src/core/tiff/source/kel_upsample_numpy.py";
    codec_test::python(script, {"upsample", in, out, std::to_string(p.width),
                                std::to_string(p.height), form_name(form)});
    return codec_test::read_file(out);
}

crop_test::Output upsample(const Picture& p, Form form) {
    return crop_test::run(p, [&](KEL_Manager& job, KEL_Engine* in) {
        return KEL_UpsampleChroma(job).engine(in, form);
    });
}

TEST(UpsampleChroma, EveryFormRepeatsTheChromaOfItsUnits) {
    struct Case {
        Form form;
        std::uint64_t width;
        std::uint64_t height;
        std::size_t unit_bytes;  // all units of the page
        unsigned long block;
    };
    // Sizes that do not divide evenly still take whole units: 5x2 at 4:2:2 is 2 rows of 3 units of
    // 4 bytes, and 5x3 at 4:2:0 is 2 unit rows of 3 units of 6 bytes.
    const Case cases[] = {
        {KEL_UpsampleChroma::subsample_422, 5, 2, 2 * 3 * 4, 18},
        {KEL_UpsampleChroma::subsample_411, 8, 2, 2 * 2 * 6, 24},
        {KEL_UpsampleChroma::subsample_411, 7, 3, 3 * 2 * 6, 24},
        {KEL_UpsampleChroma::subsample_420, 5, 3, 2 * 3 * 6, 18},
        {KEL_UpsampleChroma::subsample_420, 4, 4, 2 * 2 * 6, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << form_name(c.form) << " " << c.width << "x" << c.height);
        const Picture p = units(c.width, c.height, c.unit_bytes);
        Job job;
        KEL_Engine* engine = KEL_UpsampleChroma(job).engine(crop_test::source(job, p), c.form);
        auto* typed = dynamic_cast<KEL_UpsampleChromaEngine*>(engine);
        ASSERT_NE(typed, nullptr) << job.status().message();
        // The block is the row rounded up to whole units, so width 5 at 4:2:2 needs 6 pixels or 18
        // bytes.
        EXPECT_EQ(typed->line_bytes(c.width), c.block);
        EXPECT_EQ(engine->header()->encode_type(), KEL_EncodeType::raw());
        EXPECT_EQ(engine->header()->color_type(), KEL_ColorType::ycbcr());
        const crop_test::Output out = crop_test::drain(job, engine);
        EXPECT_EQ(out.status, 0u) << out.message;
        // What leaves the engine has the real width: 5x2 gives 30 bytes, although the two blocks
        // hold 36.
        EXPECT_EQ(out.bytes.size(), c.width * c.height * 3);
        EXPECT_EQ(out.bytes, numpy_upsample(p, c.form));
    }
    // Width 8 at 4:1:1: pixels 0 to 3 carry the first unit's chroma, 4 to 7 the second's.
    const crop_test::Output row = upsample(units(8, 1, 12), KEL_UpsampleChroma::subsample_411);
    ASSERT_EQ(row.bytes.size(), 24u);
    // The first unit is Y 1 to 4, Cb 5, Cr 6 and the second Y 7 to 10, Cb 11, Cr 12. Pixel 3 must
    // therefore show Cb 5, pixel 4 Cb 11 and pixel 7 Cr 12.
    EXPECT_EQ(row.bytes[3 * 3 + 1], 5);
    EXPECT_EQ(row.bytes[4 * 3 + 1], 11);
    EXPECT_EQ(row.bytes[7 * 3 + 2], 12);
}

TEST(UpsampleChroma, ACutPageEndsWithItsPartialRowAndAWarning) {
    struct Case {
        Form form;
        std::uint64_t width;
        std::uint64_t height;
        std::size_t bytes;     // what the source holds
        std::size_t rows_out;  // rows handed on
        std::size_t filled;    // bytes of the last row filled from the source
    };
    // In the last case the source ends exactly after row 0. The next read finds no unit, yet a row
    // of zeros is still handed on before the chain stops, hence two rows with 0 bytes filled.
    const Case cases[] = {
        // Row 1 ends inside its second unit: its first pixel pair only.
        {KEL_UpsampleChroma::subsample_422, 5, 3, 12 + 6, 2, 6},
        {KEL_UpsampleChroma::subsample_411, 8, 2, 6, 1, 12},
        // The second unit row is cut: row 2 is partial and row 3 never comes.
        {KEL_UpsampleChroma::subsample_420, 4, 4, 12 + 8, 3, 6},
        {KEL_UpsampleChroma::subsample_422, 4, 2, 8, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << form_name(c.form) << " " << c.bytes << " bytes");
        const Picture cut = units(c.width, c.height, c.bytes, 101);
        // The same page complete, for what the rows that came must hold.
        Picture whole = units(c.width, c.height, 4096, 101);
        const std::vector<unsigned char> full = numpy_upsample(whole, c.form);
        const crop_test::Output out = upsample(cut, c.form);
        EXPECT_EQ(out.status, KEL_WARNING_INVALID_DATA);
        EXPECT_EQ(out.message, "KEL_UpsampleChromaEngine::execute()");
        const std::size_t row = c.width * 3;
        ASSERT_EQ(out.bytes.size(), c.rows_out * row);
        std::vector<unsigned char> expected(full.begin(),
                                            full.begin() + static_cast<long>(out.bytes.size()));
        // Only the last row is zeroed behind its filled part. Width 5 has 15-byte rows, so with 6
        // bytes filled the last 9 become zero.
        std::fill(expected.end() - static_cast<long>(row - c.filled), expected.end(), 0);
        EXPECT_EQ(out.bytes, expected);
    }
}

TEST(UpsampleChroma, PassThroughAndRefusals) {
    Job job;
    const Picture p = units(4, 2, 16);
    KEL_Engine* in = crop_test::source(job, p);
    EXPECT_EQ(KEL_UpsampleChroma(job).engine(in, KEL_UpsampleChroma::subsample_none), in);
    EXPECT_EQ(job.status().ext_code(), 0u);

    EXPECT_EQ(KEL_UpsampleChroma(job).engine(nullptr, KEL_UpsampleChroma::subsample_422), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    EXPECT_STREQ(job.status().message(), "KEL_UpsampleChroma::engine()");
    // Cleared so that the status checked next can only come from the next call.
    job.clear_status();

    // The value matches no handled form and reaches the default case of create_engine().
    EXPECT_EQ(KEL_UpsampleChroma(job).engine(in, static_cast<Form>(4)), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_NOT_SUPPORTED);
    EXPECT_STREQ(job.status().message(), "KEL_UpsampleChroma::create_engine()");

    struct Refused {
        std::uint16_t bits;
        std::uint16_t channels;
        const KEL_EncodeType* code;
    };
    // Each entry breaks one header condition alone: 16 bits, one channel, or an encoding that is
    // already raw.
    for (const Refused r :
         {Refused{16, 3, KEL_EncodeType::unknown()}, Refused{8, 1, KEL_EncodeType::unknown()},
          Refused{8, 3, KEL_EncodeType::raw()}}) {
        SCOPED_TRACE(::testing::Message() << r.bits << " bits, " << r.channels << " channels");
        // A job of its own for each entry, so that the status of one refusal cannot satisfy the
        // check of the next.
        Job refusing;
        Picture q = units(4, 2, 64);
        q.bits = r.bits;
        q.channels = r.channels;
        q.color = KEL_ColorType::none();
        q.code = r.code;
        KEL_Engine* source = crop_test::source(refusing, q);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(KEL_UpsampleChroma(refusing).engine(source, KEL_UpsampleChroma::subsample_420),
                  nullptr);
        EXPECT_EQ(refusing.status().ext_code(), KEL_ERROR_NOT_SUPPORTED);
        EXPECT_STREQ(refusing.status().message(), "KEL_UpsampleChromaEngine::initiate()");
    }
}

TEST(UpsampleChroma, ClearingTheJobWhileTheStorageIsHeld) {
    const Picture p = units(6, 8, 4 * 3 * 6);
    Job job;
    KEL_Engine* engine = KEL_UpsampleChroma(job).engine(crop_test::source(job, p),
                                                        KEL_UpsampleChroma::subsample_420);
    ASSERT_NE(engine, nullptr);
    KEL_SrcBuffer* reader = engine->src_buffer();
    ASSERT_NE(reader, nullptr);
    // One block is one output row, 6 pixels of 3 bytes.
    ASSERT_TRUE(reader->block_bytes(18));
    unsigned long n = 0;
    ASSERT_NE(reader->get(&n), nullptr);
    EXPECT_EQ(n, 18u);
    // The reader was taken by the test, so the test returns its block and destroys it before the
    // job is cleared.
    EXPECT_TRUE(reader->release());
    reader->destroy();
    // Mid-page: the upsampler, its storage and the storage's writer all go in one clear().
    EXPECT_TRUE(job.clear());
}

TEST(UpsampleChroma, EveryAllocationFailureEndsCleanly) {
    const Picture p = units(6, 5, 3 * 3 * 6);
    const std::vector<unsigned char> expected =
        upsample(p, KEL_UpsampleChroma::subsample_420).bytes;
    // Checks the reference run itself: if it had failed, empty output could later match empty
    // output.
    ASSERT_EQ(expected.size(), 6u * 5 * 3);
    long baseline = 0;
    {
        // What a job holds before any engine is built, the measure for the leak check below.
        Job fresh;
        baseline = fresh.memory_manager().live_blocks();
    }
    const unsigned long allocations = testing::for_each_allocation_failure([&](unsigned long n) {
        SCOPED_TRACE(n);
        // Each run builds its own job and chain, so a run that failed leaves nothing to the next.
        Job job;
        KEL_Engine* in = crop_test::source(job, p);
        KEL_Engine* up = in != nullptr
                             ? KEL_UpsampleChroma(job).engine(in, KEL_UpsampleChroma::subsample_420)
                             : nullptr;
        // A chain that could not be built goes in as null, so the checks below cover failures
        // while building as well as while running.
        const crop_test::Output out = crop_test::drain(job, up);
        // A run that still reports success must deliver the full page; any other run must report
        // the memory error.
        if (out.status == 0) {
            EXPECT_EQ(out.bytes, expected);
        } else {
            EXPECT_EQ(out.status, KEL_ERROR_NOT_ENOUGH_MEMORY) << out.message;
        }
        job.clear();
        EXPECT_LE(job.memory_manager().live_blocks(), baseline);
    });
    // Guards against a loop that ends before it has reached the allocations of the chain.
    EXPECT_GT(allocations, 5u);
}

Picture lab(std::uint16_t bits, std::vector<unsigned char> samples) {
    Picture p;
    // Samples to pixels of one row: 9 bytes at 8 bits give width 3, 12 bytes at 16 bits give width
    // 2.
    p.width = samples.size() / 3 / (bits / 8);
    p.height = 1;
    p.bits = bits;
    p.channels = 3;
    p.color = KEL_ColorType::icc_lab();
    p.samples = std::move(samples);
    return p;
}

crop_test::Output transform(const Picture& p) {
    return crop_test::run(p, [](KEL_Manager& job, KEL_Engine* in) {
        return KEL_TransformTIFFCIELab::transform(job, in);
    });
}

TEST(TransformTIFFCIELab, SignedABecomeOffsetAndLStaysAsItIs) {
    const crop_test::Output eight =
        transform(lab(8, {10, 0x80, 0x00, 0x80, 0x00, 0x7F, 255, 0x7F, 0x81}));
    EXPECT_EQ(eight.status, 0u) << eight.message;
    // By pixel: a* 0x80 becomes 0 and b* 0 becomes 128; then a* 0 becomes 128 and b* 0x7F becomes
    // 255; then 0x7F becomes 255 and 0x81 becomes 1. The middle L* is 0x80 too and must stay.
    EXPECT_EQ(eight.bytes, (std::vector<unsigned char>{10, 0, 128, 0x80, 128, 255, 255, 255, 1}));

    const std::vector<std::uint16_t> in16 = {0x1234, 0x8000, 0x0000, 0xFFFF, 0x7FFF, 0x8001};
    std::vector<unsigned char> bytes(in16.size() * 2);
    // Copied in and out in the machine's own byte order, so the expected values hold on either
    // kind of host.
    std::memcpy(bytes.data(), in16.data(), bytes.size());
    const crop_test::Output sixteen = transform(lab(16, bytes));
    ASSERT_EQ(sixteen.bytes.size(), bytes.size()) << sixteen.message;
    std::vector<std::uint16_t> out16(in16.size());
    std::memcpy(out16.data(), sixteen.bytes.data(), sixteen.bytes.size());
    EXPECT_EQ(out16, (std::vector<std::uint16_t>{0x1234, 0x0000, 0x8000, 0xFFFF, 0xFFFF, 0x0001}));
}

// Unlike the upsampler's refusals, these leave the status untouched, so a caller has only the null
// to go by.
TEST(TransformTIFFCIELab, OtherSampleSizesGiveNullAndRecordNothing) {
    Job job;
    tiff_test::DescribedEngine twelve(job);
    twelve.described().width = 4;
    twelve.described().height = 1;
    twelve.described().bits = 12;
    twelve.described().channels = 3;
    EXPECT_EQ(KEL_TransformTIFFCIELab::transform(job, &twelve), nullptr);
    EXPECT_EQ(KEL_TransformTIFFCIELab::transform(job, nullptr), nullptr);
    EXPECT_EQ(job.status().ext_code(), 0u);
}

}  // namespace
}  // namespace kel
