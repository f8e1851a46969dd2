/*
 * Checks the thumbnail writer from end to end: pixel rows go in, a BMP file or an in-memory bitmap
 * is built, and the result is handed out in portions through a KvdBuffer ring. The Built fixture
 * carries the required order of calls: start, then finish with the rows, then deliver, which ends
 * with the file gone. Outside programs judge the bytes, namely Pillow, bmptopnm and lha run from
 * Python snippets, so the writer is not measured against its own code. Uniform rows drive the
 * compressed route and noisy rows the raw one. The last test places thumbnails in a whole document
 * and reads their descriptors back.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_thumb.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "kel/src/framework/testing/kel_testmanager.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdbuffer.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdkelallocator.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdwrqencodepublic.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/testing/kvddocdriver.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/testing/kvdtestallocators.h"

namespace kvdlib {
namespace {

using fmtlib_testing::TempDir;
using testing::HeapAllocator;

// The tests run under ctest, which names the source tree.
std::string sourceDir() {
    // An unset variable falls back to the working directory, so a run by hand has to start from
    // the source tree for the Python helper to be found.
    const char* dir = std::getenv("MFP_SOURCE_DIR");
    return dir != nullptr ? dir : ".";
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Rows are packed but not padded: 10 pixels of 1 bit give (10 + 7) / 8 = 2 bytes, and any BMP
// padding is left to the writer. A fixed seed gives the same noise on each run. With uniform set
// the seed has no effect, since all bytes are 0x5A.
std::vector<std::vector<std::uint8_t>> rowsOf(int width, int height, int bitCount,
                                              std::uint32_t seed, bool uniform = false) {
    std::mt19937 rng(seed);
    const std::size_t bytes = (static_cast<std::size_t>(width) * bitCount + 7) / 8;
    std::vector<std::vector<std::uint8_t>> rows(height, std::vector<std::uint8_t>(bytes));
    for (auto& row : rows) {
        for (auto& b : row) b = uniform ? 0x5A : static_cast<std::uint8_t>(rng());
    }
    return rows;
}

// A builder in file mode whose bitmap is finished and measured.
struct Built {
    // Declaration order matters here: the compressor and the thumb are built from the allocator,
    // and path from dir, so each must come after what it uses and be destroyed before it.
    HeapAllocator allocator;
    KvdWRQEncodePublic compressor{allocator};
    KvdThumb thumb{allocator, &compressor, 8368, 8368};
    TempDir dir;
    std::string path = dir.file("thumb.bmp");
    std::vector<std::uint8_t> bitmap;

    // Returns -2 when the compressor fails, which keeps that apart from the -1 the tests expect
    // when thumb.initialize refuses its parameters.
    int start(int width, int height, int channels, int bits, int flag = 0, float dpi = 12.5f) {
        if (compressor.initialize() != 0) return -2;
        thumb.setFileName(path.c_str());
        // The 9s are filler that the two checks below would notice if initialize left them in
        // place. Those checks also run for refused parameters, so the rectangle has to be filled
        // in even when the result is -1.
        int rect[4] = {9, 9, 9, 9};
        const int size[2] = {width, height};
        const float res[2] = {dpi, dpi};
        const int r = thumb.initialize(rect, size, channels, bits, 0, 0, res, flag);
        EXPECT_EQ(rect[2], width);
        EXPECT_EQ(rect[3], height);
        return r;
    }
    // A failing ASSERT leaves this function but not the test that called it, so bitmap may then
    // still be empty. The file is read back here because delivery removes it later.
    void finish(const std::vector<std::vector<std::uint8_t>>& rows) {
        for (const auto& row : rows) {
            ASSERT_EQ(thumb.putLine(reinterpret_cast<const char*>(row.data())), 0);
        }
        ASSERT_GE(thumb.terminate(), 0);
        bitmap = fmtlib_testing::read_file(path);
    }
    // Calls getThumbnail until it returns 0, emptying the ring after each portion so that the next
    // one has room. The call limit ends the loop if the thumb keeps reporting data. EXPECT is used
    // because ASSERT cannot appear in a function that returns a value.
    std::vector<std::uint8_t> deliver() {
        KvdBuffer buffer(allocator);
        EXPECT_EQ(buffer.initialize(2048), 0);
        std::vector<std::uint8_t> out;
        for (int calls = 0; calls < 100000; ++calls) {
            const long r = thumb.getThumbnail(&buffer);
            EXPECT_GE(r, 0);
            if (r <= 0) break;
            testing::drain(buffer, out);
        }
        return out;
    }
};

// header is the offset of the first pixel byte and stride the length of a stored row, padded to a
// multiple of 4.
struct BitmapCase {
    int channels, bits, flag;
    long header, stride;
};

class ThumbBitmaps : public ::testing::TestWithParam<BitmapCase> {};

// Rebuilds the expected pixels from the input rows in Python and compares them with what two
// independent decoders make of the BMP.
TEST_P(ThumbBitmaps, OpenInPillowAndNetpbmWithTheInputPixels) {
    const BitmapCase c = GetParam();
    Built b;
    const int width = 10, height = 5;
    ASSERT_EQ(b.start(width, height, c.channels, c.bits, c.flag), 0);
    auto rows = rowsOf(width, height, c.channels * c.bits, 7);
    b.finish(rows);
    std::vector<std::uint8_t> flat;
    for (const auto& row : rows) flat.insert(flat.end(), row.begin(), row.end());
    // The rows go to a file of their own, unpadded, so the script can cut them apart with its own
    // row size, per.
    fmtlib_testing::write_file(b.dir.file("rows.bin"), flat);
    ASSERT_EQ(b.bitmap.size(), static_cast<std::size_t>(c.header + c.stride * height));
    int status = -1;
    // In the script, flag 1 makes a 0 bit white and flag 0 makes a 1 bit white. Four-bit samples
    // take the high nibble first and are scaled by 17, so 15 becomes 255. The last stride of the
    // file must hold the first input row, because the BMP is stored bottom-up; 24-bit rows are
    // exempt there since their channels are swapped. A failed assertion keeps "ok" from being
    // printed.
    const std::string out = fmtlib_testing::run_python(
        "import struct, subprocess, io\n"
        "from PIL import Image\n"
        "bits, flag, w, h = " +
            std::to_string(c.channels * c.bits) + ", " + std::to_string(c.flag) +
            ", 10, 5\n"
            "rows = open('" +
            b.dir.file("rows.bin") +
            "', 'rb').read()\n"
            "bmp = open('" +
            b.path +
            "', 'rb').read()\n"
            "per = (w * bits + 7) // 8\n"
            "def pixel(x, y):\n"
            "    r = rows[y * per:(y + 1) * per]\n"
            "    if bits == 24: return tuple(r[3 * x:3 * x + 3])\n"
            "    if bits == 1:\n"
            "        i = (r[x >> 3] >> (7 - (x & 7))) & 1\n"
            "        g = 255 if (i == 0) == (flag == 1) else 0\n"
            "    elif bits == 4: g = 17 * ((r[x >> 1] >> (4 if x % 2 == 0 else 0)) & 15)\n"
            "    else: g = r[x]\n"
            "    return (g, g, g)\n"
            "want = [pixel(x, y) for y in range(h) for x in range(w)]\n"
            "assert struct.unpack_from('<I', bmp, 10)[0] == " +
            std::to_string(c.header) +
            "\n"
            "stride = " +
            std::to_string(c.stride) +
            "\n"
            "assert bmp[-stride:][:per] == rows[:per][:per] or bits == 24, 'first row last'\n"
            "got = list(Image.open(io.BytesIO(bmp)).convert('RGB').getdata())\n"
            "assert got == want, 'pillow'\n"
            "pnm = subprocess.run(['bmptopnm', '" +
            b.path +
            "'], capture_output=True).stdout\n"
            "assert list(Image.open(io.BytesIO(pnm)).convert('RGB').getdata()) == want, "
            "'bmptopnm'\n"
            "print('ok')\n",
        "", &status);
    EXPECT_EQ(out, "ok\n");
    EXPECT_EQ(status, 0);
    if (c.channels == 3) {
        // Row 0 is the last of 5 stored rows, hence 4 strides past the header: 54 + 4 * 32 = 182.
        // Its first byte must be the third input byte.
        EXPECT_EQ(b.bitmap[c.header + 4 * c.stride], rows[0][2]) << "RGB in, BGR stored";
        EXPECT_EQ(b.bitmap[c.header + 4 * c.stride + 2], rows[0][0]);
    }
}

// Headers are 54 bytes plus 4 per palette entry: 54 + 2 * 4 = 62, 54 + 16 * 4 = 118, 54 + 256 * 4
// = 1078, and 54 with no palette. Strides for 10 pixels are 2, 5, 10 and 30 bytes rounded up to 4,
// 8, 12 and 32.
INSTANTIATE_TEST_SUITE_P(Depths, ThumbBitmaps,
                         ::testing::Values(BitmapCase{1, 1, 1, 62, 4}, BitmapCase{1, 1, 0, 62, 4},
                                           BitmapCase{1, 4, 0, 118, 8},
                                           BitmapCase{1, 8, 0, 1078, 12},
                                           BitmapCase{3, 8, 0, 54, 32}),
                         [](const auto& info) {
                             // The flag is part of the name because two cases share 1 bit, and
                             // googletest needs unique names.
                             const BitmapCase& c = info.param;
                             return "bits" + std::to_string(c.channels * c.bits) + "flag" +
                                    std::to_string(c.flag);
                         });

// Covers the compressed route: 0x5A throughout must shrink the 54 + 900 * 200 = 180054 byte
// bitmap, and lha must unpack the delivered stream to the same bytes.
TEST(ThumbDelivery, UniformCompressedAndExtractsToTheBitmap) {
    Built b;
    ASSERT_EQ(b.start(300, 200, 3, 8), 0);
    b.finish(rowsOf(300, 200, 24, 1, true));
    ASSERT_LT(b.thumb.compressedSize(), b.thumb.rawSize());
    ASSERT_EQ(b.thumb.rawSize(), static_cast<std::int64_t>(b.bitmap.size()));
    const auto stream = b.deliver();
    EXPECT_EQ(static_cast<std::int64_t>(stream.size()), b.thumb.compressedSize());
    EXPECT_FALSE(exists(b.path)) << "the temporary file goes once delivered";
    fmtlib_testing::write_file(b.dir.file("stream"), stream);
    int status = -1;
    // The copy kept in memory is written out under a new name, since delivery has already removed
    // the original file.
    fmtlib_testing::write_file(b.dir.file("bitmap"), b.bitmap);
    const std::string extracted = fmtlib_testing::run_python(
        "import sys, subprocess\n"
        "sys.path.insert(0, '" +
            sourceDir() +
            "/testdata/kvd')\n"
            "import lzh_wrap\n"
            "bmp = open('" +
            b.dir.file("bitmap") +
            "', 'rb').read()\n"
            "open('" +
            b.dir.file("t.lzh") + "', 'wb').write(lzh_wrap.wrap(open('" + b.dir.file("stream") +
            "', 'rb').read(), bmp))\n"
            "x = subprocess.run(['lha', 'pq', '" +
            b.dir.file("t.lzh") +
            "'], capture_output=True)\n"
            "t = subprocess.run(['lha', 't', '" +
            b.dir.file("t.lzh") +
            "'], capture_output=True)\n"
            "print(x.stdout == bmp and t.returncode == 0)\n",
        "", &status);
    EXPECT_EQ(extracted, "True\n");
    EXPECT_EQ(status, 0);
}

// Noise does not shrink, so the bitmap itself is delivered. Its 54 + 452 * 100 = 45254 bytes
// exceed the 2048-byte ring many times over, which makes the portions wrap and join correctly or
// fail the comparison.
TEST(ThumbDelivery, NoisyRawThroughTheRingInManyCalls) {
    Built b;
    ASSERT_EQ(b.start(150, 100, 3, 8), 0);
    b.finish(rowsOf(150, 100, 24, 3));
    ASSERT_GE(b.thumb.compressedSize(), b.thumb.rawSize());
    EXPECT_EQ(b.deliver(), b.bitmap);
    EXPECT_FALSE(exists(b.path));
}

// Without a file name the bitmap stays in the job's memory; the bytes are the same.
TEST(ThumbDelivery, MemoryStoreDeliversTheSameBytes) {
    // Both routes are compared, since uniform rows leave compressed and noisy rows leave raw.
    for (bool uniform : {true, false}) {
        Built file;
        ASSERT_EQ(file.start(120, 90, 3, 8), 0);
        const auto rows = rowsOf(120, 90, 24, 5, uniform);
        file.finish(rows);
        const auto expected = file.deliver();

        kel::testing::TestManager manager;
        // The allocator draws on the manager, so it is declared after it and destroyed first.
        KVD_KELAllocator allocator(manager);
        KvdWRQEncodePublic compressor(allocator);
        ASSERT_EQ(compressor.initialize(), 0);
        KvdThumb thumb(allocator, &compressor, 8368, 8368);
        int rect[4];
        const int size[2] = {120, 90};
        const float res[2] = {12.5f, 12.5f};
        // Colour flag 1 is passed here where Built::start passes 0, and the delivered bytes must
        // still agree.
        ASSERT_EQ(thumb.initialize(rect, size, 3, 8, 1, 0, res, 0), 0);
        for (const auto& row : rows) {
            ASSERT_EQ(thumb.putLine(reinterpret_cast<const char*>(row.data())), 0);
        }
        // terminate reports the compressed size even for the noisy rows, whose bitmap is then
        // delivered raw.
        EXPECT_EQ(thumb.terminate(), file.thumb.compressedSize());
        KvdBuffer buffer(allocator);
        ASSERT_EQ(buffer.initialize(2048), 0);
        std::vector<std::uint8_t> got;
        // The loop stops on 0 and on an error alike; a failure midway shows up as missing bytes in
        // the comparison below.
        for (long r = thumb.getThumbnail(&buffer); r > 0; r = thumb.getThumbnail(&buffer)) {
            testing::drain(buffer, got);
        }
        EXPECT_EQ(got, expected) << (uniform ? "compressed" : "raw");
    }
}

TEST(ThumbParameters, ResolutionsAndDepths) {
    struct Case {
        int channels, bits;
        float dpi;
        int result;
    };
    // Of the resolutions tried, 12.5 is accepted while 12.4 and 25 are refused. Two channels of 4
    // bits pass because they are handled as one 8-bit sample.
    const Case cases[] = {{3, 8, 12.4f, -1}, {3, 8, 25.0f, -1}, {3, 1, 12.5f, -1},
                          {2, 4, 12.5f, 0},  {1, 2, 12.5f, -1}, {4, 8, 12.5f, -1}};
    for (const Case& c : cases) {
        Built b;
        EXPECT_EQ(b.start(4, 2, c.channels, c.bits, 0, c.dpi), c.result)
            << c.channels << "x" << c.bits << " at " << c.dpi;
        if (c.result == 0) {
            b.finish(rowsOf(4, 2, 8, 2));
            // Two rows of 4 bytes follow a 1078-byte header, 1086 in all. Offset 28 of a BMP holds
            // the bit count, and the palette from offset 54 must be a grey ramp.
            ASSERT_EQ(b.bitmap.size(), 1078u + 2 * 4);
            EXPECT_EQ(b.bitmap[28], 8);
            for (int i = 0; i < 256; ++i) {
                EXPECT_EQ(b.bitmap[54 + 4 * i], i);
                EXPECT_EQ(b.bitmap[54 + 4 * i + 2], i);
            }
        }
    }
    Built b;
    // The compressor is initialised first so that the refusals below come from the bad argument
    // and not from an unready compressor.
    ASSERT_EQ(b.compressor.initialize(), 0);
    int rect[4];
    const int size[2] = {4, 4};
    const float res[2] = {12.5f, 12.5f};
    EXPECT_EQ(b.thumb.initialize(rect, size, 3, 8, 2, 0, res, 0), -1) << "colour flag 2";
    EXPECT_EQ(b.thumb.initialize(rect, size, 3, 8, 0, 5, res, 0), -1) << "data kind 5";
}

// Writes three pages, with a compressible, a noisy and no thumbnail, and checks how the document's
// descriptors tell the first two apart.
TEST(ThumbInDocument, DescriptorRecordsTheStoredForm) {
    HeapAllocator allocator;
    TempDir dir;
    testing::DocInput in;
    in.thumbFile = dir.file("thumb.tmp");
    testing::PageInput uniform;
    uniform.data.assign(64, 1);
    uniform.thumbSize[0] = 40;
    uniform.thumbSize[1] = 30;
    uniform.thumbRows = rowsOf(40, 30, 24, 0, true);
    // Copying keeps the size and page data equal, so the rows alone decide which form is stored.
    testing::PageInput noisy = uniform;
    noisy.thumbRows = rowsOf(40, 30, 24, 9);
    testing::PageInput none;
    none.data.assign(64, 2);
    in.pages = {uniform, noisy, none};
    const auto out = testing::writeDocument(allocator, in);
    ASSERT_EQ(out.status, 0) << out.failedStep;
    EXPECT_FALSE(exists(in.thumbFile));
    // The 40-pixel rows take 120 bytes without padding, so raw is 54 + 120 * 30 = 3654. Field 9
    // holds the compressed size, or 0 when the bitmap was stored raw. Field 4 is the width in
    // hundredths of a millimetre: 40 pixels at 12.5 dpi are 3.2 inches, or 8128. The page without
    // a thumbnail must carry no reference 58. An empty result means that the script's assertions
    // held.
    EXPECT_EQ(testing::checkWithReader(out.file, R"(
th = [o for o in s['objects'] if o['role'] == 'thumbnail']
raw = 54 + 120 * 30
assert [o['descriptor']['1'] for o in th] == [raw, raw]
assert 0 < th[0]['descriptor']['9'] < raw and th[0]['raw_length'] == raw
assert th[1]['descriptor']['9'] == 0 and th[1]['data_length'] == raw
assert th[0]['descriptor']['0'] == 2 and th[0]['descriptor']['4'] == int((40 * 100 * 25.4 + 0.1) / 12.5)
bodies = [st for st in s['tree']['storages'] if st['id'] == 0x8010]
assert ['58' in b['refs'] for b in bodies] == [True, True, False]
bmp = open(dump + '/object-1.raw', 'rb').read()
assert bmp[:2] == b'BM' and bmp[54:57] == b'\x5a\x5a\x5a'
)"),
              "");
}

}  // namespace
}  // namespace kvdlib
