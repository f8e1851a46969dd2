/*
 * Checks the staged Flate compressor by inflating its output again, with zlib and for larger
 * streams also with the zlib-flate program. The fixture creates and readies one handle per test
 * and destroys it afterwards, checking that the allocator's live count is back at 0. Its compress
 * helper runs a whole stream from start to end over a given split and joins the pieces, while the
 * other tests call the functions directly to pin down staging, the room rule, states and
 * allocation failures.
 */
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_flate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kPiece = FMTLIB_PDF_FLATE_PIECE;

// Inflates into a buffer that doubles whenever it is full. The flag becomes true only if zlib
// reached the stream's end and no input was left over, so both a truncated stream and trailing
// bytes show up as incomplete.
Bytes inflate_all(const Bytes& deflated, bool* complete) {
    z_stream z{};
    Bytes out(1 << 16);
    EXPECT_EQ(inflateInit(&z), Z_OK);
    z.next_in = const_cast<Bytef*>(deflated.data());
    z.avail_in = static_cast<uInt>(deflated.size());
    std::size_t used = 0;
    int r = Z_OK;
    while (r == Z_OK) {
        if (used == out.size()) out.resize(out.size() * 2);
        // Set anew in each round, since the resize may have moved the buffer.
        z.next_out = out.data() + used;
        z.avail_out = static_cast<uInt>(out.size() - used);
        r = inflate(&z, Z_NO_FLUSH);
        used = out.size() - z.avail_out;
        if (r == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    *complete = r == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    out.resize(used);
    return out;
}

// A second decoder, run as a separate process through files in a temporary directory; the
// zlib-flate command must be installed where the tests run. Status starts at -1 so that a run
// which never sets it fails the check.
Bytes zlib_flate_uncompress(const Bytes& deflated) {
    fmtlib_testing::TempDir dir;
    fmtlib_testing::write_file(dir.file("in"), deflated);
    int status = -1;
    fmtlib_testing::run_command(
        "zlib-flate -uncompress < " + dir.file("in") + " > " + dir.file("out"), &status);
    EXPECT_EQ(status, 0);
    return fmtlib_testing::read_file(dir.file("out"));
}

bool ends_on_sync_flush(const std::uint8_t* p, int n) {
    static const std::uint8_t kMarker[] = {0x00, 0x00, 0xFF, 0xFF};
    // The length test comes first, as with fewer than four bytes the comparison would start before
    // the buffer.
    return n >= 4 && std::memcmp(p + n - 4, kMarker, 4) == 0;
}

class PdfFlateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(FmtLibPdfFlateCreate(7, &hdl_, &alloc_.record), 0);
        ASSERT_EQ(FmtLibPdfFlateDiskInit(7, hdl_, 0), 0);
    }
    void TearDown() override {
        // Destroy accepts a handle in the compressing state, so a test may end in the middle of a
        // stream.
        EXPECT_EQ(FmtLibPdfFlateDestroy(7, hdl_, &alloc_.record), 0);
        EXPECT_EQ(alloc_.live, 0);
    }
    // Feeds the data in the given split; every call that produced output ends on a flush.
    Bytes compress(const Bytes& data, const std::vector<std::size_t>& split) {
        EXPECT_EQ(FmtLibPdfFlateCompStart(7, hdl_), 0);
        Bytes stream, out;
        std::size_t at = 0;
        for (std::size_t len : split) {
            // The twentieth covers the 1.05 rule, and the two extra pieces cover bytes staged by
            // earlier calls, which this call may put out too. For 30000 bytes the area is 51980,
            // while the rule asks for 31500.
            out.assign(len + len / 20 + 2 * kPiece, 0);
            const FMTLIBPdfBuffer area{static_cast<std::uint32_t>(out.size()), out.data()};
            const int n = FmtLibPdfFlateCompProceed(7, hdl_, &area, data.data() + at,
                                                    static_cast<std::int32_t>(len));
            EXPECT_GE(n, 0);
            if (n > 0) {
                EXPECT_TRUE(ends_on_sync_flush(out.data(), n)) << "at " << at;
                stream.insert(stream.end(), out.begin(), out.begin() + n);
            }
            at += len;
        }
        // At most 10239 bytes are still staged, for which the rule asks 10750.95, so two pieces
        // are enough.
        out.assign(2 * kPiece, 0);
        const FMTLIBPdfBuffer area{static_cast<std::uint32_t>(out.size()), out.data()};
        const int n = FmtLibPdfFlateCompEnd(7, hdl_, &area);
        EXPECT_GT(n, 0);
        // An error result is negative and would put the end of the range before its start.
        if (n > 0) stream.insert(stream.end(), out.begin(), out.begin() + n);
        return stream;
    }

    fmtlib_testing::CountingAllocator alloc_;
    FMTLIBPdfFlateHdl* hdl_ = nullptr;
};

// Cuts the total into lengths of 1 to 30000, so single calls range from less than a piece to
// several. The same seed gives the same split, which keeps a failure repeatable; the unsigned
// arithmetic wraps by design of the language. A total of 0 gives an empty split, and compress then
// goes straight from start to end.
std::vector<std::size_t> random_split(std::size_t total, std::uint32_t seed) {
    std::vector<std::size_t> split;
    while (total > 0) {
        seed = seed * 1664525u + 1013904223u;
        // The minimum trims the last length so that the sum is exactly the total.
        const std::size_t len = std::min<std::size_t>(total, 1 + (seed >> 8) % 30000);
        split.push_back(len);
        total -= len;
    }
    return split;
}

// One input of the round trip: its size and whether it is generated text or random bytes. PrintTo
// makes GoogleTest show the name in its messages.
struct StreamCase {
    const char* name;
    std::size_t size;
    bool text;
    friend void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }
};

class PdfFlateStreams : public PdfFlateTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(PdfFlateStreams, InflateBackWithZlibAndZlibFlate) {
    const StreamCase& c = GetParam();
    const Bytes data =
        c.text ? fmtlib_testing::content_text(c.size, 3) : fmtlib_testing::random_bytes(c.size, 3);
    const Bytes stream = compress(data, random_split(data.size(), 11));
    bool complete = false;
    EXPECT_EQ(inflate_all(stream, &complete), data);
    EXPECT_TRUE(complete);
    // Streams from less than one full piece of data are checked with zlib alone.
    if (c.size >= kPiece) {
        EXPECT_EQ(zlib_flate_uncompress(stream), data);
    }
}

// The sizes sit around the piece limit: 10239 bytes come out wholly at the end call, 10240 leave
// that call nothing staged, and 10241 leave it one byte. A megabyte is 102 full pieces and 4096
// bytes over.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PdfFlateStreams,
    ::testing::Values(StreamCase{"empty", 0, false}, StreamCase{"s952", 952, false},
                      StreamCase{"s10239", 10239, false}, StreamCase{"s10240", 10240, false},
                      StreamCase{"s10241", 10241, true}, StreamCase{"random1M", 1 << 20, false},
                      StreamCase{"text1M", 1 << 20, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PdfFlateTest, OutputOnlyForFullPieces) {
    ASSERT_EQ(FmtLibPdfFlateCompStart(7, hdl_), 0);
    const Bytes data = fmtlib_testing::random_bytes(kPiece, 5);
    Bytes out(2 * kPiece);
    const FMTLIBPdfBuffer area{static_cast<std::uint32_t>(out.size()), out.data()};
    EXPECT_EQ(FmtLibPdfFlateCompProceed(7, hdl_, &area, data.data(), kPiece - 1), 0);
    EXPECT_EQ(hdl_->count, static_cast<std::int32_t>(kPiece - 1));
    // This byte fills the piece, so the output of all 10240 bytes appears in this call.
    const int n = FmtLibPdfFlateCompProceed(7, hdl_, &area, data.data() + kPiece - 1, 1);
    EXPECT_GT(n, 0);
    EXPECT_TRUE(ends_on_sync_flush(out.data(), n));
    EXPECT_EQ(hdl_->count, 0);
    EXPECT_EQ(FmtLibPdfFlateCompProceed(7, hdl_, &area, data.data(), 0), 0);
}

// The limit is tested from both sides: 953 bytes need 1000.65 and are refused, 952 need 999.6 and
// fit into 1000. The end call applies the same rule to the 952 staged bytes, so 999 is too small.
TEST_F(PdfFlateTest, OutputAreaMustHoldOnePointZeroFiveTimesTheData) {
    ASSERT_EQ(FmtLibPdfFlateCompStart(7, hdl_), 0);
    const Bytes data = fmtlib_testing::random_bytes(953, 9);
    Bytes out(1000);
    const FMTLIBPdfBuffer area{1000, out.data()};
    EXPECT_EQ(FmtLibPdfFlateCompProceed(7, hdl_, &area, data.data(), 953), FMTLIB_PDF_ERR_SPACE);
    EXPECT_EQ(FmtLibPdfFlateCompProceed(7, hdl_, &area, data.data(), 952), 0);
    const FMTLIBPdfBuffer small{999, out.data()};
    EXPECT_EQ(FmtLibPdfFlateCompEnd(7, hdl_, &small), FMTLIB_PDF_ERR_SPACE);
    const int n = FmtLibPdfFlateCompEnd(7, hdl_, &area);
    ASSERT_GT(n, 0);
    bool complete = false;
    // Getting back just the 952 accepted bytes shows that neither refused call changed the stream.
    EXPECT_EQ(inflate_all(Bytes(out.begin(), out.begin() + n), &complete),
              Bytes(data.begin(), data.begin() + 952));
    EXPECT_TRUE(complete);
}

// With nothing staged the room rule asks for 0 bytes, so the small area passes and the end call
// still has to write a complete stream.
TEST_F(PdfFlateTest, StartThenEndGivesAValidEmptyStream) {
    ASSERT_EQ(FmtLibPdfFlateCompStart(7, hdl_), 0);
    Bytes out(64);
    const FMTLIBPdfBuffer area{64, out.data()};
    const int n = FmtLibPdfFlateCompEnd(7, hdl_, &area);
    ASSERT_GT(n, 0);
    bool complete = false;
    EXPECT_TRUE(inflate_all(Bytes(out.begin(), out.begin() + n), &complete).empty());
    EXPECT_TRUE(complete);
    EXPECT_EQ(hdl_->state, FMTLIB_PDF_FLATE_READY);
}

TEST_F(PdfFlateTest, StatesAndArgumentsAreChecked) {
    Bytes out(64);
    std::uint8_t byte = 'x';
    const FMTLIBPdfBuffer area{64, out.data()}, no_buffer{64, nullptr};
    // The arguments are valid here, so the refusal comes from the state: the handle is ready but
    // not started.
    EXPECT_EQ(FmtLibPdfFlateCompProceed(7, hdl_, &area, &byte, 1), FMTLIB_PDF_ERR_STATUS);
    EXPECT_EQ(FmtLibPdfFlateCompEnd(7, hdl_, &area), FMTLIB_PDF_ERR_STATUS);
    EXPECT_EQ(FmtLibPdfFlateDiskInit(7, hdl_, 0), FMTLIB_PDF_ERR_STATUS);
    ASSERT_EQ(FmtLibPdfFlateCompStart(7, hdl_), 0);
    EXPECT_EQ(FmtLibPdfFlateCompStart(7, hdl_), FMTLIB_PDF_ERR_STATUS);
    // From here the state is right, and each call breaks one argument rule: no output buffer, no
    // data, a negative length.
    EXPECT_EQ(FmtLibPdfFlateCompProceed(7, hdl_, &no_buffer, &byte, 1), FMTLIB_PDF_ERR_DATA);
    EXPECT_EQ(FmtLibPdfFlateCompProceed(7, hdl_, &area, nullptr, 1), FMTLIB_PDF_ERR_DATA);
    EXPECT_EQ(FmtLibPdfFlateCompProceed(7, hdl_, &area, &byte, -1), FMTLIB_PDF_ERR_DATA);
    // Stages one byte, so the count checked after the cancel really had something to clear.
    EXPECT_EQ(FmtLibPdfFlateCompProceed(7, hdl_, &area, &byte, 1), 0);
    EXPECT_EQ(FmtLibPdfFlateCancel(7, hdl_), 0);
    EXPECT_EQ(hdl_->count, 0);
    EXPECT_EQ(FmtLibPdfFlateCompStart(7, hdl_), 0);  // cancelled back to ready
    EXPECT_EQ(FmtLibPdfFlateCreate(7, nullptr, &alloc_.record), FMTLIB_PDF_ERR_DATA);
    EXPECT_EQ(FmtLibPdfFlateCompStart(7, nullptr), FMTLIB_PDF_ERR_DATA);
}

// Works without the fixture, because the failure must be set before the handle is created. With 0
// the handle's own allocation fails; with 1 that one succeeds and creating the kit fails, so the
// live count of 0 proves that the handle was freed again.
TEST(PdfFlateAlloc, MemoryFailuresAreReported) {
    fmtlib_testing::CountingAllocator alloc;
    FMTLIBPdfFlateHdl* hdl = nullptr;
    alloc.fail_after = 0;
    EXPECT_EQ(FmtLibPdfFlateCreate(7, &hdl, &alloc.record), FMTLIB_PDF_ERR_MEMORY);
    alloc.fail_after = 1;
    EXPECT_EQ(FmtLibPdfFlateCreate(7, &hdl, &alloc.record), FMTLIB_PDF_ERR_FLATE);
    EXPECT_EQ(alloc.live, 0);
}

}  // namespace
