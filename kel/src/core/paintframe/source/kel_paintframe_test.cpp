/*
 * Tests the frame painter from its public classes down to the engines they attach. Painted images
 * are compared with a NumPy run or with bytes worked out by hand, and refused calls are checked
 * for their null result, status code and message. The message matters because several checks share
 * a code and only the name tells which one refused. Many tests also count live blocks before and
 * after a refusal, to show that it left nothing allocated.
 */
#include "kel/src/core/paintframe/public/kel_paintframe.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "kel/src/core/crop/testing/kel_croptestchain.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/paintframe/public/kel_paintframe1.h"
#include "kel/src/core/paintframe/public/kel_paintframe1engine.h"
#include "kel/src/core/paintframe/public/kel_paintframe8xnbits.h"
#include "kel/src/core/paintframe/public/kel_paintframe8xnbitsengine_templ.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using crop_test::Job;
using crop_test::Picture;

// The seed comes from the size alone, so the same arguments give the same samples on each run and
// a failing case can be repeated.
Picture picture(std::uint64_t w, std::uint64_t h, std::uint16_t bits, std::uint16_t c,
                const KEL_DataType* type = KEL_DataType::u_integer_id) {
    return crop_test::random_picture(w, h, bits, c, type, static_cast<unsigned>(w * 31 + h));
}

// Builds the colour in the job's own memory, in list order, which is channel order for the
// engines.
template <class V>
KEL_Vector<V> values(KEL_Manager& job, std::initializer_list<V> list) {
    KEL_Vector<V> v(job);
    for (V x : list) {
        v.push_back(x);
    }
    return v;
}

// The value is given four times so that one helper serves images of up to four channels; surplus
// values are allowed, and 1-bit images use just the first.
crop_test::Output paint(const Picture& p, unsigned long top, unsigned long bottom,
                        unsigned long left, unsigned long right, unsigned int value) {
    return crop_test::run(p, [&](KEL_Manager& job, KEL_Engine* in) {
        return KEL_PaintFrame(job).engine(in, top, bottom, left, right,
                                          values<unsigned int>(job, {value, value, value, value}));
    });
}

TEST(PaintFrame, MatchesNumpy) {
    struct Case {
        std::uint64_t w, h;
        std::uint16_t bits, c;
        unsigned long top, bottom, left, right;
        unsigned int value;
    };
    // The 1-bit rows cover the mask cases: edges inside a byte, edges on byte borders, and right 0
    // with and without padding bits. For 21 pixels and right 0, the edge falls at bit 5 of byte 2,
    // so the three padding bits are painted as well.
    const Case cases[] = {
        {10, 8, 8, 3, 2, 2, 3, 3, 255},  // the RGB example
        {20, 3, 1, 1, 1, 1, 3, 5, 0},    // 1-bit, colour 0
        {24, 3, 1, 1, 1, 1, 8, 8, 255},  // whole edge bytes
        {16, 4, 1, 1, 1, 0, 0, 0, 255},  // top only, nothing beyond a row
        {21, 5, 1, 1, 0, 2, 0, 0, 1},    // right 0: the last byte's padding takes the fill
        {13, 4, 1, 1, 0, 0, 6, 5, 7},    // both edges in one byte
        {37, 9, 16, 1, 3, 1, 2, 9, 40000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.w << "x" << c.h << " bits " << c.bits << " frame " << c.top << "/"
                     << c.bottom << "/" << c.left << "/" << c.right);
        const Picture p = picture(c.w, c.h, c.bits, c.c);
        const auto out = paint(p, c.top, c.bottom, c.left, c.right, c.value);
        ASSERT_EQ(out.status, 0u) << out.message;
        // The names are the same for each case, so a case overwrites the files of the one before
        // it and must read its result before the next begins.
        const std::string in = crop_test::scratch("frame.in");
        const std::string expected = crop_test::scratch("frame.expected");
        crop_test::write_file(in, p.samples);
        std::vector<std::string> args = {"frame", in, expected};
        // The script reads these by position: size, channels, bits, the four widths in the order
        // top, bottom, left, right, and then the value.
        for (unsigned long v : {c.w, c.h, std::uint64_t{c.c}, std::uint64_t{c.bits}, c.top,
                                c.bottom, c.left, c.right, std::uint64_t{c.value}}) {
            args.push_back(std::to_string(v));
        }
        crop_test::numpy(args);
        EXPECT_EQ(out.bytes, crop_test::read_file(expected));
    }
}

TEST(PaintFrame, OneBitMiddleRowsOfTheExamples) {
    Picture p = picture(20, 3, 1, 1);
    // A fixed pattern makes the masked results predictable: 0xB7 is 10110111 in binary, so neither
    // edge byte is all zeros or all ones before painting.
    p.samples.assign(p.samples.size(), 0xB7);
    auto out = paint(p, 1, 1, 3, 5, 0);
    // Twenty 1-bit pixels take 3 bytes, so three rows give 9, and bytes 3 to 5 are the middle row,
    // the one outside the top and bottom bands.
    ASSERT_EQ(out.bytes.size(), 9u);
    // Left 3 clears the top three bits, which turns 0xB7 into 0x17.
    EXPECT_EQ(out.bytes[3], 0xB7 & 0x1F);
    // Right 5 starts at pixel 15, the last bit of byte 1, so 0xB7 becomes 0xB6 and the byte after
    // it is painted in full.
    EXPECT_EQ(out.bytes[4], 0xB7 & 0xFE);
    EXPECT_EQ(out.bytes[5], 0x00);
    p = picture(24, 3, 1, 1);
    out = paint(p, 1, 1, 8, 8, 255);
    ASSERT_EQ(out.bytes.size(), 9u);
    EXPECT_EQ(out.bytes[3], 0xFF);
    // With both edges on byte borders the middle byte has to come through untouched.
    EXPECT_EQ(out.bytes[4], p.samples[4]);
    EXPECT_EQ(out.bytes[5], 0xFF);
}

// Bands are placed by the row's position in the image and not by the number of rows delivered. If
// a skipped row were not counted, the top band would move down to row 1 and the bottom band would
// be lost.
TEST(PaintFrame, SkipKeepsTheFrameOnTheImagesOwnRows) {
    const Picture p = picture(4, 6, 8, 1);
    Job job;
    KEL_Engine* framed = KEL_PaintFrame(job).engine(crop_test::source(job, p), 1, 1, 1, 1,
                                                    values<unsigned int>(job, {200}));
    // A refused call gives null, and the next line calls through this pointer.
    ASSERT_NE(framed, nullptr);
    ASSERT_TRUE(framed->skip());
    const auto out = crop_test::drain(job, framed);
    // Six rows of 4 bytes less the skipped one leave 20 bytes.
    ASSERT_EQ(out.bytes.size(), 20u);
    // Input rows 1 to 5: rows 1 to 4 keep their middle, row 5 is the bottom band.
    for (int row = 1; row < 5; ++row) {
        const std::vector<unsigned char> expected = {200, p.samples[4 * row + 1],
                                                     p.samples[4 * row + 2], 200};
        // Output row 0 is input row 1, hence the shift by one on this side only.
        EXPECT_EQ(std::vector<unsigned char>(out.bytes.begin() + 4 * (row - 1),
                                             out.bytes.begin() + 4 * row),
                  expected);
    }
    EXPECT_EQ(std::vector<unsigned char>(out.bytes.end() - 4, out.bytes.end()),
              std::vector<unsigned char>(4, 200));
}

// One instance: the colour's first value, as a P, in the top band, or the refusal.
template <class V, class P>
void check_instance(std::uint16_t bits, const KEL_DataType* type, V value, bool accepted) {
    SCOPED_TRACE(::testing::Message()
                 << "bits " << bits << " " << type->name() << " value " << value);
    Job job;
    const Picture p = picture(3, 3, bits, 2, type);
    KEL_Engine* in = crop_test::source(job, p);
    // Counted after the source is made, so a difference can come only from the refused engine.
    const long blocks = job.memory_manager().live_blocks();
    // The value out of range may also sit beyond the channel count: it is checked all the same.
    KEL_Engine* framed =
        KEL_PaintFrame(job).engine(in, 1, 0, 0, 0, values<V>(job, {V{0}, V{0}, value}));
    if (!accepted) {
        // The image has two channels and the bad value is the third, so this refusal comes from
        // the range check and not from the colour count.
        EXPECT_EQ(framed, nullptr);
        EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
        EXPECT_STREQ(job.status().message(), "KEL_PaintFrame8xNBitsEngine::initiate()");
        EXPECT_EQ(job.memory_manager().live_blocks(), blocks);
        return;
    }
    // The cast proves that the colour type and the bit depth led to this very pair of V and P;
    // right pixels alone would not show it.
    ASSERT_NE((dynamic_cast<KEL_PaintFrame8xNBitsEngine<V, P>*>(framed)), nullptr);
    // The first frame put the value outside the channels, so a second one is laid over it with the
    // value in both. This also shows that a frame engine accepts another as its input.
    framed = KEL_PaintFrame(job).engine(framed, 1, 0, 0, 0, values<V>(job, {value, value}));
    const auto out = crop_test::drain(job, framed);
    ASSERT_EQ(out.status, 0u) << out.message;
    P first{};
    // The bytes are copied into a P because a byte buffer promises neither its type nor its
    // alignment.
    std::memcpy(&first, out.bytes.data(), sizeof(P));
    EXPECT_EQ(first, static_cast<P>(value));
}

// Runs each pair of colour and sample type, with integer colours taken to the edge of the sample's
// range: -128 and 127 pass for 8 signed bits, while -129 and 128 do not.
TEST(PaintFrame, EightInstancesWithTheirRangeChecks) {
    const KEL_DataType* s = KEL_DataType::s_integer_id;
    const KEL_DataType* u = KEL_DataType::u_integer_id;
    const KEL_DataType* f = KEL_DataType::floating_id;
    check_instance<int, char>(8, s, -128, true);
    check_instance<int, char>(8, s, 127, true);
    check_instance<int, char>(8, s, -129, false);
    check_instance<int, char>(8, s, 128, false);
    check_instance<int, short>(16, s, -32768, true);
    check_instance<int, short>(16, s, 32768, false);
    // For 32 bits the colour and the sample have the same type, so there is no value to refuse,
    // and only an extreme one is tried.
    check_instance<int, int>(32, s, INT_MIN, true);
    check_instance<unsigned, unsigned char>(8, u, 255, true);
    check_instance<unsigned, unsigned char>(8, u, 256, false);
    check_instance<unsigned, unsigned short>(16, u, 65535, true);
    check_instance<unsigned, unsigned short>(16, u, 65536, false);
    check_instance<unsigned, unsigned int>(32, u, UINT_MAX, true);
    // Floating values are not range-checked and must arrive unchanged, whatever their sign or
    // size.
    check_instance<float, float>(32, f, -1.5e30f, true);
    check_instance<double, double>(64, f, 1e300, true);
}

enum class Op { frame_u, frame_i, frame_f, frame1, frame8 };

// One refused call: the image, the entry point to use, its arguments, and the status code and
// message it must leave behind.
struct Refusal {
    const char* name;
    Picture picture;
    Op op;
    unsigned long top, bottom, left, right;
    std::vector<unsigned> color;
    unsigned int code;
    const char* message;
};

// Fills the colour in all three types from the one unsigned list, so a case can change the colour
// type by its op alone. The 1-bit class takes a single number, so the list is ignored there and 1
// is passed.
KEL_Engine* call(KEL_Manager& job, KEL_Engine* in, const Refusal& c) {
    KEL_Vector<unsigned> u(job);
    KEL_Vector<int> i(job);
    KEL_Vector<float> f(job);
    for (unsigned v : c.color) {
        u.push_back(v);
        i.push_back(static_cast<int>(v));
        f.push_back(static_cast<float>(v));
    }
    switch (c.op) {
        case Op::frame_u:
            return KEL_PaintFrame(job).engine(in, c.top, c.bottom, c.left, c.right, u);
        case Op::frame_i:
            return KEL_PaintFrame(job).engine(in, c.top, c.bottom, c.left, c.right, i);
        case Op::frame_f:
            return KEL_PaintFrame(job).engine(in, c.top, c.bottom, c.left, c.right, f);
        case Op::frame1:
            return KEL_PaintFrame1(job).engine(in, c.top, c.bottom, c.left, c.right, 1);
        case Op::frame8:
            break;
    }
    return KEL_PaintFrame8xNBits(job).engine(in, c.top, c.bottom, c.left, c.right, u);
}

TEST(PaintFrame, RefusalsRecordTheirStatusAndLeaveNothingBehind) {
    const unsigned invalid = KEL_ERROR_INVALID_PARAM;
    const unsigned unsupported = KEL_ERROR_NOT_SUPPORTED;
    const Picture rgb = picture(10, 8, 8, 3);
    const Picture bit = picture(20, 6, 1, 1);
    // Only the encoding differs from the RGB picture, so the refusal cannot come from size, depth
    // or channels.
    Picture jpeg = rgb;
    jpeg.code = KEL_EncodeType::jpeg();
    // A check on the plain sum would let this through, as 1 is less than the 8 rows of the image,
    // so the cases below need a check that notices the wrap.
    const unsigned long huge = ULONG_MAX - 1;  // 3 + huge wraps to 1
    // The expected messages also fix the order of the checks. An empty colour is refused although
    // all widths are 0, frames that cover the whole height or width stop in the base engine, and a
    // wrong depth stops before an engine exists when no sample type matches it.
    const std::vector<Refusal> cases = {
        {"empty colour, nothing to paint",
         rgb,
         Op::frame_u,
         0,
         0,
         0,
         0,
         {},
         invalid,
         "KEL_PaintFrame::engine()"},
        {"top + bottom = H",
         rgb,
         Op::frame_u,
         3,
         5,
         0,
         0,
         {1, 1, 1},
         invalid,
         "KEL_PaintFrameEngine::initiate()"},
        {"left + right = W",
         rgb,
         Op::frame_u,
         0,
         0,
         4,
         6,
         {1, 1, 1},
         invalid,
         "KEL_PaintFrameEngine::initiate()"},
        {"top + bottom wraps",
         rgb,
         Op::frame_u,
         3,
         huge,
         0,
         0,
         {1, 1, 1},
         invalid,
         "KEL_PaintFrameEngine::initiate()"},
        {"left + right wraps",
         rgb,
         Op::frame_u,
         0,
         0,
         huge,
         3,
         {1, 1, 1},
         invalid,
         "KEL_PaintFrameEngine::initiate()"},
        {"1-bit top + bottom wraps",
         bit,
         Op::frame_u,
         huge,
         3,
         0,
         0,
         {1},
         invalid,
         "KEL_PaintFrameEngine::initiate()"},
        {"1-bit left + right wraps",
         bit,
         Op::frame_u,
         0,
         0,
         3,
         huge,
         {1},
         invalid,
         "KEL_PaintFrameEngine::initiate()"},
        {"256 on 8 bits",
         rgb,
         Op::frame_u,
         1,
         1,
         1,
         1,
         {256, 0, 0},
         invalid,
         "KEL_PaintFrame8xNBitsEngine::initiate()"},
        {"two values on three channels",
         rgb,
         Op::frame_u,
         1,
         1,
         1,
         1,
         {0, 0},
         invalid,
         "KEL_PaintFrame8xNBitsEngine::initiate()"},
        {"int colour on u_integer",
         rgb,
         Op::frame_i,
         1,
         1,
         1,
         1,
         {0, 0, 0},
         unsupported,
         "KEL_PaintFrame8xNBitsEngine::initiate()"},
        {"float colour on 8 bits",
         rgb,
         Op::frame_f,
         1,
         1,
         1,
         1,
         {0, 0, 0},
         unsupported,
         "KEL_PaintFrame8xNBitsEngine::initiate()"},
        {"int colour on 1-bit rows",
         bit,
         Op::frame_i,
         1,
         1,
         1,
         1,
         {0},
         unsupported,
         "KEL_PaintFrame8xNBits::engine()"},
        {"unsigned colour on 4-bit rows",
         picture(10, 8, 4, 1),
         Op::frame_u,
         1,
         1,
         1,
         1,
         {0},
         unsupported,
         "KEL_PaintFrame8xNBits::engine()"},
        {"3-channel 1-bit rows",
         picture(10, 8, 1, 3),
         Op::frame_u,
         1,
         1,
         1,
         1,
         {0},
         unsupported,
         "KEL_PaintFrame1Engine::initiate()"},
        {"1-bit engine on 8-bit rows",
         rgb,
         Op::frame1,
         1,
         1,
         1,
         1,
         {},
         unsupported,
         "KEL_PaintFrame1Engine::initiate()"},
        {"JPEG input",
         jpeg,
         Op::frame_u,
         1,
         1,
         1,
         1,
         {0, 0, 0},
         unsupported,
         "KEL_ProcessLineToLineEngine::initiate()"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Job for each case keeps a status left by one refusal from being taken for the
        // next.
        Job job;
        KEL_Engine* in = crop_test::source(job, c.picture);
        ASSERT_NE(in, nullptr);
        // The source stays alive through the call, so the count starts here and must be the same
        // after the refusal.
        const long blocks = job.memory_manager().live_blocks();
        EXPECT_EQ(call(job, in, c), nullptr);
        EXPECT_EQ(job.status().ext_code(), c.code);
        EXPECT_STREQ(job.status().message(), c.message);
        EXPECT_EQ(job.memory_manager().live_blocks(), blocks);
    }
}

TEST(PaintFrame, PaletteNullInputsAndBypass) {
    Job job;
    // A palette of 256 entries with three 8-bit channels takes 768 bytes; the value 9 plays no
    // part in the result.
    const std::vector<unsigned char> colours(768, 9);
    Picture plain = picture(4, 4, 8, 1);
    KEL_Engine* in = crop_test::source(job, plain);
    // Nothing to paint: the input itself.
    EXPECT_EQ(KEL_PaintFrame(job).engine(in, 0, 0, 0, 0, values<unsigned>(job, {1})), in);
    EXPECT_TRUE(KEL_PaintFrame(job).is_bypass(0, 0, 0, 0));
    EXPECT_FALSE(KEL_PaintFrame(job).is_bypass(0, 0, 0, 1));
    // Returning the input is a success and must not leave a status behind.
    EXPECT_EQ(job.status().ext_code(), 0u);

    // A plain function pointer is enough because the lambdas capture nothing and get their Job as
    // an argument.
    struct Case {
        KEL_Engine* (*call)(KEL_Manager&);
        const char* message;
    };
    // Each class is called directly, so its own null check has to answer with its own name, and
    // not the one in KEL_PaintFrame.
    const Case nulls[] = {
        {[](KEL_Manager& j) {
             return KEL_PaintFrame(j).engine(nullptr, 1, 1, 1, 1, values<double>(j, {1.0}));
         },
         "KEL_PaintFrame::engine()"},
        {[](KEL_Manager& j) { return KEL_PaintFrame1(j).engine(nullptr, 1, 1, 1, 1, 1); },
         "KEL_PaintFrame1::engine()"},
        {[](KEL_Manager& j) {
             return KEL_PaintFrame8xNBits(j).engine(nullptr, 1, 1, 1, 1, values<float>(j, {1}));
         },
         "KEL_PaintFrame8xNBits::engine()"},
    };
    for (const Case& c : nulls) {
        Job fresh;
        EXPECT_EQ(c.call(fresh), nullptr);
        EXPECT_EQ(fresh.status().ext_code(), KEL_ERROR_INVALID_PARAM);
        EXPECT_STREQ(fresh.status().message(), c.message);
    }

    // The refusal below sets a status, and a separate Job keeps it apart from the checks above.
    Job palette_job;
    Picture p = picture(4, 4, 8, 1);
    p.color = KEL_ColorType::s_rgb();
    KEL_Header with_palette(palette_job);
    p.describe(with_palette);
    KEL_Header::KEL_Palette copy(palette_job);
    copy.bits = 8;
    copy.channels = 3;
    copy.entries = 256;
    ASSERT_TRUE(copy.value(colours.data(), 768));
    ASSERT_TRUE(with_palette.palette(copy));
    // The samples are still 8-bit unsigned with one channel, which the sample-type check would
    // accept, so the palette is what gets this input refused.
    KEL_Engine* indexed = KEL_ReadByteArray(palette_job)
                              .engine(with_palette, p.samples.data(), p.samples.size(), nullptr);
    // Without this check, a reader that failed would also give a null frame and hide the reason.
    ASSERT_NE(indexed, nullptr);
    EXPECT_EQ(
        KEL_PaintFrame(palette_job).engine(indexed, 1, 1, 1, 1, values<unsigned>(palette_job, {1})),
        nullptr);
    EXPECT_EQ(palette_job.status().ext_code(), KEL_ERROR_NOT_SUPPORTED);
    // The name is that of the base engine: the palette is turned down there, before the colour is
    // looked at.
    EXPECT_STREQ(palette_job.status().message(), "KEL_PaintFrameEngine::initiate()");
}

}  // namespace
}  // namespace kel
