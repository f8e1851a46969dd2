/*
 * Builds streams from Python expressions, runs them through the parser and compares what it leaves
 * in two stores with bytes built the same way. Header and object strings are joined by streamOf,
 * turned into bytes by pythonBytes and pushed through split, which runs a fresh parser and gathers
 * its stores and answers. The table test covers accepted and refused streams at two chunk sizes,
 * and the second test covers the mode that keeps bare image data. The last test drives the parser
 * directly to show that a refusal sticks and that endData empties the store.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_amfparse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kel/src/framework/testing/kel_testmanager.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvddisk.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdkelallocator.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/testing/fmtlibkvdtesting.h"

namespace kvdlib {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::pythonBytes;

// Header of a 240 x 120 page at 300 dpi: a fitting preview is 10 x 5 pixels.
const std::string kHeader = "dict(xres=300, yres=300, width=240, height=120)";
// The data is nine bytes, 1 to 9, not a multiple of four, so the single image test can see the
// padding that follows it.
const std::string kImage =
    "dict(type=1, bits=1, colour=amf.INV_GREY, compression=110, data=bytes(range(1, 10)))";
const std::string kMask = "dict(type=3, bits=8, colour=amf.GREY, data=b'mask')";

// The fill must name exactly three byte values, one pixel, because it is repeated width * height
// times while row_bytes is width * 3: 10 x 5 gives 150 bytes in rows of 30.
std::string preview(int width, int height, const std::string& fill = "7, 7, 7") {
    return "dict(type=200, width=" + std::to_string(width) + ", height=" + std::to_string(height) +
           ", colour=amf.YCBCR, row_bytes=" + std::to_string(width * 3) + ", data=bytes([" + fill +
           "]) * " + std::to_string(width * height) + ")";
}

// The count goes into the expression as Python text; the refused trailer case passes 2 for a
// stream that holds one preview.
std::string streamOf(const std::string& header, const std::string& objects,
                     const std::string& count = "None") {
    return "amf.stream(" + header + ", [" + objects + "], " + count + ")";
}

Bytes contents(KvdDisk& d) {
    Bytes out(static_cast<std::size_t>(d.size()));
    if (!out.empty()) d.read(out.data(), static_cast<long>(out.size()), 0);
    return out;
}

struct Split {
    long consumed = 0;
    bool refused = false;
    int succeeded = -1;
    Bytes main, icon, raw;
    std::int64_t iconWidth = 0;
};

// The allocator and both stores use the objects declared before them, so the order of these
// declarations matters for their destruction too.
Split split(const Bytes& stream, long chunk, int mode) {
    kel::testing::TestManager manager;
    KVD_KELAllocator allocator(manager);
    KvdDisk w(allocator), i(allocator);
    w.initialize(nullptr);
    i.initialize(nullptr);
    w.reset();
    i.reset();
    KvdAmfParse parser;
    parser.reset(&w, &i, mode);
    Split out;
    // The position moves by the bytes offered, not by the bytes taken, so the loop ends even when
    // the parser takes nothing more after the trailer. The sum of its answers then shows how much
    // it really took.
    for (std::size_t at = 0; at < stream.size();) {
        const long n = std::min<long>(chunk, static_cast<long>(stream.size() - at));
        const long r = parser.putData(stream.data() + at, n);
        if (r < 0) {
            out.refused = true;
            break;
        }
        out.consumed += r;
        at += static_cast<std::size_t>(n);
    }
    // In mode 1 the first store holds bare image data rather than a stream, so it is reported as
    // raw and main stays empty.
    out.succeeded = parser.parseSucceeded();
    out.iconWidth = parser.iconWidth();
    (mode == 1 ? out.raw : out.main) = contents(w);
    out.icon = contents(i);
    return out;
}

// Stream, main and icon are Python expressions. In refused cases main and icon are left empty
// because the stores are not compared there.
struct Case {
    const char* name;
    std::string stream;
    std::string main;  // python: what the main store holds, "" for nothing
    std::string icon;
    bool refused;
    long extra;  // bytes after the trailer
};

// In the accepted cases main is the stream without its previews, whether or not a preview was
// taken. For a 10 x 5 target, 13 x 5 is turned down but 11 x 6 is taken and replaces the earlier
// one: 11 * 6 * 3 = 198 bytes and two of padding.
TEST(KvdAmfParse, SplitsStreamsByTheirObjects) {
    const std::string fits = preview(10, 5, "1, 2, 3");
    const std::string objects = kImage + ", " + fits + ", " + kMask;
    const Case cases[] = {
        {"preview taken", streamOf(kHeader, objects),
         "amf.without_previews(" + kHeader + ", [" + objects + "])",
         "b'\\x01\\x02\\x03' * 50 + bytes(2)", false, 0},
        {"preview 3 pixels too wide",
         streamOf(kHeader, kImage + ", " + preview(13, 5) + ", " + kMask),
         "amf.without_previews(" + kHeader + ", [" + kImage + ", " + preview(13, 5) + ", " + kMask +
             "])",
         "b''", false, 0},
        {"two fitting previews: the second",
         streamOf(kHeader, objects + ", " + preview(11, 6, "9, 9, 9")),
         "amf.without_previews(" + kHeader + ", [" + objects + ", " + preview(11, 6, "9, 9, 9") +
             "])",
         "b'\\x09' * 198 + bytes(2)", false, 0},
        {"resolution 0 skips the preview",
         streamOf("dict(xres=0, yres=300, width=240, height=120)", objects),
         "amf.without_previews(dict(xres=0, yres=300, width=240, height=120), [" + objects + "])",
         "b''", false, 0},
        {"trailer counts 2 with one preview", streamOf(kHeader, kImage + ", " + fits, "2"), "", "",
         true, 0},
        {"bytes after the trailer", streamOf(kHeader, objects) + " + b'more'",
         "amf.without_previews(" + kHeader + ", [" + objects + "])",
         "b'\\x01\\x02\\x03' * 50 + bytes(2)", false, 4},
        {"bad magic", "b'#AMX' + " + streamOf(kHeader, objects) + "[4:]", "", "", true, 0},
        {"image of 8 bits with inverted grey",
         streamOf(kHeader, "dict(type=1, bits=8, colour=amf.INV_GREY, compression=300), " + kMask),
         "", "", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes stream = pythonBytes(c.stream);
        // An empty stream would never reach putData, so a failed conversion has to stop the test
        // here.
        ASSERT_FALSE(stream.empty());
        // Chunks of one byte split every field of the stream across calls, while the large chunk
        // hands over the whole stream at once; both must give the same result.
        for (long chunk : {1L, 1000000L}) {
            const Split s = split(stream, chunk, 0);
            EXPECT_EQ(s.refused, c.refused) << chunk;
            if (c.refused) {
                EXPECT_NE(s.succeeded, 0);
                continue;
            }
            EXPECT_EQ(s.succeeded, 0);
            // With b'more' appended extra is 4, so the parser must report four bytes fewer than it
            // was offered.
            EXPECT_EQ(s.consumed, static_cast<long>(stream.size()) - c.extra);
            EXPECT_EQ(s.main, pythonBytes(c.main)) << chunk;
            EXPECT_EQ(s.icon, pythonBytes(c.icon)) << chunk;
        }
    }
}

TEST(KvdAmfParse, SingleImageModeKeepsTheBareImageData) {
    const Bytes stream =
        pythonBytes(streamOf(kHeader, kImage + ", " + preview(10, 5) + ", " + kMask));
    const Split s = split(stream, 5, 1);
    ASSERT_FALSE(s.refused);
    EXPECT_EQ(s.succeeded, 0);
    // Nine image bytes are padded with three zeros to 12, and the icon's 150 bytes with two to
    // 152.
    EXPECT_EQ(s.raw, pythonBytes("bytes(range(1, 10)) + bytes(3)"));
    EXPECT_EQ(s.icon.size(), 152u) << "the data with its padding";
    EXPECT_EQ(s.iconWidth, 10);
}

TEST(KvdAmfParse, RefusedStreamStaysRefusedAndEndDataEmptiesStores) {
    kel::testing::TestManager manager;
    KVD_KELAllocator allocator(manager);
    KvdDisk w(allocator), i(allocator);
    w.initialize(nullptr);
    i.initialize(nullptr);
    w.reset();
    i.reset();
    KvdAmfParse parser;
    parser.reset(&w, &i, 0);
    const Bytes stream = pythonBytes(streamOf(kHeader, kImage + ", " + kMask));
    // Forty bytes are enough for the parser to have stored something, which gives endData
    // something to remove.
    EXPECT_EQ(parser.putData(stream.data(), 40), 40);
    EXPECT_GT(w.size(), 0);
    EXPECT_EQ(parser.putData(nullptr, 4), -1);
    EXPECT_EQ(parser.putData(stream.data() + 40, 4), -1) << "stays refused";
    EXPECT_EQ(parser.endData(), 0);
    EXPECT_EQ(w.size(), 0) << "an abandoned stream leaves nothing behind";
    EXPECT_NE(parser.parseSucceeded(), 0);
}

}  // namespace
}  // namespace kvdlib
