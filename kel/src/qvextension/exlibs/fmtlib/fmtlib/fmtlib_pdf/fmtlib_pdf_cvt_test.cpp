// The converter's call-by-call results, its status x call matrix and its error table, through
// the writer's public calls.
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_cvt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_pdf_call_driver.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"

namespace {

using fmtlib_testing::PdfCallDriver;
using fmtlib_testing::TempDir;
using Bytes = std::vector<uint8_t>;
using Calls = std::vector<std::pair<std::string, uint32_t>>;

// Drives the writer through its public calls and compares results, status and output bytes with
// fixed expectations. PdfCallDriver runs whole documents and records each call for comparison with
// a computed sequence, while OpenImage stops in the middle of a page so that a test can make the
// next call itself. Other tests cover argument checks, abilities, allocation failure and the
// reading of text files into records. The integer here has no meaning of its own: its address
// fills pointer arguments that must be given but whose content the tests do not look at.
int dummy = 0;

// The record is value-initialised, so text, OCR and background fields stay zero until a test sets
// them; those tests then show the effect of one field at a time.
FMTLIBPdfPageParam gray_jpeg_page(int32_t width, int32_t height) {
    FMTLIBPdfPageParam p{};
    p.width = width;
    p.height = height;
    p.channels = 1;
    p.bits = 8;
    p.color = 1;
    p.comp = 7;
    p.x_resolution = p.y_resolution = 300;
    return p;
}

void add(Calls& calls, const char* name, uint32_t result, int times = 1) {
    for (int i = 0; i < times; ++i) calls.emplace_back(name, result);
}
// One hand-out as the caller sees it: ConvertData answers 2 with a block, and GetProcessData
// answers 4 to acknowledge it.
void pairs(Calls& calls, int times) {
    for (int i = 0; i < times; ++i) {
        add(calls, "FmtLibPdfConvertData", 2);
        add(calls, "FmtLibPdfGetProcessData", 4);
    }
}

// The calls of a one-page document whose data comes in `blocks` blocks.
Calls expected_document(int blocks) {
    // For one block the list has 61 entries: 8 up to the first request for data, 6 for the block,
    // 9 for BufferEnd and its four hand-outs, 3 up to FileEnd, 34 for the file steps and the final
    // 0. A further block adds 4, so two blocks give 65.
    Calls c;
    add(c, "FmtLibPdfTaskInit", 0);
    add(c, "FmtLibPdfTaskInit2", 0);
    add(c, "FmtLibPdfFileInit", 0);
    add(c, "FmtLibPdfPageInit", 0);
    add(c, "FmtLibPdfGetProcessData", 4);
    pairs(c, 1);  // file header and information
    // Result 1 carries no block, so no acknowledgement follows; the next call must bring data.
    add(c, "FmtLibPdfConvertData", 1);
    for (int b = 0; b < blocks; ++b) {
        add(c, "FmtLibPdfPutOriginalData", 4);
        pairs(c, b == 0 ? 2 : 1);  // image header, then the block's data
        add(c, "FmtLibPdfConvertData", 1);
    }
    add(c, "FmtLibPdfBufferEnd", 4);
    pairs(c, 1 + 3);  // image trailer, the three page steps
    // Result 16 says that the page has nothing left to hand out, which is the point where PageEnd
    // is due.
    add(c, "FmtLibPdfConvertData", 16);
    add(c, "FmtLibPdfPageEnd", 0);
    add(c, "FmtLibPdfFileEnd", 4);
    // One hand-out per entry of the file step table, so this number has to follow
    // FMTLIB_PDF_CVT_FILE_STEPS; the 3 above follows FMTLIB_PDF_CVT_PAGE_STEPS in the same way.
    pairs(c, 17);
    add(c, "FmtLibPdfConvertData", 0);
    return c;
}

Bytes noise_jpeg(const TempDir& dir, int width, int height) {
    return fmtlib_testing::gray_jpeg(dir.path(), width, height, true);
}

// Turns the driver's records into the same pair type as expected_document(), so one comparison
// checks names, results and order together.
Calls recorded(const PdfCallDriver& d) {
    Calls c;
    for (const PdfCallDriver::Call& call : d.calls()) c.emplace_back(call.name, call.result);
    return c;
}

// The black-box check's findings; empty when the outside readers take the file.
std::string pdf_check(const TempDir& dir, const Bytes& file, bool words_inside = true) {
    // The checker's "ok" becomes an empty string, so a failed comparison with "" prints the
    // findings themselves.
    fmtlib_testing::write_file(dir.file("check.pdf"), file);
    const std::string out = fmtlib_testing::check_pdf_file(dir.file("check.pdf"), "", words_inside);
    return out == "ok" ? std::string() : out;
}

TEST(FmtLibPdfCvt, CallSequenceOfOneAndOfSeveralBlocks) {
    struct Case {
        const char* name;
        int side;
        uint32_t block;  // 0: the writer's input size
    };
    const Case cases[] = {
        {"one block", 100, 0}, {"several full-size blocks", 900, 0}, {"small blocks", 60, 700}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Bytes out;
        const Bytes data = noise_jpeg(dir, c.side, c.side);
        // The same input size that PageInit reports, as OpenImage checks; a block size of 0 leaves
        // the choice to it.
        const uint32_t block = c.block != 0 ? c.block : 196608;
        // Rounds up so that a partly filled last block counts: 1500 bytes in blocks of 700 give
        // (1500 + 699) / 700 = 3.
        const int blocks = static_cast<int>((data.size() + block - 1) / block);
        // Guards the case itself: the 900-pixel image must be larger than 2 x 196608 = 393216
        // bytes, or it would no longer test several full-size blocks.
        ASSERT_TRUE(c.block != 0 || c.side < 200 || blocks >= 3) << data.size();
        {
            // The inner scope ends the driver before the collected bytes are checked; the vector
            // is declared outside because the callback writes to it by reference.
            PdfCallDriver d(dir.path(),
                            [&](const uint8_t* b, uint32_t n) { out.insert(out.end(), b, b + n); });
            ASSERT_TRUE(d.ok());
            EXPECT_EQ(d.start_file("sequence"), 0u);
            EXPECT_EQ(d.add_page(gray_jpeg_page(c.side, c.side), data, c.block), 0u);
            // Has to be read before end_file(), whose hand-outs add bytes to the output that
            // belong to no page.
            EXPECT_EQ(d.page_count(), out.size()) << "the first page counts the file header too";
            EXPECT_EQ(d.end_file(), 0u);
            EXPECT_EQ(recorded(d), expected_document(blocks));
        }
        EXPECT_EQ(pdf_check(dir, out), "");
        // The image bytes must appear in one unbroken run, which shows that they are neither
        // re-encoded nor split by extra bytes where two input blocks meet.
        EXPECT_NE(std::string(out.begin(), out.end()).find(std::string(data.begin(), data.end())),
                  std::string::npos);
    }
}

// The text layer is made larger than the output buffer, so a single page step must be spread over
// several hand-outs instead of the usual one.
TEST(FmtLibPdfCvt, APageStepThatFillsTheBufferGivesFurtherHandOuts) {
    TempDir dir;
    Bytes out;
    PdfCallDriver d(dir.path(),
                    [&](const uint8_t* b, uint32_t n) { out.insert(out.end(), b, b + n); });
    ASSERT_TRUE(d.ok());
    ASSERT_EQ(d.start_file("fill"), 0u);
    FMTLIBPdfPageParam page = gray_jpeg_page(60, 60);
    page.text_flags = 0x10;
    page.text_lang = 0x800000;
    const Bytes data = noise_jpeg(dir, 60, 60);
    const std::string word(40, 'w');
    // An ASSERT inside the lambda leaves just the lambda, not the test, so the result of
    // add_page() is checked separately below.
    const uint32_t r = d.add_page(page, data, 0, [&] {
        ASSERT_EQ(FmtLibPdfCreateFont(0, d.handle(), 1, 10, 0, 0, 11, 0x800000, 0, "MM"), 0u);
        ASSERT_EQ(FmtLibPdfSelectFont(0, d.handle(), 1), 0u);
        // 40,000 strings of 40 characters at two bytes each make 3,200,000 bytes of text, more
        // than twice the 1,436,064 bytes of the output buffer.
        for (int i = 0; i < 40000; ++i) {
            ASSERT_EQ(
                FmtLibPdfDrawText(0, d.handle(), word.c_str(), 40, 10, 10 + i % 3000, 0, 0, 0), 0u);
        }
    });
    ASSERT_EQ(r, 0u);
    int page_steps = 0;
    bool closing = false;
    for (const PdfCallDriver::Call& call : d.calls()) {
        // Hand-outs before BufferEnd belong to the file header and the image data, so counting
        // starts there and ends up with the trailer and the page steps.
        if (std::string(call.name) == "FmtLibPdfBufferEnd") closing = true;
        if (closing && std::string(call.name) == "FmtLibPdfConvertData" && call.result == 2)
            ++page_steps;
    }
    // Image trailer and three steps, and at least one extra for the 3 MB text layer.
    EXPECT_GT(page_steps, 4);
    ASSERT_EQ(d.end_file(), 0u);
    // The 40,000 strings run far past the small page on purpose.
    EXPECT_EQ(pdf_check(dir, out, false), "");
}

// Runs one page up to an open image (status 6, substatus 1).
struct OpenImage {
    TempDir dir;
    // A value-initialised record is enough for a task; it is a null pointer to the record that
    // TaskInit refuses.
    FMTLIBPdfAllocator allocator{};
    FMTLIBPdfParam* h = nullptr;
    // Random bytes rather than a real JPEG: these tests look at calls and counts, not at the
    // picture. As a member, the data outlives the ConvertData calls that follow the put.
    Bytes data = fmtlib_testing::random_bytes(3000, 9);
    uint8_t* out = nullptr;
    uint32_t length = 0;
    // Sums the length of every block received, repeats included, to compare with the count that
    // PageEnd reports.
    uint32_t handed_out = 0;

    // EXPECT is used throughout because gtest's ASSERT macros return from the function and cannot
    // be used in a constructor.
    OpenImage() {
        FMTLIBPdfTaskParam task{&h, 10, 0, &allocator, 0xFFFFFFFFu};
        EXPECT_EQ(FmtLibPdfTaskInit(0, &task), 0u);
        const char* path = dir.path().c_str();
        EXPECT_EQ(FmtLibPdfTaskInit2(0, h, &path), 0u);
        EXPECT_EQ(start_file(), 0u);
        const FMTLIBPdfPageParam page = gray_jpeg_page(50, 50);
        uint32_t input = 0;
        EXPECT_EQ(FmtLibPdfPageInit(0, h, &page, &input, &dummy, &dummy), 0u);
        EXPECT_EQ(input, 196608u);
        // The first acknowledgement answers PageInit itself; without it ConvertData is refused,
        // since status 3 does not accept that call.
        EXPECT_EQ(gpd(), 4u);
        EXPECT_EQ(convert(), 2u);
        EXPECT_EQ(gpd(), 4u);
        EXPECT_EQ(convert(), 1u);
        EXPECT_EQ(FmtLibPdfPutOriginalData(0, h, data.data(), 3000, &dummy, &dummy), 4u);
        // Left unacknowledged on purpose. A test that calls convert() next gets this block again,
        // and one that wants to move on must call gpd() first.
        EXPECT_EQ(convert(), 2u);  // the image header
    }
    // Runs from whatever status the test ended in, including after Cancel or a status error.
    ~OpenImage() { FmtLibPdfTaskEnd(0, h); }
    // Separate from the constructor so that a test can start another file on the same handle after
    // Cancel. The three parameter records are locals and end with the call.
    uint32_t start_file() {
        FMTLIBTime time{};
        FMTLIBPdfSecParam sec{};
        FMTLIBPdfSigParam sig{};
        FMTLIBPdfFileParam f{};
        f.creator = "matrix";
        f.char_set = 11;
        f.time = &time;
        f.sec_param = &sec;
        f.sig_param = &sig;
        return FmtLibPdfFileInit(0, h, &f);
    }
    uint32_t gpd() { return FmtLibPdfGetProcessData(0, h, &dummy, &dummy, &dummy); }
    uint32_t convert() {
        const uint32_t r = FmtLibPdfConvertData(0, h, &dummy, &out, &length);
        // Length is added for result 2 alone, since the other results bring no new block and the
        // variable still holds the previous length.
        if (r == 2) handed_out += length;
        return r;
    }
    // Answers 2 with acknowledgements until the result is something else.
    uint32_t drain() {
        // A block still pending from before must be acknowledged first, or this call returns it
        // once more. The result that ends the loop is 1 when data is wanted, 16 at the end of the
        // page, 0 at the end of the file, or an error code.
        uint32_t r = convert();
        while (r == 2) {
            EXPECT_EQ(gpd(), 4u);
            r = convert();
        }
        return r;
    }
};

TEST(FmtLibPdfCvt, ConvertTwiceHandsTheSameBlockOutAgainAndCountsItTwice) {
    OpenImage t;
    const uint8_t* first = t.out;
    const uint32_t header = t.length;
    // No acknowledgement lies between this call and the constructor's last one, so the pointer and
    // the length must not change.
    EXPECT_EQ(t.convert(), 2u);
    EXPECT_EQ(t.out, first);
    EXPECT_EQ(t.length, header);
    // One acknowledgement is enough for both hand-outs of the block.
    EXPECT_EQ(t.gpd(), 4u);
    EXPECT_EQ(t.drain(), 1u);
    EXPECT_EQ(FmtLibPdfBufferEnd(0, t.h, &dummy, &dummy), 4u);
    EXPECT_EQ(t.drain(), 16u);
    uint32_t count = 0;
    EXPECT_EQ(FmtLibPdfPageEnd(0, t.h, &dummy, &dummy, &count), 0u);
    // Both sides include the image header twice: the writer counts what it hands out, not what
    // ends up in the file.
    EXPECT_EQ(count, t.handed_out);
}

TEST(FmtLibPdfCvt, ImageEventsOutOfTurnAreStatusErrors) {
    {
        OpenImage t;  // a second image start while the first is open
        EXPECT_EQ(t.gpd(), 4u);
        // Written straight into the parser to raise an image start while an image is already open.
        t.h->parser.status = 3;
        EXPECT_EQ(t.convert(), 0x10001001u);
    }
    TempDir dir;
    PdfCallDriver d(dir.path(), [](const uint8_t*, uint32_t) {});
    ASSERT_EQ(d.start_file("early end"), 0u);
    const FMTLIBPdfPageParam page = gray_jpeg_page(50, 50);
    uint32_t input = 0;
    uint8_t* out = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(FmtLibPdfPageInit(0, d.handle(), &page, &input, &dummy, &dummy), 0u);
    ASSERT_EQ(FmtLibPdfGetProcessData(0, d.handle(), &dummy, &dummy, &dummy), 4u);
    ASSERT_EQ(FmtLibPdfConvertData(0, d.handle(), &dummy, &out, &length), 2u);
    ASSERT_EQ(FmtLibPdfGetProcessData(0, d.handle(), &dummy, &dummy, &dummy), 4u);
    ASSERT_EQ(FmtLibPdfConvertData(0, d.handle(), &dummy, &out, &length), 1u);
    // Status 6 normally accepts BufferEnd, as the matrix test shows, but here no image has been
    // started, so the status alone does not decide.
    EXPECT_EQ(FmtLibPdfBufferEnd(0, d.handle(), &dummy, &dummy), 0x10001001u) << "before any image";
    // Cancel is accepted after a status error and brings the handle back to idle, which the next
    // start_file() proves.
    EXPECT_EQ(FmtLibPdfCancel(0, d.handle()), 0u);
    EXPECT_EQ(d.start_file("after cancel"), 0u);
}

// Every call in every status: accepted, or refused as a status error.
TEST(FmtLibPdfCvt, StatusByCallMatrix) {
    // The values index the table of accepted statuses, so the two must keep the same order; kCalls
    // is the number of calls and stays last.
    enum Call {
        kFileInit,
        kPageInit,
        kAck,
        kPut,
        kConvert,
        kBufferEnd,
        kPageEnd,
        kFileEnd,
        kCalls
    };
    // Accepted statuses of each call, as bit sets.
    const unsigned accepted[kCalls] = {1u << 0,
                                       1u << 1 | 1u << 4,
                                       1u << 2 | 1u << 3 | 1u << 5 | 1u << 6 | 1u << 7,
                                       1u << 6,
                                       1u << 2 | 1u << 5 | 1u << 6 | 1u << 7,
                                       1u << 6,
                                       1u << 5,
                                       1u << 4};
    // Each status and how to reach it from an open image.
    const auto reach = [](OpenImage& t, int status) {
        // OpenImage already stands in status 6; the other statuses are reached from there, either
        // by Cancel and a new start or by carrying the page on.
        if (status == 6) return;
        if (status == 0) {
            FmtLibPdfCancel(0, t.h);
            return;
        }
        if (status == 1) {
            FmtLibPdfCancel(0, t.h);
            t.start_file();
            return;
        }
        // Stops right after PageInit, before the acknowledgement that would open the data phase.
        if (status == 3) {
            FmtLibPdfCancel(0, t.h);
            t.start_file();
            const FMTLIBPdfPageParam page = gray_jpeg_page(50, 50);
            uint32_t input = 0;
            FmtLibPdfPageInit(0, t.h, &page, &input, &dummy, &dummy);
            return;
        }
        // Acknowledges the image header left pending by the constructor; drain() then takes the
        // image data until the writer asks for more, and BufferEnd leads to status 7.
        t.gpd();
        t.drain();
        FmtLibPdfBufferEnd(0, t.h, &dummy, &dummy);
        if (status == 7) return;
        // Hands out the image trailer; its acknowledgement moves the page from status 7 to 5,
        // where the page steps run.
        t.convert();
        t.gpd();
        if (status == 5) return;
        // The page steps must be drained to result 16 before PageEnd closes the page and gives
        // status 4.
        t.drain();
        uint32_t count = 0;
        FmtLibPdfPageEnd(0, t.h, &dummy, &dummy, &count);
        if (status == 4) return;
        FmtLibPdfFileEnd(0, t.h, &dummy, &dummy);
    };
    for (int status : {0, 1, 2, 3, 4, 5, 6, 7}) {
        for (int call = 0; call < kCalls; ++call) {
            SCOPED_TRACE(std::to_string(status) + " x " + std::to_string(call));
            // A fresh handle for each of the 64 combinations, because an accepted call changes the
            // status for whatever comes next.
            OpenImage t;
            reach(t, status);
            // Without this a wrong route in reach() would test another row of the matrix
            // unnoticed.
            ASSERT_EQ(t.h->status, status);
            FMTLIBTime time{};
            FMTLIBPdfSecParam sec{};
            FMTLIBPdfSigParam sig{};
            FMTLIBPdfFileParam f{};
            f.creator = "m";
            f.time = &time;
            f.sec_param = &sec;
            f.sig_param = &sig;
            const FMTLIBPdfPageParam page = gray_jpeg_page(50, 50);
            // Serves as input size, block length or page count, depending on the call.
            uint32_t n = 0;
            uint8_t* out = nullptr;
            uint32_t r = 0;
            switch (call) {
                case kFileInit:
                    r = FmtLibPdfFileInit(0, t.h, &f);
                    break;
                case kPageInit:
                    r = FmtLibPdfPageInit(0, t.h, &page, &n, &dummy, &dummy);
                    break;
                case kAck:
                    r = t.gpd();
                    break;
                case kPut:
                    r = FmtLibPdfPutOriginalData(0, t.h, t.data.data(), 10, &dummy, &dummy);
                    break;
                case kConvert:
                    r = FmtLibPdfConvertData(0, t.h, &dummy, &out, &n);
                    break;
                case kBufferEnd:
                    r = FmtLibPdfBufferEnd(0, t.h, &dummy, &dummy);
                    break;
                case kPageEnd:
                    r = FmtLibPdfPageEnd(0, t.h, &dummy, &dummy, &n);
                    break;
                default:
                    r = FmtLibPdfFileEnd(0, t.h, &dummy, &dummy);
                    break;
            }
            // Compares refusals as status errors alone, so an accepted call may still fail for
            // another reason. PageInit has the set 0x12: shifted by 4 its lowest bit is 1, so
            // status 4 must not be refused; shifted by 3 it is 0, so status 3 must be.
            EXPECT_EQ(r == 0x10001001u, (accepted[call] >> status & 1u) == 0)
                << "status " << status << " call " << call << " result " << std::hex << r;
        }
    }
}

TEST(FmtLibPdfCvt, ErrorTableAndUnknownNumbers) {
    // Covers -101 to -132 without a gap. Several numbers share a code, so a result code cannot be
    // turned back into the internal number.
    const std::pair<int, uint32_t> table[] = {
        {-101, 0x10002001}, {-102, 0x10001001}, {-103, 0x10001040}, {-104, 0x10001008},
        {-105, 0x10001100}, {-106, 0x10008100}, {-107, 0x10008101}, {-108, 0x10008102},
        {-109, 0x10008104}, {-110, 0x10001010}, {-111, 0x10001020}, {-112, 0x10001008},
        {-113, 0x10001040}, {-114, 0x10001040}, {-115, 0x10001040}, {-116, 0x10001040},
        {-117, 0x10001040}, {-118, 0x10001040}, {-119, 0x10001040}, {-120, 0x10001040},
        {-121, 0x10008110}, {-122, 0x10001040}, {-123, 0x10001040}, {-124, 0x10008111},
        {-125, 0x10001008}, {-126, 0x10008110}, {-127, 0x10008110}, {-128, 0x10008110},
        {-129, 0x10008120}, {-130, 0x10008121}, {-131, 0x10001101}, {-132, 0x10001101}};
    for (const auto& [number, code] : table)
        EXPECT_EQ(FmtLibPdfCvtError(7, number), code) << number;
    // -100 and -133 lie just outside the table. Zero counts as unknown too, so success must be
    // sorted out before the mapping is called.
    for (int unknown : {-100, -133, -1, 0, 5})
        EXPECT_EQ(FmtLibPdfCvtError(7, unknown), 0x10001100u) << unknown;
}

TEST(FmtLibPdfCvt, PageCountAboveTheSignedLimitFails) {
    OpenImage t;
    // Ten below the signed 32-bit limit. The next convert() hands out the pending image header
    // again, and adding its length takes the count over the limit.
    t.h->page_count = 2147483647 - 10;  // a page that has handed out nearly 2 GiB
    EXPECT_EQ(t.convert(), 0x10001101u);
}

TEST(FmtLibPdfInterface, ArgumentChecks) {
    TempDir dir;
    FMTLIBPdfAllocator allocator{};
    FMTLIBPdfParam* h = nullptr;
    EXPECT_EQ(FmtLibPdfTaskInit(0, nullptr), 0x10001002u);
    FMTLIBPdfTaskParam no_allocator{&h, 10, 0, nullptr, 0xFFFFFFFFu};
    EXPECT_EQ(FmtLibPdfTaskInit(0, &no_allocator), 0x10001002u);
    // A refused start leaves the caller's handle as it was.
    EXPECT_EQ(h, nullptr);
    fmtlib_testing::CountingAllocator counting;
    FMTLIBPdfTaskParam task{&h, 10, 7, &counting.record, 0xFFFFFFFFu};
    ASSERT_EQ(FmtLibPdfTaskInit(0, &task), 0u);
    // A length of 0 is reported as an argument error although no file is open, so arguments are
    // checked before the status.
    EXPECT_EQ(
        FmtLibPdfPutOriginalData(0, h, reinterpret_cast<const uint8_t*>("x"), 0, &dummy, &dummy),
        0x10001002u);
    // These two values lie just outside the accepted font numbers 0 to 255.
    EXPECT_EQ(FmtLibPdfSelectFont(0, h, -1), 0x10001002u);
    EXPECT_EQ(FmtLibPdfSelectFont(0, h, 256), 0x10001002u);
    EXPECT_EQ(FmtLibPdfDrawText(0, h, "ab", 2, 0, 0, 1, 0, 0), 0x10001002u);
    EXPECT_EQ(h->maker.text.first, nullptr) << "a refused string appends nothing";
    // Text calls need no open file or page; the records go into the list of the bare task.
    EXPECT_EQ(FmtLibPdfDrawText(0, h, "ab", 2, 0, 0, 0, 0, 0), 0u);
    ASSERT_NE(h->maker.text.first, nullptr);
    EXPECT_EQ(h->maker.text.first->kind, 2);
    ASSERT_NE(h->maker.text.first->next, nullptr);
    // The line feed comes from the public call: FmtLibPdfCvtDrawText() itself appends just the
    // string record.
    EXPECT_EQ(h->maker.text.first->next->kind, 1) << "a string is followed by a line feed";
    // The language is valid here and the character set is valid in the next call, so each refusal
    // has a single cause.
    EXPECT_EQ(FmtLibPdfCreateFont(0, h, 1, 10, 0, 0, 7, 1, 0, "H"), 0x10001002u) << "charset";
    EXPECT_EQ(FmtLibPdfCreateFont(0, h, 1, 10, 0, 0, 2, 2, 0, "H"), 0x10001002u) << "language";
    EXPECT_EQ(FmtLibPdfBeginText(0, h), 0x10001002u) << "records already in the list";
    EXPECT_EQ(FmtLibPdfConvertData(0, h, nullptr, nullptr, nullptr), 0x10001002u);
    EXPECT_EQ(FmtLibPdfTaskEnd(0, h), 0u);
    // The two text records were never freed by the test, so a zero here shows that TaskEnd
    // releases the list as well.
    EXPECT_EQ(counting.live, 0) << "the task, its buffer and its records are all freed";
    (void)allocator;
}

TEST(FmtLibPdfInterface, AbilitiesDecideWhatFilesAndPagesMayAsk) {
    TempDir dir;
    FMTLIBPdfAllocator allocator{};
    FMTLIBPdfParam* h = nullptr;
    // The last field grants no ability at all, so each optional feature asked for below must be
    // refused.
    FMTLIBPdfTaskParam task{&h, 10, 0, &allocator, 0};
    ASSERT_EQ(FmtLibPdfTaskInit(0, &task), 0u);
    const char* path = dir.path().c_str();
    ASSERT_EQ(FmtLibPdfTaskInit2(0, h, &path), 0u);
    FMTLIBTime time{};
    FMTLIBPdfSecParam sec{};
    sec.encrypt = 1;
    FMTLIBPdfSigParam sig{};
    FMTLIBPdfFileParam f{};
    f.creator = "abilities";
    f.time = &time;
    f.sec_param = &sec;
    f.sig_param = &sig;
    EXPECT_EQ(FmtLibPdfFileInit(0, h, &f), 0x10001040u);
    // The refused FileInit has not changed the status, so the same call succeeds once encryption
    // is switched off.
    sec.encrypt = 0;
    ASSERT_EQ(FmtLibPdfFileInit(0, h, &f), 0u);
    FMTLIBPdfPageParam page = gray_jpeg_page(10, 10);
    uint32_t input = 0;
    page.bgComp = 12;
    EXPECT_EQ(FmtLibPdfPageInit(0, h, &page, &input, &dummy, &dummy), 0x10001040u);
    page.bgComp = 0;
    page.ocr = 1;
    EXPECT_EQ(FmtLibPdfPageInit(0, h, &page, &input, &dummy, &dummy), 0x10001040u);
    // With both requests withdrawn the page is accepted, which shows that the earlier refusals
    // left the handle usable.
    page.ocr = 0;
    EXPECT_EQ(FmtLibPdfPageInit(0, h, &page, &input, &dummy, &dummy), 0u);
    EXPECT_EQ(FmtLibPdfTaskEnd(0, h), 0u);
}

}  // namespace

namespace {

TEST(FmtLibPdfInterface, TaskStartFailsCleanlyWhenMemoryRunsOut) {
    for (long allowed = 0; allowed < 40; ++allowed) {
        SCOPED_TRACE(allowed);
        fmtlib_testing::CountingAllocator counting;
        // Moves the failing allocation one further in each round, so the clean-up is tried after
        // each possible amount of finished work.
        counting.fail_after = allowed;
        FMTLIBPdfParam* h = nullptr;
        FMTLIBPdfTaskParam task{&h, 10, 0, &counting.record, 0xFFFFFFFFu};
        const uint32_t r = FmtLibPdfTaskInit(0, &task);
        if (r == 0) {
            EXPECT_EQ(FmtLibPdfTaskEnd(0, h), 0u);
            EXPECT_EQ(counting.live, 0);
            // The first round with enough allocations ends the loop, as later rounds would repeat
            // the same successful start.
            break;
        }
        // Out of memory, or the deflate module's own failure when zlib's memory is refused.
        EXPECT_TRUE(r == 0x10002001u || r == 0x10001008u) << std::hex << r;
        EXPECT_EQ(h, nullptr);
        EXPECT_EQ(counting.live, 0) << "what was allocated is given back";
    }
}

}  // namespace

namespace {

// The kinds of the page's text records, in list order.
std::vector<int> record_kinds(const FMTLIBPdfParam* h) {
    std::vector<int> kinds;
    for (const FMTLIBMpData* r = h->maker.text.first; r != nullptr; r = r->next)
        kinds.push_back(r->kind);
    return kinds;
}

TEST(FmtLibPdfText, BeginTextReadsTheOcrFileIntoRecords) {
    struct Case {
        const char* name;
        std::string file;
        uint32_t result;
        std::vector<int> kinds;
    };
    const std::string header = "V;1,0\nR;0\nS;0\nL;UCS2,JA\nF;1,10,0,0,0,\"MM\"\n";
    // The expected kinds also cover failures: in the second case the records taken before the bad
    // font number stay in the list. Strings read from a file get no added line feed, unlike those
    // of FmtLibPdfDrawText().
    const Case cases[] = {
        {"font, string, colour, line feed",
         header + "C;1\nW;1,2,3,4,0,2,ab\nO;2,1,2,3\nG;\n",
         0,
         {0, 2, 3, 1}},
        {"font 256 after a string", header + "C;1\nW;1,2,3,4,0,2,ab\nC;256\n", 0x10001002, {0, 2}},
        // The character set in force is UCS-2: code-page bytes are no UTF-8 and are refused.
        {"CP1252 text that is no UTF-8",
         "V;1,0\nR;0\nS;0\nL;CP1252,EN\nW;1,2,3,4,0,4,Caf\xe9\n",
         0x10001002,
         {}},
        {"CP1252 text in ASCII", "V;1,0\nR;0\nS;0\nL;CP1252,EN\nW;1,2,3,4,0,4,Cafe\n", 0, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fmtlib_testing::write_file(dir.file("text.navo"), Bytes(c.file.begin(), c.file.end()));
        PdfCallDriver d(dir.path(), [](const uint8_t*, uint32_t) {});
        ASSERT_EQ(d.start_file("text"), 0u);
        FMTLIBPdfPageParam page = gray_jpeg_page(50, 50);
        page.text_flags = 0x10;
        page.text_lang = 0x800000;
        // Held in a local string because the page record stores a bare pointer to its characters.
        const std::string path = dir.file("text.navo");
        page.text_file = path.c_str();
        uint32_t input = 0;
        ASSERT_EQ(FmtLibPdfPageInit(0, d.handle(), &page, &input, &dummy, &dummy), 0u);
        EXPECT_EQ(FmtLibPdfBeginText(0, d.handle()), c.result);
        EXPECT_EQ(record_kinds(d.handle()), c.kinds);
        // Picks the successful case that starts with a font record, so the second record is known
        // to be the string "ab".
        if (c.result == 0 && !c.kinds.empty() && c.kinds[0] == 0) {
            const FMTLIBMpData* text = d.handle()->maker.text.first->next;
            EXPECT_EQ(text->length, 4);
            // Text is stored as UCS-2 with the high byte first and its length counts bytes, so two
            // characters give 4.
            EXPECT_EQ(Bytes(text->text, text->text + 4), (Bytes{0, 'a', 0, 'b'}));
            EXPECT_EQ(FmtLibPdfBeginText(0, d.handle()), 0x10001002u)
                << "records already in the list";
        }
        FmtLibPdfCancel(0, d.handle());
    }
}

}  // namespace
