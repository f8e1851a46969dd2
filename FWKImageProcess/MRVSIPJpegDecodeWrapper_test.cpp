// The device JPEG page decoder on pages coded by cjpeg: blocks, sizes and refusals, and rows
// against djpeg's.
#include "FWKImageProcess/MRVSIPJpegDecodeWrapper.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "FWKImageProcess/MRVLIPManager.h"
#include "FWKImageProcess/testing/SipTesting.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Wrapper = comKorvalenNdLoomfieldScannerMRVSIPJpegDecodeWrapper;
using sip_testing::ErrorLines;

// Written into the coded pages and also passed as the expected resolution, so the resolution alone
// never causes a mismatch warning.
constexpr std::uint16_t kDpi = 300;

Bytes readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The samples of a binary PNM as djpeg writes it (maxval 255).
Bytes pnmSamples(const Bytes& pnm) {
    // Skips the four header fields: magic, width, height and maxval. For "P6\n100 10\n255\n" the
    // loop stops at index 13, the last newline, and the samples start at 14.
    std::size_t at = 0;
    for (int fields = 0; fields < 4; ++fields) {
        while (at < pnm.size() && std::isspace(pnm[at])) ++at;
        while (at < pnm.size() && !std::isspace(pnm[at])) ++at;
    }
    // Exactly one whitespace byte is skipped after maxval, because a first sample of 10 or 32
    // would look like whitespace too. The min keeps the start inside a file that is empty or cut
    // short, which then gives no samples.
    return Bytes(pnm.begin() + static_cast<long>(std::min(at + 1, pnm.size())), pnm.end());
}

// A smooth page with a little noise, coded by cjpeg with a JFIF resolution of 300 dpi, and
// djpeg's rows of that JPEG.
struct CodedPage {
    Bytes jpeg;
    Bytes djpegRows;
};

CodedPage codePage(std::uint32_t width, std::uint32_t height, int channels) {
    // The process id keeps test processes running at the same time out of each other's files.
    // Calls within one process share the name, and each call removes the directory when it is
    // done.
    const fs::path dir = fs::temp_directory_path() / ("jpegpage-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Bytes pnm;
    const std::string head = std::string(channels == 3 ? "P6" : "P5") + "\n" +
                             std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    pnm.assign(head.begin(), head.end());
    const Bytes noise = sip_testing::randomBytes(std::size_t{width} * height * channels, 3);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                // A diagonal ramp, shifted by 60 per channel so that the colours differ. The sum
                // can reach 254 + 127 + 120 = 501, and the modulo brings it back into a byte.
                const int v = (x * 255 / width + y * 128 / height + c * 60) % 256;
                // The noise term lies between -4 and 4, so the clamp is needed at both ends: 2 - 4
                // becomes 0 and 254 + 4 becomes 255 instead of wrapping to the other extreme.
                pnm.push_back(static_cast<std::uint8_t>(std::clamp(
                    v + noise[(std::size_t{y} * width + x) * channels + c] % 9 - 4, 0, 255)));
            }
        }
    }
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before cjpeg reads it.
    std::ofstream(dir / "in.pnm", std::ios::binary)
        .write(reinterpret_cast<const char*>(pnm.data()), static_cast<long>(pnm.size()));
    const std::string run = "cd " + dir.string() +
                            " && cjpeg -outfile in.jpg in.pnm && djpeg -dct fast "
                            "-nosmooth -pnm -outfile out.pnm in.jpg";
    // The && chain makes a failure of any step, or a missing tool, show up here. It is an EXPECT
    // because gtest's ASSERT macros return without a value and cannot be used in a function that
    // returns one.
    EXPECT_EQ(std::system(run.c_str()), 0);
    CodedPage page{readAll(dir / "in.jpg"), pnmSamples(readAll(dir / "out.pnm"))};
    fs::remove_all(dir);
    // The JFIF segment's density: dots per inch, 300 x 300.
    if (page.jpeg.size() > 18) {
        // Offsets 13 to 17 follow the start marker and the JFIF header: the unit (1 is dots per
        // inch), then the horizontal and vertical density, high byte first. 300 is 0x012C, so the
        // bytes are 0x01 and 0x2C. The samples do not depend on them, so djpeg's rows, made before
        // this change, still apply.
        page.jpeg[13] = 1;
        page.jpeg[14] = page.jpeg[16] = kDpi >> 8;
        page.jpeg[15] = page.jpeg[17] = kDpi & 0xFF;
    }
    return page;
}

struct Decoded {
    bool setUp = false;
    std::uint32_t width = 0, height = 0;
    std::vector<Bytes> blocks;
    Bytes rows;
};

// Sets the wrapper up and collects its blocks, both one by one and joined into rows. The decoder
// is given a pointer to `jpeg`, so the caller's bytes must stay alive while the wrapper is still
// asked for blocks.
Decoded decodeAll(Wrapper& wrapper, const Bytes& jpeg, std::uint32_t width, std::uint32_t height,
                  std::uint32_t bytesPerPixel) {
    Decoded d;
    d.setUp =
        wrapper
            .setupWithJpegInputData_withSizeWidth_withSizeHeight_withScanResolution_outSizeWidth_outSizeHeight_withBytePerPixel(
                &jpeg, width, height, kDpi, &d.width, &d.height, bytesPerPixel);
    if (!d.setUp) return d;
    // Uses the real size reported by the setup, not the expected one. A gray page of 64 x 14
    // expected as 64 x 16 ends at 896 bytes; waiting for 1024 would ask for a block past the end.
    const std::uint64_t total = std::uint64_t{d.width} * d.height * bytesPerPixel;
    while (d.rows.size() < total) {
        auto block = wrapper.getOutputBlockData();
        if (!block) break;
        // The bytes are copied before the block is moved from on the next line; the other order
        // would append nothing.
        d.rows.insert(d.rows.end(), block->begin(), block->end());
        d.blocks.push_back(std::move(*block));
    }
    return d;
}

struct Closeness {
    int worst = 0;
    double psnr = 0;
};

// Compares over the shorter length, so callers check the sizes themselves when these matter.
// `worst` catches a single bad sample that an average would hide, and `psnr` catches a small error
// spread over the page.
Closeness compare(const Bytes& a, const Bytes& b) {
    double squares = 0;
    Closeness c;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        const int d = std::abs(int{a[i]} - int{b[i]});
        c.worst = std::max(c.worst, d);
        squares += double(d) * d;
    }
    const double mse = squares / static_cast<double>(std::max<std::size_t>(1, a.size()));
    // Equal inputs would divide by zero, so they get 99 instead. A difference of 1 in every sample
    // gives about 48 dB; the 40 dB asked for below allows a mean square error of about 6.5.
    c.psnr = mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
    return c;
}

struct PageCase {
    const char* name;
    std::uint32_t width, height;
    int channels;
};

// gtest finds this by argument lookup and prints the case's name in its messages instead of the
// raw bytes of the struct.
void PrintTo(const PageCase& c, std::ostream* out) { *out << c.name; }

class JpegPageTest : public testing::TestWithParam<PageCase> {};

TEST_P(JpegPageTest, RowsMatchDjpegInBlocksOfAtLeast256KiB) {
    const PageCase& c = GetParam();
    const CodedPage page = codePage(c.width, c.height, c.channels);
    Wrapper wrapper;
    ErrorLines lines;
    const Decoded d = decodeAll(wrapper, page.jpeg, c.width, c.height, c.channels);
    ASSERT_TRUE(d.setUp);
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    const std::uint64_t total = std::uint64_t{c.width} * c.height * c.channels;
    ASSERT_EQ(d.rows.size(), total);
    ASSERT_EQ(page.djpegRows.size(), total);
    // The last block is left out because it holds whatever rows remain. Writing i + 1 < size, not
    // i < size - 1, keeps the unsigned bound from wrapping when there are no blocks.
    for (std::size_t i = 0; i + 1 < d.blocks.size(); ++i) {
        EXPECT_GE(d.blocks[i].size(), MRVLIPJpegDecode::kBlockBytes) << i;
    }
    if (total > MRVLIPJpegDecode::kBlockBytes) {
        EXPECT_GT(d.blocks.size(), 1u);
        EXPECT_LT(d.blocks.back().size(), MRVLIPJpegDecode::kBlockBytes);
    } else {
        EXPECT_EQ(d.blocks.size(), 1u);
    }
    const Closeness near = compare(d.rows, page.djpegRows);
    // Two JPEG decoders may round the inverse transform and the colour conversion differently, so
    // the rows have to be close to djpeg's, not equal.
    EXPECT_LE(near.worst, 4);
    EXPECT_GE(near.psnr, 40.0);
    // decodeAll stops once it has all the row bytes, so this is the first request past the end of
    // the page: it gives no block and logs an error.
    EXPECT_FALSE(wrapper.getOutputBlockData());
    EXPECT_TRUE(
        lines.contains("jpegData already finish, this function should not be called -> error"));
    EXPECT_FALSE(lines.contains("WARNING"));
}

INSTANTIATE_TEST_SUITE_P(Pages, JpegPageTest,
                         testing::Values(PageCase{"colour_100x10", 100, 10, 3},
                                         PageCase{"gray_100x10", 100, 10, 1},
                                         PageCase{"colour_2000x1000", 2000, 1000, 3},
                                         PageCase{"gray_2000x1000", 2000, 1000, 1}));

TEST(JpegPageEdgeTest, SmallColourPageIsOneBlockOf3000Bytes) {
    const CodedPage page = codePage(100, 10, 3);
    Wrapper wrapper;
    const Decoded d = decodeAll(wrapper, page.jpeg, 100, 10, 3);
    ASSERT_EQ(d.blocks.size(), 1u);
    // 100 * 10 * 3 bytes: a page below the block size comes out at its own length, without
    // padding.
    EXPECT_EQ(d.blocks[0].size(), 3000u);
}

TEST(JpegPageEdgeTest, GrayExpectedAsColourIsRefused) {
    const CodedPage page = codePage(64, 16, 1);
    Wrapper wrapper;
    ErrorLines lines;
    const Decoded d = decodeAll(wrapper, page.jpeg, 64, 16, 3);
    EXPECT_FALSE(d.setUp);
    // The first text comes from the header check and the second from the setup that called it, so
    // both levels report the refusal.
    EXPECT_TRUE(lines.contains("image color is invalid"));
    EXPECT_TRUE(lines.contains("jpeg data invalid"));
}

TEST(JpegPageEdgeTest, ShorterGrayPageIsAcceptedWithItsRealHeight) {
    const CodedPage page = codePage(64, 14, 1);
    Wrapper wrapper;
    ErrorLines lines;
    const Decoded d = decodeAll(wrapper, page.jpeg, 64, 16, 1);
    ASSERT_TRUE(d.setUp);
    EXPECT_EQ(d.height, 14u);
    EXPECT_EQ(d.rows.size(), 64u * 14);
    EXPECT_TRUE(lines.contains(
        "**** WARNING **** : image size or color is not the same as input parameter"));
    EXPECT_TRUE(lines.contains("expect: inHeight = 16"));
    EXPECT_TRUE(lines.contains("from device: height = 14"));
    EXPECT_TRUE(lines.contains(std::string(73, '*') + " <<< "));
}

TEST(JpegPageEdgeTest, RefusalsWithoutInput) {
    ErrorLines lines;
    Wrapper wrapper;
    // The three setup stages are refused in turn: no decoder yet, a null input caught before one
    // is built, and bytes that are not a JPEG, which the new decoder rejects.
    EXPECT_FALSE(wrapper.getOutputBlockData());
    EXPECT_TRUE(lines.contains("Error: jpegDecode was not inited yet"));
    std::uint32_t w = 0, h = 0;
    EXPECT_FALSE(
        wrapper
            .setupWithJpegInputData_withSizeWidth_withSizeHeight_withScanResolution_outSizeWidth_outSizeHeight_withBytePerPixel(
                nullptr, 1, 1, kDpi, &w, &h, 3));
    EXPECT_TRUE(lines.contains("Error: input param is invalid"));
    const Bytes notJpeg(100, 0x55);
    EXPECT_FALSE(decodeAll(wrapper, notJpeg, 1, 1, 3).setUp);
    EXPECT_TRUE(lines.contains("Error: !info.load(istrg)"));
    EXPECT_TRUE(lines.contains("Error: can not init setupWithJpegInputData"));
    EXPECT_FALSE(
        wrapper
            .checkJpegInformation_withSizeWidth_withSizeHeight_withScanResolution_withBytePerPixel(
                nullptr, 1, 1, kDpi, 3));
}

// Sizes of pages the device's 16-bit header fields allow, past what 32 bits hold.
TEST(JpegPageEdgeTest, PageSizesDoNotWrap) {
    MRVLIPManager job;
    struct Case {
        std::uint32_t width, height, bytesPerPixel;
        // 65535 x 65535 x 1 still fits in 32 bits, while 65536 x 65536 is exactly 2^32 and would
        // wrap to 0 there.
        std::uint64_t bytes;
    } const cases[] = {{4960, 7016, 3, 104398080ull},
                       {65535, 65535, 3, 12884508675ull},
                       {65535, 65535, 1, 4294836225ull},
                       {65536, 65536, 1, 4294967296ull}};
    for (const Case& c : cases) {
        std::uint64_t bytes = 0;
        EXPECT_TRUE(MRVLIPJpegDecode::pageBytes(job, c.width, c.height, c.bytesPerPixel, bytes));
        EXPECT_EQ(bytes, c.bytes) << c.width << " x " << c.height << " x " << c.bytesPerPixel;
    }
    std::uint64_t bytes = 0;
    // The first product, 2^64 - 2^33 + 1, still fits in 64 bits; it is the multiplication by
    // 0xFFFF that overflows, and pageBytes must answer false for it.
    EXPECT_FALSE(MRVLIPJpegDecode::pageBytes(job, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFF, bytes));
}

TEST(JpegPageEdgeTest, DecoderWithoutLogDelegateRefuses) {
    MRVLIPJpegDecode decoder;
    const Bytes data(10, 0);
    // With no delegate to log through, the decoder's message goes to standard output, so that is
    // what is captured.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(decoder.setupWithJpegInputData_withLogDelegate(&data, nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: inLogDelegate is NULL \n");
    EXPECT_FALSE(
        decoder.getJpegInformation_outScanResolution_outSizeWidth_outSizeHeight_outBytePerPixel(
            nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(decoder.executeDecode());
}

// The codec pads what a cut stream lacks (with a warning in the job), so the page still comes
// out whole, never read past its bytes.
TEST(JpegPageEdgeTest, TruncatedPageIsPaddedNotOverRead) {
    const CodedPage page = codePage(600, 600, 3);
    // The header lies at the front of the stream, so the setup still succeeds on the first half;
    // what is missing is coded data for the lower rows.
    const Bytes cut(page.jpeg.begin(), page.jpeg.begin() + static_cast<long>(page.jpeg.size() / 2));
    Wrapper wrapper;
    const Decoded d = decodeAll(wrapper, cut, 600, 600, 3);
    ASSERT_TRUE(d.setUp);
    EXPECT_EQ(d.rows.size(), 600u * 600 * 3);
    // The first 16 rows, 28800 bytes, are coded at the start of the stream, so the cut must not
    // change them. Rows further down may be padding and are checked by their number alone.
    const Bytes firstRows(d.rows.begin(), d.rows.begin() + 3 * 600 * 16);
    EXPECT_LE(compare(firstRows, page.djpegRows).worst, 4);
}

}  // namespace
