// 1-bit operators: the byte cases of the shift and edge masks, then every operator at x 0..17
// with operand widths 1..40 on bases 8..48 wide (padding bits set) against numpy.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kel/src/core/codec/testing/kel_codectest.h"
#include "kel/src/core/operation/testing/kel_oppixelstesting.h"

namespace kel {
namespace {

using oppixels_test::Output;
using oppixels_test::Picture;
using P = KEL_PixelOperator;

// Builds a 1-bit picture from packed rows. The first pixel is the top bit of a byte, and each row
// starts on a new byte, so 4 pixels still take one byte with a padding nibble.
Picture bits(std::uint64_t width, std::uint64_t height, std::uint16_t channels,
             std::vector<unsigned char> samples) {
    Picture p;
    p.width = width;
    p.height = height;
    p.bits = 1;
    p.channels = channels;
    p.samples = std::move(samples);
    return p;
}

// One hand-worked case. want holds the whole base after the operation, padding bits included,
// because these must come through unchanged.
struct Walk {
    const char* name;
    oppixels_test::Place place;
    Picture base;
    Picture operand;
    // Says whether mask is used; an unmasked case leaves mask as an empty picture.
    bool masked;
    Picture mask;
    std::int64_t x;
    std::vector<unsigned char> want;
};

// At x 3 the operand 1010 lands on pixels 3 to 6, giving 0001 0100 = 0x14; had its padding 0101
// leaked in, the second byte would be 0xA0 and not 0. Overwriting ones with 0000 there leaves 1110
// 0001 = 0xE1. At x 6 the four bits split over two bytes, 0x03 and 0xC0. In the 12-bit xor only
// the top nibble of 0xA7 counts: 0x3C ^ 0xA0 = 0x9C.
TEST(OpPixels1, ShiftsEdgeMasksAndOperators) {
    // Operand bits 1010 / 1111 / 0101 are the top nibble of a byte; the low nibble is padding.
    const Walk walks[] = {
        {"x 3 or",
         oppixels_test::unmasked<P::Or>(),
         bits(16, 1, 1, {0x00, 0x00}),
         bits(4, 1, 1, {0xA5}),
         false,
         {},
         3,
         {0x14, 0x00}},
        {"x 3 overwrite keeps 0xE1",
         oppixels_test::unmasked<P::Overwrite>(),
         bits(16, 1, 1, {0xFF, 0xFF}),
         bits(4, 1, 1, {0x0F}),
         false,
         {},
         3,
         {0xE1, 0xFF}},
        {"x 6 overwrite",
         oppixels_test::unmasked<P::Overwrite>(),
         bits(16, 1, 1, {0x00, 0x00}),
         bits(4, 1, 1, {0xF0}),
         false,
         {},
         6,
         {0x03, 0xC0}},
        {"x 8, 12 bits on 24",
         oppixels_test::unmasked<P::Xor>(),
         bits(24, 1, 1, {0x5A, 0x0F, 0x3C}),
         bits(12, 1, 1, {0xFF, 0xA7}),
         false,
         {},
         8,
         {0x5A, 0xF0, 0x9C}},
        {"sub",
         oppixels_test::unmasked<P::Sub>(),
         bits(4, 1, 1, {0xF0}),
         bits(4, 1, 1, {0x50}),
         false,
         {},
         0,
         {0xA0}},
        {"and",
         oppixels_test::unmasked<P::And>(),
         bits(4, 1, 1, {0xF0}),
         bits(4, 1, 1, {0x50}),
         false,
         {},
         0,
         {0x50}},
        {"multiply",
         oppixels_test::unmasked<P::Multiply>(),
         bits(4, 1, 1, {0xF0}),
         bits(4, 1, 1, {0x50}),
         false,
         {},
         0,
         {0x50}},
        {"xor",
         oppixels_test::unmasked<P::Xor>(),
         bits(4, 1, 1, {0xF0}),
         bits(4, 1, 1, {0x50}),
         false,
         {},
         0,
         {0xA0}},
        {"add",
         oppixels_test::unmasked<P::Add>(),
         bits(4, 1, 1, {0xF0}),
         bits(4, 1, 1, {0x50}),
         false,
         {},
         0,
         {0xF0}},
        {"masked onto 0000",
         oppixels_test::overwrite(),
         bits(4, 1, 1, {0x0F}),
         bits(4, 1, 1, {0xF0}),
         true,
         bits(4, 1, 1, {0x60}),
         0,
         {0x6F}},
        {"masked onto 1111",
         oppixels_test::overwrite(),
         bits(4, 1, 1, {0xF0}),
         bits(4, 1, 1, {0x00}),
         true,
         bits(4, 1, 1, {0x60}),
         0,
         {0x90}},
        {"two channels, bit = pixel x 2 + channel",
         oppixels_test::overwrite(),
         bits(4, 1, 2, {0x00}),
         bits(2, 1, 2, {0xF0}),
         false,
         {},
         1,
         {0x3C}},
    };
    // In the masked cases mask 0110 lets only the middle two pixels change: 1111 onto 0000 gives
    // 0110, and the base's padding F stays, so 0x6F. With two channels, x 1 starts at bit 2, and
    // two pixels cover bits 2 to 5, which is 0x3C.
    for (const Walk& w : walks) {
        const Output out =
            oppixels_test::lay(w.base, w.operand, w.masked ? &w.mask : nullptr, w.x, 0, w.place);
        EXPECT_EQ(out.bytes, w.want) << w.name;
        EXPECT_EQ(out.status, 0u) << w.name << ": " << out.message;
    }
}

// Random rows from the shared generator. The samples are sized only after bits has set width and
// channels, since the row length follows from them.
Picture random_bits(std::uint64_t width, std::uint64_t height, std::uint16_t channels,
                    std::mt19937& rng) {
    Picture p = bits(width, height, channels, {});
    p.samples.resize(p.row_bytes() * height);
    for (unsigned char& b : p.samples) {
        b = static_cast<unsigned char>(rng());
    }
    // Padding bits always set, so a walk that touched them would show.
    const unsigned tail = (width * channels) % 8;
    // r counts from 1 so that r x row bytes - 1 is the last byte of a row. With 5 used bits in it,
    // 0xFF >> 5 = 0x07 sets the three padding bits. A tail of 0 means no padding and must skip the
    // loop, as the shift would then set eight real pixels.
    for (std::uint64_t r = 1; tail != 0 && r <= height; ++r) {
        p.samples[r * p.row_bytes() - 1] |= static_cast<unsigned char>(0xFF >> tail);
    }
    return p;
}

// One generated run. op is the name given to the numpy script and place is the operator run here,
// so the two must always name the same operation.
struct Case {
    std::string op;
    oppixels_test::Place place;
    bool masked;
    std::uint16_t channels;
    Picture base, operand, mask;
    std::int64_t x, y;
};

// Makes 18 positions x 40 operand widths x 4 cases = 2880 runs, lays them all here first, then has
// one script call compute the same results and compares the bytes.
TEST(OpPixels1, EveryShiftAndWidthAgainstNumpy) {
    const std::vector<std::pair<std::string, oppixels_test::Place>> ops = {
        {"Add", oppixels_test::unmasked<P::Add>()},
        {"Sub", oppixels_test::unmasked<P::Sub>()},
        {"Multiply", oppixels_test::unmasked<P::Multiply>()},
        {"And", oppixels_test::unmasked<P::And>()},
        {"Or", oppixels_test::unmasked<P::Or>()},
        {"Xor", oppixels_test::unmasked<P::Xor>()},
        {"Overwrite", oppixels_test::unmasked<P::Overwrite>()},
    };
    // The fixed seed repeats the same cases in each run. The pictures are drawn inside braced
    // lists, which are evaluated left to right, so the order of the draws is fixed as well.
    std::mt19937 rng(1234);
    std::vector<Case> cases;
    for (std::int64_t x = 0; x <= 17; ++x) {
        for (std::uint64_t ow = 1; ow <= 40; ++ow) {
            // Gives widths 8 to 48. With x up to 17 and operands up to 40 wide, an operand can run
            // past the right edge or miss a narrow base entirely.
            const std::uint64_t bw = 8 + rng() % 41;
            const std::uint64_t h = 3;
            // The index moves by one with each width and by 41 % 7 = 6 with each x, so seven
            // positions in a row take a given width through all seven operators. Width 1 meets Sub
            // at x 0, Add at x 1 and Overwrite at x 2.
            const auto& [name, place] = ops[(x * 41 + ow) % ops.size()];
            // The two operand rows land on base rows 1 and 2, so row 0 must stay as it was.
            cases.push_back({name,
                             place,
                             false,
                             1,
                             random_bits(bw, h, 1, rng),
                             random_bits(ow, 2, 1, rng),
                             {},
                             x,
                             1});
            // The masked overwrite, one channel and three.
            for (std::uint16_t c : {1, 3}) {
                // The mask has one channel even when the images have three: one mask bit decides
                // for a whole pixel. At y 0 the base's last row stays untouched.
                cases.push_back({"Overwrite", oppixels_test::overwrite(), true, c,
                                 random_bits(bw, h, c, rng), random_bits(ow, 2, c, rng),
                                 random_bits(ow, 2, 1, rng), x, 0});
            }
            // At y 2 only the first operand row falls on the three-row base; the second must be
            // cut off at the bottom.
            cases.push_back({"Overwrite",
                             oppixels_test::unmasked<P::Overwrite>(),
                             false,
                             3,
                             random_bits(bw, h, 3, rng),
                             random_bits(ow, 2, 3, rng),
                             {},
                             x,
                             2});
        }
    }
    std::vector<unsigned char> blob;
    std::string manifest;
    std::vector<unsigned char> ours;
    // Appends a picture to the blob and returns where it starts. The offset is taken before the
    // append, so each one belongs to its own picture in whatever order the calls below run.
    const auto put = [&blob](const Picture& p) {
        const std::size_t at = blob.size();
        blob.insert(blob.end(), p.samples.begin(), p.samples.end());
        return std::to_string(at);
    };
    for (const Case& c : cases) {
        const Output out =
            oppixels_test::lay(c.base, c.operand, c.masked ? &c.mask : nullptr, c.x, c.y, c.place);
        ASSERT_EQ(out.status, 0u) << out.message;
        // The comparison at the end steps through ours by the base sizes, so an output of another
        // length would shift all later cases.
        ASSERT_EQ(out.bytes.size(), c.base.samples.size());
        ours.insert(ours.end(), out.bytes.begin(), out.bytes.end());
        // One text line per case: operator, mask flag, channels, base size, operand size,
        // position, then the blob offsets of base, operand and mask. Without a mask the offset is
        // 0, which is also a real offset, so the flag tells them apart.
        manifest += c.op + " " + (c.masked ? "1 " : "0 ") + std::to_string(c.channels) + " " +
                    std::to_string(c.base.width) + " " + std::to_string(c.base.height) + " " +
                    std::to_string(c.operand.width) + " " + std::to_string(c.operand.height) + " " +
                    std::to_string(c.x) + " " + std::to_string(c.y) + " " + put(c.base) + " " +
                    put(c.operand) + " " + (c.masked ? put(c.mask) : "0") + "\n";
    }
    const std::string manifest_path = codec_test::scratch("oppixels1.txt");
    const std::string blob_path = codec_test::scratch("oppixels1.bin");
    const std::string out_path = codec_test::scratch("oppixels1.out");
    codec_test::write_file(manifest_path, {manifest.begin(), manifest.end()});
    codec_test::write_file(blob_path, blob);
    // Falls back to the current directory when the variable is not set.
    const char* dir = std::getenv("MFP_SOURCE_DIR");
    codec_test::python(std::string(dir != nullptr ? dir : ".") +
                           "/kel/src/core/operation/source/kel_oppixels1_numpy.py",
                       {manifest_path, blob_path, out_path});
    const std::vector<unsigned char> theirs = codec_test::read_file(out_path);
    // Equal totals keep the slices below inside both buffers.
    ASSERT_EQ(theirs.size(), ours.size());
    std::size_t at = 0;
    // Walks both results in the order the cases were made, at being the start of the current one.
    // Comparing case by case lets a mismatch name its operator, widths and x.
    for (const Case& c : cases) {
        const std::size_t n = c.base.samples.size();
        ASSERT_TRUE(std::equal(ours.begin() + at, ours.begin() + at + n, theirs.begin() + at))
            << c.op << (c.masked ? " masked" : "") << " channels " << c.channels << " base "
            << c.base.width << " operand " << c.operand.width << " at x " << c.x;
        at += n;
    }
}

}  // namespace
}  // namespace kel
