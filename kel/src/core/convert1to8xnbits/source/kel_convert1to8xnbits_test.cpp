// The 1-bit expansion: its rows, the request it hands back and its refusals.
#include "kel/src/core/convert1to8xnbits/public/kel_convert1to8xnbits.h"

#include <gtest/gtest.h>

#include <string>

#include "kel/src/core/colormatrix/testing/kel_imagetestchain.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using image_test::Image;
using image_test::Job;
using image_test::Outcome;
using Bytes = std::vector<unsigned char>;

// Runs small images through the converter and compares either the resulting samples or the
// recorded status. bits_of describes the input, expand runs the conversion in a test job, and the
// tests cover row contents, the pass-through and the refusals in turn.
const KEL_DataType* const u = KEL_DataType::u_integer_id;
const KEL_DataType* const s = KEL_DataType::s_integer_id;

// Gray means one sample per pixel, so width is also the number of bits read from a row. The type
// parameter lets a test present a source that the engine must refuse.
Image bits_of(std::uint64_t width, Bytes row, const KEL_DataType* type = u) {
    Image in;
    in.width = width;
    in.bits = 1;
    in.type = type;
    in.color = KEL_ColorType::gray();
    in.bytes = std::move(row);
    return in;
}

// The job doubles as the manager that the converter is built on.
Outcome expand(const Image& in, const KEL_DataType* type, unsigned short bits, int zero, int one) {
    return image_test::run(&in, [&](Job& job, KEL_Engine* p) {
        return KEL_Convert1To8xNBits(job).engine(p, type, bits, zero, one);
    });
}

TEST(Convert1To8xNBits, ExpandsOnlyTheSamplesOfTheRow) {
    // 0x80 with 255 for 0 bits and 0 for 1 bits, as the document writer asks.
    EXPECT_EQ(expand(bits_of(8, {0x80}), u, 8, 255, 0).image.bytes,
              (Bytes{0, 255, 255, 255, 255, 255, 255, 255}));
    // 13 samples: bits 7 to 3 of the second byte, its set padding bits unread.
    EXPECT_EQ(expand(bits_of(13, {0xF0, 0x57}), u, 8, 1, 2).image.bytes,
              (Bytes{2, 2, 2, 2, 1, 1, 1, 1, 1, 2, 1, 2, 1}));
    // 0x5F starts with the bits 0, 1, 0. Three samples are less than a full byte, so only the
    // engine's remainder copy runs.
    const Outcome wide = expand(bits_of(3, {0x5F}), u, 16, 0, 65535);
    EXPECT_EQ(image_test::as_samples<unsigned short>(wide.image.bytes),
              (std::vector<unsigned short>{0, 65535, 0}));
    // 0x40 starts with 0, 1, which gives the two limits of a signed 8-bit sample.
    const Outcome sign = expand(bits_of(2, {0x40}), s, 8, -128, 127);
    EXPECT_EQ(image_test::as_samples<char>(sign.image.bytes), (std::vector<char>{-128, 127}));
    // 0xBF starts with 1, 0, so the value for 1 bits comes first.
    const Outcome sign16 = expand(bits_of(2, {0xBF}), s, 16, -32768, 32767);
    EXPECT_EQ(image_test::as_samples<short>(sign16.image.bytes),
              (std::vector<short>{32767, -32768}));
}

TEST(Convert1To8xNBits, AnImageAlreadyInTheFormatPasses) {
    Image bytes = bits_of(2, {7, 9});
    // Overrides the depth set by bits_of, so that source and request agree.
    bytes.bits = 8;
    const Outcome out = expand(bytes, u, 8, 255, 0);
    EXPECT_TRUE(out.passed_through);
    // The bytes stay 7 and 9 although the request names 255 and 0, because no expansion takes
    // place.
    EXPECT_EQ(out.image.bytes, (Bytes{7, 9}));
}

TEST(Convert1To8xNBits, Refusals) {
    const std::string engine = "KEL_Convert1To8xNBitsEngine::initiate()";
    const std::string front = "KEL_Convert1To8xNBits::engine()";
    // The first four rows use depths the front accepts, so they reach the engine: three fail on a
    // value just outside the range, such as 128 against 127, and one on the source type. The last
    // three stop in the front. The floating row also has an unsupported depth but reports the
    // type, because the type is tested first. text refers to the strings above, which must outlive
    // the table.
    const struct {
        const char* name;
        Image in;
        const KEL_DataType* type;
        unsigned short bits;
        int zero;
        int one;
        unsigned code;
        const std::string& text;
        const char* file;
        unsigned line;
    } cases[] = {
        {"s8 -1 and 128", bits_of(8, {1}), s, 8, -1, 128, KEL_ERROR_INVALID_PARAM, engine,
         "kel_convert1to8xnbitsengine", 194},
        {"u8 -1", bits_of(8, {1}), u, 8, -1, 0, KEL_ERROR_INVALID_PARAM, engine,
         "kel_convert1to8xnbitsengine", 194},
        {"u16 65536", bits_of(8, {1}), u, 16, 0, 65536, KEL_ERROR_INVALID_PARAM, engine,
         "kel_convert1to8xnbitsengine", 194},
        {"unknown source", bits_of(8, {1}, KEL_DataType::unknown_id), u, 8, 0, 1,
         KEL_ERROR_NOT_SUPPORTED, engine, "kel_convert1to8xnbitsengine", 183},
        {"u32", bits_of(8, {1}), u, 32, 0, 1, KEL_ERROR_INVALID_PARAM, front,
         "kel_convert1to8xnbits", 78},
        {"s32", bits_of(8, {1}), s, 32, 0, 1, KEL_ERROR_INVALID_PARAM, front,
         "kel_convert1to8xnbits", 90},
        {"floating", bits_of(8, {1}), KEL_DataType::floating_id, 32, 0, 1, KEL_ERROR_INVALID_PARAM,
         front, "kel_convert1to8xnbits", 93},
    };
    // EXPECT checks carry on after a failure, and the name tells which row failed.
    for (const auto& c : cases) {
        const Outcome out = expand(c.in, c.type, c.bits, c.zero, c.one);
        EXPECT_FALSE(out.built) << c.name;
        EXPECT_EQ(out.status, c.code) << c.name;
        EXPECT_EQ(out.message, c.text) << c.name;
        EXPECT_EQ(out.file, c.file) << c.name;
        EXPECT_EQ(out.line, c.line) << c.name;
    }
    // Without an input image the converter gets a null previous engine, which must record a status
    // rather than be dereferenced.
    const Outcome none = image_test::run(nullptr, [](Job& job, KEL_Engine*) {
        return KEL_Convert1To8xNBits(job).engine(nullptr, u, 8, 0, 255);
    });
    EXPECT_EQ(none.status, KEL_ERROR_INVALID_PARAM);
    EXPECT_EQ(none.line, 49u);
    // -128 and 127 fit a signed 8-bit target.
    EXPECT_EQ(expand(bits_of(8, {1}), s, 8, -128, 127).status, 0u);
}

}  // namespace
}  // namespace kel
