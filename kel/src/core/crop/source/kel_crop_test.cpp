/*
 * Runs crops over generated pictures and checks the engine that ends the chain, the output bytes,
 * and the status and live memory blocks left by a refusal. Pictures from gray(), coded() or
 * crop_test become a source engine, crop() or call() appends the operation, and the result is
 * inspected directly or drained to bytes. Expected bytes come from bit arithmetic or input slices
 * written out in the tests, and from numpy for the wider table. The first recorded error stays in
 * a Job, so the loops that read a Job's status build a new one for each case.
 */
#include "kel/src/core/crop/public/kel_crop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kel/src/core/crop/public/kel_cropheight.h"
#include "kel/src/core/crop/public/kel_cropheightengine.h"
#include "kel/src/core/crop/public/kel_cropqvrle.h"
#include "kel/src/core/crop/public/kel_cropqvrleengine.h"
#include "kel/src/core/crop/public/kel_cropwidth.h"
#include "kel/src/core/crop/public/kel_cropwidth1bitbs.h"
#include "kel/src/core/crop/public/kel_cropwidth1bitbsengine.h"
#include "kel/src/core/crop/public/kel_cropwidth1bitis.h"
#include "kel/src/core/crop/public/kel_cropwidth1bitisengine.h"
#include "kel/src/core/crop/public/kel_cropwidth8xnbits.h"
#include "kel/src/core/crop/public/kel_cropwidth8xnbitsengine.h"
#include "kel/src/core/crop/testing/kel_croptestchain.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using crop_test::Job;
using crop_test::Picture;

// The samples are unsigned integers at whatever depth and channel count is asked for, so with c =
// 3 the picture is not gray despite the name.
Picture gray(std::uint64_t w, std::uint64_t h, std::uint16_t bits = 8, std::uint16_t c = 1) {
    return crop_test::random_picture(w, h, bits, c, KEL_DataType::u_integer_id, 7);
}

// Only the code changes while the samples stay raw bytes. Such a picture therefore suits cases
// decided from the header, a full-size crop or a refusal, and not cases that would decode rows.
Picture coded(const KEL_EncodeType* code) {
    Picture p = gray(16, 8);
    p.code = code;
    return p;
}

KEL_Engine* crop(KEL_Manager& job, KEL_Engine* in, unsigned long x, unsigned long y,
                 unsigned long w, unsigned long h) {
    return KEL_Crop(job).engine(in, x, y, w, h);
}

// Only the last engine of the chain is checked by type. A case that cuts both ways, such as "width
// 10 at W - 4", ends in the width engine because rows are cut first; its expected height of 2
// shows that the row step ran as well.
TEST(Crop, BuildsOnlyTheStepsThatCut) {
    // The kind names the class expected at the end of the chain; itself means that no engine was
    // added.
    enum Kind { itself, height, width8, bs, is, qvrle };
    struct Case {
        const char* name;
        Picture picture;
        unsigned long x, y, w, h;
        Kind kind;
        std::uint64_t out_w, out_h;
    };
    // out_w and out_h are the sizes after clipping: 10 columns from column 16 of 20 leave 4, and
    // 99 rows from row 5 of 6 leave 1. For 1-bit pictures the first kept bit, x times channels,
    // decides between bs and is: with 3 channels x = 8 gives bit 24, a byte boundary, while x = 1
    // gives bit 3, inside a byte.
    const Case cases[] = {
        {"everything", gray(10, 6), 0, 0, 10, 6, itself, 10, 6},
        {"more than everything", gray(10, 6), 0, 0, 99, 99, itself, 10, 6},
        {"x 5 only", gray(10, 6), 5, 0, 99, 6, width8, 5, 6},
        {"y 5 only", gray(10, 6), 0, 5, 10, 99, height, 10, 1},
        {"width 10 at W - 4", gray(20, 6), 16, 1, 10, 2, width8, 4, 2},
        {"1-bit x 16 width 13", gray(40, 3, 1), 16, 0, 13, 3, bs, 13, 3},
        {"1-bit x 3 width 8", gray(40, 3, 1), 3, 0, 8, 3, is, 8, 3},
        {"3-channel 1-bit x 8", gray(40, 3, 1, 3), 8, 0, 5, 3, bs, 5, 3},
        {"3-channel 1-bit x 1", gray(40, 3, 1, 3), 1, 0, 5, 3, is, 5, 3},
        {"run-length everything", crop_test::run_length_picture(30, 2, {{}, {}}), 0, 0, 30, 2,
         itself, 30, 2},
        {"run-length x 1", crop_test::run_length_picture(30, 2, {{}, {}}), 1, 0, 30, 2, qvrle, 29,
         2},
        {"JPEG everything", coded(KEL_EncodeType::jpeg()), 0, 0, 16, 8, itself, 16, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job job;
        KEL_Engine* in = crop_test::source(job, c.picture);
        KEL_Engine* out = crop(job, in, c.x, c.y, c.w, c.h);
        ASSERT_NE(out, nullptr) << job.status().message();
        EXPECT_EQ(out->header()->width, c.out_w);
        EXPECT_EQ(out->header()->height, c.out_h);
        switch (c.kind) {
            case itself:
                // Pointer equality is the point here: a crop that removes nothing must hand back
                // its input. That is also why a JPEG source passes at full size, although both raw
                // crop steps refuse it once they have something to cut.
                EXPECT_EQ(out, in);
                break;
            case height:
                EXPECT_NE(dynamic_cast<KEL_CropHeightEngine*>(out), nullptr);
                break;
            case width8:
                EXPECT_NE(dynamic_cast<KEL_CropWidth8xNBitsEngine*>(out), nullptr);
                break;
            case bs:
                EXPECT_NE(dynamic_cast<KEL_CropWidth1BitBSEngine*>(out), nullptr);
                break;
            case is:
                EXPECT_NE(dynamic_cast<KEL_CropWidth1BitISEngine*>(out), nullptr);
                break;
            case qvrle:
                EXPECT_NE(dynamic_cast<KEL_CropQVRLEEngine*>(out), nullptr);
                break;
        }
    }
}

TEST(Crop, OneBitCutsOnAndInsideAByte) {
    // Every padding bit of the fixture is set.
    Picture p = gray(40, 2, 1);
    // The cast wraps the sum to 8 bits. As 37 is odd, the ten bytes still all differ, so a byte
    // taken from the wrong row or column shows up.
    for (std::size_t i = 0; i < p.samples.size(); ++i) {
        p.samples[i] = static_cast<unsigned char>(0x5B + 37 * i);
    }
    const auto on_byte =
        crop_test::run(p, [](KEL_Manager& j, KEL_Engine* in) { return crop(j, in, 16, 0, 13, 2); });
    // 13 one-bit columns take 2 bytes per row, the second only partly filled, which makes 4 bytes
    // for the two rows.
    ASSERT_EQ(on_byte.bytes.size(), 4u);
    // Input rows are 5 bytes apart (40 bits) and column 16 is the first bit of byte 2. The second
    // output byte holds the 13 - 8 = 5 remaining columns in its high bits, so 0xF8 keeps these and
    // demands zero padding: in row 0 the input byte 0xCA must come out as 0xC8.
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(on_byte.bytes[2 * row], p.samples[5 * row + 2]);
        EXPECT_EQ(on_byte.bytes[2 * row + 1], p.samples[5 * row + 3] & 0xF8);
    }
    const auto inside =
        crop_test::run(p, [](KEL_Manager& j, KEL_Engine* in) { return crop(j, in, 3, 0, 8, 2); });
    ASSERT_EQ(inside.bytes.size(), 2u);
    // With x = 3 an output byte is the low five bits of one input byte followed by the high three
    // bits of the next. In row 0, 0x5B and 0x80 give 0xD8 | 0x04 = 0xDC. The cast drops the bits
    // that the left shift pushes above the byte, since the arithmetic is done in int.
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(inside.bytes[row], static_cast<unsigned char>((p.samples[5 * row] << 3) |
                                                                (p.samples[5 * row + 1] >> 5)));
    }
}

TEST(Crop, MatchesNumpy) {
    struct Case {
        std::uint64_t w, h;
        std::uint16_t c, bits;
        const char* kind;
        unsigned long x, y, cw, ch;
    };
    const Case cases[] = {
        {37, 5, 3, 1, "u", 8, 1, 7, 3},      // 3-channel 1-bit on a byte boundary
        {37, 5, 3, 1, "u", 3, 0, 20, 5},     // inside a byte
        {37, 5, 3, 1, "u", 5, 2, 99, 99},    // clipped right and bottom
        {200, 3, 1, 1, "u", 13, 0, 150, 3},  // long shifted rows (the word loop and its tail)
        {200, 3, 1, 1, "u", 7, 1, 193, 9},   // shifted up to the last input byte
        {64, 2, 1, 1, "u", 9, 0, 55, 2},     // last output byte without a next input byte
        {23, 4, 3, 32, "f", 5, 1, 9, 2},     // float rows
        {23, 4, 1, 64, "f", 20, 3, 9, 9},    // double rows, clipped
        {19, 3, 4, 16, "s", 1, 0, 17, 3},   {19, 3, 2, 32, "u", 18, 2, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << "x" << c.c << " bits " << c.bits
                                          << " at " << c.x << "," << c.y);
        // The first letter of kind selects the sample type here, and the same string goes to numpy
        // below, so both sides read the bytes alike.
        const KEL_DataType* type = c.kind[0] == 'f'   ? KEL_DataType::floating_id
                                   : c.kind[0] == 's' ? KEL_DataType::s_integer_id
                                                      : KEL_DataType::u_integer_id;
        const Picture p = crop_test::random_picture(c.w, c.h, c.bits, c.c, type, c.x + 11);
        const auto out = crop_test::run(
            p, [&](KEL_Manager& j, KEL_Engine* in) { return crop(j, in, c.x, c.y, c.cw, c.ch); });
        ASSERT_EQ(out.status, 0u) << out.message;
        const std::string in_path = crop_test::scratch("crop.in");
        const std::string expected_path = crop_test::scratch("crop.expected");
        crop_test::write_file(in_path, p.samples);
        // The window is passed as requested, not clipped, so the expected file does not depend on
        // this library's clipping. For the 37x5 picture cut at 5,2 with size 99x99, the output has
        // to be 32 columns by 3 rows, or 12 bytes per row with three 1-bit channels.
        crop_test::numpy({"crop", in_path, expected_path, std::to_string(c.w), std::to_string(c.h),
                          std::to_string(c.c), std::to_string(c.bits), c.kind, std::to_string(c.x),
                          std::to_string(c.y), std::to_string(c.cw), std::to_string(c.ch)});
        EXPECT_EQ(out.bytes, crop_test::read_file(expected_path));
    }
}

TEST(Crop, SkippingTheFirstRowMovesTheWindowStart) {
    const Picture p = gray(4, 10);
    // At y = 0 no rows lie above the window; at y = 2 the skipped row comes on top of two that are
    // dropped anyway.
    for (unsigned long y : {0ul, 2ul}) {
        SCOPED_TRACE(y);
        Job job;
        KEL_Engine* rows = KEL_CropHeight(job).engine(crop_test::source(job, p), y, 4);
        ASSERT_NE(rows, nullptr);
        // The skip has to come before the output is drained, as it is the window's start that
        // moves. For y = 2 the window of rows 2 to 5 shrinks to rows 3 to 5, which are bytes 12 to
        // 23 of these 4-byte rows.
        ASSERT_TRUE(rows->skip());
        const auto out = crop_test::drain(job, rows);
        // Input rows y + 1 to y + 3: one row fewer, the same last row.
        const std::vector<unsigned char> expected(p.samples.begin() + 4 * (y + 1),
                                                  p.samples.begin() + 4 * (y + 4));
        EXPECT_EQ(out.bytes, expected);
    }
}

TEST(Crop, ARawSourceEndingInsideTheWindowIsAnError) {
    Picture p = gray(4, 10);
    p.samples.resize(4 * 5);  // the header promises 10 rows, the bytes hold 5
    const auto out = crop_test::run(
        p, [](KEL_Manager& j, KEL_Engine* in) { return KEL_CropHeight(j).engine(in, 2, 6); });
    // The source's own report is the first error and stays; only the rows there come out.
    EXPECT_EQ(out.status, KEL_ERROR_INVALID_DATA);
    EXPECT_EQ(out.message, "KEL_ByteArrayDstBuffer::src_get()");
    // The window asks for rows 2 to 7 but the bytes end after row 4, so rows 2 to 4 are expected:
    // bytes 8 to 19.
    EXPECT_EQ(out.bytes, std::vector<unsigned char>(p.samples.begin() + 8, p.samples.end()));
}

// The value null is not an operation: it marks the refusal case in which crop() is called with a
// null input.
enum class Op { crop, height, width, bs, is, eight, qvrle, null };

// One call that must fail: the operation with its window, then the status code, message and source
// file name it has to record. An operation ignores the window fields it does not take.
struct Refusal {
    const char* name;
    Picture picture;
    Op op;
    unsigned long x, y, w, h;
    unsigned int code;
    const char* message;
    const char* file;
};

// Reaches the creators below KEL_Crop directly, so a test can pair an engine with a layout that
// the normal selection would not give it, such as the byte-boundary engine with x = 3.
KEL_Engine* call(Op op, KEL_Manager& job, KEL_Engine* in, const Refusal& c) {
    switch (op) {
        case Op::crop:
            return crop(job, in, c.x, c.y, c.w, c.h);
        case Op::height:
            return KEL_CropHeight(job).engine(in, c.y, c.h);
        case Op::width:
            return KEL_CropWidth(job).engine(in, c.x, c.w);
        case Op::bs:
            return KEL_CropWidth1BitBS(job).engine(in, c.x, c.w);
        case Op::is:
            return KEL_CropWidth1BitIS(job).engine(in, c.x, c.w);
        case Op::eight:
            return KEL_CropWidth8xNBits(job).engine(in, c.x, c.w);
        case Op::qvrle:
            // These casts would silently drop high bits. The cases with an offset of 1ul << 32
            // therefore go through Op::crop, where the range check sees the full unsigned long.
            return KEL_CropQVRLE(job).engine(in, static_cast<unsigned>(c.x),
                                             static_cast<unsigned>(c.y), static_cast<unsigned>(c.w),
                                             static_cast<unsigned>(c.h));
        case Op::null:
            break;
    }
    return nullptr;
}

std::vector<Refusal> refusals() {
    const unsigned invalid = KEL_ERROR_INVALID_PARAM;
    const unsigned unsupported = KEL_ERROR_NOT_SUPPORTED;
    const Picture rle = crop_test::run_length_picture(30, 2, {{}, {}});
    const Picture g = gray(10, 6);
    const Picture bit = gray(40, 3, 1);
    // The message and file belong to the step that refuses first, which depends on what is cut.
    // JPEG with y = 5 stops in the height engine; with x = 5 and all rows kept, the height step
    // has nothing to do and the line engine underneath the width crop refuses. When the height
    // step fails, KEL_Crop still calls the width crop with null, and the expected text shows that
    // this second refusal must not replace the first.
    return {
        {"height 0", g, Op::crop, 0, 1, 10, 0, invalid, "KEL_CropHeightEngine::initiate()",
         "kel_cropheightengine.cpp"},
        {"y = H", g, Op::crop, 0, 6, 10, 1, invalid, "KEL_CropHeightEngine::initiate()",
         "kel_cropheightengine.cpp"},
        {"JPEG with y 5", coded(KEL_EncodeType::jpeg()), Op::crop, 0, 5, 16, 8, unsupported,
         "KEL_CropHeightEngine::initiate()", "kel_cropheightengine.cpp"},
        {"JPEG with x 5", coded(KEL_EncodeType::jpeg()), Op::crop, 5, 0, 16, 8, unsupported,
         "KEL_ProcessLineToLineEngine::initiate()", "kel_processengine.cpp"},
        {"4-bit rows", gray(10, 6, 4), Op::crop, 0, 1, 10, 2, unsupported,
         "KEL_CropHeightEngine::initiate()", "kel_cropheightengine.cpp"},
        {"x = W", g, Op::crop, 10, 0, 10, 6, invalid, "KEL_CropWidthEngine::initiate()",
         "kel_cropwidthengine.cpp"},
        {"width 0", g, Op::crop, 1, 0, 0, 6, invalid, "KEL_CropWidthEngine::initiate()",
         "kel_cropwidthengine.cpp"},
        {"4-bit width crop", gray(10, 6, 4), Op::width, 1, 0, 3, 6, unsupported,
         "KEL_CropWidth8xNBitsEngine::initiate()", "kel_cropwidth8xnbitsengine.cpp"},
        {"whole-byte engine on 1-bit rows", bit, Op::eight, 1, 0, 3, 3, unsupported,
         "KEL_CropWidth8xNBitsEngine::initiate()", "kel_cropwidth8xnbitsengine.cpp"},
        {"1-bit engine on 8-bit rows", g, Op::bs, 1, 0, 3, 6, unsupported,
         "KEL_CropWidth1BitEngine::initiate()", "kel_cropwidth1bitengine.cpp"},
        {"byte-boundary engine inside a byte", bit, Op::bs, 3, 0, 8, 3, unsupported,
         "KEL_CropWidth1BitBSEngine::initiate()", "kel_cropwidth1bitbsengine.cpp"},
        {"shifting engine on a byte boundary", bit, Op::is, 8, 0, 8, 3, unsupported,
         "KEL_CropWidth1BitISEngine::initiate()", "kel_cropwidth1bitisengine.cpp"},
        {"run-length x past 32 bits", rle, Op::crop, 1ul << 32, 0, 1, 1, unsupported,
         "KEL_Crop::engine()", "kel_crop.cpp"},
        {"run-length y past 32 bits", rle, Op::crop, 0, 1ul << 32, 1, 1, unsupported,
         "KEL_Crop::engine()", "kel_crop.cpp"},
        {"run-length x = W", rle, Op::crop, 30, 0, 1, 1, invalid, "KEL_CropQVRLEEngine::initiate()",
         "kel_cropqvrleengine.cpp"},
        {"run-length y = H", rle, Op::crop, 0, 2, 1, 1, invalid, "KEL_CropQVRLEEngine::initiate()",
         "kel_cropqvrleengine.cpp"},
        {"run-length width 0", rle, Op::crop, 1, 0, 0, 1, invalid,
         "KEL_CropQVRLEEngine::initiate()", "kel_cropqvrleengine.cpp"},
        {"run-length height 0", rle, Op::crop, 1, 0, 1, 0, invalid,
         "KEL_CropQVRLEEngine::initiate()", "kel_cropqvrleengine.cpp"},
        {"run-length crop of raw rows", bit, Op::qvrle, 1, 0, 1, 1, unsupported,
         "KEL_CropQVRLEEngine::initiate()", "kel_cropqvrleengine.cpp"},
        {"null input", g, Op::null, 0, 0, 0, 0, invalid, "KEL_Crop::engine()", "kel_crop.cpp"},
    };
}

TEST(Crop, RefusalsRecordTheirStatusAndLeaveNothingBehind) {
    for (const Refusal& c : refusals()) {
        SCOPED_TRACE(c.name);
        Job job;
        KEL_Engine* in = crop_test::source(job, c.picture);
        ASSERT_NE(in, nullptr);
        // Counted once the source exists, so the comparison at the end covers just what the
        // refused call allocated. A reader, buffer or engine that was not released would raise the
        // count.
        const long blocks = job.memory_manager().live_blocks();
        // For Op::null the source is built but not used; the null pointer goes in as the input
        // instead.
        EXPECT_EQ(c.op == Op::null ? crop(job, nullptr, 0, 0, 1, 1) : call(c.op, job, in, c),
                  nullptr);
        EXPECT_EQ(job.status().ext_code(), c.code);
        EXPECT_STREQ(job.status().message(), c.message);
        // The expected names carry no directory, while the recording code passes __FILE__, so
        // file_name() has to yield the bare name even when the build compiles with paths.
        EXPECT_EQ(std::string(job.status().file_name()), c.file);
        EXPECT_EQ(job.memory_manager().live_blocks(), blocks);
    }
}

// Each creator must notice the null input itself, before reading its header, and report under its
// own name instead of leaving that to an engine.
TEST(Crop, EveryOperationRefusesANullInputWithItsOwnText) {
    struct Case {
        Op op;
        const char* message;
    };
    const Case cases[] = {
        {Op::crop, "KEL_Crop::engine()"},          {Op::height, "KEL_CropHeight::engine()"},
        {Op::width, "KEL_CropWidth::engine()"},    {Op::bs, "KEL_CropWidth1BitBS::engine()"},
        {Op::is, "KEL_CropWidth1BitIS::engine()"}, {Op::eight, "KEL_CropWidth8xNBits::engine()"},
        {Op::qvrle, "KEL_CropQVRLE::engine()"},
    };
    // call() reads only the window from this value. The window is a valid 1x1 size at 1,1, and the
    // picture and the expected status fields go unused.
    const Refusal args{"", gray(1, 1), Op::null, 1, 1, 1, 1, 0, "", ""};
    for (const Case& c : cases) {
        // A Job shared between the cases would keep the first operation's message and fail the
        // comparisons after it.
        Job job;
        EXPECT_EQ(call(c.op, job, nullptr, args), nullptr);
        EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
        EXPECT_STREQ(job.status().message(), c.message);
    }
}

}  // namespace
}  // namespace kel
