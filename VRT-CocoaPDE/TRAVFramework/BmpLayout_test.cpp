/*
 * Runs VerticalReverse on small BMP files built in memory. makeBmp numbers the pixel bytes, so a
 * row can be recognised by its content after it has moved. The tests keep a copy of the input and
 * compare rows, header fields or the whole buffer with it after the call. Accepted images and
 * refused ones are both covered, the latter with a check that the data did not change.
 */
#include "VRT-CocoaPDE/TRAVFramework/BmpLayout.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace trav {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the bytes in host order, which matches the file because BmpLayout.cpp compiles only for
// little-endian hosts. memcpy also copes with unaligned offsets such as 22.
std::int32_t field32(const Bytes& d, std::size_t at) {
    std::int32_t value;
    std::memcpy(&value, &d[at], 4);
    return value;
}

// A BMP whose rows hold 1, 2, 3, ... byte by byte, with a colour table of `colours` entries.
Bytes makeBmp(std::int32_t width, std::int32_t height, std::uint16_t bits, std::int32_t ppm,
              std::uint32_t colours = 0, std::size_t extra = 0) {
    const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    const std::size_t rows = static_cast<std::size_t>(height < 0 ? -height : height);
    // The colour table takes 4 bytes an entry after the 54 header bytes, so 16 colours put the
    // pixels at 118.
    const std::uint32_t offset = 54 + 4 * colours;
    Bytes d(offset + stride * rows + extra, 0);
    d[0] = 'B', d[1] = 'M';
    WriteDword(&d[2], static_cast<std::uint32_t>(d.size()));
    WriteDword(&d[10], offset);
    WriteDword(&d[14], 40);
    WriteDword(&d[18], static_cast<std::uint32_t>(width));
    WriteDword(&d[22], static_cast<std::uint32_t>(height));
    WriteWord(&d[26], 1);
    WriteWord(&d[28], bits);
    WriteDword(&d[34], static_cast<std::uint32_t>(stride * rows));
    WriteDword(&d[38], static_cast<std::uint32_t>(ppm));
    WriteDword(&d[42], static_cast<std::uint32_t>(ppm));
    // The table starts with 0xF6 (0xC0 + 54) and wraps past 0xFF; within 64 bytes no value
    // repeats, so a shifted table would show.
    for (std::size_t i = 54; i < offset; ++i) d[i] = static_cast<std::uint8_t>(0xC0 + i);
    // Padding bytes are numbered as well, which lets the tests compare full strides.
    for (std::size_t i = 0; i < stride * rows; ++i)
        d[offset + i] = static_cast<std::uint8_t>(i + 1);
    return d;
}

Bytes row(const Bytes& d, std::size_t offset, std::size_t stride, std::size_t index) {
    return Bytes(d.begin() + static_cast<long>(offset + index * stride),
                 d.begin() + static_cast<long>(offset + (index + 1) * stride));
}

TEST(VerticalReverse, TopDown24BitRowsAreSwapped) {
    // 3780 differs from the target resolution, so this one call has to flip the rows and rewrite
    // both resolution fields.
    Bytes d = makeBmp(3, -2, 24, 3780);
    const Bytes before = d;
    ASSERT_EQ(VerticalReverse(&d), 0);
    EXPECT_EQ(d.size(), before.size());
    EXPECT_EQ(field32(d, 22), 2);
    EXPECT_EQ(field32(d, 38), 2835);
    EXPECT_EQ(field32(d, 42), 2835);
    EXPECT_EQ(row(d, 54, 12, 0), row(before, 54, 12, 1));
    EXPECT_EQ(row(d, 54, 12, 1), row(before, 54, 12, 0));
    EXPECT_EQ(field32(d, 2), field32(before, 2));  // sizes keep their values
}

TEST(VerticalReverse, TopDown32BitBecomes24Bit) {
    // Two pixels fill 8 bytes at 32 bits; at 24 bits they need 6, padded to 8, so the stride is
    // the same before and after.
    Bytes d = makeBmp(2, -2, 32, 2835);
    const Bytes before = d;
    ASSERT_EQ(VerticalReverse(&d), 0);
    EXPECT_EQ(d.size(), before.size());
    EXPECT_EQ(d[28], 24);
    // New bottom row: old row 1 (bytes 9..16) without every fourth byte, padded to 8.
    EXPECT_EQ(row(d, 54, 8, 0), (Bytes{9, 10, 11, 13, 14, 15, 0, 0}));
    EXPECT_EQ(row(d, 54, 8, 1), (Bytes{1, 2, 3, 5, 6, 7, 0, 0}));
    EXPECT_EQ(Bytes(d.begin() + 70, d.end()), Bytes(before.size() - 70, 0));
}

TEST(VerticalReverse, BottomUpImages) {
    // Already in the target layout: the early return must leave every byte alone.
    Bytes right = makeBmp(3, 2, 24, 2835);
    const Bytes unchanged = right;
    EXPECT_EQ(VerticalReverse(&right), 0);
    EXPECT_EQ(right, unchanged);

    // Only the resolution is off, so the file goes through the rewrite while its rows keep their
    // order.
    Bytes at96 = makeBmp(3, 2, 24, 3780);
    const Bytes before = at96;
    ASSERT_EQ(VerticalReverse(&at96), 0);
    EXPECT_EQ(field32(at96, 22), 2);
    EXPECT_EQ(field32(at96, 38), 2835);
    EXPECT_EQ(Bytes(at96.begin() + 54, at96.end()), Bytes(before.begin() + 54, before.end()));

    Bytes wide = makeBmp(1, 2, 32, 2835);  // 32 bits, bottom-up: rows keep their order
    ASSERT_EQ(VerticalReverse(&wide), 0);
    EXPECT_EQ(row(wide, 54, 4, 0), (Bytes{1, 2, 3, 0}));
    EXPECT_EQ(row(wide, 54, 4, 1), (Bytes{5, 6, 7, 0}));
}

TEST(VerticalReverse, PalettedTopDownKeepsItsColourTable) {
    for (const std::uint16_t bits : {1, 4, 8}) {
        SCOPED_TRACE(bits);
        // Gives 2 colours for 1 bit and 16 for 4 and 8 bits, so the pixels start at 62, 118 and
        // 118.
        Bytes d = makeBmp(10, -3, bits, 2835, 1u << std::min<unsigned>(bits, 4));
        const Bytes before = d;
        const std::uint32_t offset = static_cast<std::uint32_t>(field32(d, 10));
        // Ten pixels make strides of 4, 8 and 12 bytes for 1, 4 and 8 bits.
        const std::size_t stride = (10u * bits + 31) / 32 * 4;
        ASSERT_EQ(VerticalReverse(&d), 0);
        EXPECT_EQ(Bytes(d.begin(), d.begin() + offset).size(), offset);
        EXPECT_TRUE(std::equal(d.begin() + 54, d.begin() + offset, before.begin() + 54));
        EXPECT_EQ(field32(d, 22), 3);
        // Of three rows the outer two change places and the middle one stays.
        EXPECT_EQ(row(d, offset, stride, 0), row(before, offset, stride, 2));
        EXPECT_EQ(row(d, offset, stride, 2), row(before, offset, stride, 0));
    }
}

TEST(VerticalReverse, RefusesWhatItCannotTakeAndLeavesTheData) {
    struct Case {
        const char* name;
        Bytes data;
    };
    Bytes minHeight = makeBmp(3, -2, 24, 3780);
    WriteDword(&minHeight[22], static_cast<std::uint32_t>(INT_MIN));
    // The stride for this width exceeds the 24 pixel bytes present, so the number of rows that fit
    // comes out as 0.
    Bytes hugeWidth = makeBmp(3, -2, 24, 3780);
    WriteDword(&hugeWidth[18], 0x7FFFFFFF);
    Bytes offsetPastEnd = makeBmp(3, -2, 24, 3780);
    WriteDword(&offsetPastEnd[10], 100000);
    // One byte short leaves 23 bytes for two rows of 12, and only one whole row fits.
    Bytes cutRows = makeBmp(3, -2, 24, 3780);
    cutRows.resize(cutRows.size() - 1);
    Bytes coreHeader = makeBmp(3, -2, 24, 3780);
    WriteDword(&coreHeader[14], 12);
    Bytes compressed = makeBmp(4, -2, 8, 3780, 4);
    WriteDword(&compressed[30], 1);
    // Built with one row and then set to 0, so the height field is the sole reason for the
    // refusal.
    Bytes zeroHeight = makeBmp(3, 1, 24, 3780);
    WriteDword(&zeroHeight[22], 0);
    const Case cases[] = {
        {"16 bits", makeBmp(3, -2, 16, 2835)},
        {"short file", Bytes(40, 0)},
        {"INT_MIN height", minHeight},
        {"huge width", hugeWidth},
        {"bfOffBits past the end", offsetPastEnd},
        {"rows cut", cutRows},
        {"core header", coreHeader},
        {"compressed", compressed},
        {"zero height", zeroHeight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy so that c.data remains as the reference for the comparison.
        Bytes data = c.data;
        EXPECT_EQ(VerticalReverse(&data), 1001);
        EXPECT_EQ(data, c.data);
    }
    EXPECT_EQ(VerticalReverse(nullptr), -50);
}

}  // namespace
}  // namespace trav
