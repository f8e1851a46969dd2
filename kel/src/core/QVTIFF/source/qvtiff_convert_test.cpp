// Tag value conversions between the element types, and the byte orders of the value storages.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "kel/src/core/QVTIFF/public/qvtiff_imagefiledirectory.h"
#include "kel/src/core/QVTIFF/public/qvtiff_tagfactory.h"
#include "kel/src/core/QVTIFF/testing/qvtiff_bytestorage.h"
#include "kel/src/core/QVTIFF/testing/qvtiff_tiffbytes.h"

namespace {

using RationalU = QVTIFF_Rational_T<unsigned int>;
using RationalS = QVTIFF_Rational_T<int>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct TagDeleter {
    // The tag's memory belongs to the factory's allocator, so a plain delete would be the wrong
    // way to end it.
    void operator()(QVTIFF_Tag* tag) const { tag->destroy(); }
};
using TagPtr = std::unique_ptr<QVTIFF_Tag, TagDeleter>;

// The factory dies on return while the tag lives on, so a tag must not depend on the factory that
// made it.
TagPtr make_tag(unsigned short type) {
    QVTIFF_TagFactory factory(nullptr);
    return TagPtr(factory.create(1000, type));
}

// Runs two conversions: S to the element type on set, then the element type to D on get. When one
// of them is between equal types it is a plain copy, and the result shows the other alone.
template <class D, class S>
D converted(unsigned short type, S value) {
    TagPtr tag = make_tag(type);
    EXPECT_EQ(tag->set_values(&value, 1), 1u);
    D out{};
    EXPECT_EQ(tag->get_values(&out, 1), 1u);
    return out;
}

struct DoubleToRationalCase {
    double x;
    unsigned int numerator;
    unsigned int denominator;
};

// Denominators are powers of two: 0.1 x 2^29 is 53687091.2, cut to 53687091. NaN, infinity,
// negative 1e300 and values too large for a 32-bit numerator give 0/1 and do not saturate.
TEST(QVTIFFConvert, DoubleStoredAsRationalByPowerOfTwoApproximation) {
    const DoubleToRationalCase cases[] = {
        {72.0, 72, 1},
        {0.5, 1, 2},
        {2.5, 5, 2},
        {300.5, 601, 2},
        {0.1, 53687091, 1u << 29},
        {4294967296.0 + 0.5, 0, 1},
        {kNaN, 0, 1},
        {1e300, 0, 1},
        {-1e300, 0, 1},
        {kInf, 0, 1},
    };
    for (const auto& c : cases) {
        // Type 5 holds unsigned rationals, so set converts and get copies. With type 12, which
        // holds doubles, set copies and get converts.
        const RationalU r = converted<RationalU>(5, c.x);
        EXPECT_EQ(r.numerator, c.numerator) << c.x;
        EXPECT_EQ(r.denominator, c.denominator) << c.x;
        // The same approximation serves a DOUBLE tag read as a rational.
        const RationalU back = converted<RationalU>(12, c.x);
        EXPECT_EQ(back.numerator, c.numerator) << c.x;
        EXPECT_EQ(back.denominator, c.denominator) << c.x;
    }
}

struct DoubleToSignedCase {
    double x;
    int numerator;
    int denominator;
};

// Unlike the unsigned form, values that are too large saturate. The range is symmetric, so
// -2147483648.0 gives -2147483647/1, and 1e-12 is too small to leave anything but 0/1.
TEST(QVTIFFConvert, DoubleStoredAsSignedRationalStaysWithin32Bits) {
    const DoubleToSignedCase cases[] = {
        {72.0, 72, 1},
        {-0.75, -3, 4},
        {-2.5, -5, 2},
        {0.1, 53687091, 1 << 29},
        {1.5, 3, 2},
        {2147483647.5, 2147483647, 1},
        {2147483648.0, 2147483647, 1},
        {-2147483648.0, -2147483647, 1},
        {1e300, 2147483647, 1},
        {-kInf, -2147483647, 1},
        {kNaN, 0, 1},
        {1e-12, 0, 1},
    };
    for (const auto& c : cases) {
        const RationalS r = converted<RationalS>(10, c.x);
        EXPECT_EQ(r.numerator, c.numerator) << c.x;
        EXPECT_EQ(r.denominator, c.denominator) << c.x;
    }
}

TEST(QVTIFFConvert, RationalsToNumbers) {
    // 7/2 is divided as doubles to 3.5 and then truncated to 3.
    EXPECT_EQ((converted<unsigned short>(5, RationalU{7, 2})), 3);
    EXPECT_EQ((converted<double>(5, RationalU{7, 2})), 3.5);
    EXPECT_EQ((converted<double>(5, RationalU{1, 0})), DBL_MAX);
    EXPECT_EQ((converted<double>(10, RationalS{-3, 0})), DBL_MAX);
    // Out of the 32-bit range: saturated, then narrowed to the low bits.
    EXPECT_EQ((converted<unsigned short>(5, RationalU{0xFFFFFFFF, 1})), 0xFFFF);
    // 4294967295.0 saturates to 0x7FFFFFFF as a 32-bit integer, whose low 16 bits are all ones: -1
    // as a short.
    EXPECT_EQ((converted<short>(5, RationalU{0xFFFFFFFF, 1})), -1);
    // Unsigned int goes through 64 bits, so the value survives unchanged.
    EXPECT_EQ((converted<unsigned int>(5, RationalU{0xFFFFFFFF, 1})), 0xFFFFFFFFu);
    EXPECT_EQ((converted<int>(5, RationalU{0xFFFFFFFF, 1})), std::numeric_limits<int>::max());
    // The words of the other signedness are copied as they are.
    const RationalU words = converted<RationalU>(10, RationalS{-3, 4});
    // -3 keeps its bits and becomes 4294967293, so the result no longer has the value -0.75.
    EXPECT_EQ(words.numerator, static_cast<unsigned int>(-3));
    EXPECT_EQ(words.denominator, 4u);
}

TEST(QVTIFFConvert, DivisionByZeroConvertsAsTheLargestDouble) {
    for (const unsigned short type : {5, 10}) {
        TagPtr tag = make_tag(type);
        const RationalU zero_denominator{1, 0};
        const RationalS signed_zero_denominator{-1, 0};
        // Each tag is given its own rational type, so the pair is stored as it is and the zero
        // denominator meets the conversion only on get.
        if (type == 5) {
            ASSERT_EQ(tag->set_values(&zero_denominator, 1), 1u);
        } else {
            ASSERT_EQ(tag->set_values(&signed_zero_denominator, 1), 1u);
        }
        unsigned char u8 = 0;
        char s8 = 0;
        unsigned short u16 = 0;
        short s16 = 0;
        unsigned int u32 = 0;
        int s32 = 0;
        tag->get_values(&u8, 1);
        tag->get_values(&s8, 1);
        tag->get_values(&u16, 1);
        tag->get_values(&s16, 1);
        tag->get_values(&u32, 1);
        tag->get_values(&s32, 1);
        // DBL_MAX saturates to 0x7FFFFFFF on the way to the 8-bit and 16-bit types, and narrowing
        // keeps only one bits. Unsigned int takes the low half of the largest 64-bit integer,
        // which is all ones as well; int stops at its maximum.
        EXPECT_EQ(u8, 0xFF);
        EXPECT_EQ(s8, -1);
        EXPECT_EQ(u16, 0xFFFF);
        EXPECT_EQ(s16, -1);
        EXPECT_EQ(u32, 0xFFFFFFFFu);
        EXPECT_EQ(s32, std::numeric_limits<int>::max());
    }
}

struct DoubleToIntegerCase {
    double x;
    short s16;
    unsigned short u16;
    int s32;
    unsigned int u32;
};

// -3.99 truncates to -3, which is 0xFFFD in 16 bits. 70000.5 becomes 70000, and 70000 - 65536
// leaves 4464. For -1e300 the saturated minimum has only its top bit set, so its low 16 bits, and
// the low 32 bits of the 64-bit minimum, are 0.
TEST(QVTIFFConvert, DoubleToIntegersTruncatesSaturatesAndNarrows) {
    const DoubleToIntegerCase cases[] = {
        {3.99, 3, 3, 3, 3},
        {-3.99, -3, 0xFFFD, -3, 0xFFFFFFFD},
        {70000.5, 4464, 4464, 70000, 70000},
        {4294967295.0, -1, 0xFFFF, std::numeric_limits<int>::max(), 0xFFFFFFFF},
        {kNaN, 0, 0, 0, 0},
        {1e300, -1, 0xFFFF, std::numeric_limits<int>::max(), 0xFFFFFFFF},
        {-1e300, 0, 0, std::numeric_limits<int>::min(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(converted<short>(12, c.x), c.s16) << c.x;
        EXPECT_EQ(converted<unsigned short>(12, c.x), c.u16) << c.x;
        EXPECT_EQ(converted<int>(12, c.x), c.s32) << c.x;
        EXPECT_EQ(converted<unsigned int>(12, c.x), c.u32) << c.x;
    }
    // A double stored into an integer tag goes the same way.
    EXPECT_EQ(converted<unsigned short>(3, 70000.5), 4464);
    // NaN has to be caught before the cast, since casting it to an integer is undefined.
    EXPECT_EQ(converted<unsigned int>(4, kNaN), 0u);
}

TEST(QVTIFFConvert, IntegersKeepLowBitsAndExtendBySourceSign) {
    EXPECT_EQ(converted<unsigned int>(3, static_cast<unsigned short>(65535)), 65535u);
    EXPECT_EQ(converted<short>(3, static_cast<unsigned short>(65535)), -1);
    // The sign extends on set, when the char widens to the 32-bit element.
    EXPECT_EQ(converted<unsigned int>(4, static_cast<char>(-1)), 0xFFFFFFFFu);
    EXPECT_EQ(converted<unsigned char>(1, static_cast<char>(-1)), 0xFF);
    // The 8-bit element holds 0xFF without a sign, so widening on get gives 255.
    EXPECT_EQ(converted<int>(1, static_cast<char>(-1)), 255);
    const RationalU r = converted<RationalU>(5, static_cast<char>(-1));
    // The numerator is the char extended to 32 bits, and the denominator is 1.
    EXPECT_EQ(r.numerator, 0xFFFFFFFFu);
    EXPECT_EQ(r.denominator, 1u);

    TagPtr tag = make_tag(5);
    const unsigned short resolutions[] = {300, 200};
    // Each integer n is stored as n/1.
    ASSERT_EQ(tag->set_values(resolutions, 2), 2u);
    RationalU stored[2] = {};
    ASSERT_EQ(tag->get_values(stored, 2), 2u);
    EXPECT_EQ(stored[0].numerator, 300u);
    EXPECT_EQ(stored[1].numerator, 200u);
    EXPECT_EQ(stored[1].denominator, 1u);
}

TEST(QVTIFFConvert, GetCopiesAtMostTheCountAndSetStartsAfresh) {
    TagPtr tag = make_tag(3);
    const unsigned short values[] = {1, 2, 3};
    ASSERT_EQ(tag->set_values(values, 3), 3u);
    // The nines mark the slots that get_values must leave alone.
    unsigned int out[5] = {9, 9, 9, 9, 9};
    EXPECT_EQ(tag->get_values(out, 2), 2u);
    EXPECT_EQ(out[2], 9u);
    // Five are asked for but three are held, so out[3] keeps its 9.
    EXPECT_EQ(tag->get_values(out, 5), 3u);
    EXPECT_EQ(out[2], 3u);
    EXPECT_EQ(out[3], 9u);

    // Zero is also what a failed set returns, so the count and the non-null address below tell
    // this success apart. No bytes are needed, so the values stay in the inline area.
    EXPECT_EQ(tag->set_values(values, 0), 0u);
    EXPECT_EQ(tag->count(), 0u);
    EXPECT_NE(tag->values_address(), nullptr);
    EXPECT_FALSE(tag->value_is_offset());
}

// The bytes 01 02 03 04 as two SHORTs, one LONG, and a big-endian RATIONAL 72/1.
TEST(QVTIFFConvert, ValuesReadInTheFileByteOrder) {
    struct Case {
        bool big_endian;
        unsigned short shorts[2];
        unsigned int long_value;
    };
    const Case cases[] = {{true, {0x0102, 0x0304}, 0x01020304},
                          {false, {0x0201, 0x0403}, 0x04030201}};
    for (const auto& c : cases) {
        qvtiff_testing::TiffBytes file(c.big_endian);
        file.header().u16(3);
        // The rational sits at 50, right after the 8-byte header, the 2-byte count, three 12-byte
        // entries and the 4-byte next-IFD field.
        file.entry(1, 3, 2, 0).entry(2, 4, 1, 0).entry(3, 5, 1, 50).u32(0);
        std::vector<std::uint8_t> bytes = file.bytes();
        const std::uint8_t field[] = {1, 2, 3, 4};
        // Entries start at 10 and 22, with the value field at byte 8 of each. Patching it raw
        // gives both files the same four bytes, so a difference in the values read can come only
        // from the byte order.
        std::memcpy(&bytes[10 + 8], field, 4);
        std::memcpy(&bytes[22 + 8], field, 4);
        const std::uint8_t rational_be[] = {0, 0, 0, 0x48, 0, 0, 0, 1};
        const std::uint8_t rational_le[] = {0x48, 0, 0, 0, 1, 0, 0, 0};
        const std::uint8_t* rational = c.big_endian ? rational_be : rational_le;
        bytes.insert(bytes.end(), rational, rational + 8);

        qvtiff_testing::ByteInputStorage storage(bytes);
        // The directory is read from the current position, so the storage must first be moved past
        // the header.
        storage.seek(8);
        QVTIFF_ImageFileDirectory directory(15, nullptr);
        const auto order = c.big_endian ? QVTIFF_ImageFileHeader::kBigEndian
                                        : QVTIFF_ImageFileHeader::kLittleEndian;
        ASSERT_EQ(directory.read(storage, order).code(), 1);
        unsigned short shorts[2] = {};
        unsigned int long_value = 0;
        RationalU resolution{};
        ASSERT_EQ(directory.get_tag(1)->get_values(shorts, 2), 2u);
        ASSERT_EQ(directory.get_tag(2)->get_values(&long_value, 1), 1u);
        ASSERT_EQ(directory.get_tag(3)->get_values(&resolution, 1), 1u);
        EXPECT_EQ(shorts[0], c.shorts[0]);
        EXPECT_EQ(shorts[1], c.shorts[1]);
        EXPECT_EQ(long_value, c.long_value);
        EXPECT_EQ(resolution.numerator, 72u);
        EXPECT_EQ(resolution.denominator, 1u);
    }
}

TEST(QVTIFFConvert, DoubleValuesRoundTripInBothByteOrders) {
    const double values[] = {-1.5, 1e-300, 3.141592653589793, kInf};
    for (const auto order :
         {QVTIFF_ImageFileHeader::kLittleEndian, QVTIFF_ImageFileHeader::kBigEndian}) {
        qvtiff_testing::ByteOutputStorage out;
        QVTIFF_ImageFileDirectory written(15, nullptr);
        QVTIFF_TagFactory factory(nullptr);
        QVTIFF_Tag* tag = factory.create(50000, 12);
        ASSERT_EQ(tag->set_values(values, 4), 4u);
        // On success the directory owns the tag; the test must not destroy it.
        ASSERT_TRUE(written.push_tag(tag));
        ASSERT_EQ(written.write(out, order).code(), 1);
        // The first value at the block after the 18-byte directory: 8 bytes in file order.
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(-1.5);
        for (int k = 0; k < 8; ++k) {
            // The top byte of -1.5 is 0xBF: in big-endian order it comes first, with shift 56 at k
            // = 0, and in little-endian order last, with shift 56 at k = 7.
            const int shift = order == QVTIFF_ImageFileHeader::kBigEndian ? 8 * (7 - k) : 8 * k;
            EXPECT_EQ(out.bytes()[18 + k], static_cast<std::uint8_t>(bits >> shift));
        }

        qvtiff_testing::ByteInputStorage in(out.bytes());
        QVTIFF_ImageFileDirectory read(15, nullptr);
        ASSERT_EQ(read.read(in, order).code(), 1);
        double back[4] = {};
        ASSERT_EQ(read.get_tag(50000)->get_values(back, 4), 4u);
        // Exact comparison is right here, because the bits are only reordered and never converted.
        // It works for infinity but would fail for a NaN.
        for (int k = 0; k < 4; ++k) EXPECT_EQ(back[k], values[k]);
    }
}

}  // namespace
