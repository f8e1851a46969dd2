/*
 * Checks channel selection and merging end to end by comparing the bytes that come out. Small
 * pictures with hand-worked results pin down channel order and bit positions. A table of layouts
 * is then selected channel by channel, compared with the answer of a numpy script and merged back
 * into the original. select() and merge() each build a chain, drain it and return its bytes,
 * status and message. Padding bits of 1-bit rows are set beforehand, because selected and merged
 * rows must carry zeros there.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kel/src/core/branch/public/kel_branch.h"
#include "kel/src/core/channel/public/kel_mergechannel.h"
#include "kel/src/core/channel/public/kel_selectchannel.h"
#include "kel/src/core/codec/testing/kel_codectest.h"
#include "kel/src/core/crop/testing/kel_croptestchain.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using crop_test::Job;
using crop_test::Picture;

// The samples must already be packed rows, since nothing here pads or checks them. The data type
// stays at Picture's default, so a caller with other samples sets it afterwards.
Picture picture(std::uint64_t width, std::uint64_t height, std::uint16_t bits,
                std::uint16_t channels, std::vector<unsigned char> samples,
                const KEL_ColorType* color = KEL_ColorType::none()) {
    Picture p;
    p.width = width;
    p.height = height;
    p.bits = bits;
    p.channels = channels;
    p.color = color;
    p.samples = std::move(samples);
    return p;
}

// Every padding bit of a 1-bit picture set, so that a reader of it would show.
void set_padding(Picture& p) {
    // tail counts the used bits of a row's last byte. Nine pixels of three channels make 27 bits,
    // so tail is 3 and 0xFF >> 3 = 0x1F sets the five unused low bits; a tail of 0 means no
    // padding.
    const unsigned tail = (p.width * p.channels * p.bits) % 8;
    if (p.bits != 1 || tail == 0) {
        return;
    }
    for (std::size_t row = 1; row <= p.height; ++row) {
        p.samples[row * p.row_bytes() - 1] |= static_cast<unsigned char>(0xFF >> tail);
    }
}

std::vector<unsigned char> without_padding(const Picture& p) {
    std::vector<unsigned char> bytes = p.samples;
    const unsigned tail = (p.width * p.channels * p.bits) % 8;
    if (p.bits == 1 && tail != 0) {
        for (std::size_t row = 1; row <= p.height; ++row) {
            // The mask is the complement of the one in set_padding(): tail 3 gives 0xFF << 5, cut
            // to 0xE0 by the cast, which keeps the three used bits.
            bytes[row * p.row_bytes() - 1] &= static_cast<unsigned char>(0xFF << (8 - tail));
        }
    }
    return bytes;
}

crop_test::Output select(const Picture& p, unsigned short first, unsigned short count,
                         const KEL_ColorType* color) {
    return crop_test::run(p, [&](KEL_Manager& job, KEL_Engine* in) {
        return KEL_SelectChannel(job).engine(in, first, count, color);
    });
}

// The inputs as sources of one job, merged.
crop_test::Output merge(const std::vector<Picture>& planes, const KEL_ColorType* color) {
    Job job;
    KEL_Vector<KEL_Engine*> inputs(job);
    for (const Picture& plane : planes) {
        inputs.push_back(crop_test::source(job, plane));
    }
    return crop_test::drain(job, KEL_MergeChannel(job).engine(inputs, color));
}

// numpy's selection of each (first, count) run of p.
std::vector<std::vector<unsigned char>> numpy_select(
    const Picture& p, const std::vector<std::pair<unsigned, unsigned>>& runs) {
    const std::string in = codec_test::scratch("channel_in.raw");
    const std::string out = codec_test::scratch("channel_out.raw");
    codec_test::write_file(in, p.samples);
    // The script path starts at the source root, taken from this variable or else the current
    // directory, so without the variable the test has to be started from that root.
    const char* dir = std::getenv("MFP_SOURCE_DIR");
    const std::string script = std::string(dir != nullptr ? dir : ".") +
                               "/kel/src/core/channel/source/kel_channel_numpy.py";
    std::vector<std::string> args = {"select",
                                     in,
                                     out,
                                     std::to_string(p.width),
                                     std::to_string(p.height),
                                     std::to_string(p.channels),
                                     std::to_string(p.bits)};
    // A run (1, 2) is passed as 1:2. The results are read back from files numbered in the order of
    // runs, which lets the caller find them by position.
    for (const auto& [first, count] : runs) {
        args.push_back(std::to_string(first) + ":" + std::to_string(count));
    }
    codec_test::python(script, args);
    std::vector<std::vector<unsigned char>> selected;
    for (std::size_t n = 0; n < runs.size(); ++n) {
        selected.push_back(codec_test::read_file(out + "." + std::to_string(n)));
    }
    return selected;
}

// The label has to fit the channel count, since a merge of three planes under a four-channel type
// is refused; five channels fall to unknown().
const KEL_ColorType* color_of(unsigned channels) {
    switch (channels) {
        case 1:
            return KEL_ColorType::gray();
        case 3:
            return KEL_ColorType::s_rgb();
        case 4:
            return KEL_ColorType::cmyk();
        default:
            return KEL_ColorType::unknown();
    }
}

TEST(SelectChannel, OneChannelOfEightAndOneBitRows) {
    const crop_test::Output rgb =
        select(picture(2, 1, 8, 3, {10, 20, 30, 11, 21, 31}, KEL_ColorType::s_rgb()), 2, 1,
               KEL_ColorType::gray());
    EXPECT_EQ(rgb.bytes, (std::vector<unsigned char>{30, 31}));
    EXPECT_EQ(rgb.status, 0u) << rgb.message;

    // Width 10, three channels: 30 bits and two padding bits, all set but the samples of
    // channel 1 (bits 1, 4, ..., 28) alternating from 1.
    std::vector<unsigned char> row(4, 0xFF);
    // Pixel x has its channel 1 sample at bit 3x + 1. Clearing it for odd x leaves the selected
    // row 1010101010, packed as 0xAA 0x80. The other channels stay set, so reading a neighbouring
    // bit would give 1 where 0 is due.
    for (unsigned x = 0; x < 10; ++x) {
        if (x % 2 == 1) {
            const unsigned k = 3 * x + 1;
            row[k / 8] &= static_cast<unsigned char>(~(0x80 >> (k % 8)));
        }
    }
    const crop_test::Output bits = select(picture(10, 1, 1, 3, row), 1, 1, KEL_ColorType::gray());
    EXPECT_EQ(bits.bytes, (std::vector<unsigned char>{0xAA, 0x80}));
}

TEST(MergeChannel, InputsInInputOrder) {
    const crop_test::Output rgb = merge(
        {picture(2, 1, 8, 1, {1, 2}), picture(2, 1, 8, 1, {3, 4}), picture(2, 1, 8, 1, {5, 6})},
        KEL_ColorType::s_rgb());
    EXPECT_EQ(rgb.bytes, (std::vector<unsigned char>{1, 3, 5, 2, 4, 6}));

    const crop_test::Output mixed = merge(
        {picture(2, 1, 8, 2, {1, 2, 3, 4}), picture(2, 1, 8, 1, {9, 8})}, KEL_ColorType::s_rgb());
    EXPECT_EQ(mixed.bytes, (std::vector<unsigned char>{1, 2, 9, 3, 4, 8}));

    // Three planes of width 9, padding bits set: bit 3x + j from plane j, the last 5 bits 0.
    const crop_test::Output bits =
        merge({picture(9, 1, 1, 1, {0xFF, 0xFF}), picture(9, 1, 1, 1, {0x55, 0xFF}),
               picture(9, 1, 1, 1, {0x80, 0x7F})},
              KEL_ColorType::s_rgb());
    EXPECT_EQ(bits.bytes, (std::vector<unsigned char>{0xBA, 0x69, 0xA6, 0xC0}));
}

TEST(MergeChannel, OneChainFromOneSource) {
    const Picture p = crop_test::random_picture(33, 5, 8, 3, KEL_DataType::u_integer_id, 8);
    Job job;
    KEL_Vector<KEL_Engine*> copies = KEL_Branch(job).engine(crop_test::source(job, p), 3);
    ASSERT_EQ(copies.size(), 3u);
    KEL_Vector<KEL_Engine*> planes(job);
    // Each plane is a different channel of one branched source, and the merge takes a row from all
    // three copies per step. Order 2, 0, 1 turns a pixel (r, g, b) into (b, r, g), so ignoring the
    // input order would show.
    const unsigned short order[] = {2, 0, 1};
    for (unsigned k = 0; k < 3; ++k) {
        planes.push_back(KEL_SelectChannel(job).engine(copies[k], order[k], KEL_ColorType::gray()));
    }
    const crop_test::Output out =
        crop_test::drain(job, KEL_MergeChannel(job).engine(planes, KEL_ColorType::s_rgb()));
    ASSERT_EQ(out.bytes.size(), p.samples.size()) << out.message;
    for (std::size_t i = 0; i < p.samples.size(); i += 3) {
        EXPECT_EQ(out.bytes[i], p.samples[i + 2]);
        EXPECT_EQ(out.bytes[i + 1], p.samples[i]);
        EXPECT_EQ(out.bytes[i + 2], p.samples[i + 1]);
    }
}

struct Layout {
    std::uint64_t width;
    std::uint16_t bits;
    std::uint16_t channels;
    const KEL_DataType* type;
};

// Floating samples with quiet and signalling NaNs of odd payloads between the random values.
void plant_nans(Picture& p) {
    // The first pattern of each set is quiet, the other two have the quiet bit clear. A copy
    // through a floating-point register may set that bit, and the byte comparison would then fail.
    const std::uint32_t nan32[] = {0x7FC01234u, 0x7F800001u, 0xFFBADBADu};
    const std::uint64_t nan64[] = {0x7FF8000000ABCDEFull, 0x7FF0000000000001ull,
                                   0xFFF4000000000123ull};
    const std::size_t unit = p.bits / 8;
    for (std::size_t i = 0, n = 0; i + unit <= p.samples.size(); i += 5 * unit, ++n) {
        if (p.bits == 32) {
            std::memcpy(&p.samples[i], &nan32[n % 3], 4);
        } else {
            std::memcpy(&p.samples[i], &nan64[n % 3], 8);
        }
    }
}

TEST(ChannelRoundTrip, SelectEveryChannelAndMergeThemBack) {
    const KEL_DataType* u = KEL_DataType::u_integer_id;
    const KEL_DataType* f = KEL_DataType::floating_id;
    // The 1-bit rows end inside a byte, except for 10 pixels of four channels, which fill 40 bits
    // exactly and cover the case without padding.
    const Layout layouts[] = {
        {9, 1, 1, u},   {10, 1, 1, u},  {17, 1, 1, u},  {9, 1, 3, u},  {10, 1, 3, u},
        {17, 1, 3, u},  {9, 1, 4, u},   {10, 1, 4, u},  {17, 1, 4, u}, {19, 8, 3, u},
        {19, 8, 4, u},  {13, 16, 3, u}, {13, 16, 4, u}, {7, 32, 3, u}, {11, 32, 3, f},
        {11, 64, 4, f}, {5, 8, 5, u},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(::testing::Message()
                     << "width " << l.width << " bits " << l.bits << " channels " << l.channels);
        Picture p = crop_test::random_picture(l.width, 4, l.bits, l.channels, l.type, l.width);
        p.color = color_of(l.channels);
        set_padding(p);
        if (l.type == f) {
            plant_nans(p);
        }
        std::vector<std::pair<unsigned, unsigned>> runs;
        for (unsigned k = 0; k < l.channels; ++k) {
            runs.emplace_back(k, 1);
        }
        // The run of channels 1 and 2 goes in last, which is why expected.back() below is its
        // answer; the entries before it are indexed by channel.
        if (l.channels >= 3) {
            runs.emplace_back(1, 2);
        }
        const std::vector<std::vector<unsigned char>> expected = numpy_select(p, runs);
        std::vector<Picture> planes;
        for (unsigned short k = 0; k < l.channels; ++k) {
            const crop_test::Output out = select(p, k, 1, KEL_ColorType::gray());
            ASSERT_EQ(out.status, 0u) << out.message;
            // A one-channel input comes back itself, padding bits and all.
            EXPECT_EQ(out.bytes, l.channels == 1 ? p.samples : expected[k]) << "channel " << k;
            Picture plane = picture(l.width, 4, l.bits, 1, out.bytes, KEL_ColorType::gray());
            // picture() takes no data type, yet the merge engine is chosen by it, so it is carried
            // over here.
            plane.type = l.type;
            planes.push_back(plane);
        }
        const crop_test::Output back = merge(planes, p.color);
        ASSERT_EQ(back.status, 0u) << back.message;
        // A real merge leaves zeros in the padding, so the bits planted by set_padding() are
        // removed from the original first; a single plane comes back as it was.
        EXPECT_EQ(back.bytes, l.channels == 1 ? p.samples : without_padding(p));
        if (l.channels >= 3) {
            const crop_test::Output run = select(p, 1, 2, nullptr);
            ASSERT_EQ(run.status, 0u) << run.message;
            EXPECT_EQ(run.bytes, expected.back());
        }
    }
}

}  // namespace
}  // namespace kel
