// The decoder beside libjpeg-turbo on streams that libjpeg-turbo's own programs write: every
// sampling, restarts, optimised and progressive streams, each scale, gray and RGB output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "kel/src/core/qvjpeg/testing/qvjpeg_decode_helper.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_libjpeg_oracle.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_tool_streams.h"

namespace {

using qvjpeg_testing::DecodeOptions;
using qvjpeg_testing::OracleOptions;
using qvjpeg_testing::Samples;

// Selects the generator of the source picture in make_stream.
enum class Content { kSynthetic, kPhoto, kSaturated };

// One encoded stream: the picture, the tool arguments that code it, and the facts the test needs
// to choose outputs and tolerances. `progressive` must agree with the arguments by hand, since
// applies reads the flag and not the stream.
struct StreamCase {
    const char* name;
    Content content;
    // Channels of the source picture, not of the stream: a colour picture coded with -grayscale
    // has 3 here and one component in the stream.
    std::uint32_t channels;
    const char* cjpeg;
    const char* jpegtran;  // applied to cjpeg's stream when not null
    bool progressive;
    // At this quality libjpeg-turbo's fast inverse DCT is itself 14 off its accurate one on
    // sharp edges: the comparison is with the accurate one.
    bool accurate = false;
    // Streams of the colour conversion, compared at full size only.
    bool full_size_only = false;
};

// Entries that stop early take the defaults of the last two flags. The saturated and the 1x2 and
// 4x2 streams run at full size only, which still includes the gray and RGB outputs.
const StreamCase kStreams[] = {
    {"photo_1x1", Content::kPhoto, 3, "-quality 90 -sample 1x1", nullptr, false},
    {"photo_2x1", Content::kPhoto, 3, "-quality 85 -sample 2x1", nullptr, false},
    {"photo_2x2", Content::kPhoto, 3, "-quality 75 -sample 2x2", nullptr, false},
    {"photo_4x1", Content::kPhoto, 3, "-quality 80 -sample 4x1", nullptr, false},
    {"synthetic_2x2", Content::kSynthetic, 3, "-quality 75 -sample 2x2", nullptr, false},
    {"synthetic_1x1", Content::kSynthetic, 3, "-quality 80 -sample 1x1", nullptr, false},
    {"synthetic_1x1_q95", Content::kSynthetic, 3, "-quality 95 -sample 1x1", nullptr, false, true},
    {"photo_1x2", Content::kPhoto, 3, "-quality 85 -sample 1x2", nullptr, false, false, true},
    {"photo_4x2", Content::kPhoto, 3, "-quality 85 -sample 4x2", nullptr, false, false, true},
    {"saturated_1x1", Content::kSaturated, 3, "-quality 85 -sample 1x1", nullptr, false, true,
     true},
    {"saturated_2x1", Content::kSaturated, 3, "-quality 85 -sample 2x1", nullptr, false, true,
     true},
    {"saturated_2x2", Content::kSaturated, 3, "-quality 75 -sample 2x2", nullptr, false, true,
     true},
    {"saturated_4x1", Content::kSaturated, 3, "-quality 90 -sample 4x1", nullptr, false, true,
     true},
    {"saturated_1x2", Content::kSaturated, 3, "-quality 90 -sample 1x2", nullptr, false, true,
     true},
    {"gray", Content::kPhoto, 3, "-quality 80 -grayscale", nullptr, false},
    {"gray_pgm", Content::kSynthetic, 1, "-quality 70", nullptr, false},
    {"restart_rows", Content::kPhoto, 3, "-sample 2x2 -restart 1", nullptr, false},
    {"restart_blocks", Content::kSynthetic, 3, "-sample 2x1 -restart 3B", nullptr, false},
    {"optimized", Content::kPhoto, 3, "-sample 2x2 -optimize", nullptr, false},
    {"progressive_2x2", Content::kPhoto, 3, "-sample 2x2 -progressive", nullptr, true},
    {"progressive_1x1", Content::kSynthetic, 3, "-sample 1x1 -progressive", nullptr, true},
    {"progressive_gray", Content::kPhoto, 1, "-progressive", nullptr, true},
    {"jpegtran_progressive", Content::kPhoto, 3, "-sample 2x1", "-progressive", true},
    {"jpegtran_progressive_restart", Content::kSynthetic, 3, "-sample 2x2",
     "-progressive -restart 2", true},
};

// Neither size is a multiple of 8 or 16, so the last MCU column and row are partly padding: at
// 16x16 MCUs, 203 leaves 11 columns and 157 leaves 13 lines. They also make the scaled sizes
// fractional.
constexpr std::uint32_t kWidth = 203, kHeight = 157;

// The saturated generator takes no channel count, so its entries must be colour.
std::vector<std::uint8_t> make_stream(const StreamCase& c) {
    const Samples s = c.content == Content::kPhoto
                          ? qvjpeg_testing::photo_samples(kWidth, kHeight, c.channels)
                      : c.content == Content::kSaturated
                          ? qvjpeg_testing::saturated_samples(kWidth, kHeight)
                          : qvjpeg_testing::synthetic_samples(kWidth, kHeight, c.channels);
    std::vector<std::uint8_t> stream = qvjpeg_testing::cjpeg_stream(s, c.cjpeg);
    // An empty result of cjpeg skips jpegtran and is handed back as it is, for the caller's check
    // to report.
    if (c.jpegtran && !stream.empty()) stream = qvjpeg_testing::jpegtran_stream(stream, c.jpegtran);
    return stream;
}

// The largest single error catches isolated wrong samples, the PSNR an error spread over the
// picture; the test puts a bound on both.
struct Difference {
    int largest = 0;
    double psnr = 0;
};

// Over the rectangle both images cover: scaled sizes are rounded to nearest here and up in
// libjpeg-turbo, so they may differ by one.
Difference compare(const qvjpeg_testing::DecodeResult& mine,
                   const qvjpeg_testing::DecodedStream& reference, std::uint64_t first,
                   std::uint64_t count) {
    // An eighth of 203 is 25.4, which gives 25 here and 26 in libjpeg-turbo; the extra column is
    // left out.
    const std::uint64_t w = std::min<std::uint64_t>(mine.width, reference.width);
    const std::uint64_t h = std::min<std::uint64_t>(mine.height, reference.height);
    const std::uint64_t n = mine.channels;
    std::vector<std::uint8_t> a, b;
    for (std::uint64_t y = 0; y < h; ++y) {
        // Each row pointer uses its own image's width. With one shared stride, a width differing
        // by one would shift the rows further apart line by line.
        const auto* pa = mine.pixels.data() + y * mine.width * n;
        const auto* pb = reference.pixels.data() + y * reference.width * n;
        for (std::uint64_t i = 0; i < w * n; ++i) {
            // Samples are interleaved, so i % n is the channel. With n = 3, first = 1 and count =
            // 2 the luminance is skipped and both chroma channels are kept. The channel count
            // comes from one image, so both must agree on it.
            if (i % n < first || i % n >= first + count) continue;
            a.push_back(pa[i]);
            b.push_back(pb[i]);
        }
    }
    Difference d;
    for (std::size_t i = 0; i < a.size(); ++i)
        d.largest = std::max(d.largest, std::abs(int{a[i]} - int{b[i]}));
    d.psnr = qvjpeg_testing::psnr(a, b);
    return d;
}

// One way of asking for the output; the same three settings go to both decoders.
struct OutputCase {
    const char* name;
    std::uint32_t scale;
    bool gray, rgb;
};

const OutputCase kOutputs[] = {
    {"full", 1, false, false},        {"half", 2, false, false},
    {"quarter", 4, false, false},     {"eighth", 8, false, false},
    {"gray_full", 1, true, false},    {"gray_half", 2, true, false},
    {"gray_quarter", 4, true, false}, {"gray_eighth", 8, true, false},
    {"rgb", 1, false, true},
};

// Scaled and RGB output of progressive frames is refused unless only the gray component is
// taken; RGB output is for colour streams.
bool applies(const StreamCase& s, const OutputCase& o) {
    // Gray extraction picks the luminance out of a colour stream, so a one-component stream has
    // nothing to extract.
    if (o.gray && s.channels == 1) return false;
    // The channel count cannot reveal these streams, because it describes the colour picture given
    // to cjpeg.
    if (o.gray && std::string(s.cjpeg).find("-grayscale") != std::string::npos) return false;
    // A progressive colour stream therefore runs at full size, and at reduced scales for gray
    // alone.
    if (s.progressive && !o.gray && o.scale != 1) return false;
    if (s.full_size_only && o.scale != 1) return false;
    if (o.rgb) {
        const std::string args = s.cjpeg;
        if (s.progressive || s.channels == 1 || args.find("-grayscale") != std::string::npos)
            return false;
    }
    return true;
}

// 4:2:2 and 4:1:1 chroma at reduced scales comes from a larger inverse DCT and the mean of
// line pairs; libjpeg-turbo takes a smaller inverse DCT and repeats samples across. Only the
// luminance then matches closely.
bool chroma_differs(const StreamCase& s, const OutputCase& o) {
    const std::string args = s.cjpeg;
    const bool across_only =
        args.find("2x1") != std::string::npos || args.find("4x1") != std::string::npos;
    // Gray output holds no chroma, and at full size the chroma is held to the normal bounds. The
    // 1x2 and 4x2 streams need no mention, as applies keeps them from reduced scales.
    return across_only && o.scale > 1 && !o.gray;
}

// By the usual formula with a peak of 255, 26 dB is a root mean square error of about 12.8 levels:
// loose enough for two ways of scaling, yet swapped or misplaced chroma should fall below it.
constexpr double kScaledChromaPsnr = 26.0;

TEST(QvjpegDecoderOracle, MatchesLibjpegTurboForEveryStreamAndOutput) {
    for (const StreamCase& s : kStreams) {
        const std::vector<std::uint8_t> stream = make_stream(s);
        // Without this check a tool that wrote nothing would show up only as a failed header.
        ASSERT_FALSE(stream.empty()) << s.name;
        for (const OutputCase& o : kOutputs) {
            if (!applies(s, o)) continue;
            SCOPED_TRACE(std::string(s.name) + " " + o.name);
            DecodeOptions ours;
            ours.scale_denom = o.scale;
            ours.gray = o.gray;
            ours.rgb = o.rgb;
            const auto mine = qvjpeg_testing::decode_image(stream, ours);
            // These must hold before the comparison, which would otherwise read pixels of a
            // picture that was never completed.
            ASSERT_EQ(mine.init, 1);
            ASSERT_EQ(mine.start, 1);
            ASSERT_EQ(mine.process, 1);
            OracleOptions theirs;
            theirs.scale_denom = o.scale;
            theirs.gray = o.gray;
            theirs.rgb = o.rgb;
            theirs.accurate = s.accurate;
            const auto reference = qvjpeg_testing::libjpeg_decode(stream, theirs);
            ASSERT_TRUE(reference.ok) << reference.error;
            ASSERT_LE(reference.width - mine.width, 1u);
            ASSERT_LE(reference.height - mine.height, 1u);
            // compare walks both images with one channel count, so a mismatch has to end the test
            // here.
            ASSERT_EQ(mine.channels, reference.components);
            const bool own_chroma = chroma_differs(s, o);
            // Where the chroma is scaled differently, the strict bounds cover channel 0 alone, the
            // luminance.
            const Difference d = compare(mine, reference, 0, own_chroma ? 1 : mine.channels);
            // The two bounds work together: if each sample were off by 3, the largest error would
            // pass, but the PSNR would be about 38.6 and fail. Errors of that size must therefore
            // be rare.
            EXPECT_LE(d.largest, o.rgb ? 4 : 3) << "PSNR " << d.psnr;
            EXPECT_GE(d.psnr, o.rgb ? 40.0 : 45.0) << "largest " << d.largest;
            if (!own_chroma) continue;
            // Channels 1 and 2 are judged by PSNR only; their largest error is printed but has no
            // limit.
            const Difference chroma = compare(mine, reference, 1, 2);
            EXPECT_GE(chroma.psnr, kScaledChromaPsnr) << "largest " << chroma.largest;
        }
    }
}

}  // namespace
