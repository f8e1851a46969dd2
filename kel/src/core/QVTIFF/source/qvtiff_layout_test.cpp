// Where a written directory puts its entries and values, and patching it afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "kel/src/core/QVTIFF/public/qvtiff_imagefiledirectory.h"
#include "kel/src/core/QVTIFF/public/qvtiff_tagfactory.h"
#include "kel/src/core/QVTIFF/testing/qvtiff_bytestorage.h"

namespace {

using qvtiff_testing::ByteInputStorage;
using qvtiff_testing::ByteOutputStorage;
using Bytes = std::vector<std::uint8_t>;

constexpr auto kLittle = QVTIFF_ImageFileHeader::kLittleEndian;
constexpr auto kBig = QVTIFF_ImageFileHeader::kBigEndian;

// Makes a tag, fills it and hands it to the directory, which then owns it. A failing ASSERT here
// leaves only this helper, not the test that called it.
template <class V>
void push(QVTIFF_ImageFileDirectory& directory, unsigned short tag, unsigned short type,
          const std::vector<V>& values) {
    QVTIFF_TagFactory factory(nullptr);
    QVTIFF_Tag* made = factory.create(tag, type);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->set_values(values.data(), static_cast<unsigned int>(values.size())),
              values.size());
    ASSERT_TRUE(directory.push_tag(made));
}

// Does not check bounds: from + n must not pass the end of bytes.
Bytes slice(const Bytes& bytes, std::size_t from, std::size_t n) {
    return Bytes(bytes.begin() + static_cast<long>(from),
                 bytes.begin() + static_cast<long>(from + n));
}

// A new header carries version 42 and first offset 8, so only the byte order differs between the
// two expected results.
TEST(QVTIFFLayout, HeaderInBothByteOrders) {
    for (const auto order : {kLittle, kBig}) {
        ByteOutputStorage out;
        QVTIFF_ImageFileHeader header;
        ASSERT_EQ(header.write(out, order).code(), 1);
        EXPECT_EQ(out.bytes(), order == kLittle ? (Bytes{0x49, 0x49, 42, 0, 8, 0, 0, 0})
                                                : (Bytes{0x4D, 0x4D, 0, 42, 0, 0, 0, 8}));
    }
    ByteOutputStorage out;
    QVTIFF_ImageFileHeader header;
    // 0x494A matches neither order, so the header is refused before a byte goes out.
    EXPECT_EQ(header.write(out, static_cast<QVTIFF_ImageFileHeader::ByteOrder>(0x4949 + 1)).code(),
              -51);
    EXPECT_TRUE(out.bytes().empty());
    QVTIFF_ImageFileDirectory directory(15, nullptr);
    EXPECT_EQ(directory.write(out, static_cast<QVTIFF_ImageFileHeader::ByteOrder>(0)).code(), -10);
    // The directory both returns the error and keeps it, since the wrapper's creation records it
    // in status() first.
    EXPECT_EQ(directory.status().code(), -10);
}

// The count and link take 6 bytes after the leading 0xAA and end at 7; the eighth byte is padding.
TEST(QVTIFFLayout, EmptyDirectoryAtAnOddOffsetEndsOnAWordBoundary) {
    ByteOutputStorage out;
    out.put(static_cast<unsigned char>(0xAA));
    QVTIFF_ImageFileDirectory directory(15, nullptr);
    ASSERT_EQ(directory.write(out, kLittle).code(), 1);
    EXPECT_EQ(out.bytes(), (Bytes{0xAA, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(QVTIFFLayout, OutOfLineBlocksStartAtEvenOffsets) {
    ByteOutputStorage out;
    QVTIFF_ImageFileHeader header;
    ASSERT_EQ(header.write(out, kLittle).code(), 1);
    QVTIFF_ImageFileDirectory directory(15, nullptr);
    // Seven bytes with the terminator, too many for the 4-byte value field. They fill 38 to 44, so
    // 45 is the pad and the next block starts at 46.
    push<char>(directory, 305, 2, {'K', 'o', 'r', 'v', 'a', 'l', '\0'});
    push<QVTIFF_Rational_T<unsigned int> >(directory, 282, 5, {{300, 1}});
    ASSERT_EQ(directory.write(out, kLittle).code(), 1);
    // 8 header, 2 + 24 entries, 4 next field: the text at 38, a pad byte, the rational at 46.
    const Bytes& bytes = out.bytes();
    ASSERT_EQ(bytes.size(), 54u);
    // The entries start at 10 and 22, and their value field lies 8 bytes in.
    EXPECT_EQ(slice(bytes, 10 + 8, 4), (Bytes{38, 0, 0, 0}));
    EXPECT_EQ(slice(bytes, 22 + 8, 4), (Bytes{46, 0, 0, 0}));
    EXPECT_EQ(slice(bytes, 38, 8), (Bytes{'K', 'o', 'r', 'v', 'a', 'l', 0, 0}));
    // The numerator 300 is 44 + 1 * 256, followed by the denominator 1.
    EXPECT_EQ(slice(bytes, 46, 8), (Bytes{44, 1, 0, 0, 1, 0, 0, 0}));
}

TEST(QVTIFFLayout, ShortValueInlineInABigEndianFile) {
    ByteOutputStorage out;
    QVTIFF_ImageFileDirectory directory(15, nullptr);
    push<unsigned short>(directory, 256, 3, {0x1234});
    push<unsigned char>(directory, 700, 1, {1, 2, 3, 4, 5});
    ASSERT_EQ(directory.write(out, kBig).code(), 1);
    const Bytes& bytes = out.bytes();
    // Tag 256, type 3, count 1, then the value in the first two bytes of its field with zeros
    // after it. Treating the field as one 32-bit number would put 0x1234 at the other end.
    EXPECT_EQ(slice(bytes, 2, 12), (Bytes{0x01, 0x00, 0, 3, 0, 0, 0, 1, 0x12, 0x34, 0, 0}));
    // Five bytes go out of line, after the 30-byte directory; then a pad byte.
    EXPECT_EQ(slice(bytes, 14 + 8, 4), (Bytes{0, 0, 0, 30}));
    EXPECT_EQ(slice(bytes, 30, 6), (Bytes{1, 2, 3, 4, 5, 0}));
    // 30 for the directory, 5 for the values and 1 for the pad.
    EXPECT_EQ(bytes.size(), 36u);
}

TEST(QVTIFFLayout, EraseKeepsTheOrderOfTheOthers) {
    // With a step of 1 each of the first pushes has to grow the array. The push after the erase
    // reuses the slot that was freed.
    QVTIFF_ImageFileDirectory directory(1, nullptr);
    push<unsigned short>(directory, 10, 3, {1});
    push<unsigned short>(directory, 20, 3, {2});
    push<unsigned short>(directory, 30, 3, {3});
    ASSERT_TRUE(directory.erase_tag(20));
    EXPECT_FALSE(directory.erase_tag(20));
    push<unsigned short>(directory, 40, 3, {4});
    ASSERT_EQ(directory.n_tags(), 3);
    EXPECT_EQ(directory.get_tag_at(0)->tag(), 10);
    EXPECT_EQ(directory.get_tag_at(1)->tag(), 30);
    EXPECT_EQ(directory.get_tag_at(2)->tag(), 40);
    EXPECT_EQ(directory.get_tag_at(3), nullptr);

    // A growth step beyond what a directory can count grows to the largest directory.
    QVTIFF_ImageFileDirectory wide(std::numeric_limits<unsigned long>::max(), nullptr);
    push<unsigned short>(wide, 10, 3, {1});
    push<unsigned short>(wide, 20, 3, {2});
    EXPECT_EQ(wide.n_tags(), 2);
}

// Covers both places a value can live: three strip offsets take 12 bytes and go out of line, while
// the single byte count stays inside its entry.
TEST(QVTIFFLayout, PatchesStripsAndTheNextDirectory) {
    for (const auto order : {kLittle, kBig}) {
        ByteOutputStorage out;
        QVTIFF_ImageFileDirectory directory(15, nullptr);
        push<unsigned int>(directory, 273, 4, {0, 0, 0});
        push<unsigned int>(directory, 279, 4, {0});
        // Not written yet, so there is no position to patch and the status is kNotPlaced.
        EXPECT_FALSE(directory.put_strip_offset(out, 0, 1, order));
        EXPECT_EQ(directory.status().code(), -30);
        EXPECT_FALSE(directory.put_next_ifd_offset(out, 1, order));

        ASSERT_EQ(directory.write(out, order).code(), 1);
        // The array has three elements, so index 3 is the first one out of range.
        EXPECT_FALSE(directory.put_strip_offset(out, 3, 1, order));
        EXPECT_EQ(directory.status().code(), -10);
        const long long end = out.tell();
        // Four different bytes, so a patch in the wrong byte order would show.
        EXPECT_TRUE(directory.put_strip_offset(out, 2, 0xA0B0C0D0, order));
        EXPECT_TRUE(directory.put_strip_byte_count(out, 0, 777, order));
        EXPECT_TRUE(directory.put_next_ifd_offset(out, 4242, order));
        // Patching must put the storage back at its end, or later output would overwrite the
        // directory.
        EXPECT_EQ(out.tell(), end);
        EXPECT_EQ(directory.next_ifd_offset(), 4242u);

        // Checked through a fresh directory, because the tags in the written one still hold their
        // old zeros.
        ByteInputStorage in(out.bytes());
        QVTIFF_ImageFileDirectory read(15, nullptr);
        ASSERT_EQ(read.read(in, order).code(), 1);
        unsigned int offsets[3] = {};
        unsigned int count = 0;
        ASSERT_EQ(read.get_tag(273)->get_values(offsets, 3), 3u);
        ASSERT_EQ(read.get_tag(279)->get_values(&count, 1), 1u);
        EXPECT_EQ(offsets[2], 0xA0B0C0D0u);
        EXPECT_EQ(count, 777u);
        EXPECT_EQ(read.next_ifd_offset(), 4242u);
    }
}

// The first directory takes 2 + 12 + 4 = 18 bytes from offset 8, so the second starts at 26. The
// link between them, at 22, is patched once that offset is known.
TEST(QVTIFFLayout, SkipFollowsTheChain) {
    ByteOutputStorage out;
    QVTIFF_ImageFileHeader header;
    ASSERT_EQ(header.write(out, kBig).code(), 1);
    QVTIFF_ImageFileDirectory first(15, nullptr);
    push<unsigned short>(first, 256, 3, {1});
    ASSERT_EQ(first.write(out, kBig).code(), 1);
    const auto second_offset = static_cast<unsigned int>(out.tell());
    QVTIFF_ImageFileDirectory second(15, nullptr);
    push<unsigned short>(second, 256, 3, {2});
    ASSERT_EQ(second.write(out, kBig).code(), 1);
    ASSERT_TRUE(first.put_next_ifd_offset(out, second_offset, kBig));

    ByteInputStorage in(out.bytes());
    QVTIFF_BigEndianValueInputStorage values(in);
    QVTIFF_ImageFileDirectory walker(15, nullptr);
    in.seek(8);
    // Skipping none must leave the storage where it stood.
    ASSERT_EQ(walker.skip(values, 0).code(), 1);
    EXPECT_EQ(in.tell(), 8);
    ASSERT_EQ(walker.skip(values, 1).code(), 1);
    EXPECT_EQ(in.tell(), second_offset);
    // skip() ended on the second directory's entry count, so read() needs no seek. Width 2 instead
    // of 1 proves which directory was read.
    ASSERT_EQ(walker.read(values).code(), 1);
    unsigned short width = 0;
    walker.get_tag(256)->get_values(&width, 1);
    EXPECT_EQ(width, 2);
    in.seek(8);
    // The first step reaches the second directory, whose link is 0, so the next step has nowhere
    // to go and gives kInvalid.
    EXPECT_EQ(walker.skip(values, 2).code(), -10);
}

}  // namespace
