/*
 * Paints small one-colour images and compares their bytes, or the status of a refusal, with tables
 * of expected results. paint() turns a descriptor and a colour into a header and a typed vector,
 * asks KEL_ConstantColor for the source and lets the shared test chain run it. One test covers the
 * row layouts, one the padding of 1-bit rows, and one the place from which each refusal is
 * reported.
 */
#include "kel/src/core/constantcolor/public/kel_constantcolor.h"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

#include "kel/src/core/colormatrix/testing/kel_imagetestchain.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using image_test::as_bytes;
using image_test::Image;
using image_test::Job;
using image_test::Outcome;
using Bytes = std::vector<unsigned char>;
using Color = std::variant<std::vector<int>, std::vector<unsigned int>, std::vector<float>,
                           std::vector<double>>;

// The fields are filled by position in the tables below, so their order must stay: {4, 3, 8, 3, u,
// rgb} is 4 pixels wide, 3 rows high, 8 bits, 3 channels.
struct Descriptor {
    std::uint64_t width;
    std::uint64_t height;
    std::uint16_t bits;
    std::uint16_t channels;
    const KEL_DataType* type;
    const KEL_ColorType* color;
};

// raw_reader is passed on to the test chain; the padding test sets it to see row bytes that the
// ordinary sink would clear.
Outcome paint(const Descriptor& d, const Color& color, bool raw_reader = false) {
    return image_test::run(
        nullptr,
        [&](Job& job, KEL_Engine*) {
            KEL_Header header(job);
            header.width = d.width;
            header.height = d.height;
            header.bits = d.bits;
            header.channels = d.channels;
            header.data_type(d.type);
            header.color_type(d.color);
            return std::visit(
                [&](const auto& values) {
                    // The vector takes the element type of the variant's active alternative, so
                    // the engine() overload is chosen by how the case writes its colour.
                    KEL_Vector<typename std::decay_t<decltype(values)>::value_type> v(job);
                    for (auto x : values) {
                        v.push_back(x);
                    }
                    return KEL_ConstantColor(job).engine(header, v);
                },
                color);
        },
        raw_reader);
}

// Short names keep each table row readable: unsigned, signed and floating samples, then the two
// colour types.
const KEL_DataType* const u = KEL_DataType::u_integer_id;
const KEL_DataType* const s = KEL_DataType::s_integer_id;
const KEL_DataType* const f = KEL_DataType::floating_id;
const KEL_ColorType* const gray = KEL_ColorType::gray();
const KEL_ColorType* const rgb = KEL_ColorType::s_rgb();

// Serves both directions: pixels repeated along a row, and the row repeated down the image.
Bytes repeated(const Bytes& row, int times) {
    Bytes all;
    for (int i = 0; i < times; ++i) {
        all.insert(all.end(), row.begin(), row.end());
    }
    return all;
}

// The packed rows can be worked out by hand. For 1-bit RGB the colour 1, 0, 5 counts as 1, 0, 1,
// so two pixels give 101101 and two clear bits, 0xB4. For 2-bit RGB 1, 2, 3 gives 01 10 11 00,
// 0x6C. Three 4-bit samples of 9 give 0x99 0x90. The signed 16-bit row lists the low byte of
// -32768 first, so it expects a little-endian host.
TEST(ConstantColor, RowsInEveryLayout) {
    const struct {
        const char* name;
        Descriptor descriptor;
        Color color;
        // One row only; the check multiplies it by the descriptor's height.
        Bytes row;
    } cases[] = {
        {"8-bit rgb",
         {4, 3, 8, 3, u, rgb},
         std::vector<unsigned int>{10, 20, 30},
         repeated({10, 20, 30}, 4)},
        {"extra entries",
         {2, 3, 8, 3, u, rgb},
         std::vector<unsigned int>{10, 20, 30, 40},
         repeated({10, 20, 30}, 2)},
        // The sink clears the padding bits the engine sets.
        {"1-bit one", {10, 2, 1, 1, u, gray}, std::vector<unsigned int>{1}, {0xFF, 0xC0}},
        {"1-bit zero", {10, 2, 1, 1, u, gray}, std::vector<unsigned int>{0}, {0x00, 0x00}},
        {"1-bit rgb", {2, 2, 1, 3, u, rgb}, std::vector<unsigned int>{1, 0, 5}, {0xB4}},
        {"4-bit", {3, 2, 4, 1, u, gray}, std::vector<unsigned int>{9}, {0x99, 0x90}},
        {"2-bit rgb", {1, 2, 2, 3, u, rgb}, std::vector<unsigned int>{1, 2, 3}, {0x6C}},
        {"16-bit signed", {2, 2, 16, 1, s, gray}, std::vector<int>{-32768}, {0, 0x80, 0, 0x80}},
        {"8-bit signed", {1, 2, 8, 3, s, rgb}, std::vector<int>{-128, 0, 127}, {0x80, 0, 0x7F}},
        {"32-bit unsigned",
         {1, 2, 32, 1, u, gray},
         std::vector<unsigned int>{0xDEADBEEF},
         as_bytes(std::vector<unsigned int>{0xDEADBEEF})},
        {"float",
         {2, 2, 32, 1, f, gray},
         std::vector<float>{0.25f},
         as_bytes(std::vector<float>{0.25f, 0.25f})},
        {"double",
         {1, 2, 64, 3, f, rgb},
         std::vector<double>{-1, 0.5, 1e300},
         as_bytes(std::vector<double>{-1, 0.5, 1e300})},
    };
    for (const auto& c : cases) {
        const Outcome out = paint(c.descriptor, c.color);
        // Stops at a source that was not built, printing its status, since there would be no image
        // to compare.
        ASSERT_TRUE(out.built) << c.name << ": " << out.message << " line " << out.line;
        EXPECT_EQ(out.image.bytes, repeated(c.row, static_cast<int>(c.descriptor.height)))
            << c.name;
        EXPECT_EQ(out.status, 0u) << c.name;
    }
}

// One channel of 1 bit: the whole row is set, the padding included; every reader of 1-bit
// rows reads only the width's bits.
TEST(ConstantColor, OneBitGrayFillsItsPadding) {
    // Ten pixels take two bytes and leave six padding bits. The value 7 gives the same row as 1,
    // because any nonzero entry sets the bit.
    const struct {
        unsigned int value;
        Bytes row;
    } cases[] = {{1, {0xFF, 0xFF}}, {7, {0xFF, 0xFF}}, {0, {0x00, 0x00}}};
    for (const auto& c : cases) {
        // The final true selects the raw reader; with the ordinary sink the second byte would be
        // 0xC0, as in the table above.
        const Outcome out = paint({10, 3, 1, 1, u, gray}, std::vector<unsigned int>{c.value}, true);
        ASSERT_TRUE(out.built) << out.message;
        EXPECT_EQ(out.image.bytes, repeated(c.row, 3)) << c.value;
    }
}

// The expected site shows how far a request gets. Entries out of range stop in
// KEL_ConstantColorRaw::engine(), even an unused 256 after a valid 1. Too few entries pass the
// range check and stop in the shared initiate(). A colour whose type does not suit the descriptor
// stops in the 8xN engine: the int 1 on 1-bit samples is in range but has no signed layout.
TEST(ConstantColor, RefusalsNameTheirSite) {
    const struct {
        const char* name;
        Descriptor descriptor;
        Color color;
        // Code, text, file and line are compared together, because the same text can come from two
        // places: the signed and unsigned range checks differ only in their line.
        unsigned int code;
        const char* text;
        const char* file;
        unsigned int line;
    } cases[] = {
        {"signed 2-bit",
         {1, 1, 2, 1, u, gray},
         std::vector<int>{1},
         KEL_ERROR_INVALID_PARAM,
         "KEL_ConstantColorRaw::engine()",
         "kel_constantcolorraw",
         125},
        {"signed -129",
         {1, 1, 8, 1, s, gray},
         std::vector<int>{-129},
         KEL_ERROR_INVALID_PARAM,
         "KEL_ConstantColorRaw::engine()",
         "kel_constantcolorraw",
         125},
        {"4-bit 16",
         {3, 1, 4, 1, u, gray},
         std::vector<unsigned int>{16},
         KEL_ERROR_INVALID_PARAM,
         "KEL_ConstantColorRaw::engine()",
         "kel_constantcolorraw",
         206},
        {"unused entry out of range",
         {1, 1, 8, 1, u, gray},
         std::vector<unsigned int>{1, 256},
         KEL_ERROR_INVALID_PARAM,
         "KEL_ConstantColorRaw::engine()",
         "kel_constantcolorraw",
         206},
        {"fewer entries",
         {1, 1, 8, 3, u, rgb},
         std::vector<unsigned int>{1, 2},
         KEL_ERROR_INVALID_PARAM,
         "KEL_ConstantColorRawEngine::initiate()",
         "kel_constantcolorrawengine_templ",
         59},
        {"signed on 1 bit",
         {8, 1, 1, 1, u, gray},
         std::vector<int>{1},
         KEL_ERROR_NOT_SUPPORTED,
         "KEL_ConstantColorRaw8xNBitsEngine::initiate()",
         "kel_constantcolorraw8xnbitsengine_templ",
         53},
        {"unsigned on 64-bit floating",
         {1, 1, 64, 1, f, gray},
         std::vector<unsigned int>{1},
         KEL_ERROR_INVALID_PARAM,
         "KEL_ConstantColorRaw8xNBitsEngine::initiate()",
         "kel_constantcolorraw8xnbitsengine_templ",
         87},
        {"float on 32-bit unsigned",
         {1, 1, 32, 1, u, gray},
         std::vector<float>{1},
         KEL_ERROR_INVALID_PARAM,
         "KEL_ConstantColorRaw8xNBitsEngine::initiate()",
         "kel_constantcolorraw8xnbitsengine_templ",
         87},
        // Descriptors the output side refuses carry the framework's own site.
        {"height 0",
         {1, 0, 8, 1, u, gray},
         std::vector<unsigned int>{1},
         KEL_ERROR_INVALID_PARAM,
         "KEL_BufferOutputEngine::initiate()",
         "kel_bufferoutputengine.cpp",
         15},
        {"12 bits",
         {1, 1, 12, 1, u, gray},
         std::vector<unsigned int>{1},
         KEL_ERROR_INVALID_PARAM,
         "KEL_BufferOutputEngine::initiate()",
         "kel_bufferoutputengine.cpp",
         15},
    };
    for (const auto& c : cases) {
        const Outcome out = paint(c.descriptor, c.color);
        // No source may be built, and the four checks after it must match the first refusal, not a
        // later consequence of it.
        EXPECT_FALSE(out.built) << c.name;
        EXPECT_EQ(out.status, c.code) << c.name;
        EXPECT_EQ(out.message, c.text) << c.name;
        EXPECT_EQ(out.file, c.file) << c.name;
        EXPECT_EQ(out.line, c.line) << c.name;
    }
}

}  // namespace
}  // namespace kel
