/*
 * Checks error diffusion end to end: an image in memory goes through diffuse, which runs the front
 * operation inside a job, and the Outcome holds the packed 1-bit result or the recorded refusal.
 * Built-in kernels are compared with a Python reference, weighted kernels with the built-in ones,
 * and small images with results worked by hand. Other tests measure average density and pin the
 * status that refusals leave.
 */
#include "kel/src/core/errordiffusion/public/kel_errordiffusion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "kel/src/core/colormatrix/testing/kel_imagetestchain.h"
#include "kel/src/core/errordiffusion/public/kel_errordiffusiontype1.h"
#include "kel/src/core/errordiffusion/public/kel_errordiffusiontype2.h"
#include "kel/src/core/errordiffusion/public/kel_errordiffusiontype3.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using image_test::as_bytes;
using image_test::Image;
using image_test::Job;
using image_test::Outcome;
using Weights = std::vector<unsigned char>;
using Bytes = std::vector<unsigned char>;

// The caller supplies rows already padded to whole bytes, so 10 pixels of 1 bit take 2 bytes. The
// channel count keeps Image's default; tests that need RGB set it afterwards.
Image gray(std::uint64_t width, std::uint64_t height, std::uint16_t bits, Bytes bytes) {
    Image image;
    image.width = width;
    image.height = height;
    image.bits = bits;
    image.color = KEL_ColorType::gray();
    image.bytes = std::move(bytes);
    return image;
}

// Null weights select the built-in overload, which is not the same as passing an empty vector. The
// kind is cast unchecked so that a test can pass 3, which still fits the enum's value range of 0
// to 3.
Outcome diffuse(const Image& in, int kind, const Weights* weights = nullptr) {
    return image_test::run(&in, [&](Job& job, KEL_Engine* previous) {
        const auto type = static_cast<KEL_ErrorDiffusion::EDType>(kind);
        if (weights == nullptr) {
            return KEL_ErrorDiffusion(job).engine(previous, type);
        }
        KEL_Vector<unsigned char> w(job);
        for (unsigned char v : *weights) {
            w.push_back(v);
        }
        return KEL_ErrorDiffusion(job).engine(previous, type, w);
    });
}

// A horizontal ramp with noise, the top rows darker: every threshold crossing and both clip
// ends occur.
Image gradient(std::uint16_t bits) {
    // 97 pixels pack into 13 bytes with a single pixel in the last one, so comparing whole rows
    // covers the padding bits too.
    const std::uint64_t width = 97, height = 61;
    std::mt19937 rng(26);
    std::uniform_int_distribution<int> noise(-40, 40);
    const int top = (1 << bits) - 1;
    std::vector<std::uint16_t> samples;
    for (std::uint64_t y = 0; y < height; ++y) {
        for (std::uint64_t x = 0; x < width; ++x) {
            // Before the noise this runs from -30 at the top left to 255 + 60 - 30 = 285 at the
            // bottom right, so the clamp acts at both ends.
            const int base = static_cast<int>((x * 255) / (width - 1) + y) - 30;
            const int v = std::clamp(base + noise(rng), 0, 255);
            samples.push_back(static_cast<std::uint16_t>(bits == 8 ? v : v * 257 + (top & rng())));
        }
    }
    if (bits == 8) {
        return gray(width, height, 8, Bytes(samples.begin(), samples.end()));
    }
    return gray(width, height, 16, as_bytes(samples));
}

// Runs the Python script on the same samples and returns its packed output. The kernel number is 1
// to 3, one above the EDType value. A failing script is recorded and the function carries on; a
// missing output file then yields an empty vector, so the caller's comparison fails as well.
Bytes python_reference(int kernel, const Image& in) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kel_ed_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path input = dir / "in.raw", output = dir / "out.raw";
    // The stream is a temporary destroyed at the end of this statement, so the data is flushed and
    // the file closed before the script opens it.
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(in.bytes.data()),
               static_cast<std::streamsize>(in.bytes.size()));
    const char* python = std::getenv("MFP_PYTHON3");
    const std::string script = std::string(std::getenv("MFP_SOURCE_DIR")) +
                               "/kel/src/core/errordiffusion/source/errordiffusion_reference.py";
    const std::string command =
        std::string(python != nullptr ? python : "/usr/bin/python3") + " " + script + " " +
        std::to_string(kernel) + " " + std::to_string(in.bits) + " " + std::to_string(in.width) +
        " " + std::to_string(in.height) + " " + input.string() + " " + output.string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream file(output, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(dir);
    return bytes;
}

TEST(ErrorDiffusion, BuiltInKernelsMatchTheReference) {
    for (std::uint16_t bits : {8, 16}) {
        const Image in = gradient(bits);
        for (int kind = 0; kind < 3; ++kind) {
            const Outcome out = diffuse(in, kind);
            ASSERT_TRUE(out.built) << out.message;
            EXPECT_EQ(out.image.bits, 1);
            EXPECT_EQ(out.image.color, KEL_ColorType::gray());
            EXPECT_EQ(out.image.bytes, python_reference(kind + 1, in))
                << "kernel type " << kind + 1 << ", " << bits << " bits";
        }
    }
}

// Weights are in 1/256 and run backwards over the kernel: for type 1, 80, 48 and 112 are 5/16
// below, 3/16 below-left and 7/16 to the right. The two 255s lie past the four weights that are
// read. Type 3 needs zeros for the cells the built-in kernel lacks. Type 2 cannot be rebuilt
// exactly, as 7/48 would need a weight of 37.33.
TEST(ErrorDiffusion, WeightsThatRebuildTheBuiltInKernels) {
    const struct {
        int kind;
        Weights weights;
    } cases[] = {
        {0, {16, 80, 48, 112}},
        // The first type-1 weight only takes part in the sum check.
        {0, {0, 80, 48, 112}},
        {0, {16, 80, 48, 112, 255, 255}},
        {2, {0, 0, 64, 32, 16, 16, 0, 0, 128}},
    };
    for (std::uint16_t bits : {8, 16}) {
        const Image in = gradient(bits);
        for (const auto& c : cases) {
            const Outcome built_in = diffuse(in, c.kind);
            const Outcome weighted = diffuse(in, c.kind, &c.weights);
            ASSERT_TRUE(weighted.built) << weighted.message;
            EXPECT_EQ(weighted.image.bytes, built_in.image.bytes) << "kind " << c.kind;
        }
    }
}

// How the first case gets its 10 and -29: 100 is below 128, so it gives 0 and an error of 100,
// split into 44 right, 19 below-left, 31 below and the remaining 6 below-right. The second pixel
// becomes 144, gives 1 and an error of 144 - 255 = -111, of which -21 goes below-left and -35
// below. Column 0 then holds 31 - 21 = 10 and column 1 holds 6 - 35 = -29.
TEST(ErrorDiffusion, WorkedRows) {
    const struct {
        const char* name;
        int kind;
        Image in;
        Bytes out;
    } cases[] = {
        // 100, 100 gives 0x40 and leaves 10 and -29 for the row below: 118 + 10 reaches the
        // threshold, 117 + 10 does not; 153 - 29 reaches it with the 4 that a 0 on its left
        // passes on, 152 - 29 does not.
        {"error below column 0", 0, gray(2, 2, 8, {100, 100, 118, 0}), {0x40, 0x80}},
        {"error below column 0 short", 0, gray(2, 2, 8, {100, 100, 117, 0}), {0x40, 0x00}},
        {"error below column 1", 0, gray(2, 2, 8, {100, 100, 0, 153}), {0x40, 0x40}},
        {"error below column 1 short", 0, gray(2, 2, 8, {100, 100, 0, 152}), {0x40, 0x00}},
        {"checkerboard of 128", 0, gray(8, 2, 8, Bytes(16, 128)), {0xAA, 0x55}},
        {"white with padding", 0, gray(10, 1, 8, Bytes(10, 255)), {0xFF, 0xC0}},
        {"black", 1, gray(10, 1, 8, Bytes(10, 0)), {0x00, 0x00}},
        {"16-bit white", 2, gray(9, 1, 16, Bytes(18, 0xFF)), {0xFF, 0x80}},
        // Width 1: only the cells straight below stay (5/16, 7/48, 4/16 of 100).
        {"width 1 type 1", 0, gray(1, 2, 8, {100, 128 - 31}), {0x00, 0x80}},
        {"width 1 type 1 short", 0, gray(1, 2, 8, {100, 127 - 31}), {0x00, 0x00}},
        {"width 1 type 2", 1, gray(1, 2, 8, {100, 128 - 15}), {0x00, 0x80}},
        {"width 1 type 2 short", 1, gray(1, 2, 8, {100, 127 - 15}), {0x00, 0x00}},
        {"width 1 type 3", 2, gray(1, 2, 8, {100, 128 - 25}), {0x00, 0x80}},
        {"width 1 type 3 short", 2, gray(1, 2, 8, {100, 127 - 25}), {0x00, 0x00}},
    };
    for (const auto& c : cases) {
        const Outcome out = diffuse(c.in, c.kind);
        ASSERT_TRUE(out.built) << c.name << ": " << out.message;
        EXPECT_EQ(out.image.bytes, c.out) << c.name;
    }
}

// Rows start on whole bytes and the leftmost pixel is the top bit: at width 10 a row is (10 + 7) /
// 8 = 2 bytes, and pixel 9 is bit 6 of the second. Padding is not counted. Both sizes must be
// above zero, as their product is the divisor.
double white_share(const Bytes& bytes, std::uint64_t width, std::uint64_t height) {
    std::uint64_t ones = 0;
    const std::uint64_t row = (width + 7) / 8;
    for (std::uint64_t y = 0; y < height; ++y) {
        for (std::uint64_t x = 0; x < width; ++x) {
            ones += (bytes[y * row + x / 8] >> (7 - x % 8)) & 1;
        }
    }
    return static_cast<double>(ones) / static_cast<double>(width * height);
}

// Diffusion should keep the average: gray 64 has to turn about 64/255 of the 16384 pixels white,
// roughly 4112.
TEST(ErrorDiffusion, DensityFollowsConstantGray) {
    for (int g = 0; g < 256; ++g) {
        const Image in = gray(128, 128, 8, Bytes(128 * 128, static_cast<unsigned char>(g)));
        for (int kind = 0; kind < 3; ++kind) {
            // Type 2 drops its rounding remainders, which loses error near black and white.
            if (kind == 1 && (g < 8 || g > 247)) {
                continue;
            }
            // On 16384 pixels, 0.005 allows a deviation of about 82 pixels and 0.01 about 164.
            const double tolerance = kind == 1 ? 0.01 : 0.005;
            const Outcome out = diffuse(in, kind);
            ASSERT_TRUE(out.built);
            EXPECT_NEAR(white_share(out.image.bytes, 128, 128), g / 255.0, tolerance)
                << "gray " << g << ", kernel type " << kind + 1;
        }
    }
}

// 1-bit gray is returned before the kind is looked at, so even kind 3 passes through with status
// 0.
TEST(ErrorDiffusion, OneBitGrayAndUnknownKinds) {
    const Image one_bit = gray(10, 1, 1, {0x12, 0x3F});
    for (int kind : {0, 1, 2, 3}) {
        const Outcome out = diffuse(one_bit, kind);
        EXPECT_TRUE(out.passed_through) << kind;
        EXPECT_EQ(out.status, 0u);
    }
    // With 8-bit input, kind 3 reaches the dispatch, which returns null without recording
    // anything: not built, yet status 0.
    const Outcome unknown = diffuse(gray(8, 1, 8, Bytes(8, 1)), 3);
    EXPECT_FALSE(unknown.built);
    EXPECT_EQ(unknown.status, 0u);
}

// The refusals come from three levels: the kernel-type operation turns down short weight lists and
// sample sizes, the common engine base turns down channels and data type, and the weighted engines
// turn down a sum above 256.
TEST(ErrorDiffusion, RefusalsNameTheirSite) {
    Image rgb = gray(4, 1, 8, Bytes(12, 1));
    rgb.channels = 3;
    rgb.color = KEL_ColorType::s_rgb();
    // Four pixels of three 1-bit channels are 12 bits, hence 2 bytes. With three channels the
    // 1-bit shortcut does not apply, so the type 2 operation has to refuse the sample size.
    Image rgb1 = gray(4, 1, 1, Bytes(2, 1));
    rgb1.channels = 3;
    rgb1.color = KEL_ColorType::s_rgb();
    Image signed8 = gray(4, 1, 8, Bytes(4, 1));
    signed8.type = KEL_DataType::s_integer_id;
    const Weights one_type1 = {16, 80, 48, 112};
    // 0 + 81 + 48 + 128 = 257, one above the limit; full1 has 80 instead of 81 and lands on 256,
    // which must still be accepted.
    const Weights too_much1 = {0, 81, 48, 128};
    const Weights full1 = {0, 80, 48, 128};
    const Weights too_much2 = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 200, 57};
    const Weights too_much3 = {0, 0, 0, 0, 0, 0, 0, 2, 255};
    const Weights three = {1, 2, 3};
    const Weights eleven(11, 1);
    const std::string folder = "kel/src/core/errordiffusion/source/";
    const struct {
        const char* name;
        Image in;
        int kind;
        const Weights* weights;
        unsigned int code;
        const char* text;
        const char* file;
        unsigned int line;
    } cases[] = {
        {"4-bit", gray(4, 1, 4, Bytes(2, 1)), 0, nullptr, KEL_ERROR_NOT_SUPPORTED,
         "KEL_ErrorDiffusionType1::engine()", "kel_errordiffusiontype1", 67},
        {"1-bit rgb", rgb1, 1, nullptr, KEL_ERROR_NOT_SUPPORTED,
         "KEL_ErrorDiffusionType2::engine()", "kel_errordiffusiontype2", 67},
        {"32-bit weighted", gray(4, 1, 32, Bytes(16, 1)), 0, &one_type1, KEL_ERROR_NOT_SUPPORTED,
         "KEL_ErrorDiffusionType1::engine()", "kel_errordiffusiontype1", 113},
        {"three weights", gray(4, 1, 8, Bytes(4, 1)), 0, &three, KEL_ERROR_INVALID_PARAM,
         "KEL_ErrorDiffusionType1::engine()", "kel_errordiffusiontype1", 91},
        {"eleven weights", gray(4, 1, 8, Bytes(4, 1)), 1, &eleven, KEL_ERROR_INVALID_PARAM,
         "KEL_ErrorDiffusionType2::engine()", "kel_errordiffusiontype2", 91},
        {"rgb", rgb, 2, nullptr, KEL_ERROR_NOT_SUPPORTED, "KEL_ErrorDiffusionEngine::initiate()",
         "kel_errordiffusionengine", 53},
        {"signed", signed8, 0, &one_type1, KEL_ERROR_NOT_SUPPORTED,
         "KEL_ErrorDiffusionEngine::initiate()", "kel_errordiffusionengine", 53},
        {"sum 257 type 1", gray(4, 1, 8, Bytes(4, 1)), 0, &too_much1, KEL_ERROR_INVALID_PARAM,
         "KEL_ErrorDiffusionType1Engine::initiate()", "kel_errordiffusiontype1engine", 191},
        {"sum 257 type 2", gray(4, 1, 16, Bytes(8, 1)), 1, &too_much2, KEL_ERROR_INVALID_PARAM,
         "KEL_ErrorDiffusionType2Engine::initiate()", "kel_errordiffusiontype2engine", 220},
        {"sum 257 type 3", gray(4, 1, 8, Bytes(4, 1)), 2, &too_much3, KEL_ERROR_INVALID_PARAM,
         "KEL_ErrorDiffusionType3Engine::initiate()", "kel_errordiffusiontype3engine", 210},
    };
    for (const auto& c : cases) {
        const Outcome out = diffuse(c.in, c.kind, c.weights);
        EXPECT_FALSE(out.built) << c.name;
        EXPECT_EQ(out.status, c.code) << c.name;
        EXPECT_EQ(out.message, c.text) << c.name;
        EXPECT_EQ(out.file, c.file) << c.name;
        EXPECT_EQ(out.line, c.line) << c.name;
    }
    const Outcome full = diffuse(gray(4, 1, 8, Bytes(4, 1)), 0, &full1);
    EXPECT_TRUE(full.built) << "a sum of exactly 256";
}

// The front operation and the kernel-type operations each check for a null input. The type 2 case
// also passes an empty weight vector and still expects the missing-input site, so that check has
// to come before the weight count.
TEST(ErrorDiffusion, MissingInputNamesEveryOperation) {
    const KEL_Vector<unsigned char>* none = nullptr;
    const struct {
        const char* text;
        unsigned int line;
        KEL_Engine* (*call)(Job&, const KEL_Vector<unsigned char>*);
    } cases[] = {
        {"KEL_ErrorDiffusion::engine()", 47,
         [](Job& j, auto) {
             return KEL_ErrorDiffusion(j).engine(nullptr, KEL_ErrorDiffusion::type1);
         }},
        {"KEL_ErrorDiffusion::engine()", 89,
         [](Job& j, auto) {
             return KEL_ErrorDiffusion(j).engine(nullptr, KEL_ErrorDiffusion::type1,
                                                 KEL_Vector<unsigned char>(j));
         }},
        {"KEL_ErrorDiffusionType1::engine()", 45,
         [](Job& j, auto) { return KEL_ErrorDiffusionType1(j).engine(nullptr); }},
        {"KEL_ErrorDiffusionType2::engine()", 85,
         [](Job& j, auto) {
             return KEL_ErrorDiffusionType2(j).engine(nullptr, KEL_Vector<unsigned char>(j));
         }},
        {"KEL_ErrorDiffusionType3::engine()", 45,
         [](Job& j, auto) { return KEL_ErrorDiffusionType3(j).engine(nullptr); }},
    };
    for (const auto& c : cases) {
        // A fresh job for each case, so that a status left by an earlier case cannot satisfy this
        // one.
        Job job;
        EXPECT_EQ(c.call(job, none), nullptr);
        EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
        EXPECT_STREQ(job.status().message(), c.text);
        EXPECT_EQ(job.status().file_line(), c.line);
    }
}

}  // namespace
}  // namespace kel
