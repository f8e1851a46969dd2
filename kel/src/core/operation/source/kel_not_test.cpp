// Inversion of raw rows and its refusals.
#include "kel/src/core/operation/public/kel_not.h"

#include <gtest/gtest.h>

#include "kel/src/core/codec/testing/kel_codectest.h"
#include "kel/src/core/operation/public/kel_notqvrle.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using codec_test::Job;

// Runs a single KEL_Not over bytes laid out as header says. The job stays with the caller, so
// header and operation share one manager.
codec_test::Result invert(Job& job, const KEL_Header& header,
                          const std::vector<std::uint8_t>& bytes) {
    return codec_test::run(job, header, bytes,
                           [](KEL_Manager& m, KEL_Engine* p) { return KEL_Not(m).engine(p); });
}

// Each sample is inverted on its own: 8-bit 128 gives 255 - 128 = 127, and the three channels of a
// pixel do not mix. A 16-bit sample is stored low byte first, so 34 12 becomes CB ED, which reads
// as 0xEDCB.
TEST(NotRaw, SamplesBecomeTheirMaximumMinusThemselves) {
    struct Case {
        std::uint16_t bits;
        std::uint16_t channels;
        std::uint64_t width;
        std::uint64_t height;
        std::vector<std::uint8_t> in;
        std::vector<std::uint8_t> out;
    };
    const Case cases[] = {
        {8, 1, 3, 1, {0, 128, 255}, {255, 127, 0}},
        {16, 1, 2, 1, {0x34, 0x12, 0xFF, 0x00}, {0xCB, 0xED, 0x00, 0xFF}},  // 0x1234 -> 0xEDCB
        {8, 3, 2, 1, {1, 2, 3, 250, 251, 252}, {254, 253, 252, 5, 4, 3}},
        // Width 10 with its fill bits set: the memory sink keeps only the pixels.
        {1, 1, 10, 2, {0xA5, 0x7F, 0x00, 0xFF}, {0x5A, 0x80, 0xFF, 0x00}},
    };
    for (const Case& c : cases) {
        Job job;
        KEL_Header header(job);
        codec_test::describe(header, c.width, c.height, c.bits, c.channels, KEL_EncodeType::raw());
        const codec_test::Result r = invert(job, header, c.in);
        EXPECT_EQ(r.status, 0u) << r.message;
        EXPECT_EQ(r.bytes, c.out) << c.bits << " bits";
    }
}

// Chains two inversions in one job, the second reading what the first produces. A row is 37 x 3 x
// 2 = 222 bytes, so the nine rows hold 1998 bytes.
TEST(NotRaw, TwiceGivesTheInputBack) {
    Job job;
    KEL_Header header(job);
    codec_test::describe(header, 37, 9, 16, 3, KEL_EncodeType::raw());
    std::vector<std::uint8_t> in(37 * 9 * 6);
    // i * 7 alone repeats every 256 bytes; i >> 3 adds 32 over that distance, so the pattern does
    // not repeat within the 1998 bytes and a misplaced row would show.
    for (std::size_t i = 0; i < in.size(); ++i) {
        in[i] = static_cast<std::uint8_t>(i * 7 + (i >> 3));
    }
    const codec_test::Result r = codec_test::run(
        job, header, in,
        [](KEL_Manager& m, KEL_Engine* p) { return KEL_Not(m).engine(KEL_Not(m).engine(p)); });
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(r.bytes, in);
}

// Each case breaks one condition, and the message tells which initiate refused it. JPEG is stopped
// by the base class, because KEL_OpNotEngine runs that initiate before its own format check.
TEST(NotRaw, RefusedInputsNameTheirCheck) {
    struct Case {
        const char* what;
        std::uint16_t bits;
        std::uint16_t channels;
        const KEL_DataType* type;
        const KEL_EncodeType* code;
        bool palette;
        // Calls KEL_NotQVRLE directly. KEL_Not would send a raw header to the other engine, so
        // only this way does a raw source reach the run-length check.
        bool run_length_operation;
        unsigned status;
        const char* message;
    };
    const KEL_DataType* u = KEL_DataType::u_integer_id;
    const KEL_EncodeType* raw = KEL_EncodeType::raw();
    const KEL_EncodeType* rle = KEL_EncodeType::qv_rle();
    const char* raw_engine = "KEL_OpNotEngine::initiate()";
    const char* rle_engine = "KEL_NotQVRLEEngine::initiate()";
    const Case cases[] = {
        {"s8", 8, 1, KEL_DataType::s_integer_id, raw, false, false, 0x81000000, raw_engine},
        {"4-bit", 4, 1, u, raw, false, false, 0x81000000, raw_engine},
        {"32-bit", 32, 1, u, raw, false, false, 0x81000000, raw_engine},
        {"palette", 8, 1, u, raw, true, false, 0x81000000, raw_engine},
        {"jpeg", 8, 1, u, KEL_EncodeType::jpeg(), false, false, 0x81000000,
         "KEL_ProcessLineToLineEngine::initiate()"},
        {"raw into the run-length operation", 1, 1, u, raw, false, true, 0x81000000, rle_engine},
        {"8-bit run-length", 8, 1, u, rle, false, false, 0x81000000, rle_engine},
        {"two-channel run-length", 1, 2, u, rle, false, true, 0x81000000, rle_engine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Job job;
        KEL_Header header(job);
        codec_test::describe(header, 16, 2, c.bits, c.channels, c.code);
        header.data_type(c.type);
        if (c.channels == 2) {
            header.color_type(KEL_ColorType::none());
        }
        // Everything else in this case is a valid 8-bit raw image, so the palette alone causes the
        // refusal.
        if (c.palette) {
            ASSERT_TRUE(codec_test::two_entry_palette(header));
        }
        const bool rle_op = c.run_length_operation;
        // The largest raw case, 16 x 2 pixels of 32 bits, needs 128 bytes, so 4096 rules out a
        // short input as the cause of a failure.
        const codec_test::Result r = codec_test::run(
            job, header, std::vector<std::uint8_t>(4096), [rle_op](KEL_Manager& m, KEL_Engine* p) {
                return rle_op ? KEL_NotQVRLE(m).engine(p) : KEL_Not(m).engine(p);
            });
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.message, c.message);
        // Initiation fails before a row is processed, so nothing may reach the sink.
        EXPECT_TRUE(r.bytes.empty());
    }
}

// A null source is refused by both fronts, each under its own name. The line number 47 is a
// constant in kel_not.cpp, so it holds when code there moves.
TEST(NotRaw, MissingSourceOrHeader) {
    Job job;
    EXPECT_EQ(KEL_Not(job).engine(nullptr), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    EXPECT_STREQ(job.status().message(), "KEL_Not::engine()");
    EXPECT_STREQ(job.status().file_name(), "kel_not.cpp");
    EXPECT_EQ(job.status().file_line(), 47u);
    // A fresh job, so the message read below can only come from KEL_NotQVRLE.
    Job other;
    EXPECT_EQ(KEL_NotQVRLE(other).engine(nullptr), nullptr);
    EXPECT_STREQ(other.status().message(), "KEL_NotQVRLE::engine()");
}

}  // namespace
}  // namespace kel
