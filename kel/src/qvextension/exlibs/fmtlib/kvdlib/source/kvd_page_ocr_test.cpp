/*
 * Checks the text and rectangle objects that a page builds from a NAVO file of recognised words.
 * navo() supplies the sample file, ocrPage() stores it in the test's directory with a matching
 * image description, and writeAndCheck() writes a whole document and runs Python assertions over
 * what the reader extracts. The last test drives KvdPage directly, because it has to remove or
 * change the file between the measuring call and the writing calls. Writing a document deletes the
 * NAVO file, so pages of one document get files of their own.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_page.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdbuffer.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdwrqencodepublic.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/testing/kvddocdriver.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/testing/kvdtestallocators.h"

namespace kvdlib {
namespace {

using fmtlib_testing::TempDir;
using testing::HeapAllocator;
using testing::PageInput;

// A word before the first line (text only), two words on a line, an empty line, one word.
std::string navo(const std::string& charset, int rotation = 0) {
    // The sixth number of a W record is the byte length of its word, 3 for abc. The two words of
    // the first line differ in height (50 to 90 and 48 to 95), so the line's rectangle has to be
    // their union: 100, 48, 260, 95. The first G adds no line break to the text, the later two add
    // one each.
    return "V;1,0\nR;" + std::to_string(rotation) + "\nS;0\nL;" + charset +
           ",JA\nF;1,10,0,0,0,\"H\"\nC;1\nW;1,1,2,2,0,4,skip\nG;\n"
           "W;100,50,180,90,0,3,abc\nO;13,7\nW;200,48,260,95,0,2,de\nG;\nG;\n"
           "W;120,300,400,340,0,2,fg\n";
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

PageInput ocrPage(const TempDir& dir, const std::string& name, const std::string& text) {
    PageInput p;
    p.navo = dir.file(name);
    fmtlib_testing::write_file(p.navo, std::vector<std::uint8_t>(text.begin(), text.end()));
    // The axes differ in size, resolution and zoom, so mixing them up gives a wrong number: 1200
    // pixels at 300 dpi and 80 % make 8128 hundredths of a millimetre, 900 pixels at 200 dpi and
    // 50 % make 5715.
    p.size[0] = 1200;
    p.size[1] = 900;
    p.resolution[0] = 300;
    p.resolution[1] = 200;
    p.zoom[0] = 80;
    p.zoom[1] = 50;
    p.data.assign(100, 0x33);
    return p;
}

// Returns an empty string on success and otherwise a text telling what failed, which the
// comparison with "" then prints. The checks run after a Python prelude whose ocr() also asserts
// that the length announced in the page's reference equals the length of the stored object.
std::string writeAndCheck(const std::vector<PageInput>& pages, const std::string& checks,
                          int* ocrResult = nullptr) {
    HeapAllocator allocator;
    testing::DocInput in;
    in.pages = pages;
    const auto out = testing::writeDocument(allocator, in);
    if (ocrResult != nullptr) *ocrResult = out.ocrResult;
    if (out.status != 0) return "write failed at " + out.failedStep;
    for (const PageInput& p : pages) {
        if (exists(p.navo)) return "the page left its NAVO file";
    }
    return testing::checkWithReader(out.file, R"(
import struct
def f32(x): return struct.unpack('f', struct.pack('f', x))[0]
def extent(pixels, zoom, dpi): return int((f32(f32(pixels) * f32(zoom)) * 25.4 + 0.1) / f32(dpi))
body = [x for x in s['tree']['storages'] if x['id'] == 0x8010]
def ocr(page, role):
    ref = body[page]['refs']['63' if role == 'ocr_text' else '64']
    obj = s['objects'][ref[1]]
    assert obj['role'] == role and obj['raw_length'] == ref[2]
    return open('%s/object-%d.raw' % (dump, ref[1]), 'rb').read()
)" + checks);
}

TEST(KvdPageOcr, TextObjectHoldsTheWordsAndLines) {
    TempDir dir;
    // Starts at 1 so that the 0 expected below can only have been set by the write.
    int result = 1;
    EXPECT_EQ(writeAndCheck({ocrPage(dir, "p.navo", navo("SJIS"))}, R"(
assert ocr(0, 'ocr_text') == b'skipabcde\r\n\r\nfg\0', ocr(0, 'ocr_text')
assert body[0]['attributes']['66'] == 'kvdtest NAVO1.0' and body[0]['attributes']['67'] == 128
)",
                            &result),
              "");
    EXPECT_EQ(result, 0);
}

TEST(KvdPageOcr, RectanglesPerQuadrantAndZoom) {
    TempDir dir;
    std::vector<PageInput> pages;
    for (int angle : {0, 90, 180, 270}) {
        pages.push_back(ocrPage(dir, "q" + std::to_string(angle), navo("BIG5")));
        pages.back().rotate = angle;
    }
    // For odd quadrants the file's x axis takes the zoom and resolution of the image's y axis.
    // With q = 1 the first line gives X 635 to 1651 and Y 325 to 643; h is 5715, so the rectangle
    // becomes (325, 4064, 643, 5080).
    EXPECT_EQ(writeAndCheck(pages, R"(
lines = [(100, 48, 260, 95), (120, 300, 400, 340)]
for q in range(4):
    upright = q % 2 == 0
    zx, rx, zy, ry = (80, 300, 50, 200) if upright else (50, 200, 80, 300)
    h, v = (extent(1200, 80, 300), extent(900, 50, 200))
    if not upright: h, v = v, h
    want = b''
    for x1, y1, x2, y2 in lines:
        X1, X2, Y1, Y2 = extent(x1, zx, rx), extent(x2, zx, rx), extent(y1, zy, ry), extent(y2, zy, ry)
        r = [(X1, Y1, X2, Y2), (Y1, h - X2, Y2, h - X1), (h - X2, v - Y2, h - X1, v - Y1),
             (v - Y2, X1, v - Y1, X2)][q]
        want += struct.pack('<4i', *r)
    assert ocr(q, 'ocr_rects') == want, (q, ocr(q, 'ocr_rects').hex(), want.hex())
)"),
              "");
}

TEST(KvdPageOcr, CharacterSetCodesAndRotationFromTheFile) {
    TempDir dir;
    const char* sets[] = {"SJIS", "BIG5", "GB2312", "EUCKR", "UCS2"};
    std::vector<PageInput> pages;
    for (const char* set : sets) pages.push_back(ocrPage(dir, set, navo(set, 270)));
    // All five files say 270, but only this page asks for the file's rotation; the others must
    // stay at 0.
    pages[0].takeRotation = 1;
    EXPECT_EQ(writeAndCheck(pages, R"(
assert [b['attributes']['67'] for b in body] == [128, 136, 134, 129, 163]
assert [b['attributes']['61'] for b in body] == [270, 0, 0, 0, 0]
)"),
              "");
    int result = 0;
    // An unknown character set is reported as -1, yet the text object is still written, with code
    // 0 and the words unchanged.
    EXPECT_EQ(writeAndCheck({ocrPage(dir, "cp", navo("CP1252"))}, R"(
assert body[0]['attributes']['67'] == 0
assert ocr(0, 'ocr_text') == b'skipabcde\r\n\r\nfg\0'
)",
                            &result),
              "")
        << "written all the same";
    EXPECT_EQ(result, -1);
}

TEST(KvdPageOcr, Ucs2TextKeepsItsZeroBytes) {
    TempDir dir;
    // The length 2 counts the UTF-8 bytes of a single character, which is stored as 00 E9, high
    // byte first. One zero byte ends the text, so code that stopped at the first zero would lose
    // all of it.
    const std::string text =
        "V;1,0\nR;0\nS;0\nL;UCS2,JA\nG;\nW;1,2,3,4,0,3,abc\nW;5,6,7,8,0,2,\xc3\xa9\n";
    EXPECT_EQ(writeAndCheck({ocrPage(dir, "u", text)}, R"(
assert ocr(0, 'ocr_text') == b'\0a\0b\0c\0\xe9\0', ocr(0, 'ocr_text')
)"),
              "");
}

TEST(KvdPageOcr, FileThatCannotBeOpened) {
    HeapAllocator allocator;
    KvdWRQEncodePublic compressor(allocator);
    ASSERT_EQ(compressor.initialize(), 0);
    KvdPage page(allocator);
    ASSERT_EQ(page.initialize(1, nullptr, &compressor), 0);
    const int size[2] = {100, 100};
    const float res[2] = {300.0f, 300.0f};
    ASSERT_EQ(page.putImage(10, size, 1, 8, 0, 0, res), 0);
    TempDir dir;
    page.setOcrParams(1, dir.file("missing.navo").c_str(), 0, 0);
    EXPECT_EQ(page.prepareOcrAttributes(), -1);
    page.setOcrParams(1, std::string(2000, 'a').c_str(), 0, 0);
    EXPECT_EQ(page.prepareOcrAttributes(), -1) << "a path too long names no file";

    // Gone between measuring and writing: no object at all, not a short one.
    const std::string path = dir.file("gone.navo");
    const std::string text = navo("SJIS");
    fmtlib_testing::write_file(path, std::vector<std::uint8_t>(text.begin(), text.end()));
    page.setOcrParams(1, path.c_str(), 0, 0);
    ASSERT_EQ(page.prepareOcrAttributes(), 0);
    ASSERT_EQ(std::remove(path.c_str()), 0);
    KvdBuffer buffer(allocator);
    ASSERT_EQ(buffer.initialize(2048), 0);
    EXPECT_EQ(page.getOcrTextDataInit(&buffer), -1);
    // Asked for data although the init call failed, the page has to refuse again and leave the
    // buffer empty.
    EXPECT_EQ(page.getOcrTextData(&buffer), -1);
    EXPECT_EQ(page.getOcrRectsDataInit(&buffer), -1);
    EXPECT_EQ(buffer.total(), 0);

    // Changed between measuring and writing: the stream differs from the size announced.
    fmtlib_testing::write_file(path, std::vector<std::uint8_t>(text.begin(), text.end()));
    // Measures the short text again; the file is then replaced by one whose text is five bytes
    // longer.
    ASSERT_EQ(page.prepareOcrAttributes(), 0);
    const std::string longer = text + "W;1,1,2,2,0,5,extra\n";
    fmtlib_testing::write_file(path, std::vector<std::uint8_t>(longer.begin(), longer.end()));
    ASSERT_GT(page.getOcrTextDataInit(&buffer), 0);
    long r = 0;
    std::vector<std::uint8_t> sink;
    // Draining after each piece makes room for the next one. The limit of 100 turns a stream that
    // never ends into a failed check instead of a hanging test.
    for (int i = 0; i < 100 && (r = page.getOcrTextData(&buffer)) > 0; ++i)
        testing::drain(buffer, sink);
    EXPECT_EQ(r, -1);
    page.cleanNavoFile();
    EXPECT_FALSE(exists(path));
}

}  // namespace
}  // namespace kvdlib
