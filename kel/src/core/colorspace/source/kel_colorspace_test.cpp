/*
 * Runs colour conversions through the engine chain and compares each output sample with a
 * reference worked out from the same input samples. For every ordered pair of different
 * convertible types, at 8 and at 16 bits, gradient makes the input, image_of packs it, convert
 * runs it and samples_of unpacks the result. The reference also yields the kind of plan, which
 * sets how far the two may differ. Pairs with larger known differences have their own limits in
 * grid_bounds.
 */
#include "kel/src/core/colorspace/public/kel_colorspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "kel/src/core/colormatrix/testing/kel_imagetestchain.h"
#include "kel/src/core/colorspace/public/kel_csutility.h"
#include "kel/src/core/colorspace/testing/kel_colorspacereference.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using C = KEL_ColorType;
using image_test::Image;
using image_test::Job;
using image_test::Outcome;

// Samples that cover the grid: every channel through levels that fall on and between the
// 33 grid points, in every combination (fewer levels for more channels).
std::vector<unsigned> gradient(unsigned channels, unsigned bits) {
    const unsigned max = bits == 16 ? 65535 : 255;
    // The level count falls as channels are added to keep the image small: 256 pixels for one
    // channel, 18 x 18 x 18 = 5832 for three and 9 x 9 x 9 x 9 = 6561 for four.
    const unsigned levels = channels == 1 ? 256 : channels == 3 ? 18 : 9;
    std::vector<unsigned> axis;
    for (unsigned i = 0; i < levels; ++i) {
        // Spreads the levels evenly from 0 to max inclusive, rounding to nearest. With 9 levels at
        // 8 bits, i = 1 gives 31.875 + 0.5, stored as 32, and i = 8 gives 255. Multiplying by 1.0
        // first keeps the arithmetic in double.
        axis.push_back(static_cast<unsigned>((i * 1.0 * max) / (levels - 1) + 0.5));
    }
    std::vector<unsigned> pixels;
    std::vector<unsigned> at(channels, 0);
    while (true) {
        for (unsigned k = 0; k < channels; ++k) {
            pixels.push_back(axis[at[k]]);
        }
        unsigned k = channels;
        // Counts like an odometer with the last channel fastest: a channel that reaches levels
        // goes back to 0 and carries into the one before it. The loop stops at the first channel
        // that does not overflow.
        while (k-- > 0 && ++at[k] == levels) {
            at[k] = 0;
        }
        // When even channel 0 has carried, the final k-- wraps the unsigned k from 0 to ~0u. Every
        // combination has been written by then, so this is the only way out of the outer loop.
        if (k == ~0u) {
            return pixels;
        }
    }
}

// The sample count must be a multiple of the colour's channels, since the width is their quotient.
// Samples must already fit the depth, because both branches narrow them without a check.
Image image_of(const std::vector<unsigned>& samples, unsigned bits, const C* color) {
    Image in;
    in.bits = static_cast<std::uint16_t>(bits);
    in.channels = color->channels();
    in.color = color;
    in.width = samples.size() / in.channels;
    if (bits == 16) {
        in.bytes =
            image_test::as_bytes(std::vector<unsigned short>(samples.begin(), samples.end()));
    } else {
        in.bytes.assign(samples.begin(), samples.end());
    }
    return in;
}

// Widens either depth to unsigned, so that the test can compare 8-bit and 16-bit results with the
// same code.
std::vector<unsigned> samples_of(const Image& image) {
    if (image.bits == 16) {
        const auto wide = image_test::as_samples<unsigned short>(image.bytes);
        return {wide.begin(), wide.end()};
    }
    return {image.bytes.begin(), image.bytes.end()};
}

Outcome convert(const Image& in, const C* to) {
    return image_test::run(&in, [to](Job& job, KEL_Engine* previous) {
        return KEL_ColorSpace(job).engine(previous, to);
    });
}

// The largest difference the grid kinds show against the point converters, measured once per
// pair ("from>to": 8 bits, 16 bits). Pairs not listed must be exact to 1.
const std::map<std::string, std::pair<unsigned, unsigned>>& grid_bounds();

TEST(ColorSpace, EveryPairAtEightAndSixteenBitsMatchesItsPlan) {
    Job planning;
    // With MFP_PRINT_BOUNDS set to anything, the test prints the measured differences from which
    // the table in grid_bounds can be filled.
    const bool print = std::getenv("MFP_PRINT_BOUNDS") != nullptr;
    for (unsigned bits : {8u, 16u}) {
        for (const C* from : colorspace_test::convertible_types()) {
            const std::vector<unsigned> pixels = gradient(from->channels(), bits);
            const Image in = image_of(pixels, bits, from);
            for (const C* to : colorspace_test::convertible_types()) {
                if (to == from) {
                    continue;
                }
                const std::string pair = std::string(from->name()) + ">" + to->name();
                const Outcome out = convert(in, to);
                ASSERT_TRUE(out.built) << pair << " " << bits << ": " << out.message;
                ASSERT_EQ(out.image.color, to);
                ASSERT_EQ(out.image.channels, to->channels());
                ASSERT_EQ(out.image.bits, bits);
                const std::vector<unsigned> got = samples_of(out.image);
                std::uint32_t kind = 0;
                const std::vector<unsigned> expected =
                    colorspace_test::reference(planning, from, to, bits, pixels, kind);
                ASSERT_EQ(got.size(), expected.size()) << pair;
                unsigned worst = 0;
                const unsigned max = bits == 16 ? 65535 : 255;
                for (std::size_t i = 0; i < got.size(); ++i) {
                    // The smaller value is taken from the larger because the samples are unsigned
                    // and a negative difference would wrap to a huge one.
                    unsigned d = got[i] > expected[i] ? got[i] - expected[i] : expected[i] - got[i];
                    // Hue is an angle: its largest sample and 0 are neighbours.
                    if (to == C::hsl() && i % 3 == 0) {
                        // Takes the shorter way round the circle. At 8 bits, 255 against 0 has d =
                        // 255 and 256 - 255 = 1, so it counts as 1, and no hue can be more than
                        // 128 away. Only every third sample, the first of each pixel, is treated
                        // this way.
                        d = std::min(d, max + 1 - d);
                    }
                    worst = std::max(worst, d);
                }
                const bool exact = kind == KEL_CsUtility::lut || kind == KEL_CsUtility::special;
                // Plans of kind lut or special must match the reference exactly, and the others
                // may be off by one. An entry in grid_bounds replaces this default whatever the
                // kind.
                unsigned bound = exact ? 0 : 1;
                const auto listed = grid_bounds().find(pair);
                if (listed != grid_bounds().end()) {
                    bound = bits == 8 ? listed->second.first : listed->second.second;
                }
                // Compares with the default limit, not the listed one, so pairs already in the
                // table are printed again and their entries can be refreshed.
                if (print && worst > (exact ? 0u : 1u)) {
                    std::printf("bound %s %u %u %u\n", pair.c_str(), bits, kind, worst);
                }
                // EXPECT rather than ASSERT lets the loop go on, so one run reports all pairs over
                // their limit.
                EXPECT_LE(worst, bound) << pair << " at " << bits << " bits, kind " << kind;
            }
        }
    }
}

const std::map<std::string, std::pair<unsigned, unsigned>>& grid_bounds() {
    // Limits are in sample units of each depth, so the two numbers of a pair are often about 257
    // times apart: 10 of 255 and 2544 of 65535 are both near 3.9 percent. Keys must be spelled
    // from->name(), ">" and to->name(), or the lookup misses and the default applies.
    static const std::map<std::string, std::pair<unsigned, unsigned>> bounds = {
        {"adobe_rgb>cmy", {10, 2544}},
        {"adobe_rgb>cmyk", {10, 2544}},
        {"adobe_rgb>gray", {4, 766}},
        {"adobe_rgb>gray_reverse", {4, 766}},
        {"adobe_rgb>hsl", {128, 8883}},
        {"adobe_rgb>icc_lab", {1, 120}},
        {"adobe_rgb>itu_lab", {1, 336}},
        {"adobe_rgb>lstar", {1, 77}},
        {"adobe_rgb>s_rgb", {10, 2544}},
        {"adobe_rgb>xyz", {1, 20}},
        {"adobe_rgb>ycbcr", {6, 1338}},
        {"cmy>adobe_rgb", {1, 15}},
        {"cmy>icc_lab", {1, 72}},
        {"cmy>itu_lab", {1, 210}},
        {"cmy>lstar", {1, 47}},
        {"cmy>xyz", {1, 22}},
        {"cmyk>hsl", {3, 2}},
        {"gray>adobe_rgb", {5, 1197}},
        {"gray>icc_lab", {1, 95}},
        {"gray>itu_lab", {1, 95}},
        {"gray>xyz", {1, 24}},
        {"gray_reverse>adobe_rgb", {5, 1197}},
        {"gray_reverse>icc_lab", {1, 95}},
        {"gray_reverse>itu_lab", {1, 95}},
        {"gray_reverse>xyz", {1, 24}},
        {"hsl>adobe_rgb", {5, 1197}},
        {"hsl>icc_lab", {1, 91}},
        {"hsl>itu_lab", {1, 194}},
        {"hsl>lstar", {1, 91}},
        {"hsl>xyz", {1, 24}},
        {"icc_lab>adobe_rgb", {29, 7503}},
        {"icc_lab>cmy", {31, 7903}},
        {"icc_lab>cmyk", {31, 7997}},
        {"icc_lab>gray", {10, 2342}},
        {"icc_lab>gray_reverse", {10, 2342}},
        {"icc_lab>hsl", {58, 14700}},
        {"icc_lab>itu_lab", {2, 430}},
        {"icc_lab>s_rgb", {31, 7903}},
        {"icc_lab>xyz", {8, 1851}},
        {"icc_lab>ycbcr", {16, 3991}},
        {"itu_lab>adobe_rgb", {24, 6776}},
        {"itu_lab>cmy", {28, 6860}},
        {"itu_lab>cmyk", {29, 6860}},
        {"itu_lab>gray", {9, 2051}},
        {"itu_lab>gray_reverse", {9, 2051}},
        {"itu_lab>hsl", {54, 14976}},
        {"itu_lab>s_rgb", {28, 6860}},
        {"itu_lab>xyz", {4, 1070}},
        {"itu_lab>ycbcr", {14, 3430}},
        {"lstar>adobe_rgb", {6, 1409}},
        {"lstar>cmy", {1, 108}},
        {"lstar>cmyk", {1, 108}},
        {"lstar>hsl", {1, 108}},
        {"lstar>s_rgb", {1, 108}},
        {"lstar>xyz", {1, 35}},
        {"lstar>ycbcr", {1, 108}},
        {"s_rgb>adobe_rgb", {1, 15}},
        {"s_rgb>icc_lab", {1, 72}},
        {"s_rgb>itu_lab", {1, 210}},
        {"s_rgb>lstar", {1, 47}},
        {"s_rgb>xyz", {1, 22}},
        {"xyz>adobe_rgb", {25, 6323}},
        {"xyz>cmy", {27, 6969}},
        {"xyz>cmyk", {27, 6969}},
        {"xyz>gray", {13, 3384}},
        {"xyz>gray_reverse", {13, 3384}},
        {"xyz>hsl", {47, 12152}},
        {"xyz>icc_lab", {4, 1105}},
        {"xyz>itu_lab", {5, 1241}},
        {"xyz>lstar", {1, 129}},
        {"xyz>s_rgb", {27, 6969}},
        {"xyz>ycbcr", {13, 3485}},
        {"ycbcr>adobe_rgb", {6, 1561}},
        {"ycbcr>cmy", {4, 980}},
        {"ycbcr>cmyk", {6, 1479}},
        {"ycbcr>icc_lab", {2, 448}},
        {"ycbcr>itu_lab", {3, 620}},
        {"ycbcr>lstar", {2, 367}},
        {"ycbcr>xyz", {6, 1458}},
    };
    return bounds;
}

}  // namespace
}  // namespace kel
