// The shifts' named cases, their route choice and their refusals.
#include <gtest/gtest.h>

#include <string>

#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/shiftdata/public/kel_shiftdata.h"
#include "kel/src/core/shiftdata/public/kel_shiftdatanl.h"
#include "kel/src/core/shiftdata/public/kel_shiftdatanlengine.h"
#include "kel/src/core/shiftdata/public/kel_shiftdatawl.h"
#include "kel/src/core/shiftdata/public/kel_shiftdatawlengine.h"
#include "kel/src/core/shiftdata/testing/kel_shifttesting.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using namespace shift_test;

// A chain source described by header (bytes enough for it), never run.
KEL_Engine* source_of(KEL_Manager& job, const KEL_Header& header) {
    // Static, so the bytes outlive every engine that was given a pointer to them.
    static const std::vector<std::uint8_t> bytes(4096);
    return KEL_ReadByteArray(job).engine(header, bytes.data(), bytes.size(), nullptr);
}

enum class Built { plain, clipping };

struct Case {
    Kind from;
    Kind to;
    short shift;
    bool limit;
    Built built;
    // in and out pair up by index, and the in values must fit from.
    std::vector<std::int64_t> in;
    std::vector<std::int64_t> out;
};

// Values alone would not show a wrong route, since the clipping engine gives the same results
// where nothing leaves the range, so the engine's base class is checked too.
TEST(ShiftCases, SamplesAndEngineBuilt) {
    // Halves go away from zero: u16 to u8 by -8 takes 383 to (383 + 128) >> 8 = 1 and 384 to 2,
    // and 65535 to 256, which is clamped to 255 or wraps to 0. By -9 the largest result is 128, so
    // even with limit the wrapping engine is built.
    const Case cases[] = {
        // Clipping.
        {u8, s8, 0, true, Built::clipping, {200, 127, 0}, {127, 127, 0}},
        {u8, u16, 8, true, Built::plain, {255, 127, 1}, {65280, 32512, 256}},
        {u8, u16, 9, true, Built::clipping, {255, 127}, {65535, 65024}},
        {u16, u8, -8, true, Built::clipping, {65535, 127, 128, 383, 384}, {255, 0, 1, 1, 2}},
        {u16, u8, -9, true, Built::plain, {65535, 255, 256}, {128, 0, 1}},
        {s16,
         s8,
         -8,
         true,
         Built::clipping,
         {32767, -32768, -128, 128, -129, -127, 127},
         {127, -128, -1, 1, -1, 0, 0}},
        {s8, u8, 0, true, Built::clipping, {-5, 100}, {0, 100}},
        {s32,
         s32,
         31,
         true,
         Built::clipping,
         {1, 0, -1, -2},
         {2147483647, 0, -2147483648, -2147483648}},
        {u32, u32, 1, true, Built::clipping, {2147483647, 2147483648}, {4294967294, 4294967295}},
        {s32, u32, -1, true, Built::clipping, {2147483647, 3, 1, -7}, {1073741824, 2, 1, 0}},
        {s32, s16, -1, true, Built::clipping, {2147483647, -3, 3, -1}, {32767, -2, 2, -1}},
        // Without clipping results wrap into the target width.
        {u16, u8, 0, false, Built::plain, {0x1234}, {0x34}},
        {s8, u8, 0, false, Built::plain, {-1}, {255}},
        {s8, u16, 0, false, Built::plain, {-1}, {65535}},
        {s8, s16, 0, false, Built::plain, {-1}, {-1}},
        {u8, u8, 1, false, Built::plain, {200}, {144}},
        {s8, s8, 1, false, Built::plain, {127}, {-2}},
        {u8, u32, 31, false, Built::plain, {255}, {0x80000000}},
        {u8, u8, -1, false, Built::plain, {255, 1}, {128, 1}},
        {u8, u8, -2, false, Built::plain, {2, 6}, {1, 2}},
        {s8, s8, -1, false, Built::plain, {-1, -3}, {-1, -2}},
        {s8, s8, -2, false, Built::plain, {-2, -5, -6}, {-1, -1, -2}},
        {s32, s32, -31, false, Built::plain, {-1}, {0}},
        {u16, u8, -8, false, Built::plain, {65535, 65407}, {0, 255}},
        {s16, s8, -8, false, Built::plain, {32767}, {-128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from.bits << (c.from.is_unsigned ? "u" : "s")
                                          << " -> " << c.to.bits << (c.to.is_unsigned ? "u" : "s")
                                          << " shift " << c.shift << " limit " << c.limit);
        // Two flags, since a null engine or the source itself is neither plain nor clipping.
        bool plain = false;
        bool clipping = false;
        const Output out = run_row(c.in, c.from, c.to, [&](KEL_Manager& job, KEL_Engine* p) {
            KEL_Engine* e = KEL_ShiftData(job).engine(p, c.to.type(), c.to.bits, c.shift, c.limit);
            plain = dynamic_cast<KEL_ShiftDataNLEngineBase*>(e) != nullptr;
            clipping = dynamic_cast<KEL_ShiftDataWLEngineBase*>(e) != nullptr;
            return e;
        });
        EXPECT_EQ(out.status, 0u) << out.message;
        EXPECT_EQ(plain, c.built == Built::plain);
        EXPECT_EQ(clipping, c.built == Built::clipping);
        EXPECT_EQ(out.values, c.out);
    }
}

TEST(ShiftCases, ThreeChannelRowsChangeWidth) {
    // Width 3 with 3 channels from 8 to 16 bits: 9 bytes in, 18 out per row.
    codec_test::Job job;
    KEL_Header header(job);
    codec_test::describe(header, 3, 2, 8, 3, KEL_EncodeType::raw());
    std::vector<std::uint8_t> in(18);
    for (std::size_t i = 0; i < in.size(); ++i) {
        // The largest sample is 17 * 13 = 221, so no value wraps in the byte.
        in[i] = static_cast<std::uint8_t>(i * 13);
    }
    const codec_test::Result r =
        codec_test::run(job, header, in, [](KEL_Manager& m, KEL_Engine* p) {
            // 221 * 256 = 56576 still fits 16 bits, so shifting without clipping loses nothing.
            return KEL_ShiftData(m).engine(p, KEL_DataType::u_integer_id, 16, 8, false);
        });
    // 2 rows of 9 samples at 2 bytes each.
    ASSERT_EQ(r.bytes.size(), 36u);
    EXPECT_EQ(
        unpack(r.bytes, u16),
        std::vector<std::int64_t>({0, 3328, 6656, 9984, 13312, 16640, 19968, 23296, 26624, 29952,
                                   33280, 36608, 39936, 43264, 46592, 49920, 53248, 56576}));
}

// Both headers describe samples the shift engines do not accept, 1-bit and floating ones. They
// pass because shift 0 with equal bits and type returns previous without building an engine.
TEST(ShiftCases, UnchangedRequestReturnsTheSourceWhateverItHolds) {
    codec_test::Job job;
    KEL_Header header(job);
    codec_test::describe(header, 8, 1, 1, 1, KEL_EncodeType::raw());
    KEL_Engine* one_bit = source_of(job, header);
    ASSERT_NE(one_bit, nullptr);
    for (const bool limit : {false, true}) {
        EXPECT_EQ(KEL_ShiftData(job).engine(one_bit, KEL_DataType::u_integer_id, 1, 0, limit),
                  one_bit);
    }
    KEL_Header floating(job);
    codec_test::describe(floating, 8, 1, 32, 1, KEL_EncodeType::raw());
    // describe gets no data type in this call, so it is set afterwards; it has to equal the
    // requested type for the source to come back.
    floating.data_type(KEL_DataType::floating_id);
    KEL_Engine* real = source_of(job, floating);
    ASSERT_NE(real, nullptr);
    for (const bool limit : {false, true}) {
        EXPECT_EQ(KEL_ShiftData(job).engine(real, KEL_DataType::floating_id, 32, 0, limit), real);
    }
    // One job serves all four calls, so a status recorded by any of them would show here.
    EXPECT_EQ(job.status().ext_code(), 0u);
}

// Pins the shift where the answer changes: each row expects false at last_plain and true one step
// higher.
TEST(ShiftRoute, NeedClipSpareBits) {
    codec_test::Job job;
    KEL_Header header(job);
    struct Row {
        Kind from;
        Kind to;
        short last_plain;  // the largest shift that needs no clipping
    };
    // u8 to u16 by 8 reaches 255 * 256 = 65280 and by 9 would reach 130560. u8 to s16 stops at 7,
    // with 32640 under 32767. u16 to u8 needs -9, because at -8 rounding lifts 65535 to 256. s8 to
    // s32 by 24 takes -128 exactly to -2147483648.
    const Row rows[] = {{u8, u16, 8}, {u8, s16, 7},  {u16, u8, -9}, {u8, u8, -1},
                        {u8, s8, -2}, {s16, s8, -9}, {s8, s32, 24}, {u32, u32, -1}};
    for (const Row& row : rows) {
        // One header serves all rows, so both depth and data type are written each time.
        header.bits = static_cast<std::uint16_t>(row.from.bits);
        header.data_type(row.from.type());
        unsigned char sign_case = 9;
        EXPECT_FALSE(KEL_ShiftDataWL::need_clip(&header, row.to.type(), row.to.bits, row.last_plain,
                                                sign_case));
        EXPECT_TRUE(KEL_ShiftDataWL::need_clip(&header, row.to.type(), row.to.bits,
                                               static_cast<short>(row.last_plain + 1), sign_case));
    }
    // A signed source into u_integer clips whatever the shift.
    header.bits = 8;
    header.data_type(KEL_DataType::s_integer_id);
    unsigned char sign_case = 9;
    // At -31 each 8-bit sample rounds to 0, which would fit, so the answer comes from the types
    // alone.
    EXPECT_TRUE(
        KEL_ShiftDataWL::need_clip(&header, KEL_DataType::u_integer_id, 32, -31, sign_case));
    EXPECT_EQ(sign_case, 1);
    // A null target counts as not u_integer.
    EXPECT_FALSE(KEL_ShiftDataWL::need_clip(&header, nullptr, 16, 8, sign_case));
    EXPECT_EQ(sign_case, 2);
}

// One request that must fail, with the status, function name and position it has to record.
struct Refusal {
    const char* what;
    Kind from;
    const KEL_DataType* source_type;  // null: from.type()
    bool palette;
    const KEL_DataType* type;
    unsigned short bits;
    short shift;
    bool limit;
    unsigned status;
    const char* message;
    const char* file;
    unsigned line;
};

TEST(ShiftStatus, RefusalsNameTheirFunctionFileAndLine) {
    const KEL_DataType* u = KEL_DataType::u_integer_id;
    const KEL_DataType* f = KEL_DataType::floating_id;
    const char* wl = "KEL_ShiftDataWLEngine::initiate()";
    const char* nl = "KEL_ShiftDataNLEngine::initiate()";
    const char* wl_file = "kel_shiftdatawlengine.cpp";
    const char* nl_file = "kel_shiftdatanlengine.cpp";
    // Which engine refuses depends on need_clip, so several clipping cases shift by 9 into 16
    // bits, where u8 255 * 512 = 130560 leaves the range. The last case has shift 0, which fits,
    // so the wrapping engine refuses although limit is set. Target bits 12 selects a 32-bit sample
    // type, so an engine is made and its initiation turns the request down.
    const Refusal cases[] = {
        {"floating source", s32, f, false, u, 8, 0, true, 0x81000000, wl, wl_file, 389},
        {"palette source", u8, nullptr, true, u, 16, 9, true, 0x81000000, wl, wl_file, 389},
        {"target bits 12", u16, nullptr, false, u, 12, 0, true, 0x81000000, wl, wl_file, 397},
        {"floating target", u8, nullptr, false, f, 16, 9, true, 0x81000000, wl, wl_file, 404},
        {"null target", s8, nullptr, false, nullptr, 16, 9, true, 0x81000000, wl, wl_file, 404},
        {"shift 32", u8, nullptr, false, u, 16, 32, true, 0x80800000, wl, wl_file, 411},
        {"floating source", s32, f, false, u, 8, 0, false, 0x81000000, nl, nl_file, 184},
        {"target bits 12", u16, nullptr, false, u, 12, 0, false, 0x81000000, nl, nl_file, 192},
        {"null target", u8, nullptr, false, nullptr, 16, 0, false, 0x81000000, nl, nl_file, 199},
        {"shift -32", u16, nullptr, false, u, 8, -32, false, 0x80800000, nl, nl_file, 206},
        {"plain route of the clipping shift", u8, nullptr, false, nullptr, 16, 0, true, 0x81000000,
         nl, nl_file, 199},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.limit ? " with clipping" : " without"));
        // A fresh job for each case, so that the status read at the end comes from this request.
        codec_test::Job job;
        KEL_Header header(job);
        codec_test::describe(header, 4, 1, static_cast<std::uint16_t>(c.from.bits), 1,
                             KEL_EncodeType::raw());
        header.data_type(c.source_type != nullptr ? c.source_type : c.from.type());
        if (c.palette) {
            ASSERT_TRUE(codec_test::two_entry_palette(header));
        }
        KEL_Engine* source = source_of(job, header);
        // The source itself must be accepted, so that a null below comes from the shift.
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(KEL_ShiftData(job).engine(source, c.type, c.bits, c.shift, c.limit), nullptr);
        EXPECT_EQ(job.status().ext_code(), c.status);
        EXPECT_STREQ(job.status().message(), c.message);
        EXPECT_STREQ(job.status().file_name(), c.file);
        EXPECT_EQ(job.status().file_line(), c.line);
    }
}

// A null previous is refused by the creator's engine() before any shift engine exists, so the
// message names engine() and not initiate() as in the cases above.
TEST(ShiftStatus, MissingSourceOrHeader) {
    for (const bool limit : {false, true}) {
        codec_test::Job job;
        EXPECT_EQ(KEL_ShiftData(job).engine(nullptr, KEL_DataType::u_integer_id, 8, 1, limit),
                  nullptr);
        EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
        // Both creators record the same status, so the names tell which one was asked. The
        // position is compared for the clipping route only.
        if (limit) {
            EXPECT_STREQ(job.status().message(), "KEL_ShiftDataWL::engine()");
            EXPECT_STREQ(job.status().file_name(), "kel_shiftdatawl.cpp");
            EXPECT_EQ(job.status().file_line(), 54u);
        } else {
            EXPECT_STREQ(job.status().message(), "KEL_ShiftDataNL::engine()");
            EXPECT_STREQ(job.status().file_name(), "kel_shiftdatanl.cpp");
        }
    }
}

}  // namespace
}  // namespace kel
