/*
 * Writes complete documents with writeDocument and lets a Python reader parse the bytes, so the
 * writer is checked against a second reading of the format. The Python snippets see the parsed
 * file as s and its raw bytes as data, and checkWithReader returns an empty string when their
 * assertions hold. Where the reader cannot see enough, as with the size of single trailer steps,
 * the page limit or failing memory, the tests drive KvdDoc directly. One test damages a good file
 * on purpose to show that the reader does refuse.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_doc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_page.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdbuffer.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/testing/kvddocdriver.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/testing/kvdtestallocators.h"

namespace kvdlib {
namespace {

using testing::checkWithReader;
using testing::DocInput;
using testing::HeapAllocator;
using testing::PageInput;
using testing::writeDocument;

// The reader's storages by id, in tree order.
const char* kStorages = "ids = [st['id'] for st in s['tree']['storages']]\n";

// The 64 data bytes all carry the number, which gives the pages of one document different
// contents; numbers up to 255 fit a byte.
PageInput grayPage(int number) {
    PageInput p;
    p.data.assign(64, static_cast<std::uint8_t>(number));
    return p;
}

// The smallest file still has five storages, the attribute storage 0xC013 among them though it is
// empty. With an object count of zero the trailer goes from its head straight to the sums and
// skips the offset step.
TEST(KvdDocument, NoPages) {
    HeapAllocator allocator;
    const auto out = writeDocument(allocator, DocInput{});
    ASSERT_EQ(out.status, 0) << out.failedStep;
    EXPECT_EQ(out.finalVersion, 7);
    EXPECT_EQ(checkWithReader(out.file, std::string(kStorages) + R"(
assert ids == [0xC013, 0x1303, 0x1304, 0x1306, 0x1305], ids
st = s['tree']['storages']
assert [x['kind'] for x in st] == [0, 1, 1, 1, 1]
assert st[0]['hex'] == {} and st[1]['attributes'] == {'2001': 0}
assert st[1]['table'] == [[2001, 2, 'lastmid']]
t = s['trailer']
assert bytes.fromhex(t['raw_start'])[2:5] == b'\x80\x01\x00', t['raw_start']
assert '81' not in t['elements'] and t['elements'][-1] == '86', t['elements']
assert s['header']['version'] == 7 and len(data) > 18 and data[:18].hex() == \
    '600e820107800300c0138304010d0a016101', data[:18].hex()
)"),
              "");
    EXPECT_EQ(allocator.live(), 0);
}

// One integer attribute fills ids 2001 to 2004: the count, then name, type and value. Id 68 is
// absent because it is written only when a text attribute exists, and the attribute raises the
// final version from 7 to 10.
TEST(KvdDocument, IntegerAttributeOfValueFive) {
    HeapAllocator allocator;
    DocInput in;
    in.attributes.push_back({2, u"Pages", u"", 5});
    const auto out = writeDocument(allocator, in);
    ASSERT_EQ(out.status, 0) << out.failedStep;
    EXPECT_EQ(out.attributeResults, std::vector<int>{0});
    EXPECT_EQ(out.finalVersion, 10);
    EXPECT_EQ(checkWithReader(out.file, R"(
d = s['tree']['storages'][0]
assert d['id'] == 0xC013
assert d['attributes'] == {'2001': 1, '2002': '%doc_att_usrdef_Pages', '2003': 2, '2004': 5}, d
assert d['order'] == [2001, 2002, 2003, 2004]
assert d['table'] == [[2001, 2, '%doc_att_Count'], [2002, 4, '%doc_att_N_1(w'],
                      [2003, 2, '%doc_att_T_1'], [2004, 2, '%doc_att_V_1']], d['table']
assert s['header']['version'] == 10
)"),
              "");
}

TEST(KvdDocument, SummaryNamesAndWideTexts) {
    HeapAllocator allocator;
    DocInput in;
    // Three of the six are refused: a summary name with an integer type, the repeated %Title, and
    // the unknown type 7. The accepted ones close up without gaps, so %Title takes 2002 to 2004,
    // empty 2005 to 2007 and minus 2008 to 2010.
    in.attributes = {{2, u"%Title", u"", 1},      {4, u"%Title", u"Caf\u00e9", 0},
                     {4, u"%Title", u"again", 0}, {3000000, u"empty", u"", 0},
                     {2, u"minus", u"", -1},      {7, u"badtype", u"", 0}};
    const auto out = writeDocument(allocator, in);
    ASSERT_EQ(out.status, 0) << out.failedStep;
    EXPECT_EQ(out.attributeResults, (std::vector<int>{-1, 0, -1, 0, 0, -1}));
    EXPECT_EQ(checkWithReader(out.file, R"(
d = s['tree']['storages'][0]
assert d['order'][:2] == [68, 2001], d['order']
a = d['attributes']
assert a['68'] == 0 and a['2001'] == 3
assert a['2002'] == '%doc_att_title' and a['2004'] == 'Caf\u00e9' and a['2003'] == 4, a
assert a['2005'] == '%doc_att_usrdef_empty' and a['2007'] == '' and d['hex']['2007'] == '00'
assert d['hex']['2010'] == '04ffffffff', d['hex']['2010']
assert [2004, 4, '%doc_att_V_1(w'] in d['table'] and [2007, 4, '%doc_att_V_2'] in d['table']
assert [2010, 2, '%doc_att_V_3'] in d['table'], d['table']
)"),
              "");
}

TEST(KvdDocument, HundredAttributesAndNoMore) {
    HeapAllocator allocator;
    DocInput in;
    for (int i = 0; i < 101; ++i) {
        // The last character, 0x100 + i, makes each name different. The values are 1030 characters
        // long, more than an attribute keeps, and the reader must find them cut to 1024.
        in.attributes.push_back({4, u"name" + std::u16string(1, static_cast<char16_t>(0x100 + i)),
                                 std::u16string(1030, u'x'), 0});
    }
    // The table is already full when this name arrives, so there is no room for it whatever it is
    // called; SummaryNamesAndWideTexts covers a repeat while there is still room.
    in.attributes.push_back({2, u"name\u0100", u"", 1});
    const auto out = writeDocument(allocator, in);
    ASSERT_EQ(out.status, 0) << out.failedStep;
    ASSERT_EQ(out.attributeResults.size(), 102u);
    EXPECT_EQ(out.attributeResults[99], 0);
    EXPECT_EQ(out.attributeResults[100], -1) << "the 101st";
    EXPECT_EQ(out.attributeResults[101], -1) << "a repeated name";
    // The 100th attribute has index 99, so its name is at 2002 + 297 = 2299 and its value at 2301.
    // Labels count from 1 in hexadecimal, which turns 100 into 64.
    EXPECT_EQ(checkWithReader(out.file, R"(
a = s['tree']['storages'][0]['attributes']
assert a['2001'] == 100
assert a['%d' % (2004 + 3 * 99)] == 'x' * 1024
assert [2002 + 3 * 99, 4, '%doc_att_N_64(w'] in s['tree']['storages'][0]['table']
)"),
              "");
}

// Needs Python with PIL. The colour ramps stay within a byte, with 39 * 6 = 234 and 23 * 10 = 230
// as their highest values.
std::vector<std::uint8_t> makeJpeg(const fmtlib_testing::TempDir& dir) {
    const std::string path = dir.file("in.jpg");
    int status = -1;
    fmtlib_testing::run_python(
        "from PIL import Image\n"
        "im = Image.new('RGB', (40, 24))\n"
        "im.putdata([(x * 6, y * 10, 128) for y in range(24) for x in range(40)])\n"
        "im.save('" +
            path + "', quality=90)\n",
        "", &status);
    // EXPECT and not ASSERT, because the gtest ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_EQ(status, 0);
    return fmtlib_testing::read_file(path);
}

// JPEG data must come out byte for byte as it went in, while the gray page is wrapped as a bitmap:
// 40 header bytes, 256 palette entries of 4 bytes and 12 pixels make 40 + 1024 + 12 = 1076. Rows
// of 4 pixels are already a multiple of 4 bytes and need no padding.
TEST(KvdDocument, JpegAndGrayBitmapPages) {
    HeapAllocator allocator;
    fmtlib_testing::TempDir dir;
    DocInput in;
    PageInput jpeg;
    jpeg.dataKind = 5;
    jpeg.channels = 3;
    jpeg.colourFlag = 1;
    jpeg.size[0] = 40;
    jpeg.size[1] = 24;
    jpeg.data = makeJpeg(dir);
    // The reader's script compares against this copy, since it can only reach the input through a
    // file.
    fmtlib_testing::write_file(dir.file("expected.jpg"), jpeg.data);
    PageInput gray;
    gray.dataKind = 10;
    gray.size[0] = 4;
    gray.size[1] = 3;
    gray.data.assign(12, 0x40);
    gray.sizeLater = true;
    in.pages = {jpeg, gray};
    const auto out = writeDocument(allocator, in);
    ASSERT_EQ(out.status, 0) << out.failedStep;
    EXPECT_EQ(checkWithReader(out.file, "expected = '" + dir.file("expected.jpg") + "'\n" + R"(
import os, struct, subprocess
t = s['trailer']
assert len(t['offsets']) == 2 and all(data[o] == 0x64 for o in t['offsets'])
o0, o1 = s['objects']
assert o0['role'] == 'image' and o0['descriptor']['0'] == 5 and o0['descriptor']['13'] == 5
assert open(os.path.join(dump, 'object-0.bin'), 'rb').read() == open(expected, 'rb').read()
out = subprocess.run(['djpeg', os.path.join(dump, 'object-0.bin')], capture_output=True)
assert out.returncode == 0 and out.stdout.startswith(b'P6\n40 24\n'), out.stderr
body = open(os.path.join(dump, 'object-1.bin'), 'rb').read()
assert o1['descriptor']['9'] == 12 + 1064 and len(body) == 1076 and '13' not in o1['descriptor']
assert struct.unpack_from('<IiiHH', body) == (40, 4, 3, 1, 8)
assert body[40:1064] == b''.join(bytes((i, i, i, 0)) for i in range(256))
assert body[1064:] == b'\x40' * 12
assert t['last4'] == t['body_length'] == struct.unpack('<I', data[-4:])[0]
pages = [st for st in s['tree']['storages'] if st['id'] == 0x8010]
assert [p['attributes']['2002'] for p in pages] == [22, 21]
assert [p['attributes']['2003'] for p in pages] == [5, 1]
assert [p['attributes']['2004'] for p in pages] == [24, 8]
assert pages[0]['attributes']['2005'] == 'Other' and pages[0]['attributes']['2006'] == 'kvdtest'
)"),
              "");
}

TEST(KvdDocument, ManyObjectsTakeTwoOffsetSteps) {
    HeapAllocator allocator;
    DocInput in;
    // One page more than the 128 offsets that fit a single trailer step, so the offset step has to
    // run twice.
    in.maxPages = 129;
    for (int i = 0; i < 129; ++i) in.pages.push_back(grayPage(i));
    const auto out = writeDocument(allocator, in);
    ASSERT_EQ(out.status, 0) << out.failedStep;
    EXPECT_EQ(checkWithReader(out.file, R"(
assert s['trailer']['count'] == 129 and len(s['objects']) == 129
assert [st['attributes']['3'] for st in s['tree']['storages'] if st['id'] == 0x1301] == \
    list(range(1, 130))
)"),
              "");

    // Step by step: the offsets come as 128 and 1.
    KvdBuffer buffer(allocator);
    ASSERT_EQ(buffer.initialize(2048), 0);
    KvdDoc doc(allocator);
    // The limit of 40 is for pages; the 130 objects added below are not held to it.
    ASSERT_EQ(doc.initialize(40), 0);
    doc.create(7, 0, "x", 0);
    for (int i = 0; i < 129; ++i) ASSERT_EQ(doc.addObject(1000 + i), i);
    // addObject returns the index of the new object, so this is the 130th and the offsets split
    // into 128 and 2.
    EXPECT_EQ(doc.addObject(5), 129);
    std::vector<long> steps;
    std::vector<std::uint8_t> bytes;
    // Each call adds one step and returns the bytes in the buffer, with 0 at the end. Draining
    // after every call is what makes the next result the size of that step alone.
    for (long r = doc.getFileTrailer(&buffer); r != 0; r = doc.getFileTrailer(&buffer)) {
        ASSERT_GT(r, 0);
        steps.push_back(r);
        testing::drain(buffer, bytes);
    }
    ASSERT_GE(steps.size(), 5u);
    // Counted from the end, because the number of tree steps before it is not fixed. An offset
    // takes 4 bytes, so 128 of them give 512. Of the two steps between offsets and length, one has
    // no elements without layers; it leaves the buffer empty and getFileTrailer moves on without
    // returning, so four sizes remain.
    EXPECT_EQ(steps[steps.size() - 4], 512);
    EXPECT_EQ(steps[steps.size() - 3], 8) << "two offsets left: 129 and 130";
    EXPECT_EQ(steps.back(), 6);
}

// Reversal applies to the page storages in the tree, numbered 3, 2, 1, and their references follow
// as 2, 1, 0. The checksum is taken over the tree as stored, whereas tree_size is the sum of the
// storage lengths before compression.
TEST(KvdDocument, TreeSizesChecksumAndReverseOrder) {
    HeapAllocator allocator;
    DocInput in;
    in.reverse = 1;
    in.attributes.push_back({4, u"note", u"tree", 0});
    for (int i = 0; i < 3; ++i) in.pages.push_back(grayPage(i));
    // The middle page stays at index 1 in either order, so its own width shows that page data
    // moves together with its number.
    in.pages[1].pageSize[0] = 60000;
    const auto out = writeDocument(allocator, in);
    ASSERT_EQ(out.status, 0) << out.failedStep;
    EXPECT_EQ(out.finalVersion, 10);
    EXPECT_EQ(checkWithReader(out.file, R"(
basics = [st for st in s['tree']['storages'] if st['id'] == 0x1301]
assert [b['attributes']['3'] for b in basics] == [3, 2, 1]
assert basics[1]['attributes']['5'] == [60000, 29700]
bodies = [st for st in s['tree']['storages'] if st['id'] == 0x8010]
assert [b['refs']['7'][1] for b in bodies] == [2, 1, 0]
t = s['trailer']
stored = data[s['tree']['offset']:t['offset']]
assert stored[0] == 0x63
assert t['checksum'] == kvd_read.compressor_checksum(stored[-t['stored_tree_size']:])
assert t['tree_size'] == sum(st['length'] for st in s['tree']['storages'])
)"),
              "");
}

// Flags bit 0: the tree goes out as it is, split over the ring where it is larger.
TEST(KvdDocument, UncompressedTree) {
    HeapAllocator allocator;
    DocInput in;
    in.flags = 1;
    for (int i = 0; i < 6; ++i) {
        // Six values of 600 characters at two bytes each come to 7200 bytes, which takes the tree
        // past the 6000 the reader asks for.
        in.attributes.push_back({4, u"n" + std::u16string(1, static_cast<char16_t>(u'a' + i)),
                                 std::u16string(600, u'v'), 0});
    }
    for (int i = 0; i < 3; ++i) in.pages.push_back(grayPage(i));
    const auto out = writeDocument(allocator, in);
    ASSERT_EQ(out.status, 0) << out.failedStep;
    EXPECT_EQ(checkWithReader(out.file, R"(
t = s['trailer']
assert not s['tree']['compressed'] and t['tree_size'] == t['stored_tree_size'] > 6000
assert s['tree']['storages'][0]['attributes']['2001'] == 6
assert len([st for st in s['tree']['storages'] if st['id'] == 0x8010]) == 3
)"),
              "");
}

// The reader refuses what does not add up, so the checks above can fail.
TEST(KvdReader, RefusesDamagedFiles) {
    // Each case cuts the file or flips a bit at one place, such as byte 19, just behind the first
    // byte of the first object. The reader must exit with 1 and its own message, so a Python
    // traceback does not count as a refusal. The undamaged file is read last and must pass, which
    // ties the refusals to the damage.
    HeapAllocator allocator;
    DocInput in;
    in.pages.push_back(grayPage(1));
    const auto out = writeDocument(allocator, in);
    ASSERT_EQ(out.status, 0) << out.failedStep;
    fmtlib_testing::TempDir dir;
    fmtlib_testing::write_file(dir.file("good.kvd"), out.file);
    // Starts as a failure, so a run that never sets it cannot pass for a good one.
    int status = -1;
    const std::string result = fmtlib_testing::run_python(
        "import subprocess, sys\n"
        "reader = sys.argv[1] + '/testdata/kvd/kvd_read.py'\n"
        "good = open(sys.argv[2], 'rb').read()\n"
        "def damaged(at, value):\n"
        "    b = bytearray(good); b[at] ^= value; return bytes(b)\n"
        "cases = {'truncated': good[:-1], 'trailer length': damaged(len(good) - 4, 1),\n"
        "         'object length': damaged(19, 1), 'tree byte': damaged(good.index(b'\\x63', 30) + "
        "4, 0x10),\n"
        "         'header': damaged(5, 1), 'empty': b''}\n"
        "for name, data in cases.items():\n"
        "    open(sys.argv[2] + '.bad', 'wb').write(data)\n"
        "    r = subprocess.run([sys.executable, reader, sys.argv[2] + '.bad'], "
        "capture_output=True)\n"
        "    assert r.returncode == 1 and r.stderr.startswith(b'kvd_read: '), (name, r)\n"
        "r = subprocess.run([sys.executable, reader, sys.argv[2]], capture_output=True)\n"
        "assert r.returncode == 0, r.stderr\n"
        "print('ok')\n",
        std::string(std::getenv("MFP_SOURCE_DIR") != nullptr ? std::getenv("MFP_SOURCE_DIR")
                                                             : ".") +
            " " + dir.file("good.kvd"),
        &status);
    EXPECT_EQ(result, "ok\n");
    EXPECT_EQ(status, 0);
}

TEST(KvdDocument, FinalVersions) {
    struct Case {
        int start;
        bool attribute;
        int pageWidth;
        int finalVersion;
    };
    // An attribute gives 10. Without one, a start at 10 stays there only if the page is wider than
    // 50000 and otherwise falls to 7, as the pair 50001 and 50000 shows. Width alone does not
    // raise a start at 7.
    const Case cases[] = {{7, false, 21000, 7},
                          {7, true, 21000, 10},
                          {10, false, 50001, 10},
                          {10, false, 50000, 7},
                          {7, false, 60000, 7}};
    for (const Case& c : cases) {
        HeapAllocator allocator;
        DocInput in;
        in.version = c.start;
        if (c.attribute) in.attributes.push_back({2, u"a", u"", 1});
        in.pages.push_back(grayPage(1));
        in.pages[0].pageSize[0] = c.pageWidth;
        const auto out = writeDocument(allocator, in);
        ASSERT_EQ(out.status, 0) << out.failedStep;
        EXPECT_EQ(out.finalVersion, c.finalVersion) << c.start << " " << c.pageWidth;
        // Byte 4 is the version in the file header, which is written before the pages are known.
        // In the fourth case it therefore still says 10 although the final version is 7.
        EXPECT_EQ(out.file[4], c.attribute || c.start == 10 ? 10 : 7);
    }
}

TEST(KvdDocument, PageLimitAndAllocationFailures) {
    HeapAllocator allocator;
    KvdDoc doc(allocator);
    ASSERT_EQ(doc.initialize(1), 0);
    doc.create(7, 0, nullptr, 0);
    const int size[2] = {100, 100};
    const int zero[2] = {0, 0};
    const float zoom[2] = {100.0f, 100.0f};
    EXPECT_NE(doc.addPage(size, 0, zero, zero, zoom), nullptr);
    // initialize(1) allows a single page, and the second gets a null pointer, not an error code.
    // Page numbers start at 1, so getPage(1) is the first page.
    EXPECT_EQ(doc.addPage(size, 0, zero, zero, zoom), nullptr);
    EXPECT_EQ(doc.getPage(1)->pageNumber(), 1);
    EXPECT_EQ(doc.getPage(2), nullptr);
    EXPECT_EQ(KvdDoc::getSlotIDfromFileVer(9), 1);
    // A version without a slot gives -1, which finishFirstTrailer passes on as its own failure.
    EXPECT_EQ(KvdDoc::getSlotIDfromFileVer(12), -1);

    for (unsigned long limit : {100UL, 5000UL, 300000UL}) {
        HeapAllocator refusing(limit);
        {
            // The inner block destroys the document before live() is read, so the count covers
            // what initialize had obtained before it failed as well as what the destructor gives
            // back.
            KvdDoc failing(refusing);
            EXPECT_EQ(failing.initialize(999), -1) << limit;
        }
        EXPECT_EQ(refusing.live(), 0) << limit;
    }
}

}  // namespace
}  // namespace kvdlib
