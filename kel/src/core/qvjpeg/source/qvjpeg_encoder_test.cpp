// Encoder life cycle: frame checks, restart intervals, early ends, write and memory failures,
// the lossless entry points, and the MCU set-up's checks of frame geometry.
#include <gtest/gtest.h>

#include <vector>

#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_encode_helper.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_libjpeg_oracle.h"

namespace {

using qvjpeg_testing::EncodeParams;
using qvjpeg_testing::Harness;

// Drives the encoder through its public calls, writing into memory with an allocator that counts,
// and checks return codes, output bytes and memory still held. Small tests use this holder, which
// opens a context on its own harness. Larger ones run whole images through encode_image and let
// libjpeg decode the result. The destructor only gives back the library's use count, so a test has
// to call qvjpegenc_end itself while the holder, and with it the sink, is alive. The last tests
// call internal set-up and sample functions directly.
struct Encoder {
    Harness harness;
    qvjpeg_info* info = nullptr;
    explicit Encoder(bool seekable = true) {
        const qvjpeg_write_funcs funcs = qvjpeg_testing::MemorySink::funcs(seekable);
        const qvjpeg_allocator pair = qvjpeg_testing::CountingAllocator::pair();
        qvjpeg_init(nullptr, nullptr);
        info = qvjpegenc_create_for_writefuncs(&funcs, &pair, &harness, nullptr);
    }
    ~Encoder() { qvjpeg_end(nullptr, nullptr); }
};

// Most cases break one rule each, among them 0x121111, which is not in the encoder's list of
// layouts. The last two show that quality 0 and quality 100 both belong to the accepted range.
TEST(EncoderTest, InitRefusesInvalidFrames) {
    struct Case {
        std::uint64_t width, channels, bits, quality;
        std::uint32_t sampling;
        int expected;
    } const cases[] = {
        {8, 1, 8, 101, 0x111111, -2},    {8, 2, 8, 50, 0x111111, -2}, {8, 1, 1, 50, 0x111111, -2},
        {8, 1, 17, 50, 0x111111, -2},    {8, 3, 8, 50, 0x121111, -2}, {0, 1, 8, 50, 0x111111, -2},
        {70000, 1, 8, 50, 0x111111, -2}, {8, 1, 8, 0, 0x111111, 1},   {8, 3, 8, 100, 0x411111, 1},
    };
    for (const Case& c : cases) {
        Encoder enc;
        EXPECT_EQ(qvjpegenc_init(enc.info, c.width, 8, c.channels, c.bits, c.sampling, c.quality),
                  c.expected)
            << c.width << " " << c.channels << " " << c.bits << " " << c.quality;
        qvjpegenc_end(enc.info);
    }
}

TEST(EncoderTest, StatesAndSampleSize) {
    Encoder enc;
    EXPECT_EQ(qvjpegenc_start(enc.info, nullptr, nullptr), -9997);
    // Twelve bits pass init, since lossless frames may use them, but a DCT start refuses them with
    // -2. The state stays 1, so the next init is allowed.
    ASSERT_EQ(qvjpegenc_init(enc.info, 8, 8, 1, 12, 0x111111, 50), 1);
    EXPECT_EQ(qvjpegenc_start(enc.info, nullptr, nullptr), -2);
    ASSERT_EQ(qvjpegenc_init(enc.info, 8, 8, 1, 8, 0x111111, 50), 1);
    std::vector<std::uint8_t> line(8, 100);
    EXPECT_EQ(qvjpegenc_process(enc.info, line.data(), line.size()), -9997);
    ASSERT_EQ(qvjpegenc_start(enc.info, nullptr, nullptr), 1);
    EXPECT_EQ(qvjpegenc_set_color_difference(enc.info, 1), -9997);
    EXPECT_EQ(qvjpegenc_init(enc.info, 8, 8, 1, 8, 0x111111, 50), -9997);
    // Eight gray pixels need eight bytes, so seven are refused and no line is counted.
    EXPECT_EQ(qvjpegenc_process(enc.info, line.data(), 7), -2);
    // No line was accepted, so there is no stream to finish and the result is 1.
    EXPECT_EQ(qvjpegenc_end(enc.info), 1);
    EXPECT_EQ(enc.harness.allocator.live, 0);
    EXPECT_EQ(qvjpegenc_end(nullptr), 1);
}

TEST(EncoderTest, LosslessAndOptimisedTableSettings) {
    Encoder enc;
    EXPECT_EQ(qvjpegenc_set_lossless(enc.info, 0, 1, 0), -9997);
    ASSERT_EQ(qvjpegenc_init(enc.info, 8, 8, 1, 8, 0x111111, 50), 1);
    // DCT frames keep the standard tables.
    EXPECT_EQ(qvjpegenc_set_optimize_ht(enc.info, 1), -50);
    // The refused request must not leave the flag set.
    EXPECT_EQ(enc.info->optimized, 0);
    // A point transform not below the precision leaves no first-row prediction.
    EXPECT_EQ(qvjpegenc_set_lossless(enc.info, 0, 1, 8), -2);
    // Predictor 8 fits the byte check in qvjpegenc_set_lossless but is refused by the set-up it
    // calls.
    EXPECT_EQ(qvjpegenc_set_lossless(enc.info, 0, 8, 0), -2);
    // Both values are the largest accepted for 8 bits: predictor 7, and a point transform one
    // below the precision.
    EXPECT_EQ(qvjpegenc_set_lossless(enc.info, 0, 7, 7), 1);
    // The call that gave -50 above succeeds now that the frame is lossless.
    EXPECT_EQ(qvjpegenc_set_optimize_ht(enc.info, 1), 1);
    EXPECT_EQ(enc.info->optimized, 1);
    qvjpegenc_end(enc.info);
}

TEST(EncoderTest, RestartIntervalArgument) {
    // 24 x 16 gray: 3 MCUs per row, 2 rows.
    struct Case {
        // The request, what the caller reads back, and what the context uses. The last two differ
        // once the interval reaches the whole image of 6 MCUs: 6 and 9 are handed back unchanged,
        // but the context holds -1 and writes no markers.
        std::int64_t given, written_back, interval;
    } const cases[] = {{0, 3, 3}, {2, 2, 2}, {70000, 0, 0}, {-5, 0, 0}, {6, 6, -1}, {9, 9, -1}};
    for (const Case& c : cases) {
        Encoder enc;
        ASSERT_EQ(qvjpegenc_init(enc.info, 24, 16, 1, 8, 0x111111, 50), 1);
        std::int64_t restart = c.given;
        ASSERT_EQ(qvjpegenc_start(enc.info, nullptr, &restart), 1);
        EXPECT_EQ(restart, c.written_back) << c.given;
        EXPECT_EQ(enc.info->restart_interval, c.interval) << c.given;
        qvjpegenc_end(enc.info);
    }
}

// Counts 0xFF bytes followed by a byte from low to high. Inside coded data a 0xFF sample byte is
// followed by a stuffed zero, so it is not taken for a restart marker. Empty input gives 0.
int count_markers(const std::vector<std::uint8_t>& s, std::uint8_t low, std::uint8_t high) {
    int n = 0;
    for (std::size_t i = 0; i + 1 < s.size(); ++i)
        n += s[i] == 0xFF && s[i + 1] >= low && s[i + 1] <= high;
    return n;
}

// A restart marker before every MCU row but the first, for one and for several MCUs a row.
TEST(EncoderTest, DefaultRestartPrecedesEveryRowButTheFirst) {
    // Width 8 makes one MCU a row and width 40 makes five. Either way 80 lines are ten MCU rows,
    // hence nine markers.
    for (std::uint32_t width : {8u, 40u}) {
        EncodeParams p;
        p.width = width;
        p.height = 80;
        const auto r = qvjpeg_testing::encode_image(qvjpeg_testing::photo_like(width, 80, 1), p);
        ASSERT_EQ(r.end, 1);
        EXPECT_EQ(count_markers(r.bytes, 0xD0, 0xD7), 9) << width;
        EXPECT_TRUE(qvjpeg_testing::libjpeg_decode(r.bytes).ok);
    }
}

// announced is the height given to init, with 0 for unknown; given is the number of lines actually
// sent.
struct EarlyEnd {
    std::uint32_t announced, given, sampling, channels;
};

TEST(EncoderTest, EarlyEndFinishesTheStreamWithTheLinesReceived) {
    // The cases differ in what is left in the buffer at the end: 10 lines of a 16-line row, a row
    // that is exactly full, one and two lines of an 8-line row, and 33 lines, which are four full
    // rows of 8 and one line more.
    const EarlyEnd cases[] = {{0, 10, 0x221111, 3},
                              {0, 16, 0x221111, 3},
                              {16, 1, 0x111111, 1},
                              {16, 2, 0x111111, 1},
                              {40, 33, 0x211111, 3}};
    for (const EarlyEnd& c : cases) {
        EncodeParams p;
        p.width = 20;
        p.height = c.given;
        p.channels = c.channels;
        p.sampling = c.sampling;
        p.announced_height = c.announced;
        const auto r =
            qvjpeg_testing::encode_image(qvjpeg_testing::photo_like(20, c.given, c.channels), p);
        ASSERT_EQ(r.process, 1);
        EXPECT_EQ(r.end, 1) << c.given;
        ASSERT_GE(r.bytes.size(), 2u);
        // The end marker must still be the last thing in the stream after the height in the header
        // was rewritten.
        EXPECT_EQ(r.bytes[r.bytes.size() - 2], 0xFF);
        EXPECT_EQ(r.bytes.back(), 0xD9);
        const auto decoded = qvjpeg_testing::libjpeg_decode(r.bytes);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        EXPECT_EQ(decoded.warnings, 0);
        // libjpeg reads the height from the frame header, so this shows that the announced value
        // was replaced by the count of lines sent.
        EXPECT_EQ(decoded.height, c.given);
    }
}

TEST(EncoderTest, EarlyEndNeedsSeek) {
    // With no seek in the sink the header cannot be corrected, so ending after 1 of 16 lines gives
    // -11.
    Encoder enc(false);
    ASSERT_EQ(qvjpegenc_init(enc.info, 8, 16, 1, 8, 0x111111, 50), 1);
    ASSERT_EQ(qvjpegenc_start(enc.info, nullptr, nullptr), 1);
    std::vector<std::uint8_t> line(8, 9);
    ASSERT_EQ(qvjpegenc_process(enc.info, line.data(), 8), 1);
    EXPECT_EQ(qvjpegenc_end(enc.info), -11);
}

TEST(EncoderTest, LinePastTheHeightWritesNothing) {
    Encoder enc;
    ASSERT_EQ(qvjpegenc_init(enc.info, 8, 16, 1, 8, 0x111111, 50), 1);
    ASSERT_EQ(qvjpegenc_start(enc.info, nullptr, nullptr), 1);
    std::vector<std::uint8_t> line(8, 9);
    for (int y = 0; y < 16; ++y) ASSERT_EQ(qvjpegenc_process(enc.info, line.data(), 8), 1);
    // Taken after the last line, which already closed the stream, so neither the surplus line nor
    // the end may add a byte.
    const auto size = enc.harness.sink.bytes.size();
    EXPECT_EQ(qvjpegenc_process(enc.info, line.data(), 8), -9998);
    EXPECT_EQ(enc.harness.sink.bytes.size(), size);
    EXPECT_EQ(qvjpegenc_end(enc.info), 1);
    EXPECT_EQ(enc.harness.sink.bytes.size(), size);
}

TEST(EncoderTest, FailedWriteGivesMinus11) {
    // In the header, then in the entropy-coded data.
    for (std::int64_t puts : {0, 5, 40, 150}) {
        Harness harness;
        harness.sink.puts_before_failure = puts;
        EncodeParams p;
        p.width = 64;
        p.height = 64;
        const auto r =
            qvjpeg_testing::encode_image(qvjpeg_testing::photo_like(64, 64, 1), p, &harness);
        EXPECT_TRUE(r.start == -11 || r.process == -11) << puts;
        EXPECT_EQ(harness.allocator.live, 0);
    }
}

// The coded data leaves in blocks: a sink that fails just past the header, in the middle or
// just before the end turns the coding of a line into -11.
TEST(EncoderTest, FailedWriteOfTheCodedDataGivesMinus11) {
    EncodeParams p;
    p.width = 256;
    p.height = 256;
    p.quality = 95;
    const auto pixels = qvjpeg_testing::photo_like(256, 256, 1);
    // The size of an undisturbed encode, used to place the failures relative to the end of the
    // stream.
    const std::int64_t whole =
        static_cast<std::int64_t>(qvjpeg_testing::encode_image(pixels, p).bytes.size());
    // A start result of 1 confirms that the header fitted, even with only 400 bytes allowed. At
    // whole - 3 nearly everything has been written when the sink fails.
    for (std::int64_t bytes : {std::int64_t{400}, whole / 2, whole - 3}) {
        Harness harness;
        harness.sink.puts_before_failure = bytes;
        const auto r = qvjpeg_testing::encode_image(pixels, p, &harness);
        EXPECT_EQ(r.start, 1) << bytes;
        EXPECT_EQ(r.process, -11) << bytes;
        EXPECT_EQ(harness.allocator.live, 0);
    }
}

// Every allocation of a whole encode failing in turn: -1 from the step that met it, nothing held.
TEST(EncoderTest, EachFailedAllocationIsReportedAndLeaksNothing) {
    EncodeParams p;
    p.width = 40;
    p.height = 20;
    p.channels = 3;
    p.sampling = 0x221111;
    p.jfif_dpi = 300;
    // An open height makes the end call pad, code and patch the last row, so allocations made on
    // that path would be covered too.
    p.announced_height = 0;
    const auto pixels = qvjpeg_testing::photo_like(40, 20, 3);
    Harness probe;
    ASSERT_EQ(qvjpeg_testing::encode_image(pixels, p, &probe).end, 1);
    // Guards the loop below: with hardly any allocations counted, it would pass without testing
    // much.
    ASSERT_GT(probe.allocator.calls, 5u);
    // The probe run tells how many allocations a full encode makes. Each of them is then made to
    // fail in a run of its own, with a new harness so that the counts start from zero.
    for (std::uint64_t n = 1; n <= probe.allocator.calls; ++n) {
        Harness harness;
        harness.allocator.fail_at = n;
        const auto r = qvjpeg_testing::encode_image(pixels, p, &harness);
        const bool reported = r.init == -1 || r.start == -1 || r.process == -1 || r.end == -1;
        EXPECT_TRUE(reported) << n;
        EXPECT_EQ(harness.allocator.live, 0) << n;
    }
}

// The library counts its users: after two inits the first end reports one left and the second
// none. A surplus end stays at 0 and does not go negative.
TEST(ProcessTest, UseCountAndDefaultAllocator) {
    EXPECT_EQ(qvjpeg_init(nullptr, nullptr), 1);
    EXPECT_EQ(qvjpeg_init(nullptr, nullptr), 1);
    EXPECT_EQ(qvjpeg_end(nullptr, nullptr), 1);
    EXPECT_EQ(qvjpeg_end(nullptr, nullptr), 0);
    EXPECT_EQ(qvjpeg_end(nullptr, nullptr), 0);
    // With no allocator given the default one is used. The user pointer is an arbitrary number, so
    // the test relies on nothing dereferencing it.
    qvjpeg_info* info = qvjpeg_create_info(nullptr, reinterpret_cast<void*>(0x1234));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->component_index, -1);
    EXPECT_EQ(qvjpeg_alignment128_mcu_block(info), 0);
    EXPECT_EQ(qvjpeg_use_zripp(info), 0);
    // The context is released through the allocator stored in itself.
    qvjpeg_free(info, info);
}

TEST(SampleRangeTest, CentredValuesToSamples) {
    qvjpeg_info info{};
    // The lookup goes through this pointer into the middle of the table, so negative values have
    // entries as well.
    info.range_limit = qvjpeg::range_lut_ptr + 640;
    const struct {
        // Inside -128..127 the result is v + 128, so -20 gives 108. Above that it is 255 up to 639
        // but 0 from 640 on, so this is not a plain clamp, and a rewrite as one would fail here.
        std::int32_t v;
        int sample;
    } cases[] = {{700, 0},   {600, 255}, {-300, 0}, {-20, 108}, {-128, 0}, {127, 255},
                 {639, 255}, {640, 0},   {767, 0},  {768, 0},   {-512, 0}, {-5000, 0}};
    for (const auto& c : cases) EXPECT_EQ(qvjpeg::_sampleFromCentred(&info, c.v), c.sample) << c.v;
}

// Decoder frame headers: MCU counts from the largest factor, factors that cannot be refused.
TEST(McuSetUpTest, DecoderGeometryChecks) {
    struct Case {
        // One sampling byte per component, horizontal factor in the high four bits and vertical in
        // the low four.
        std::uint8_t hv[3];
        std::int32_t marker;
        std::uint16_t width, height;
        int expected;
        // With a largest horizontal factor of 2 an MCU is 16 pixels wide, so 33 pixels need 3
        // MCUs, whether the first or the second component has that factor. With factors of 1,
        // 65535 / 8 rounds up to 8192.
        std::uint64_t mcus_per_row;
    } const cases[] = {
        {{0x11, 0x22, 0x11}, 0xC0, 33, 16, 1, 3},
        {{0x22, 0x11, 0x11}, 0xC0, 33, 16, 1, 3},
        {{0x31, 0x41, 0x11}, 0xC0, 33, 16, -50, 0},
        {{0x51, 0x11, 0x11}, 0xC0, 33, 16, -50, 0},
        {{0x01, 0x11, 0x11}, 0xC0, 33, 16, -50, 0},
        {{0x11, 0x11, 0x11}, 0xC2, 65535, 65535, -1, 8192},
    };
    for (const Case& c : cases) {
        Harness harness;
        const qvjpeg_allocator pair = qvjpeg_testing::CountingAllocator::pair();
        qvjpeg_info* info = qvjpeg_create_info(&pair, &harness);
        info->channels = 3;
        info->frame_marker = c.marker;
        info->width = c.width;
        info->height = c.height;
        info->scale_denom = 1;
        // The same header bytes 10, 13 and 16 that the encoder fills in.
        for (int i = 0; i < 3; ++i) info->frame_header[10 + 3 * i] = c.hv[i];
        EXPECT_EQ(qvjpeg::_initMCUHandler(info, 0), c.expected);
        if (c.expected != -50) {
            // Also checked for the frame refused with -1, so the count must be in place before the
            // memory is refused.
            EXPECT_EQ(info->mcus_per_row, c.mcus_per_row);
        }
        // Nothing but the context and, when accepted, the block buffer was asked for.
        EXPECT_EQ(harness.allocator.calls, c.expected == 1 ? 2u : 1u);
        qvjpeg::_termMCUHandler(info);
        qvjpeg_free(info, info);
    }
}

}  // namespace
