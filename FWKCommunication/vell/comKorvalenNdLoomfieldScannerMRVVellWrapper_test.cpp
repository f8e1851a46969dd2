/*
 * Checks the wrapper against streams made by the encoder or assembled bit by bit. make_stream
 * supplies pixels with their encoded form, and deliver plays the caller: it appends a piece, reads
 * out, and records rows and flags for the test to compare with the original pixels. Further tests
 * cover the byte limit, a header split over two appends, the lasting effect of a failure, refused
 * headers and the read callback on its own.
 */
#include "FWKCommunication/vell/comKorvalenNdLoomfieldScannerMRVVellWrapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "FWKCommunication/vell/testing/vell_test_support.h"
#include "platform/syslog/SystemLog.h"

namespace {

using Wrapper = comKorvalenNdLoomfieldScannerMRVVellWrapper;

struct Image {
    vell_img_dimension dims;
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> stream;
};

Image make_stream(std::uint32_t width, std::uint32_t height, std::uint32_t depth) {
    Image im{{width, height, depth}, {}, {}};
    im.pixels = vell_test::make_image(vell_test::Pattern::Classes, width, height, depth, 5);
    // Reference channel 0, with the flags of channels 1 and 2 set. An encoder failure shows up as
    // an empty stream.
    im.stream = vell_test::encode(im.pixels, im.dims, VELL_LEVEL_SOSO, {0, {0, 1, 1, 0}});
    return im;
}

// Feeds the stream in the given piece sizes the way the scan job hands Read replies over:
// append, read out, hand the rows on with the page's first and finish flags.
struct Delivery {
    std::vector<std::uint8_t> rows;
    std::int64_t row_total = 0;
    int first_flags = 0;
    int finish_flags = 0;
    // Set when the last row came out although part of the stream had not been fed yet.
    bool finish_before_end = false;
    // Set when a read failed after the complete header had been fed.
    bool refused = false;
};

Delivery deliver(const Image& im, const std::vector<std::size_t>& pieces) {
    Wrapper w;
    Delivery d;
    std::size_t offset = 0;
    bool first = true;
    for (std::size_t n : pieces) {
        // The random piece lists may add up to more than the stream, so the last piece is cut to
        // what is left.
        const std::size_t take = std::min(n, im.stream.size() - offset);
        w.appendRawEncodedData({im.stream.data() + offset, take});
        offset += take;
        std::vector<std::uint8_t> out;
        // Starting at -1 makes a successful read that leaves the counters unwritten visible: bytes
        // would not match out.size().
        std::int32_t bytes = -1, rows = -1;
        const bool ok = w.readOutDecodeData_with_OutBytesNum_with_OutRowsNum(&out, &bytes, &rows);
        if (!ok) {
            // Only a header still incomplete may refuse.
            if (offset >= VELL_HEADER_BYTES) d.refused = true;
            continue;
        }
        EXPECT_EQ(static_cast<std::size_t>(bytes), out.size());
        d.rows.insert(d.rows.end(), out.begin(), out.end());
        d.row_total += rows;
        // The count is also 0 before the geometry is known, but such a read returns false and was
        // skipped above, so 0 here means the last row is out.
        const bool finish = w.mRemainRowNum() == 0;
        if (first) ++d.first_flags;
        if (finish) {
            ++d.finish_flags;
            if (offset < im.stream.size()) d.finish_before_end = true;
        }
        first = false;
    }
    std::vector<std::uint8_t> more;
    // Whatever the feed, a read after the last row must return false, and null counters must be
    // accepted.
    EXPECT_FALSE(w.readOutDecodeData_with_OutBytesNum_with_OutRowsNum(&more, nullptr, nullptr));
    return d;
}

TEST(VellWrapper, StreamsEveryRowExactlyOnce) {
    const Image im = make_stream(300, 23, 24);
    ASSERT_FALSE(im.stream.empty());
    // The fixed seed gives the same pieces on each run, so a failing split can be repeated.
    std::mt19937 rng(7);
    std::vector<std::vector<std::size_t>> feeds;
    // The two-argument form builds as many elements as the stream has bytes, each of value 1; the
    // braces further down build a single element holding the whole size.
    feeds.emplace_back(im.stream.size(), 1);  // one byte per call
    for (int f = 0; f < 4; ++f) {
        std::vector<std::size_t> p;
        for (std::size_t total = 0; total < im.stream.size();) {
            const std::size_t n = 1 + rng() % 700;
            p.push_back(n);
            total += n;
        }
        feeds.push_back(p);
    }
    feeds.push_back({im.stream.size()});  // all at once
    for (const auto& feed : feeds) {
        const Delivery d = deliver(im, feed);
        EXPECT_FALSE(d.refused);
        EXPECT_EQ(d.rows, im.pixels);
        EXPECT_EQ(d.row_total, 23);
        EXPECT_EQ(d.first_flags, 1);
        EXPECT_EQ(d.finish_flags, 1);
        EXPECT_FALSE(d.finish_before_end);
    }
}

// Pieces under a byte limit go on from the rows the decoder has already taken in, once the
// wrapper holds no more of the stream.
TEST(VellWrapper, ByteLimitHandsTheRowsOverInPieces) {
    const Image im = make_stream(300, 23, 24);
    const std::size_t row = 300 * 3;
    // With 900-byte rows these limits are 1, 900, 1801 and 6300, which allow 1, 1, 2 and 7 rows
    // per call.
    for (const std::size_t limit : {std::size_t{1}, row, 2 * row + 1, 7 * row}) {
        Wrapper w;
        w.appendRawEncodedData(im.stream);
        std::vector<std::uint8_t> rows;
        int calls = 0;
        do {
            std::vector<std::uint8_t> out;
            ASSERT_TRUE(
                w.readOutDecodeData_with_OutBytesNum_with_OutRowsNum(&out, nullptr, nullptr, limit))
                << limit;
            // A limit below one row still yields one row, and the last call yields what remains.
            // At 6300 the calls return 7, 7, 7 and 2 rows, the last being 20700 - 18900 = 1800
            // bytes.
            EXPECT_EQ(out.size(), std::min(std::max(limit / row, std::size_t{1}) * row,
                                           im.pixels.size() - rows.size()))
                << limit;
            rows.insert(rows.end(), out.begin(), out.end());
            // The smallest limit needs 23 calls, one per row, so 30 stops a loop that makes no
            // progress.
            ASSERT_LT(++calls, 30);
        } while (w.rowsPending());
        EXPECT_EQ(rows, im.pixels) << limit;
        EXPECT_EQ(w.mRemainRowNum(), 0u);
    }
}

TEST(VellWrapper, HeaderArrivesInPieces) {
    const Image im = make_stream(64, 4, 8);
    Wrapper w;
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(w.readOutDecodeData_with_OutBytesNum_with_OutRowsNum(&out, nullptr, nullptr));
    w.appendRawEncodedData({im.stream.data(), 20});
    EXPECT_FALSE(w.readOutDecodeData_with_OutBytesNum_with_OutRowsNum(&out, nullptr, nullptr));
    // 20 bytes are less than the 32-byte header, so the failed probe must neither consume them nor
    // mark the stream as failed.
    EXPECT_EQ(w.mCurrentData().size(), 20u);
    w.appendRawEncodedData({im.stream.data() + 20, im.stream.size() - 20});
    // A missing output vector is turned down before any state changes, so the next call still
    // delivers the whole image.
    EXPECT_FALSE(w.readOutDecodeData_with_OutBytesNum_with_OutRowsNum(nullptr, nullptr, nullptr));
    ASSERT_TRUE(w.readOutDecodeData_with_OutBytesNum_with_OutRowsNum(&out, nullptr, nullptr));
    EXPECT_EQ(out, im.pixels);
    EXPECT_EQ(w.mRemainRowNum(), 0u);
}

TEST(VellWrapper, CorruptStreamLatchesFailure) {
    platform::RecordingSystemLog log;
    // The log lives on this test's stack and has to be uninstalled again before the test ends.
    platform::setSystemLogForTesting(&log);
    // Rows 0-2 good, then macro id 5 with nothing after it.
    const std::string bits =
        "0011"
        "00110"
        "1"
        "1"
        "1"
        "1"
        "0000" +
        std::string(64, '1');
    const auto stream = vell_test::stream_of({32, 6, 8}, 0, bits);
    Wrapper w;
    w.appendRawEncodedData(stream);
    std::vector<std::uint8_t> out;
    std::int32_t rows = -1;
    EXPECT_FALSE(w.readOutDecodeData_with_OutBytesNum_with_OutRowsNum(&out, nullptr, &rows));
    EXPECT_EQ(rows, 3);  // the good rows before the bad one are still handed over
    // These bytes are dropped because the failure is final. The second read returns at once,
    // leaving out at the 3 rows of 32 bytes from the first.
    w.appendRawEncodedData(std::vector<std::uint8_t>(64, 0xFF));
    EXPECT_FALSE(w.readOutDecodeData_with_OutBytesNum_with_OutRowsNum(&out, nullptr, &rows));
    EXPECT_EQ(out.size(), 3u * 32);
    platform::setSystemLogForTesting(nullptr);
    ASSERT_FALSE(log.entries().empty());
    EXPECT_NE(log.entries().front().text.find(
                  "<-[comKorvalenNdLoomfieldScannerMRVVellWrapper readOutDecodeData:"
                  "with_OutBytesNum:with_OutRowsNum:]:182>[LMFD_ERR]  +++ VELL Error: "
                  "vell_decode_line"),
              std::string::npos)
        << log.entries().front().text;
}

TEST(VellWrapper, RefusesHeadersItCannotUse) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> stream;
        std::optional<vell_img_dimension> expected;
    };
    const Image im = make_stream(100, 10, 24);
    auto bad_magic = im.stream;
    bad_magic[1] = 'x';
    // In the second case 0x40000000 pixels of 4 bytes make 2^32 bytes, which wraps to 0 in 32-bit
    // arithmetic. The last three cases use a valid stream that conflicts with the expected
    // geometry: width and depth must be equal, and 10 rows are more than the 9 allowed.
    const std::vector<Case> cases = {
        {"bad magic", bad_magic, std::nullopt},
        {"row overflows", vell_test::stream_of({0x40000000u, 2, 32}, 0, "1111"), std::nullopt},
        {"dpcm reference", vell_test::stream_of({8, 2, 24}, 0x38, "1111"), std::nullopt},
        {"other width", im.stream, vell_img_dimension{101, 10, 24}},
        {"other depth", im.stream, vell_img_dimension{100, 10, 8}},
        {"taller than the page", im.stream, vell_img_dimension{100, 9, 24}},
    };
    for (const auto& c : cases) {
        Wrapper w;
        if (c.expected) w.setExpectedImageDim(*c.expected);
        w.appendRawEncodedData(c.stream);
        std::vector<std::uint8_t> out;
        EXPECT_FALSE(w.readOutDecodeData_with_OutBytesNum_with_OutRowsNum(&out, nullptr, nullptr))
            << c.name;
        // A valid stream appended after the refusal must not revive the wrapper.
        w.appendRawEncodedData(im.stream);
        EXPECT_FALSE(w.readOutDecodeData_with_OutBytesNum_with_OutRowsNum(&out, nullptr, nullptr))
            << c.name;
        EXPECT_TRUE(out.empty()) << c.name;
    }
    Wrapper ok;
    ok.setExpectedImageDim({100, 40, 24});  // a block may be shorter than the page
    ok.appendRawEncodedData(im.stream);
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(ok.readOutDecodeData_with_OutBytesNum_with_OutRowsNum(&out, nullptr, nullptr));
    EXPECT_EQ(out, im.pixels);
}

TEST(VellWrapper, CallbackCopiesFromTheFront) {
    Wrapper w;
    std::uint8_t buf[8] = {};
    EXPECT_EQ(Wrapper::vell_callback(buf, 8, &w), 0u);
    const std::vector<std::uint8_t> data = {1, 2, 3, 4, 5};
    w.appendRawEncodedData(data);
    EXPECT_EQ(Wrapper::vell_callback(buf, 0, &w), 0u);
    EXPECT_EQ(Wrapper::vell_callback(buf, 3, nullptr), 0u);
    EXPECT_EQ(Wrapper::vell_callback(buf, 3, &w), 3u);
    // Asking for 8 with 2 left returns 2, and the bytes continue where the first copy stopped.
    EXPECT_EQ(Wrapper::vell_callback(buf + 3, 8, &w), 2u);
    EXPECT_EQ(std::vector<std::uint8_t>(buf, buf + 5), data);
    EXPECT_TRUE(w.mCurrentData().empty());
}

}  // namespace
