// Damaged and hostile streams, and what the decoder refuses: resynchronisation at restart
// markers, corrupt codes, cut streams, the marker cases of the header and the limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "kel/src/core/qvjpeg/testing/qvjpeg_decode_helper.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_libjpeg_oracle.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_tool_streams.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using qvjpeg_testing::DecodeOptions;
using qvjpeg_testing::DecodeResult;

// Offset of the first marker `code` at or after `from`, or npos.
std::size_t find_marker(const Bytes& s, int code, std::size_t from = 0) {
    // Comparing i + 1 with the size keeps the two-byte look inside the stream, so an empty or
    // one-byte stream gives npos. The search knows nothing of segments: a matching byte pair
    // inside a payload counts as well.
    for (std::size_t i = from; i + 1 < s.size(); ++i) {
        if (s[i] == 0xFF && s[i + 1] == code) return i;
    }
    return std::string::npos;
}

// Entry k of the result is the marker that closes interval k, counted from zero. The scan begins
// at the first SOS because table bytes in the header could look like a marker, while in coded data
// a 0xFF byte is followed by a stuffed 0x00 and FF D0 to FF D7 can only be a restart marker.
std::vector<std::size_t> restart_markers(const Bytes& s) {
    std::vector<std::size_t> at;
    for (std::size_t i = find_marker(s, 0xDA); i + 1 < s.size(); ++i) {
        if (s[i] == 0xFF && s[i + 1] >= 0xD0 && s[i + 1] <= 0xD7) at.push_back(i);
    }
    return at;
}

Bytes restart_stream(std::uint32_t height) {
    return qvjpeg_testing::cjpeg_stream(qvjpeg_testing::photo_samples(203, height, 3),
                                        "-sample 2x2 -restart 1");
}

// The range is half open, and the row size comes from the first image alone, so both images must
// have the same width and channels and hold at least `to` lines.
bool lines_equal(const DecodeResult& a, const DecodeResult& b, std::uint64_t from,
                 std::uint64_t to) {
    const std::uint64_t row = a.width * a.channels;
    return std::equal(a.pixels.begin() + from * row, a.pixels.begin() + to * row,
                      b.pixels.begin() + from * row);
}

// Tells whether the lines of a half-open range hold nothing but mid-gray 0x80, the value the tests
// expect where an interval was lost.
bool lines_flat(const DecodeResult& a, std::uint64_t from, std::uint64_t to) {
    const std::uint64_t row = a.width * a.channels;
    return std::all_of(a.pixels.begin() + from * row, a.pixels.begin() + to * row,
                       [](std::uint8_t v) { return v == 0x80; });
}

TEST(QvjpegDecoderDamage, DamagedIntervalResynchronisesAtTheNextRestartMarker) {
    const Bytes clean = restart_stream(157);
    const auto rst = restart_markers(clean);
    ASSERT_GE(rst.size(), 3u);
    Bytes damaged = clean;
    const std::size_t middle = (rst[1] + rst[2]) / 2;
    for (std::size_t i = middle; i < middle + 12; ++i) damaged[i] = 0xA5;
    const auto good = qvjpeg_testing::decode_image(clean);
    const auto bad = qvjpeg_testing::decode_image(damaged);
    ASSERT_EQ(good.process, 1);
    EXPECT_EQ(bad.process, 3);
    EXPECT_TRUE(lines_equal(good, bad, 0, 32));
    EXPECT_TRUE(lines_equal(good, bad, 48, good.height));
}

TEST(QvjpegDecoderDamage, SameRestartMarkerTwiceCountsSevenLostIntervals) {
    Bytes stream = restart_stream(300);
    const auto rst = restart_markers(stream);
    ASSERT_GE(rst.size(), 4u);
    // RST2 vanishes; the marker after interval 3 repeats RST1.
    stream[rst[2]] = stream[rst[2] + 1] = 0x00;
    // After interval 2 the decoder expects RST2 but meets RST1. Numbers run modulo 8, so the gap
    // is (1 - 2) mod 8 = 7 intervals, and decoding resumes at interval 3 + 7 = 10.
    stream[rst[3] + 1] = 0xD1;
    const auto r = qvjpeg_testing::decode_image(stream);
    EXPECT_EQ(r.process, 3);
    EXPECT_TRUE(lines_flat(r, 48, 160));
    EXPECT_FALSE(lines_flat(r, 160, 176));
}

TEST(QvjpegDecoderDamage, PrefixThatBeginsNoCodeIsDamageNotAZeroSymbol) {
    const Bytes gray(64 * 64, 100);
    Bytes stream = qvjpeg_testing::cjpeg_stream({64, 64, 1, gray}, "-optimize");
    const std::size_t sos = find_marker(stream, 0xDA);
    ASSERT_NE(sos, std::string::npos);
    // The segment length counts its own two bytes but not the marker, so coded data starts at SOS
    // + 2 + length. With one component the length is 8 and the data starts 10 bytes after the
    // marker.
    const std::size_t data = sos + 2 + (stream[sos + 2] << 8 | stream[sos + 3]);
    // All-ones bytes (stuffed) are the one prefix an optimised table never gives a code.
    for (std::size_t i = data; i + 3 < stream.size(); i += 2) {
        stream[i] = 0xFF;
        stream[i + 1] = 0x00;
    }
    // A table lookup that took the unassigned prefix for symbol 0 would decode this as an ordinary
    // picture and report 1.
    EXPECT_EQ(qvjpeg_testing::decode_image(stream).process, 3);
}

TEST(QvjpegDecoderDamage, ProgressiveStreamCutInsideAScanKeepsTheScansSoFar) {
    const Bytes whole = qvjpeg_testing::cjpeg_stream(qvjpeg_testing::photo_samples(120, 80, 3),
                                                     "-sample 2x2 -progressive");
    std::size_t last_sos = 0;
    // Stepping by two moves past the marker just found; searching from the same offset would find
    // it again and never end.
    for (std::size_t at = find_marker(whole, 0xDA); at != std::string::npos;
         at = find_marker(whole, 0xDA, at + 2))
        last_sos = at;
    // The cut falls halfway between the last SOS and the end of the stream, so the earlier scans
    // are whole and only the last one is short.
    const Bytes cut(whole.begin(), whole.begin() + (last_sos + whole.size()) / 2);
    const auto mine = qvjpeg_testing::decode_image(cut);
    ASSERT_EQ(mine.start, 1);
    EXPECT_EQ(mine.process, 3);
    const auto reference = qvjpeg_testing::libjpeg_decode(cut, qvjpeg_testing::OracleOptions{});
    ASSERT_TRUE(reference.ok);
    EXPECT_GE(qvjpeg_testing::psnr(mine.pixels, reference.pixels), 40.0);
}

// A 16x16 picture is a single MCU at 2x2 sampling, which keeps the header large beside the coded
// data.
Bytes small_stream(const char* arguments, std::uint32_t channels = 3) {
    return qvjpeg_testing::cjpeg_stream(qvjpeg_testing::photo_samples(16, 16, channels), arguments);
}

// The offset of 2 is the size of SOI, so the new segment comes ahead of the stream's own. The
// stream is taken by value and the caller's copy stays as it was.
Bytes with_segment_after_soi(Bytes stream, const Bytes& segment) {
    stream.insert(stream.begin() + 2, segment.begin(), segment.end());
    return stream;
}

// Each segment is six bytes: the APP2 marker, a length of 4 that counts itself, and two bytes of
// payload.
Bytes app_segments(int count) {
    Bytes out;
    for (int i = 0; i < count; ++i) out.insert(out.end(), {0xFF, 0xE2, 0x00, 0x04, 0x01, 0x02});
    return out;
}

// The offset counts from the 0xFF of the marker: 1 is the marker code itself, 4 the sample
// precision, 5 and 6 the height, 7 and 8 the width. A stream without that frame marker comes back
// unchanged.
Bytes sof_patched(Bytes stream, int sof, std::size_t offset, std::uint8_t value) {
    const std::size_t at = find_marker(stream, sof);
    if (at != std::string::npos) stream[at + offset] = value;
    return stream;
}

// The expected `start` counts only when `init` is positive, and a positive `start` also demands a
// complete decode.
struct RefusalCase {
    const char* name;
    Bytes stream;
    DecodeOptions options;
    int init, start;
};

std::vector<RefusalCase> refusal_cases() {
    const Bytes base = small_stream("-sample 2x2");
    Bytes not_soi = base;
    not_soi[0] = 0x00;
    Bytes fill_before_soi = base;
    fill_before_soi.insert(fill_before_soi.begin(), 0xFF);
    Bytes huge = sof_patched(small_stream("-progressive"), 0xC2, 5, 0xFF);
    for (std::size_t o : {6u, 7u, 8u}) huge = sof_patched(huge, 0xC2, o, 0xFF);
    // At 2x2 sampling 65535 samples make 4096 MCUs each way. At one bit each, 4096 * 4096 / 8 asks
    // for 2097152 bytes, far beyond what this small stream holds.
    Bytes huge_baseline = base;
    for (std::size_t o : {5u, 6u, 7u, 8u})
        huge_baseline = sof_patched(huge_baseline, 0xC0, o, 0xFF);
    DecodeOptions rgb_half;
    rgb_half.rgb = true;
    rgb_half.scale_denom = 2;
    return {
        {"not_soi", not_soi, {}, -12, 0},
        {"fill_before_soi", fill_before_soi, {}, 1, 1},
        {"baseline_precision_12", sof_patched(base, 0xC0, 4, 12), {}, -14, 0},
        {"arithmetic_conditioning",
         with_segment_after_soi(base, {0xFF, 0xCC, 0, 4, 0, 0}),
         {},
         -50,
         0},
        {"rgb_at_half_scale", base, rgb_half, 1, -2},
        // Far more MCUs than the data after the header can code: refused before any buffer.
        {"progressive_65535_square", huge, {}, 1, -3},
        {"baseline_65535_square", huge_baseline, {}, 1, -3},
        {"lossless_frame_at_half_scale", sof_patched(small_stream("", 1), 0xC0, 1, 0xC3), rgb_half,
         1, -2},
    };
}

TEST(QvjpegDecoderDamage, HeaderCasesAndRefusals) {
    for (const RefusalCase& c : refusal_cases()) {
        SCOPED_TRACE(c.name);
        const auto r = qvjpeg_testing::decode_image(c.stream, c.options);
        EXPECT_EQ(r.init, c.init);
        if (c.init > 0) {
            EXPECT_EQ(r.start, c.start);
        }
        if (c.start > 0) {
            EXPECT_EQ(r.process, 1);
        }
    }
}

TEST(QvjpegDecoderDamage, ApplicationSegmentsBeyondTheLimitAndComments) {
    // 128 kept segments with the stream's own JFIF first; the JFIF after them is skipped.
    const Bytes jfif300 = {0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 1, 1, 44, 1, 44, 0, 0};
    Bytes stream = small_stream("-sample 2x2");
    Bytes extra = app_segments(127);
    extra.insert(extra.end(), jfif300.begin(), jfif300.end());
    extra.insert(extra.end(), {0xFF, 0xFE, 0, 4, 'a', 'b', 0xFF, 0xFE, 0, 4, 'c', 'd'});
    // SOI and the APP0 marker take two bytes each, and the length at offset 4 covers the rest: a
    // JFIF length of 16 puts the insertion at byte 20.
    const std::size_t after_jfif = 2 + 2 + (stream[4] << 8 | stream[5]);
    stream.insert(stream.begin() + after_jfif, extra.begin(), extra.end());
    qvjpeg_info* info = qvjpeg_testing::memory_decoder(stream);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(qvjpegdec_init(info, 99999, stream.size(), nullptr), 1);
    EXPECT_EQ(qvjpegdec_get_n_app_markers(info), 128u);
    EXPECT_NE(qvjpegdec_get_x_resolution(info), 300u);
    ASSERT_NE(info->comment, nullptr);
    // The two comment segments are joined in stream order with a newline between them.
    EXPECT_STREQ(info->comment, "ab\ncd");
    qvjpegdec_end(info);
}

// A legal stream of many scans: the last scan repeated until there are `scans` of them.
Bytes many_scans(int scans) {
    const Bytes whole = small_stream("-progressive", 1);
    std::vector<std::size_t> sos;
    for (std::size_t at = find_marker(whole, 0xDA); at != std::string::npos;
         at = find_marker(whole, 0xDA, at + 2))
        sos.push_back(at);
    const std::size_t eoi = whole.size() - 2;
    // The copy starts at SOS and so carries no Huffman table of its own; it relies on the tables
    // that were in force for the last scan.
    const Bytes last(whole.begin() + sos.back(), whole.begin() + eoi);
    Bytes out(whole.begin(), whole.begin() + eoi);
    // Counting starts from the scans already present, so the total is exactly `scans`, provided
    // the source has no more than that.
    for (int i = static_cast<int>(sos.size()); i < scans; ++i)
        out.insert(out.end(), last.begin(), last.end());
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

TEST(QvjpegDecoderDamage, ProgressiveFrameStopsAfterAThousandScans) {
    EXPECT_EQ(qvjpeg_testing::decode_image(many_scans(1000)).process, 1);
    // The test fixes 1000 scans as accepted and 3000 as cut short, and leaves the exact limit
    // between them open.
    EXPECT_EQ(qvjpeg_testing::decode_image(many_scans(3000)).process, 3);
}

}  // namespace

namespace {

TEST(QvjpegDecoderOptions, GrayExtractionOffRestoresAllChannels) {
    const Bytes stream = small_stream("-sample 2x2");
    qvjpeg_info* info = qvjpeg_testing::memory_decoder(stream);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(qvjpegdec_init(info, 99999, stream.size(), nullptr), 1);
    // The switch is thrown between init and start, because start picks the driver from the gray
    // setting and moves the context on to the state that process requires.
    EXPECT_EQ(qvjpegdec_set_gray_extraction(info, 1), 4u);
    EXPECT_EQ(qvjpegdec_get_out_channels(info), 1u);
    EXPECT_EQ(qvjpegdec_set_gray_extraction(info, 0), 2u);
    // The lines then carry three samples a pixel again, and the line size says so.
    EXPECT_EQ(qvjpegdec_get_out_channels(info), 3u);
    // 16 pixels of three samples make 48 bytes, which is also the size of the line buffer below.
    EXPECT_EQ(qvjpegdec_get_line_bytes(info), 48u);
    ASSERT_EQ(qvjpegdec_start(info), 1);
    std::vector<std::uint8_t> line(48);
    EXPECT_EQ(qvjpegdec_process(info, line.data()), 1);
    qvjpegdec_end(info);
}

}  // namespace
