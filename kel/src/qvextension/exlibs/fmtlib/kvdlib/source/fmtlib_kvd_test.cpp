/*
 * Drives the document writer through its public calls and has the bytes it emits checked by an
 * external reader. The Writer fixture owns one writer, feeds it input in blocks and pulls output
 * after each step into one byte vector, which becomes the document. Tests walk the states from
 * startFile through initPage, putData, endData and endPage to endFile, and check the numeric state
 * or result code at the edges. Later cases feed layered streams, first well-formed ones and then
 * ones that are cut short or declare sizes their data does not back.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/fmtlib_kvd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Common/testing/MemoryCeiling.h"
#include "kel/src/framework/testing/kel_testmanager.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdkelallocator.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/testing/fmtlibkvdtesting.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/testing/kvddocdriver.h"

namespace kvdlib {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::checkWithReader;
using testing::pull;
using testing::pythonBytes;

// The image is built by a single Python expression whose [2] picks the encoded bytes out of a
// tuple. Pixel values that change at each step, saved at quality 95, keep the file large enough
// for tests that need several ring fills.
Bytes makeJpeg(int width, int height) {
    return pythonBytes(
        "(lambda Image, io, w, h: (lambda im, b: (im.putdata([((x * 37 + y * 11) % 256, "
        "(x * y) % 256, (x ^ y) % 256) for y in range(h) for x in range(w)]), "
        "im.save(b, 'JPEG', quality=95), b.getvalue())[2])(Image.new('RGB', (w, h)), "
        "io.BytesIO()))(__import__('PIL.Image').Image, __import__('io'), " +
        std::to_string(width) + ", " + std::to_string(height) + ")");
}

// One writer over job memory, and the document bytes pulled from it.
struct Writer {
    // Declaration order matters: the allocator refers to the manager and the writer to the
    // allocator, so both must be constructed earlier and destroyed later than the writer.
    kel::testing::TestManager manager;
    KVD_KELAllocator allocator{manager};
    FmtLibKvd kvd{3, allocator};
    Bytes out;
    // The geometry fields below are inputs of init(); a test changes them before calling it.
    int size[2] = {0, 0};
    int offset[2] = {0, 0};
    int margin[2] = {0, 0};
    float zoom[2] = {100.0f, 100.0f};
    float resolution[2] = {300.0f, 300.0f};
    int rotate = 0;

    // Version 0 initializes the writer but starts no document. Tests use it to call
    // setDirectoryPath() first, which is refused once a file is started.
    explicit Writer(int version = 7, int maxPages = 999) {
        EXPECT_EQ(kvd.initialize(maxPages, 0xffff), 0);
        if (version > 0) start(version);
    }
    void start(int version) {
        EXPECT_EQ(kvd.startFile(version, 0, "writer test", 0), 0);
        EXPECT_EQ(pull(kvd, out), 0);
    }
    int init(int kind, int dataSize, int w, int h, int channels, int colour, int compression,
             int amfMode = 0) {
        int dims[2] = {w, h};
        float res[2] = {resolution[0], resolution[1]};
        // Kind 2 is a thumbnail and is described at 12.5 dpi whatever the fixture's resolution
        // says.
        if (kind == 2) res[0] = res[1] = 12.5f;
        const int r =
            kvd.initPage(kind, size, rotate, offset, margin, zoom, dataSize, dims, channels, 8,
                         colour, compression, res, 0, nullptr, 0, 0, amfMode);
        // Output is pulled only after a successful initPage(). A failing pull becomes -1, which
        // keeps it apart from the writer's own codes.
        return r == 0 && pull(kvd, out) >= 0x10000000 ? -1 : r;
    }
    // Blocks of at most the input size, output pulled after each.
    int put(const Bytes& data, long block = FmtLibKvd::kRingBytes) {
        for (std::size_t at = 0; at < data.size();) {
            const long n = std::min<long>(block, static_cast<long>(data.size() - at));
            const int r = kvd.putData(data.data() + at, n);
            // Only values from 0x10000000 up are errors. Smaller positive results are normal,
            // since putData() can answer the number of bytes it took.
            if (r >= 0x10000000) return r;
            if (pull(kvd, out) >= 0x10000000) return -1;
            at += static_cast<std::size_t>(n);
        }
        return 0;
    }
    // A successful endData() is not the end of the part: the result comes from the pull that
    // drains the remaining output, and that is where kPartComplete shows up.
    int finish() {
        const int r = kvd.endData();
        return r >= 0x10000000 ? r : pull(kvd, out);
    }
    void jpegPage(const Bytes& jpeg, int w, int h, bool announced) {
        // A data size of 0 stands for a length not known in advance, which makes the writer park
        // the data instead of passing it straight on.
        ASSERT_EQ(init(1, announced ? static_cast<int>(jpeg.size()) : 0, w, h, 3, 2, 7), 0);
        ASSERT_EQ(put(jpeg), 0);
        ASSERT_EQ(finish(), FmtLibKvd::kPartComplete);
    }
    void thumbnail(int w, int h, std::uint8_t seed) {
        ASSERT_EQ(init(2, w * 3 * h, w, h, 3, 2, 0), 0);
        // Rows are unpadded RGB, so a width of 5 gives an input size of 15 bytes, and put() below
        // hands over exactly one row per call.
        ASSERT_EQ(kvd.getInputBufferSize(), w * 3);
        Bytes rows(static_cast<std::size_t>(w * 3 * h));
        // The product wraps at 256; different seeds give the thumbnails of one document different
        // pixels.
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(i * seed);
        ASSERT_EQ(put(rows, w * 3), 0);
        ASSERT_EQ(finish(), FmtLibKvd::kPartComplete);
    }
    void endPage() {
        ASSERT_EQ(kvd.endPage(), 0);
        ASSERT_EQ(pull(kvd, out), 0);
    }
    int endFile() {
        const int r = kvd.endFile();
        return r != 0 ? r : pull(kvd, out);
    }
};

// Writes the same JPEG once with its size announced and once without, each page followed by a
// thumbnail. Both ways must yield the same object bytes.
TEST(FmtLibKvd, WritesAnnouncedAndParkedPagesWithThumbnails) {
    fmtlib_testing::TempDir dir;
    const Bytes jpeg = makeJpeg(120, 90);
    // The image must be larger than several ring fills, or wrapping of the ring would go untested.
    ASSERT_GT(jpeg.size(), 3u * FmtLibKvd::kRingBytes) << "the ring is passed several times";
    fmtlib_testing::write_file(dir.file("page.jpg"), jpeg);
    // The file is started only after the directory is set, because the path is refused afterwards.
    Writer w(0);
    ASSERT_EQ(w.kvd.setDirectoryPath(dir.path().c_str()), 0);
    w.start(7);
    w.jpegPage(jpeg, 120, 90, true);
    w.thumbnail(5, 4, 3);
    w.endPage();
    w.jpegPage(jpeg, 120, 90, false);
    w.thumbnail(5, 4, 5);
    w.endPage();
    EXPECT_EQ(w.kvd.getFinalFileVersion(), FmtLibKvd::kWrongState) << "while open";
    ASSERT_EQ(w.endFile(), 0);
    EXPECT_EQ(w.kvd.getFinalFileVersion(), 7);
    EXPECT_EQ(w.kvd.state(), 1);
    // The one entry left is page.jpg, written by the test itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
        << "the stores and the thumbnail file are gone";
    // The script expects four objects in page order, compares both image bodies with the source
    // byte by byte, decodes them with djpeg and checks that the last four bytes hold the body
    // length, little-endian.
    EXPECT_EQ(
        checkWithReader(w.out, "jpeg = open('" + dir.file("page.jpg") + "', 'rb').read()\n" + R"(
import os, struct, subprocess
t = s['trailer']
assert len(s['objects']) == 4 and all(data[o] == 0x64 for o in t['offsets'])
assert [o['role'] for o in s['objects']] == ['image', 'thumbnail'] * 2
for n in (0, 2):
    body = open(os.path.join(dump, 'object-%d.bin' % n), 'rb').read()
    assert body == jpeg, n
    r = subprocess.run(['djpeg', os.path.join(dump, 'object-%d.bin' % n)], capture_output=True)
    assert r.returncode == 0 and r.stdout.startswith(b'P6\n120 90\n')
assert t['last4'] == t['body_length'] == struct.unpack('<I', data[-4:])[0]
)"),
        "");
}

// Drives a fresh writer to a state of the table; answers the state reached.
using Driver = std::function<void(Writer&)>;

// Each row brings a new writer with its own directory into one state. Cancelling must then lead
// back to state 1, leave the directory empty and have no output waiting.
TEST(FmtLibKvd, CancelFromEveryStateReturnsToOneWithTheStoresRemoved) {
    const Bytes jpeg = makeJpeg(40, 30);
    const Bytes amf = pythonBytes(
        "amf.stream(dict(xres=300, yres=300, width=40, height=30), [dict(type=1, bits=8, "
        "colour=amf.GREY, compression=300, data=b'x' * 99), dict(type=3, data=b'm')])");
    const struct {
        int state;
        Driver drive;
    } cases[] = {
        {1, [](Writer& w) { w.kvd.cancel(); }},
        {2, [](Writer&) {}},
        {4, [&](Writer& w) { w.init(1, static_cast<int>(jpeg.size()), 40, 30, 3, 2, 7); }},
        {3, [&](Writer& w) { w.jpegPage(jpeg, 40, 30, true); }},
        {6,
         [&](Writer& w) {
             // Size 0 selects parking, and without endData() the writer remains in state 6.
             w.init(1, 0, 40, 30, 3, 2, 7);
             w.put(jpeg);
         }},
        {7,
         [&](Writer& w) {
             w.init(1, 0, 40, 30, 3, 2, 7);
             w.put(jpeg);
             // endData() is called directly rather than through finish(), so nothing pulls the
             // parked data and the writer stays in state 7.
             w.kvd.endData();
         }},
        {8,
         [&](Writer& w) {
             w.jpegPage(jpeg, 40, 30, true);
             w.init(2, 12, 2, 2, 3, 2, 0);
         }},
        {9,
         [&](Writer& w) {
             w.jpegPage(jpeg, 40, 30, true);
             w.init(2, 12, 2, 2, 3, 2, 0);
             // Twelve bytes are a full 2 x 2 RGB thumbnail, fed as two rows of 6. The result is
             // again left unpulled to hold state 9.
             w.put(Bytes(12, 1), 6);
             w.kvd.endData();
         }},
        {10,
         [&](Writer& w) {
             // Compression 100 selects a layered stream. Fifty bytes end inside its first object,
             // well before the trailer.
             w.init(1, 1, 40, 30, 1, 1, 100);
             w.put(Bytes(amf.begin(), amf.begin() + 50));
         }},
        {11,
         [&](Writer& w) {
             w.init(1, 1, 40, 30, 1, 1, 100);
             w.put(amf);
             // The whole stream has been split by now, but its output is not pulled, which holds
             // state 11.
             w.kvd.endData();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        fmtlib_testing::TempDir dir;
        Writer w(0);
        ASSERT_EQ(w.kvd.setDirectoryPath(dir.path().c_str()), 0);
        w.start(7);
        c.drive(w);
        EXPECT_EQ(w.kvd.state(), c.state);
        EXPECT_EQ(w.kvd.cancel(), 0);
        EXPECT_EQ(w.kvd.state(), 1);
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
        void* data = nullptr;
        long length = 0;
        EXPECT_EQ(w.kvd.getData(data, length), 0) << "a cancelled document writes no end";
        EXPECT_EQ(length, 0);
    }
}

// Each block uses a new Writer, so a state or error left by one edge case can't affect the next.
TEST(FmtLibKvd, StateMachineEdges) {
    const Bytes jpeg = makeJpeg(40, 30);
    {
        SCOPED_TRACE("short announced data");
        Writer w;
        // One byte more is announced than delivered. endData() reports the mismatch, yet the part
        // counts as ended and the state moves on to 3.
        ASSERT_EQ(w.init(1, static_cast<int>(jpeg.size()) + 1, 40, 30, 3, 2, 7), 0);
        ASSERT_EQ(w.put(jpeg), 0);
        EXPECT_EQ(w.kvd.endData(), FmtLibKvd::kDataMismatch);
        EXPECT_EQ(w.kvd.state(), 3);
    }
    // Zoom values just under 8 and just over 400 are refused, as is a rotation of 45 degrees. The
    // trace shows their sum, 7.9, 400.1 or 145, which tells the rows apart.
    for (const auto& [zoom, rotate] : {std::pair{7.9f, 0}, {400.1f, 0}, {100.0f, 45}}) {
        SCOPED_TRACE(zoom + rotate);
        Writer w;
        w.zoom[1] = zoom;
        w.rotate = rotate;
        EXPECT_EQ(w.init(1, 10, 40, 30, 3, 2, 7), FmtLibKvd::kNoMemory);
        EXPECT_EQ(w.kvd.state(), 2);
    }
    {
        SCOPED_TRACE("data sizes at version 7");
        Writer w;
        // 0xfa00001 is 250 MiB plus one byte.
        EXPECT_EQ(w.init(1, 0xfa00001, 40, 30, 3, 2, 7), FmtLibKvd::kBadParameter);
        EXPECT_EQ(w.init(3, 10, 40, 30, 3, 2, 7), FmtLibKvd::kBadParameter);
        EXPECT_EQ(w.init(1, 10, 40, 30, 3, 2, 5), FmtLibKvd::kBadParameter) << "compression 5";
        // The refused initPage() calls opened no part, so data calls are still out of order here.
        EXPECT_EQ(w.kvd.putData(jpeg.data(), 1), FmtLibKvd::kWrongState);
        EXPECT_EQ(w.kvd.endData(), FmtLibKvd::kWrongState);
    }
    {
        SCOPED_TRACE("the 1000th page");
        Writer w;
        // The fixture's default page limit is 999, so the loop uses it up and the next page is the
        // first refused. Four 0xff bytes are enough, as the writer takes them without decoding the
        // image.
        for (int page = 0; page < 999; ++page) {
            ASSERT_EQ(w.init(1, 4, 40, 30, 3, 2, 7), 0) << page;
            ASSERT_EQ(w.put(Bytes(4, 0xff)), 0);
            ASSERT_EQ(w.finish(), FmtLibKvd::kPartComplete);
            ASSERT_EQ(w.kvd.endPage(), 0);
        }
        EXPECT_EQ(w.init(1, 4, 40, 30, 3, 2, 7), FmtLibKvd::kNoMemory);
    }
    {
        SCOPED_TRACE("past 0x40000000 bytes");
        Writer w;
        ASSERT_EQ(w.init(1, 8, 40, 30, 3, 2, 7), 0);
        // putData() is called directly so that the eight bytes stay in the writer until getData()
        // below.
        ASSERT_EQ(w.kvd.putData(jpeg.data(), 8), 8);
        // Setting the output counter to its limit makes the next eight bytes cross it without a
        // gigabyte being written first.
        testing::FmtLibKvdProbe::setBytesOut(w.kvd, FmtLibKvd::kOutputLimit);
        void* data = nullptr;
        long length = 0;
        EXPECT_EQ(w.kvd.getData(data, length), FmtLibKvd::kTooLarge);
        EXPECT_EQ(length, 8) << "the bytes are handed out all the same";
    }
    {
        SCOPED_TRACE("startFile while open");
        Writer w;
        w.jpegPage(jpeg, 40, 30, true);
        // Bytes of the abandoned document are dropped, so the reader sees only what the second
        // startFile() produces.
        w.out.clear();
        w.start(7);
        EXPECT_EQ(w.kvd.state(), 2);
        // The restart discarded the open page, so there is none to end.
        EXPECT_EQ(w.kvd.endPage(), FmtLibKvd::kWrongState);
        ASSERT_EQ(w.endFile(), 0);
        EXPECT_EQ(checkWithReader(w.out, "assert len(s['objects']) == 0\n"), "")
            << "the new document has a header of its own and no page of the old one";
    }
}

// Checks the first axis of the page geometry; sizes fit 2540 units to the inch. 190 pixels at 254
// dpi are 1900, plus offset 100 makes 2000. That is raised to 3000 and half the added 1000 goes to
// the offset, giving 600. A size of 60000 is cut to 50000, and half the difference gives -5000.
// 200 pixels at the fallback of 200 dpi are 2540, raised to 3000 with offset 230.
TEST(FmtLibKvd, PageGeometry) {
    Writer w;
    const struct {
        const char* name;
        int size, offset, dims;
        float dpi;
        int wantSize, wantOffset;
        float wantDpi;
    } cases[] = {
        {"computed 2000 with offset 100", 0, 100, 190, 254.0f, 3000, 600, 254.0f},
        {"60000 at version 7", 60000, 0, 10, 300.0f, 50000, -5000, 300.0f},
        {"resolution 0 is 200 dpi", 0, 0, 200, 0.0f, 3000, 230, 200.0f},
        {"resolution 6 is 200 dpi", 0, 0, 400, 6.0f, 5080, 0, 200.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int size[2] = {c.size, 21000}, offset[2] = {c.offset, 0}, margin[2] = {},
            dims[2] = {c.dims, 10};
        float zoom[2] = {100.0f, 100.0f}, res[2] = {c.dpi, 300.0f};
        // Colour and compression go in as the caller's codes and come back translated in place, 2
        // to 1 and 7 to 5.
        int colour = 2, compression = 7;
        ASSERT_EQ(w.kvd.convertParameters(size, offset, margin, zoom, &colour, &compression, res,
                                          dims, 0, 0, 0, 0),
                  0);
        EXPECT_EQ(size[0], c.wantSize);
        EXPECT_EQ(offset[0], c.wantOffset);
        EXPECT_EQ(res[0], c.wantDpi);
        EXPECT_EQ(colour, 1);
        EXPECT_EQ(compression, 5);
    }
}

// Fills the attribute list past its capacity and checks that the entries accepted before the
// refusal still reach the file.
TEST(FmtLibKvd, DocumentAttributes) {
    std::vector<FMTLIBAttributeEntry> entries(101);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i] = {};
        entries[i].kind = 1;
        // Two letters make each name unique: i = 27 gives "countBb" and i = 100 gives "countWd".
        const std::u16string name =
            u"count" + std::u16string(1, u'A' + i % 26) + std::u16string(1, u'a' + i / 26);
        std::copy(name.begin(), name.end(), entries[i].name);
        entries[i].value.number = static_cast<std::int32_t>(i);
    }
    Writer w(0);
    FMTLIBAttributeParam list{entries.data(), 101};
    EXPECT_EQ(w.kvd.setDocAttributes(&list, nullptr), FmtLibKvd::kInternal) << "the 101st";
    entries[0].kind = 6;
    FMTLIBAttributeParam bad{entries.data(), 1};
    // A second writer is needed because setDocAttributes() clears the old list before it checks an
    // entry; on w this call would wipe the 100 attributes examined below.
    Writer other(0);
    EXPECT_EQ(other.kvd.setDocAttributes(&bad, nullptr), FmtLibKvd::kBadParameter);
    EXPECT_EQ(other.kvd.setDocAttributes(nullptr, nullptr), FmtLibKvd::kBadParameter);
    w.start(7);
    ASSERT_EQ(w.endFile(), 0);
    // Attribute 2001 is left out of the count, since it is not one of the names set here.
    EXPECT_EQ(checkWithReader(w.out, R"(
a = s['tree']['storages'][0]['attributes']
assert sum(1 for k in a if k != '2001') >= 100, len(a)
)"),
              "");
}

// Tells two kinds of refusal apart: well-formed parameters get as far as the back end and yield
// kSecurity, while malformed ones are stopped earlier with kBadParameter.
TEST(FmtLibKvd, SecurityAndSignatureAreCheckedThenRefusedByTheBackEnd) {
    Writer w;
    FMTLIBKVDSecurityParam security{};
    security.type = 2;
    security.openPassword = "open";
    security.fullAccessPassword = "full";
    EXPECT_EQ(w.kvd.setSecurity(&security, nullptr), FmtLibKvd::kSecurity);
    security.type = 6;
    EXPECT_EQ(w.kvd.setSecurity(&security, nullptr), FmtLibKvd::kBadParameter);
    security.type = 1;
    // The restrictions are still zero from the value initialization, so with both passwords empty
    // nothing is left to protect the document with.
    security.openPassword = security.fullAccessPassword = "";
    EXPECT_EQ(w.kvd.setSecurity(&security, nullptr), FmtLibKvd::kBadParameter);
    // Type 3 needs certificates, and both user lists are null.
    security.type = 3;
    EXPECT_EQ(w.kvd.setSecurity(&security, nullptr), FmtLibKvd::kBadParameter) << "no users";
    security.type = 0;
    EXPECT_EQ(w.kvd.setSecurity(&security, nullptr), 0);
    EXPECT_EQ(w.kvd.setSecurity(nullptr, nullptr), FmtLibKvd::kBadParameter);

    const std::int64_t index[] = {0};
    FMTLIBCertificate signer{1, 1, nullptr, index};
    FMTLIBKVDSignatureParam signature{};
    signature.type = 1;
    signature.signer = &signer;
    EXPECT_EQ(w.kvd.setSignature(&signature, nullptr), FmtLibKvd::kSecurity);
    signature.type = 3;
    EXPECT_EQ(w.kvd.setSignature(&signature, nullptr), FmtLibKvd::kBadParameter);
    signature.type = 1;
    // A signer of type 1 is identified by its index, so clearing that pointer alone makes the
    // parameter invalid.
    signer.index = nullptr;
    EXPECT_EQ(w.kvd.setSignature(&signature, nullptr), FmtLibKvd::kBadParameter);
    signature.type = 0;
    EXPECT_EQ(w.kvd.setSignature(&signature, nullptr), 0);
}

// Negative codes without an entry of their own, such as -1 and -7, share the result of -102.
// Non-negative values pass unchanged.
TEST(FmtLibKvd, InternalResultsAreMapped) {
    const std::pair<long, int> cases[] = {
        {-101, 0x10008110}, {-102, 0x10001100}, {-103, 0x10001080}, {-104, 0x10008120},
        {-105, 0x10008121}, {-1, 0x10001100},   {-7, 0x10001100},   {5, 5}};
    for (const auto& [in, want] : cases) EXPECT_EQ(FmtLibKvd::mapInternal(in), want) << in;
}

TEST(FmtLibKvd, DirectoryTooLongForItsNamesIsRefused) {
    fmtlib_testing::TempDir dir;
    Writer w(0);
    const std::string longDir = dir.path() + "/" + std::string(1000, 'd');
    EXPECT_EQ(w.kvd.setDirectoryPath(longDir.c_str()), FmtLibKvd::kBadParameter);
    EXPECT_EQ(w.kvd.setDirectoryPath(nullptr), FmtLibKvd::kBadParameter);
    w.start(7);
    EXPECT_EQ(w.kvd.setDirectoryPath(dir.path().c_str()), FmtLibKvd::kWrongState);
    const Bytes jpeg = makeJpeg(40, 30);
    // The length is not announced, so the page has to be parked. With both paths refused there is
    // no directory, and the empty temporary directory shows that no file was made in it.
    w.jpegPage(jpeg, 40, 30, false);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "the stores stayed in memory";
}

// remove() answers the head of what is left, so its result must replace the caller's pointer. With
// 2 gone, removing 3 leaves only a.
TEST(FmtLibKvd, InstanceList) {
    kel::testing::TestManager manager;
    KVD_KELAllocator allocator(manager);
    FmtLibKvd a(1, allocator), b(2, allocator), c(3, allocator);
    FmtLibKvd* head = c.add(b.add(a.add(nullptr)));
    EXPECT_EQ(head->find(2), &b);
    EXPECT_EQ(head->find(9), nullptr);
    head = head->remove(2);
    EXPECT_EQ(head->find(2), nullptr);
    EXPECT_EQ(head->find(1), &a);
    EXPECT_EQ(head->remove(3), &a);
}

}  // namespace
}  // namespace kvdlib

namespace kvdlib {
namespace {

// A 240 x 120 grey page at 300 dpi with a 10 x 5 YCbCr preview and a second object.
const std::string kLayered =
    "(lambda io, Image: (lambda b: (Image.frombytes('L', (240, 120), bytes((x * 7 + y) % 256 "
    "for y in range(120) for x in range(240))).save(b, 'JPEG'), amf.stream(dict(xres=300, "
    "yres=300, width=240, height=120), [dict(type=1, bits=8, colour=amf.GREY, compression=300, "
    "data=b.getvalue()), dict(type=200, width=10, height=5, colour=amf.YCBCR, row_bytes=30, "
    "data=bytes((i * 37) % 256 for i in range(150))), dict(type=3, data=b'mask')]))[1])"
    "(io.BytesIO()))(__import__('io'), __import__('PIL.Image').Image)";

// Runs one layered page through a complete document. The block size sets how finely the input is
// cut, and mode selects whether the container or the bare image data is stored.
Bytes layeredDocument(const Bytes& amf, long block, int mode) {
    Writer w;
    EXPECT_EQ(w.init(1, 1, 240, 120, 1, 1, 100, mode), 0);
    EXPECT_EQ(w.kvd.state(), 10);
    EXPECT_EQ(w.put(amf, block), 0);
    EXPECT_EQ(w.finish(), FmtLibKvd::kPartComplete);
    w.endPage();
    EXPECT_EQ(w.endFile(), 0);
    return w.out;
}

// Feeding one byte per call must give the same document as whole blocks, which proves that the
// splitter keeps its place inside words and payloads. The preview qualifies because 240 pixels at
// 300 dpi make 10 at 12.5 dpi, and 120 make 5.
TEST(FmtLibKvdLayered, SplitsThePageAndTurnsThePreviewIntoAnRgbThumbnail) {
    const Bytes amf = pythonBytes(kLayered);
    ASSERT_FALSE(amf.empty());
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        const Bytes whole = layeredDocument(amf, FmtLibKvd::kRingBytes, mode);
        EXPECT_EQ(layeredDocument(amf, 1, mode), whole) << "one byte per call";
        fmtlib_testing::TempDir dir;
        fmtlib_testing::write_file(dir.file("amf.bin"), amf);
        // Mode 1 must store the JPEG alone, zero-padded to a multiple of four, so 10 bytes would
        // become 12. Mode 0 must keep the container with its header and trailer marks. Either way
        // the thumbnail has to equal the preview converted to RGB.
        EXPECT_EQ(checkWithReader(whole, "mode = " + std::to_string(mode) + "\namf_path = '" +
                                             dir.file("amf.bin") + "'\n" + R"(
import io, os, struct, subprocess, sys
from PIL import Image
import amf_make as amf
stream = open(amf_path, 'rb').read()
jpeg_length = struct.unpack_from('<I', stream, 32 + 88)[0]
jpeg = stream[32 + 92:32 + 92 + jpeg_length]
assert [o['role'] for o in s['objects']] == ['image', 'thumbnail']
body = open(os.path.join(dump, 'object-0.bin'), 'rb').read()
if mode == 1:
    assert body == jpeg + bytes(-len(jpeg) % 4), 'the bare image data'
    r = subprocess.run(['djpeg', os.path.join(dump, 'object-0.bin')], capture_output=True)
    assert r.returncode == 0 and r.stdout.startswith(b'P5\n240 120\n')
else:
    assert body[:4] == b'#AMF' and b'FMA#' in body[-16:]
name = os.path.join(dump, 'object-1')
bmp = open(name + '.raw' if os.path.exists(name + '.raw') else name + '.bin', 'rb').read()
want = amf.ycbcr_to_rgb(bytes((i * 37) % 256 for i in range(150)))
assert Image.open(io.BytesIO(bmp)).convert('RGB').tobytes() == want
)"),
                  "");
    }
}

TEST(FmtLibKvdLayered, RefusesBrokenOrMismatchedStreams) {
    const Bytes amf = pythonBytes(kLayered);
    {
        SCOPED_TRACE("incomplete stream");
        Writer w;
        ASSERT_EQ(w.init(1, 1, 240, 120, 1, 1, 100), 0);
        // The missing four bytes belong to the trailer. The splitter completes only once the
        // trailer has passed in full, so the shortage surfaces in endData().
        ASSERT_EQ(w.put(Bytes(amf.begin(), amf.end() - 4)), 0);
        EXPECT_EQ(w.kvd.endData(), FmtLibKvd::kDataMismatch);
    }
    {
        SCOPED_TRACE("announced width differs");
        Writer w;
        // The stream says 240 pixels. It is accepted while it arrives, and the widths are compared
        // only when the data ends.
        ASSERT_EQ(w.init(1, 1, 241, 120, 1, 1, 100), 0);
        ASSERT_EQ(w.put(amf), 0);
        EXPECT_EQ(w.kvd.endData(), FmtLibKvd::kBadParameter);
    }
    {
        SCOPED_TRACE("not a stream");
        Writer w;
        ASSERT_EQ(w.init(1, 1, 240, 120, 1, 1, 100), 0);
        // The first word is complete after four bytes and has the wrong mark, so this stream fails
        // at once in putData().
        EXPECT_EQ(w.kvd.putData("#AMX", 4), FmtLibKvd::kDataMismatch);
    }
}

// Layered streams whose declared sizes their bytes do not back: a preview the width or height
// of the page's 2^32-pixel side, one whose rows overlap, an object of 2^32 bytes, a page of
// 2^32 pixels a side. Each is refused at the end of its data, in small memory, at once; the
// first row, a sound page, is taken.
struct HostileStream {
    const char* name;
    // A Python expression, evaluated by pythonBytes() to get the stream.
    const char* stream;
    int width, height;
    // Expected from endData(); initPage() and the feeding of the data must succeed in each row.
    int result;
};

// The huge previews are sized to pass the splitter's check against the page: (2^32 - 1) * 12.5 /
// 26 rounds to 2064888123 and the same with 54 to 994205392, so the refusal has to come from the
// data behind them. The overlapping preview declares 0 bytes per row where 10 YCbCr pixels need
// 30. In the 2^32-byte object, bytes 120 to 123, the first object's data length, are overwritten
// with 0xff.
const HostileStream kHostileStreams[] = {
    {"sound_page_is_taken",
     "amf.stream(dict(xres=300, yres=300, width=240, height=120), [dict(type=1, bits=8, "
     "colour=amf.GREY, compression=300, data=bytes(64)), dict(type=200, width=10, height=5, "
     "colour=amf.GREY, row_bytes=10, data=bytes(50)), dict(type=3, data=b'mask')])",
     240, 120, FmtLibKvd::kDone},
    {"preview_2_31_wide",
     "amf.stream(dict(xres=26, yres=300, width=2**32 - 1, height=120), [dict(type=200, "
     "width=2064888123, height=5, colour=amf.GREY, row_bytes=2064888123, data=bytes(64))])",
     240, 120, FmtLibKvd::kDataMismatch},
    {"preview_10_9_rows",
     "amf.stream(dict(xres=300, yres=54, width=240, height=2**32 - 1), [dict(type=200, "
     "width=10, height=994205392, colour=amf.GREY, row_bytes=10, data=bytes(100))])",
     240, 120, FmtLibKvd::kDataMismatch},
    {"preview_rows_overlap",
     "amf.stream(dict(xres=300, yres=300, width=240, height=120), [dict(type=200, width=10, "
     "height=5, colour=amf.YCBCR, row_bytes=0, data=bytes(30))])",
     240, 120, FmtLibKvd::kDataMismatch},
    {"object_2_32_bytes",
     "(lambda s: s[:120] + b'\\xff\\xff\\xff\\xff' + s[124:])(amf.stream(dict(xres=300, "
     "yres=300, width=240, height=120), [dict(type=1, bits=8, colour=amf.GREY, "
     "compression=300, data=bytes(64)), dict(type=3, data=b'mask')]))",
     240, 120, FmtLibKvd::kDataMismatch},
    {"page_2_32_square",
     "amf.stream(dict(xres=300, yres=300, width=2**32 - 1, height=2**32 - 1), [dict(type=1, "
     "bits=8, colour=amf.GREY, compression=300, data=bytes(64)), dict(type=3, data=b'mask')])",
     240, 120, FmtLibKvd::kBadParameter},
    {"page_65535_square",
     "amf.stream(dict(xres=300, yres=300, width=65535, height=65535), [dict(type=1, bits=8, "
     "colour=amf.GREY, compression=300, data=bytes(64)), dict(type=3, data=b'mask')])",
     65535, 65535, FmtLibKvd::kBadParameter},
};

class FmtLibKvdHostile : public ::testing::TestWithParam<HostileStream> {};

// Both modes must give the row's result, since the container and the bare image take different
// paths through the splitter.
TEST_P(FmtLibKvdHostile, DeclaredSizesAreRefusedInSmallMemory) {
    const HostileStream& c = GetParam();
    const Bytes amf = pythonBytes(c.stream);
    ASSERT_FALSE(amf.empty());
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        const auto start = std::chrono::steady_clock::now();
        // The writer is created inside the callback so that its memory counts against the ceiling.
        // One false step makes the whole outcome differ from kPassed.
        const auto outcome = mfp::testing::RunUnderMemoryCeiling(mfp::testing::kOneGiB, [&] {
            Writer w;
            return w.init(1, 1, c.width, c.height, 1, 1, 100, mode) == 0 && w.put(amf) == 0 &&
                   w.kvd.endData() == c.result;
        });
        EXPECT_EQ(outcome, mfp::testing::CeilingOutcome::kPassed);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

// The row names become part of the test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FmtLibKvdHostile, ::testing::ValuesIn(kHostileStreams),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kvdlib
