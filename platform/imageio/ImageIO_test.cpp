/*
 * Checks the path from raw rows through provider, image and destination to a finished file.
 * Fixture rows are made with deliberate junk in their spare bytes and padding bits, and the
 * expected pixels are computed from the same bytes by separate helpers. Real files are decoded by
 * outside programs, pngtopnm, bmptopnm and Python's PIL, so these must be installed for the
 * decoding test to pass. Other tests drive ImageRows directly or look at refusals, short data and
 * clean-up. Files go to a temporary folder made for each test.
 */
#include "platform/imageio/ImageIO.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/imageio/testing/RecordingImageWriter.h"
#include "platform/testing/ShellCommand.h"

namespace {

using namespace platform::imageio;
using platform::PlistValue;
using platform::imageio::testing::installRecordingWriter;
using platform::imageio::testing::kRecordingType;
using shell_test::commandOutput;

// A provider over a byte array that hands out at most `chunk` bytes a call.
struct ArraySource {
    std::vector<std::uint8_t> bytes;
    // Shorter than the 16-byte rows of the 8-bit fixture, so one row takes several callback calls
    // and the provider's loop is put to work.
    std::size_t chunk = 7;
    std::size_t at = 0;
    int releases = 0;
};

// The provider keeps a bare pointer to source, so source must outlive each image and destination
// that holds the provider.
DataProviderRef arrayProvider(ArraySource& source) {
    DataProviderSequentialCallbacks callbacks;
    callbacks.getBytes = [](void* info, void* buffer, std::size_t count) -> std::size_t {
        auto& s = *static_cast<ArraySource*>(info);
        // The smallest of the request, the chunk and what is left; once all bytes are out this is
        // 0, which ends the data.
        const std::size_t n = std::min({count, s.chunk, s.bytes.size() - s.at});
        if (buffer != nullptr) std::memcpy(buffer, s.bytes.data() + s.at, n);
        s.at += n;
        return n;
    };
    // Counted rather than flagged, so that a double release would show.
    callbacks.releaseInfo = [](void* info) { ++static_cast<ArraySource*>(info)->releases; };
    return CGDataProviderCreateSequential(&source, callbacks);
}

struct Layout {
    const char* name;
    std::size_t bpc, bpp;
    ColorSpace space;
    int channels;
};
const Layout kLayouts[] = {{"gray1", 1, 1, ColorSpace::gray, 1},
                           {"gray8", 8, 8, ColorSpace::gray, 1},
                           {"rgb24", 8, 24, ColorSpace::rgb, 3}};

// 13 is not a multiple of 8, so 1-bit rows end in 3 padding bits, and RGB rows of 39 bytes need
// padding in a bitmap. Both edge cases depend on this width.
constexpr std::size_t kWidth = 13, kHeight = 5;

// Rows with spare bytes at the end and, for 1-bit, padding bits set.
std::vector<std::uint8_t> fixtureRows(const Layout& l, std::size_t bytesPerRow) {
    // Bytes behind the pixels keep 0xFF, so a reader that took them for pixels would give wrong
    // samples.
    std::vector<std::uint8_t> bytes(bytesPerRow * kHeight, 0xFF);
    for (std::size_t y = 0; y < kHeight; ++y) {
        std::uint8_t* row = &bytes[y * bytesPerRow];
        if (l.bpp == 1) {
            // Mixing in y makes neighbouring rows differ, so swapped or repeated rows are noticed.
            row[0] = static_cast<std::uint8_t>(0xA5 ^ y);
            // The top two bits, pixels 8 and 9, change with the row: 0x3F for row 0, 0x7F for row
            // 1, 0xBF for row 2. Pixels 10 to 12 are always white.
            row[1] = static_cast<std::uint8_t>(0x3F | (y << 6));  // low 3 bits are padding
        } else {
            // Steps of 19 along the row and 53 between rows, wrapped to a byte: row 1 starts 53,
            // 72, 91. Neighbouring channels differ, so a red and blue mix-up is caught.
            for (std::size_t i = 0; i < kWidth * l.channels; ++i) row[i] = (y * 53 + i * 19) & 0xFF;
        }
    }
    return bytes;
}

// Each pixel's samples as 0..255 (1-bit: set bit white).
std::vector<int> expectedSamples(const Layout& l, const std::vector<std::uint8_t>& bytes,
                                 std::size_t bytesPerRow) {
    std::vector<int> out;
    for (std::size_t y = 0; y < kHeight; ++y) {
        const std::uint8_t* row = &bytes[y * bytesPerRow];
        for (std::size_t x = 0; x < kWidth * l.channels; ++x) {
            // The leftmost pixel is the highest bit: 0xA5 at the start of row 0 gives 255, 0, 255,
            // 0, 0, 255, 0, 255.
            out.push_back(l.bpp == 1 ? ((row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0) : row[x]);
        }
    }
    return out;
}

// A PBM, PGM or PPM (raw) as 0..255 samples; PBM's set bit is black.
std::vector<int> pnmSamples(const std::string& text, std::size_t& width, std::size_t& height) {
    std::istringstream in(text);
    std::string magic;
    int maxval = 1;
    in >> magic >> width >> height;
    // P4 has no maximum value in its header; trying to read one would eat into the pixels.
    if (magic != "P4") in >> maxval;
    // Exactly one whitespace byte parts the header from the pixels, and >> leaves it unread.
    in.get();
    std::vector<int> out;
    if (magic == "P4") {
        const std::size_t stride = (width + 7) / 8;
        std::string row(stride, '\0');
        // Output that is cut off gives fewer samples, so the caller's comparison fails instead of
        // reading stale bytes.
        for (std::size_t y = 0; y < height && in.read(row.data(), stride); ++y) {
            for (std::size_t x = 0; x < width; ++x) {
                out.push_back((static_cast<std::uint8_t>(row[x / 8]) >> (7 - x % 8)) & 1 ? 0 : 255);
            }
        }
        return out;
    }
    // get() is used because >> would skip pixel bytes that happen to be whitespace.
    for (char c; in.get(c);) out.push_back(static_cast<std::uint8_t>(c));
    return out;
}

class ImageIOTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time out of each
        // other's files.
        folder_ = std::filesystem::temp_directory_path() /
                  ("imageio-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::filesystem::path folder_;
};

// The refused cases cover rows one byte too short (38 for 39, 1 for 2), layouts outside the three,
// empty sizes and a height whose product with 13 bytes overflows.
TEST_F(ImageIOTest, OnlyTheThreeRowLayoutsMakeAnImage) {
    ArraySource source;
    auto provider = arrayProvider(source);
    const struct {
        std::size_t width, height, bpc, bpp, bytesPerRow;
        ColorSpace space;
        bool made;
    } cases[] = {
        {13, 5, 1, 1, 2, ColorSpace::gray, true},
        {13, 5, 8, 8, 13, ColorSpace::gray, true},
        {13, 5, 8, 24, 39, ColorSpace::rgb, true},
        {13, 5, 8, 24, 38, ColorSpace::rgb, false},
        {13, 5, 1, 1, 1, ColorSpace::gray, false},
        {13, 5, 8, 8, 13, ColorSpace::rgb, false},
        {13, 5, 16, 16, 26, ColorSpace::gray, false},
        {13, 5, 8, 32, 52, ColorSpace::rgb, false},
        {0, 5, 8, 8, 13, ColorSpace::gray, false},
        {13, 0, 8, 8, 13, ColorSpace::gray, false},
        {13, SIZE_MAX / 8, 8, 8, 13, ColorSpace::gray, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CGImageCreate(c.width, c.height, c.bpc, c.bpp, c.bytesPerRow, c.space,
                                provider) != nullptr,
                  c.made)
            << c.width << "x" << c.height << " " << c.bpp << "/" << c.bytesPerRow;
    }
    EXPECT_FALSE(CGImageCreate(13, 5, 8, 8, 13, ColorSpace::gray, nullptr));
    // The images in the loop were temporaries, so this is the last handle. One release shows that
    // neither the refused nor the finished images gave up the source early.
    provider.reset();
    EXPECT_EQ(source.releases, 1);
}

TEST_F(ImageIOTest, PNGAndBMPDecodeToTheInputPixels) {
    for (const char* type : {"public.png", "com.microsoft.bmp"}) {
        for (const Layout& l : kLayouts) {
            // Three spare bytes a row, so packing is tested too: 1-bit rows become 5 bytes long,
            // 8-bit rows 16 and RGB rows 42.
            const std::size_t bytesPerRow = (kWidth * l.bpp + 7) / 8 + 3;
            ArraySource source{fixtureRows(l, bytesPerRow)};
            const auto expected = expectedSamples(l, source.bytes, bytesPerRow);
            const std::string path = (folder_ / (std::string(l.name) + ".out")).string();
            auto destination = CGImageDestinationCreateWithURL(path, type, 1);
            ASSERT_TRUE(destination);
            // One integer and one real, so both kinds of number are read from the properties; the
            // two values differ so that swapped axes would show.
            PlistValue properties = PlistValue::dictionary(
                {{"DPIWidth", PlistValue::integer(300)}, {"DPIHeight", PlistValue::real(150)}});
            // Image and provider are passed as temporaries, leaving the destination as their only
            // holder. The release count after finalize() therefore shows that it let the image go.
            destination->addImage(CGImageCreate(kWidth, kHeight, l.bpc, l.bpp, bytesPerRow, l.space,
                                                arrayProvider(source)),
                                  &properties);
            ASSERT_TRUE(destination->finalize()) << type << " " << l.name;
            EXPECT_EQ(source.releases, 1);
            const std::string decoder = type[0] == 'p' ? "pngtopnm" : "bmptopnm";
            std::size_t width = 0, height = 0;
            const auto samples =
                pnmSamples(commandOutput(decoder + " '" + path + "' 2>/dev/null"), width, height);
            EXPECT_EQ(width, kWidth);
            EXPECT_EQ(height, kHeight);
            EXPECT_EQ(samples, expected) << type << " " << l.name;
            const std::string dpi = commandOutput(
                "/usr/bin/python3 -c \"import sys; from PIL import Image; "
                "print(*[round(v) for v in Image.open(sys.argv[1]).info['dpi']])\" '" +
                path + "'");
            // Rounding is needed because the bitmap stores whole pixels per metre: 300 dpi becomes
            // 11811, which reads back as 299.9994, and 150 becomes 5906, or 150.0124.
            EXPECT_EQ(dpi, "300 150\n") << type << " " << l.name;
        }
    }
}

// The pixel bytes of each fixture row, one after the other, 1-bit padding bits cleared.
std::vector<std::uint8_t> packedRows(const Layout& l, const std::vector<std::uint8_t>& bytes,
                                     std::size_t bytesPerRow, std::size_t rows) {
    const std::size_t pixelBytes = (kWidth * l.bpp + 7) / 8;
    std::vector<std::uint8_t> out;
    for (std::size_t y = 0; y < rows; ++y) {
        out.insert(out.end(), &bytes[y * bytesPerRow], &bytes[y * bytesPerRow] + pixelBytes);
        // Keeps the top five bits, pixels 8 to 12, just as the reader is expected to.
        if (l.bpp == 1) out.back() &= 0xF8;
    }
    return out;
}

TEST_F(ImageIOTest, BandsOfRowsArePackedAndStopAtTheImageOrTheData) {
    for (const Layout& l : kLayouts) {
        const std::size_t bytesPerRow = (kWidth * l.bpp + 7) / 8 + 3;
        const auto bytes = fixtureRows(l, bytesPerRow);
        struct Case {
            std::size_t dataBytes, maxRows;
            std::vector<std::size_t> bands;  // rows per call until none
        };
        // In the second case the first call takes 3 rows. The next asks for the 2 left, gets one
        // whole row and part of another, returns the whole one, and the call after that gives
        // none.
        const Case cases[] = {
            {bytes.size(), 2, {2, 2, 1}},                   // the last band ends with the image
            {bytes.size() - 1, 3, {3, 1}},                  // the data end inside the last row
            {bytes.size() - bytesPerRow, 1, {1, 1, 1, 1}},  // a whole row missing
        };
        for (const Case& c : cases) {
            std::vector<std::uint8_t> data(bytes.begin(), bytes.begin() + c.dataBytes);
            // A whole page has a row more behind it, which stays unread.
            if (c.dataBytes == bytes.size()) data.resize(data.size() + bytesPerRow, 0x11);
            ArraySource source{data};
            const auto image = CGImageCreate(kWidth, kHeight, l.bpc, l.bpp, bytesPerRow, l.space,
                                             arrayProvider(source));
            // ImageRows refers to the image without owning it, which is why the image has a name
            // here that outlives it.
            ImageRows rows(*image, nullptr);
            std::vector<std::uint8_t> got;
            std::vector<std::size_t> bands;
            while (const auto band = rows.nextRows(c.maxRows)) {
                bands.push_back(band->size() / rows.pixelBytes());
                // The band lies in the reader's own buffer and is overwritten by the next call, so
                // it is copied at once.
                got.insert(got.end(), band->begin(), band->end());
            }
            EXPECT_EQ(bands, c.bands) << l.name << " " << c.dataBytes;
            std::size_t whole = 0;
            for (std::size_t n : c.bands) whole += n;
            EXPECT_EQ(got, packedRows(l, bytes, bytesPerRow, whole))
                << l.name << " " << c.dataBytes;
            // With the extra row present, this fails if a band reads on past the image's last row.
            EXPECT_LE(source.at, bytes.size()) << l.name;
        }
    }
}

TEST_F(ImageIOTest, ShortDataFailsAndLeavesNoFile) {
    for (const char* type : {"public.png", "com.microsoft.bmp", kRecordingType}) {
        // The recording type needs its writer before the destination looks it up.
        installRecordingWriter();
        // One byte less than the page needs, so four rows are good and the fifth fails. The bitmap
        // writer has by then created the file and written to it, which makes the removal in
        // finalize() visible.
        ArraySource source{std::vector<std::uint8_t>(13 * 5 - 1, 0x80)};
        const std::string path = (folder_ / "short").string();
        auto destination = CGImageDestinationCreateWithURL(path, type, 1);
        ASSERT_TRUE(destination) << type;
        destination->addImage(
            CGImageCreate(13, 5, 8, 8, 13, ColorSpace::gray, arrayProvider(source)), nullptr);
        EXPECT_FALSE(destination->finalize()) << type;
        EXPECT_FALSE(std::filesystem::exists(path)) << type;
    }
}

TEST_F(ImageIOTest, DestinationTypesAndCounts) {
    const std::string path = (folder_ / "x").string();
    // Mixed case must find the built-in writers; an unknown type and a count of 2 must give no
    // destination.
    EXPECT_TRUE(CGImageDestinationCreateWithURL(path, "PUBLIC.PNG", 1));
    EXPECT_TRUE(CGImageDestinationCreateWithURL(path, "com.Microsoft.BMP", 1));
    EXPECT_FALSE(CGImageDestinationCreateWithURL(path, "public.gif", 1));
    EXPECT_FALSE(CGImageDestinationCreateWithURL(path, "public.png", 2));
    auto empty = CGImageDestinationCreateWithURL(path, "public.png", 1);
    EXPECT_FALSE(empty->finalize());  // no image added
    // A destination in a folder that does not exist.
    ArraySource source{std::vector<std::uint8_t>(13 * 5, 1)};
    // Creation succeeds even though the folder is missing, since nothing is opened yet; the error
    // has to come out of finalize().
    auto missing = CGImageDestinationCreateWithURL((folder_ / "no/such").string(), "public.png", 1);
    missing->addImage(CGImageCreate(13, 5, 8, 8, 13, ColorSpace::gray, arrayProvider(source)),
                      nullptr);
    EXPECT_FALSE(missing->finalize());
}

}  // namespace
