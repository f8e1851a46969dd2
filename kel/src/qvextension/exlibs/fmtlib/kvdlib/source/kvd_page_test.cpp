/*
 * Tests the rules for a page's attributes and image and the storages that the page writes into the
 * document tree. The first tests call KvdPage directly through the Page fixture and look at return
 * codes and sizes. The later ones describe pages with pageOf(), let checkPages() write a complete
 * document and compare the reader's view of it with values recalculated in Python. Those expected
 * values repeat the single precision steps and the rounding down of extent(), so a change to that
 * arithmetic must be made on both sides.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdbuffer.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/testing/kvddocdriver.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/testing/kvdtestallocators.h"

namespace kvdlib {
namespace {

using testing::checkWithReader;
using testing::HeapAllocator;
using testing::PageInput;

// The allocator is declared before the page because the page is built with a reference to it and
// must be destroyed first. The constructor uses EXPECT_EQ, as the ASSERT macros return from the
// function and cannot be used in a constructor.
struct Page {
    HeapAllocator allocator;
    KvdPage page{allocator};
    Page() { EXPECT_EQ(page.initialize(1, nullptr, nullptr), 0); }
    int put(int dataSize, int width, int height, int channels, int bits, int kind) {
        const int size[2] = {width, height};
        const float res[2] = {300.0f, 300.0f};
        return page.putImage(dataSize, size, channels, bits, 0, kind, res);
    }
};

TEST(KvdPageAttrs, ZoomAndAngle) {
    Page p;
    const int zero[2] = {0, 0};
    struct Case {
        float zx, zy;
        int angle, result;
    };
    // Both ends of the zoom range, 8 and 400, are accepted on either axis, and a single axis
    // outside it is enough to refuse the call. The cases share one page, so the last one also
    // shows that earlier refusals do not block a valid call.
    const Case cases[] = {{8.0f, 400.0f, 0, 0},     {400.0f, 8.0f, 270, 0},
                          {7.9f, 100.0f, 0, -1},    {100.0f, 400.5f, 0, -1},
                          {100.0f, 100.0f, 45, -1}, {100.0f, 100.0f, 180, 0}};
    for (const Case& c : cases) {
        const float zoom[2] = {c.zx, c.zy};
        EXPECT_EQ(p.page.setPageAttrs(c.angle, zero, zero, zoom), c.result)
            << c.zx << " " << c.zy << " " << c.angle;
    }
    // Zoom and angle are valid here, so the refusal can only come from the null pointer.
    const float zoom[2] = {100.0f, 100.0f};
    EXPECT_EQ(p.page.setPageAttrs(0, nullptr, zero, zoom), -1);
}

TEST(KvdPageImage, RequirementsByDataKind) {
    struct Case {
        const char* what;
        int dataSize, width, height, channels, bits, kind, result;
    };
    // The cases sit on both sides of each limit: 65535 pixels in general but 65500 for JPEG and
    // layered data, and 262144000 bytes (250 times 1024 times 1024) for the kinds other than raw.
    // MH and MMR also need one bit per pixel and more than the smallest sizes: 8 pixels of width
    // or 1 of height is refused.
    const Case cases[] = {
        {"width 65535 raw", 10, 65535, 10, 1, 8, 0, 0},
        {"width 65535 MH", 10, 65535, 10, 1, 1, 8, 0},
        {"width 65536", 10, 65536, 10, 1, 8, 0, -1},
        {"height 0", 10, 10, 0, 1, 8, 0, -1},
        {"JPEG 65501", 10, 65501, 10, 3, 8, 5, -1},
        {"layered 65501", 10, 10, 65501, 3, 8, 12, -1},
        {"JPEG 65500", 10, 65500, 10, 3, 8, 5, 0},
        {"JPEG 4 channels", 10, 10, 10, 4, 8, 5, -1},
        {"raw huge", 262144001, 10, 10, 1, 8, 0, 0},
        {"JPEG huge", 262144001, 10, 10, 3, 8, 5, -1},
        {"MH huge", 262144001, 10, 10, 1, 1, 8, -1},
        {"MMR huge", 262144001, 10, 10, 1, 1, 9, -1},
        {"bitmap huge", 262144001, 10, 10, 1, 8, 10, -1},
        {"layered huge", 262144001, 10, 10, 3, 8, 12, -1},
        {"JPEG at the limit", 262144000, 10, 10, 3, 8, 5, 0},
        {"MH width 8", 10, 8, 10, 1, 1, 8, -1},
        {"MH height 1", 10, 9, 1, 1, 1, 8, -1},
        {"MMR 8 bits", 10, 9, 2, 1, 8, 9, -1},
        {"MMR 9 x 2", 10, 9, 2, 1, 1, 9, 0},
        {"bitmap 16 bits", 10, 9, 2, 1, 16, 10, -1},
    };
    for (const Case& c : cases) {
        // A new page for each case keeps one result from influencing the next.
        Page p;
        EXPECT_EQ(p.put(c.dataSize, c.width, c.height, c.channels, c.bits, c.kind), c.result)
            << c.what;
    }
    Page restricted;
    restricted.page.setRestricted(1);
    EXPECT_EQ(restricted.put(10, 10, 10, 3, 8, 12), -1) << "restricted: no layered page";
    EXPECT_EQ(restricted.put(10, 10, 10, 3, 8, 5), 0);
    const int size[2] = {10, 10};
    const float res[2] = {300.0f, 300.0f};
    // Calls putImage() directly because put() passes 0 as the colour flag.
    EXPECT_EQ(restricted.page.putImage(10, size, 3, 8, 2, 0, res), -1) << "colour flag 2";
}

TEST(KvdPageImage, BitmapHeaderGrowsTheData) {
    for (int channels : {1, 3}) {
        // A one-channel bitmap carries a 40-byte header and a palette of 256 entries of 4 bytes,
        // 1064 in all; three channels need no palette.
        const long header = channels == 1 ? 1064 : 40;
        Page now;
        ASSERT_EQ(now.put(300, 10, 10, channels, 8, 10), 0);
        EXPECT_EQ(now.page.getDataSize(), 300 + header);
        Page later;
        ASSERT_EQ(later.put(0, 10, 10, channels, 8, 10), 0);
        // The size may be given at once or later. Either way the header is added, so 300 bytes
        // become 1364 with one channel and 340 with three.
        EXPECT_EQ(later.page.setDataSize(300), 300 + header);
        KvdBuffer buffer(later.allocator);
        ASSERT_EQ(buffer.initialize(2048), 0);
        const long n = later.page.getImageHeader(&buffer);
        // Stops the test before the pointer below could be set in front of the buffer.
        ASSERT_GT(n, header);
        std::vector<std::uint8_t> bytes;
        testing::drain(buffer, bytes);
        // The bitmap header is the last thing written, after the object's own head, so it is found
        // by counting back from the end.
        const std::uint8_t* bmp = bytes.data() + n - header;
        EXPECT_EQ(bmp[0], 40);
        EXPECT_EQ(bmp[14], channels * 8);
        if (channels == 1) {
            // Grey palette: entry 200 starts at 40 + 800 = 840 and holds the value 200, with its
            // fourth byte 0.
            EXPECT_EQ(bmp[40 + 4 * 200], 200);
            EXPECT_EQ(bmp[40 + 4 * 200 + 3], 0);
        }
    }
    Page big;
    ASSERT_EQ(big.put(0, 10, 10, 3, 8, 5), 0);
    EXPECT_EQ(big.page.setDataSize(262144001), -1);
    EXPECT_EQ(big.page.getDataSize(), 262144001) << "kept although refused";
}

// Documents whose pages only differ in what is tested; checks see the pages' storages.
std::string checkPages(const std::vector<PageInput>& pages, const std::string& checks) {
    HeapAllocator allocator;
    testing::DocInput in;
    in.pages = pages;
    const auto out = testing::writeDocument(allocator, in);
    if (out.status != 0) return "write failed at " + out.failedStep;
    return checkWithReader(out.file, R"(
import struct
def f32(x): return struct.unpack('f', struct.pack('f', x))[0]
def extent(pixels, zoom, dpi): return int((f32(f32(pixels) * f32(zoom)) * 25.4 + 0.1) / f32(dpi))
st = s['tree']['storages']
basic = [x for x in st if x['id'] == 0x1301]
part = [x for x in st if x['id'] == 0x1302]
body = [x for x in st if x['id'] == 0x8010]
images = [o for o in s['objects'] if o['role'] == 'image']
)" + checks);
}

PageInput pageOf(int kind, int channels, int bits) {
    PageInput p;
    p.dataKind = kind;
    p.channels = channels;
    p.bits = bits;
    p.size[0] = 16;
    p.size[1] = 8;
    // The same filler serves for each data kind; the checks concern descriptors and attributes,
    // not the picture.
    p.data.assign(32, 0x11);
    return p;
}

TEST(KvdPageTree, DescriptorTagsByDataKind) {
    const std::vector<PageInput> pages = {pageOf(0, 1, 8), pageOf(5, 3, 8),  pageOf(8, 1, 1),
                                          pageOf(9, 1, 1), pageOf(10, 3, 8), pageOf(12, 3, 8)};
    // Tag 13 appears only for kinds 5 and 12, while attribute 2003 has the value 1 for the others.
    // Tag 11 is the resolution in pixels per metre: 300 dpi gives 3000000 / 254, cut to 11811.
    EXPECT_EQ(checkPages(pages, R"(
assert [o['descriptor'].get('13') for o in images] == [None, 5, None, None, None, 9]
assert [o['tags'][:7] for o in images] == [[0, 4, 5, 7, 8, 11, 12]] * 6
d = images[0]['descriptor']
assert d['4'] == extent(16, 100, 300) and d['7'] == 16 and d['11'] == int(f32(300 * 10000 / 254))
assert [b['attributes']['2003'] for b in body] == [1, 5, 1, 1, 1, 9]
assert [b['attributes']['2002'] for b in body] == [21, 22, 21, 21, 21, 22]
assert all('58' not in b['refs'] for b in body)
)"),
              "");
}

TEST(KvdPageTree, ResampledPages) {
    auto zoomed = [](float zx, float zy, int w, int h, float dpi) {
        PageInput p = pageOf(0, 1, 8);
        p.zoom[0] = zx;
        p.zoom[1] = zy;
        p.size[0] = w;
        p.size[1] = h;
        p.resolution[0] = p.resolution[1] = dpi;
        return p;
    };
    // 1 pixel at 3000 dpi has a 100 % extent of 0: that axis counts as outside.
    const std::vector<PageInput> pages = {
        zoomed(50, 50, 300, 200, 300), zoomed(100, 100, 300, 200, 300),
        zoomed(50, 100, 300, 200, 300), zoomed(100, 100, 1, 1, 3000),
        zoomed(100, 100, 1, 3000, 3000)};
    // Attribute 2007, with the original pixel size, and its table entry appear only if both axes
    // are outside; one axis, as on the third and the last page, is not enough. Attribute 2001 is
    // the resolution after zooming: 300 dpi at 50 % gives 600.
    EXPECT_EQ(checkPages(pages, R"(
got = [('2007' in b['attributes'], [2008, 107, 'imgreso'] in b['table']) for b in body]
assert got == [(True, True), (False, False), (False, False), (True, True), (False, False)], got
assert body[0]['attributes']['2007'] == [300, 200]
assert body[0]['attributes']['2001'] == 600 and body[2]['attributes']['2001'] == 600
)"),
              "");
}

TEST(KvdPageTree, RotatedPlacementInAllQuadrants) {
    std::vector<PageInput> pages;
    for (int angle : {0, 90, 180, 270}) {
        PageInput p = pageOf(0, 1, 8);
        p.rotate = angle;
        p.size[0] = 1200;
        p.size[1] = 900;
        p.resolution[0] = 300;
        p.resolution[1] = 200;
        p.zoom[0] = 80;
        p.zoom[1] = 50;
        p.offset[0] = 150;
        p.offset[1] = 320;
        p.pageSize[0] = 21000;
        p.pageSize[1] = 29700;
        pages.push_back(p);
    }
    // X is 8128 and Y is 5715. At 90 degrees the image is 5715 wide, so its part lies at 29700 -
    // 320 - 5715 = 23665 and 150. At 180 degrees it lies at 21000 - 8278 = 12722 and 23665, at 270
    // degrees at 320 and 12722.
    EXPECT_EQ(checkPages(pages, R"(
W, H, ox, oy = 21000, 29700, 150, 320
X, Y = extent(1200, 80, 300), extent(900, 50, 200)
for q in range(4):
    h, v = (Y, X) if q % 2 else (X, Y)
    want = [(ox, oy), (H - oy - h, ox), (W - (h + ox), H - oy - v), (oy, W - (v + ox))][q]
    assert part[q]['attributes']['52'] == list(want), (q, part[q]['attributes'], want)
    assert part[q]['attributes']['2001'] == [h, v] and body[q]['attributes']['5'] == [h, v]
    assert basic[q]['attributes']['5'] == ([H, W] if q % 2 else [W, H])
    assert body[q]["attributes"]["61"] == 90 * q
)"),
              "");
}

}  // namespace
}  // namespace kvdlib
