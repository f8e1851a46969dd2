/*
 * Exercises headers and palettes against a test manager that records statuses and counts live
 * memory blocks. A table drives the validity rule, and single tests cover refused setters, value
 * lengths, copying, equality and row sizes up to the 64-bit limit. The last test repeats one
 * copying scenario while its allocations fail in turn. Since the manager keeps the first error it
 * is given, a test that expects a further status has to clear the earlier one first.
 */
#include "kel/src/framework/base/public/kel_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/testing/kel_allocationfault.h"
#include "kel/src/framework/testing/kel_testmanager.h"

namespace kel {
namespace {

using testing::AllocationFault;
using testing::TestManager;
using Palette = KEL_Header::KEL_Palette;

// Sets counts and a value block of matching size (bytes 0, 1, 2, ...).
void fill_palette(Palette& p, std::uint32_t entries, std::uint16_t bits, std::uint16_t channels) {
    // The counts go in before the bytes, because both value_bytes() and value() work from them.
    p.entries = entries;
    p.bits = bits;
    p.channels = channels;
    std::vector<unsigned char> bytes(p.value_bytes());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<unsigned char>(i);
    }
    // Counts that need no byte give an empty vector, and value() accepts length 0 only together
    // with null. A failed ASSERT leaves just this helper, so the calling test goes on.
    ASSERT_TRUE(
        p.value(bytes.empty() ? nullptr : bytes.data(), static_cast<unsigned int>(bytes.size())));
}

// One header, its optional palette and the expected verdict. The palette's bits and channels are
// read only when palette_entries is not 0.
struct ValidityCase {
    const char* name;
    std::uint64_t width;
    std::uint64_t height;
    std::uint16_t bits;
    std::uint16_t channels;
    const KEL_DataType* data;
    const KEL_ColorType* color;
    std::uint32_t palette_entries;  // 0: no palette
    std::uint16_t palette_bits;
    std::uint16_t palette_channels;
    bool valid;
};

const KEL_DataType* const U = KEL_DataType::u_integer_id;

// Most rows break one condition and sit near a row that passes. For indexed images the limit is 2
// to the power of bits: 1 bit takes 2 entries but not 3, 8 bits take 256 but not 257, and 16 bits
// take the full 65536.
const ValidityCase kValidity[] = {
    {"Default", 0, 0, 0, 0, U, KEL_ColorType::none(), 0, 0, 0, false},
    {"Gray8", 1, 1, 8, 1, U, KEL_ColorType::gray(), 0, 0, 0, true},
    {"ZeroWidth", 0, 1, 8, 1, U, KEL_ColorType::gray(), 0, 0, 0, false},
    {"ZeroHeight", 1, 0, 8, 1, U, KEL_ColorType::gray(), 0, 0, 0, false},
    {"RgbWithOneChannel", 1, 1, 8, 1, U, KEL_ColorType::s_rgb(), 0, 0, 0, false},
    {"TwelveBitUnsigned", 1, 1, 12, 1, U, KEL_ColorType::gray(), 0, 0, 0, false},
    {"FloatCmyk", 5, 5, 32, 4, KEL_DataType::floating_id, KEL_ColorType::cmyk(), 0, 0, 0, true},
    {"NoneFiveChannels", 2, 2, 8, 5, U, KEL_ColorType::none(), 0, 0, 0, true},
    {"Indexed1BitThreeEntries", 8, 1, 1, 1, U, KEL_ColorType::s_rgb(), 3, 8, 3, false},
    {"Indexed1BitTwoEntries", 8, 1, 1, 1, U, KEL_ColorType::s_rgb(), 2, 8, 3, true},
    {"IndexedThreeChannels", 8, 1, 1, 3, U, KEL_ColorType::s_rgb(), 2, 8, 3, false},
    {"IndexedSigned", 8, 1, 8, 1, KEL_DataType::s_integer_id, KEL_ColorType::s_rgb(), 2, 8, 3,
     false},
    {"IndexedColourTypeMismatch", 8, 1, 8, 1, U, KEL_ColorType::gray(), 2, 8, 3, false},
    {"Indexed3Bit", 8, 1, 3, 1, U, KEL_ColorType::s_rgb(), 2, 8, 3, false},
    {"Indexed8Bit256", 8, 1, 8, 1, U, KEL_ColorType::s_rgb(), 256, 8, 3, true},
    {"Indexed8Bit257", 8, 1, 8, 1, U, KEL_ColorType::s_rgb(), 257, 8, 3, false},
    {"Indexed16BitFull", 8, 1, 16, 1, U, KEL_ColorType::gray(), 65536, 16, 1, true},
    {"PaletteOf12BitSamples", 8, 1, 8, 1, U, KEL_ColorType::gray(), 4, 12, 1, false},
};

// GoogleTest finds this by its name and argument types and prints the case name in place of the
// raw bytes of the struct.
void PrintTo(const ValidityCase& c, std::ostream* os) { *os << c.name; }

class HeaderValidity : public ::testing::TestWithParam<ValidityCase> {};

TEST_P(HeaderValidity, FollowsTheRule) {
    const ValidityCase& c = GetParam();
    TestManager manager;
    KEL_Header h(manager);
    h.width = c.width;
    h.height = c.height;
    h.bits = c.bits;
    h.channels = c.channels;
    ASSERT_TRUE(h.data_type(c.data));
    ASSERT_TRUE(h.color_type(c.color));
    if (c.palette_entries != 0) {
        Palette p(manager);
        fill_palette(p, c.palette_entries, c.palette_bits, c.palette_channels);
        ASSERT_TRUE(h.palette(p));
    }
    EXPECT_EQ(h.is_valid(), c.valid);
    // The verdict is only an answer: is_valid() records no status, even for a header it rejects.
    EXPECT_EQ(manager.status().ext_code(), 0u);
}

// The case name becomes part of the test name, so names in the table must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, HeaderValidity, ::testing::ValuesIn(kValidity),
                         [](const ::testing::TestParamInfo<ValidityCase>& info) {
                             return info.param.name;
                         });

TEST(Header, DefaultsAndNullDescriptorsAreRefused) {
    TestManager manager;
    KEL_Header h(manager);
    EXPECT_EQ(h.data_type(), KEL_DataType::u_integer_id);
    EXPECT_EQ(h.encode_type(), KEL_EncodeType::raw());
    EXPECT_EQ(h.color_type(), KEL_ColorType::none());
    EXPECT_TRUE(h.palette().is_empty());

    // Captureless lambdas convert to plain function pointers, so one loop can drive three setters
    // that take different pointer types.
    struct Case {
        bool (*set_null)(KEL_Header&);
        const char* message;
    } cases[] = {
        {[](KEL_Header& x) { return x.data_type(nullptr); }, "KEL_Header::data_type()"},
        {[](KEL_Header& x) { return x.encode_type(nullptr); }, "KEL_Header::encode_type()"},
        {[](KEL_Header& x) { return x.color_type(nullptr); }, "KEL_Header::color_type()"},
    };
    for (const Case& c : cases) {
        // Without this the first setter's error would stay recorded, and the message check would
        // fail for the second.
        manager.clear_status();
        EXPECT_FALSE(c.set_null(h));
        EXPECT_EQ(manager.status().ext_code(), KEL_ERROR_INVALID_PARAM);
        EXPECT_STREQ(manager.status().message(), c.message);
        // The status keeps only the base name of __FILE__, so the expectation does not depend on
        // the build directory.
        EXPECT_STREQ(manager.status().file_name(), "kel_header.cpp");
    }
    // The refused calls must have left the defaults in place.
    EXPECT_EQ(h.data_type(), KEL_DataType::u_integer_id);
    EXPECT_EQ(h.encode_type(), KEL_EncodeType::raw());
    EXPECT_EQ(h.color_type(), KEL_ColorType::none());
}

TEST(Palette, ValueLengthMustMatchTheCounts) {
    TestManager manager;
    Palette p(manager);
    // 256 entries x 3 channels x 16 bits are 12288 bits, hence the 1536 bytes expected below.
    fill_palette(p, 256, 16, 3);
    EXPECT_EQ(p.value_bytes(), 1536u);
    ASSERT_TRUE(p.is_valid());
    const unsigned char* before = p.values();

    std::vector<unsigned char> other(1536, 0xAB);
    // One byte short is refused. The block is full of 0xAB while the palette holds 0, 1, 2 and so
    // on, so byte 1 tells which of the two is held afterwards.
    EXPECT_FALSE(p.value(other.data(), 1535));
    EXPECT_EQ(manager.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    EXPECT_STREQ(manager.status().message(), "KEL_Header::KEL_Palette::value()");
    EXPECT_EQ(p.values(), before);
    EXPECT_EQ(p.values()[1], 1);

    manager.clear_status();
    EXPECT_FALSE(p.value(nullptr, 1536));    // length without data
    EXPECT_FALSE(p.value(other.data(), 0));  // data without length
    EXPECT_EQ(p.values(), before);
    // The same data with the exact length goes through, which shows that the refusals above came
    // from the length alone.
    EXPECT_TRUE(p.value(other.data(), 1536));
    EXPECT_EQ(p.values()[1], 0xAB);
}

TEST(Palette, BlockSizeIsCountedIn64Bits) {
    TestManager manager;
    Palette p(manager);
    p.entries = 65536;
    p.bits = 16;
    p.channels = 4097;
    // 2^32 + 2^20 bits: a 32-bit product would wrap and accept a 128 KiB block.
    EXPECT_EQ(p.value_bytes(), 537001984u);
    std::vector<unsigned char> short_block(131072);
    // 131072 bytes are the 2^20 bits that would remain after wrapping at 2^32, so this block
    // passes only if the product is cut to 32 bits.
    EXPECT_FALSE(p.value(short_block.data(), 131072));
    EXPECT_EQ(manager.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    EXPECT_EQ(p.values(), nullptr);
}

TEST(Palette, NullValuesRemoveOnlyWhenCountsNeedNoByte) {
    TestManager manager;
    Palette tiny(manager);
    tiny.entries = 1;
    tiny.bits = 1;  // not a valid palette width, but 1 x 1 x 7 < 8 bits needs no byte
    tiny.channels = 7;
    EXPECT_TRUE(tiny.value(nullptr, 0));
    EXPECT_EQ(tiny.values(), nullptr);

    Palette two(manager);
    fill_palette(two, 2, 8, 1);
    // Two 8-bit entries need 2 bytes, so null with length 0 is no way to drop the values while
    // these counts stand.
    EXPECT_FALSE(two.value(nullptr, 0));
    EXPECT_NE(two.values(), nullptr);
    EXPECT_EQ(manager.status().ext_code(), KEL_ERROR_INVALID_PARAM);
}

TEST(Palette, RefusedCopyLeavesTheTargetAsItWas) {
    TestManager manager;
    Palette target(manager);
    fill_palette(target, 2, 8, 1);

    // Counts that call for 768 bytes but no values: taking the counts over would leave the
    // target claiming 768 bytes over its 2-byte block.
    Palette hollow(manager);
    hollow.entries = 256;
    hollow.bits = 8;
    hollow.channels = 3;
    EXPECT_FALSE(target.copy_from(hollow));
    EXPECT_EQ(manager.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    EXPECT_EQ(target.entries, 2u);
    EXPECT_EQ(target.channels, 1u);
    // Validity includes the match between counts and held bytes, so this also shows that the
    // 2-byte block is still the one described.
    EXPECT_TRUE(target.is_valid());

    // Counts raised after the values were set: the source's block is too short.
    Palette grown(manager);
    fill_palette(grown, 2, 8, 1);
    // Nothing reacts to the assignment itself: the palette now claims 200 bytes and still holds 2,
    // which only the later checks notice.
    grown.entries = 200;
    EXPECT_FALSE(grown.is_valid());
    EXPECT_FALSE(target.copy_from(grown));
    EXPECT_EQ(target.entries, 2u);

    Palette big(manager);
    fill_palette(big, 200, 8, 1);
    EXPECT_FALSE(grown == big);  // compares nothing past the 2 bytes it has
    // Comparing an object with itself is settled by address, before the check of held bytes that
    // made the line above false.
    EXPECT_TRUE(grown == grown);
}

TEST(Palette, EqualityAndCopies) {
    TestManager manager;
    Palette a(manager);
    fill_palette(a, 4, 8, 3);
    Palette* b = Palette::create(manager, a);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(*b == a);
    // Equal contents in a different block: the copy owns its memory, so either palette can go
    // first.
    EXPECT_NE(b->values(), a.values());

    Palette c(manager);
    fill_palette(c, 4, 8, 3);
    std::vector<unsigned char> changed(a.values(), a.values() + a.value_bytes());
    // 4 entries x 3 channels x 8 bits make 12 bytes. Changing index 11 shows that the comparison
    // reaches the last one.
    changed[11] ^= 1;
    ASSERT_TRUE(c.value(changed.data(), static_cast<unsigned int>(changed.size())));
    EXPECT_TRUE(c != a);

    Palette counts_only(manager);
    counts_only.entries = 1;
    counts_only.bits = 1;
    counts_only.channels = 1;
    Palette other_counts_only(manager);
    other_counts_only.entries = 1;
    other_counts_only.bits = 1;
    other_counts_only.channels = 1;
    // Each palette needs 1 bit, which rounds down to 0 bytes, so neither holds values and equal
    // counts decide.
    EXPECT_TRUE(counts_only == other_counts_only);
    EXPECT_TRUE(b->copy_from(*b));
    EXPECT_TRUE(b->destroy());
    // Destroying b returned both its object and its value block. The palettes with counts only
    // never allocated.
    EXPECT_EQ(manager.live_blocks(), 2);  // a's and c's values
}

TEST(Header, CopiesCompareEqualAndValueBytesMatter) {
    TestManager manager;
    KEL_Header h(manager);
    h.width = 10;
    h.height = 3;
    h.bits = 4;
    h.channels = 1;
    h.color_type(KEL_ColorType::s_rgb());
    Palette p(manager);
    // 16 entries are the most that the header's 4-bit index can reach, so the header is valid
    // right at the limit.
    fill_palette(p, 16, 8, 3);
    ASSERT_TRUE(h.palette(p));
    ASSERT_TRUE(h.is_valid());
    // Setting a header's own palette on it must succeed as well.
    ASSERT_TRUE(h.palette(h.palette()));

    KEL_Header* copy = KEL_Header::create(manager, h);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(*copy == h);
    EXPECT_EQ(copy->color_type(), KEL_ColorType::s_rgb());

    std::vector<unsigned char> bytes(p.values(), p.values() + p.value_bytes());
    // Only one value byte changes; counts and header fields stay equal, so the inequality below
    // can come only from comparing palette bytes.
    bytes[0] ^= 0xFF;
    ASSERT_TRUE(p.value(bytes.data(), static_cast<unsigned int>(bytes.size())));
    ASSERT_TRUE(copy->palette(p));
    EXPECT_TRUE(*copy != h);

    // Makes a plain field differ too, so the copy has to restore both the width and the palette
    // bytes.
    copy->width = 11;
    EXPECT_TRUE(copy->copy_from(h));
    EXPECT_TRUE(*copy == h);
    EXPECT_TRUE(copy->copy_from(*copy));
    copy->encode_type(KEL_EncodeType::jpeg());
    EXPECT_TRUE(*copy != h);
    EXPECT_TRUE(copy->destroy());
}

TEST(Header, RowBytesIsCheckedIn64Bits) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    // The two largest accepted rows end exactly at the limit. kMax - 7 one-bit pixels plus 7 for
    // rounding give kMax, and 2^61 - 1 eight-bit pixels give 2^64 - 8 bits, which plus 7 is 2^64 -
    // 1. One more pixel overflows in either case.
    struct Case {
        std::uint64_t width;
        std::uint16_t bits;
        std::uint16_t channels;
        bool ok;
        std::uint64_t bytes;
    } cases[] = {
        {100, 8, 1, true, 100},
        {9, 1, 1, true, 2},
        {8, 1, 1, true, 1},
        {1, 16, 3, true, 6},
        {0, 8, 3, true, 0},
        {kMax - 7, 1, 1, true, kMax / 8},
        {(std::uint64_t{1} << 61) - 1, 8, 1, true, (std::uint64_t{1} << 61) - 1},
        {kMax, 1, 1, false, 0},                    // the rounding add wraps
        {std::uint64_t{1} << 61, 8, 1, false, 0},  // the product wraps
        {std::uint64_t{1} << 40, 65535, 65535, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        TestManager manager;
        // No case expects this value, so a call that left the output unwritten would show up; a
        // refusal has to set it to 0.
        std::uint64_t bytes = 12345;
        EXPECT_EQ(KEL_Header::row_bytes(manager, c.width, c.bits, c.channels, bytes), c.ok);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(manager.status().ext_code(), c.ok ? 0u : KEL_ERROR_INVALID_PARAM);
        if (!c.ok) {
            EXPECT_STREQ(manager.status().message(), "KEL_Header::row_bytes()");
        }
        KEL_Header h(manager);
        h.width = c.width;
        h.bits = c.bits;
        h.channels = c.channels;
        // The member form passes on the header's own fields and must agree with the static one,
        // even for headers that are not valid because their height is 0.
        EXPECT_EQ(h.row_bytes(bytes), c.ok);
    }
}

// Every allocation of the copying operations fails in turn: the result is a clean failure
// with the memory error recorded, the target unchanged and nothing leaked.
TEST(HeaderMemory, EveryAllocationFailureIsClean) {
    const unsigned long runs = testing::for_each_allocation_failure([](unsigned long n) {
        SCOPED_TRACE(n);
        TestManager manager;
        {
            // This inner scope ends before the blocks are counted, so the local headers and
            // palettes have released their values by then.
            KEL_Header source(manager);
            source.width = 4;
            source.height = 4;
            source.bits = 8;
            source.channels = 1;
            source.color_type(KEL_ColorType::s_rgb());
            Palette p(manager);
            p.entries = 4;
            p.bits = 8;
            p.channels = 3;
            const unsigned char bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
            // The results are kept instead of asserted, since any of these steps may be the one
            // that fails. Later steps that need an earlier result are skipped.
            const bool values_set = p.value(bytes, sizeof bytes);
            const bool palette_set = values_set && source.palette(p);

            // Takes two allocations, the header object and its palette values. When the second
            // fails, create() has to destroy the object again, or the count at the end would show
            // it.
            KEL_Header* copy = palette_set ? KEL_Header::create(manager, source) : nullptr;
            Palette* palette_copy = palette_set ? Palette::create(manager, p) : nullptr;

            KEL_Header target(manager);
            Palette old(manager);
            const unsigned char old_bytes[6] = {9, 9, 9, 8, 8, 8};
            old.entries = 2;
            old.bits = 8;
            old.channels = 3;
            // Gives the target a palette of its own that differs from the source's, so that a
            // partly done copy could be told from an untouched target.
            const bool old_set = old.value(old_bytes, sizeof old_bytes) && target.palette(old);
            const bool copied = palette_set && old_set && target.copy_from(source);

            const bool all = values_set && palette_set && copy != nullptr &&
                             palette_copy != nullptr && old_set && copied;
            if (all) {
                EXPECT_EQ(manager.status().ext_code(), 0u);
                EXPECT_TRUE(*copy == source);
                EXPECT_TRUE(*palette_copy == p);
                EXPECT_TRUE(target == source);
            } else {
                // Holds wherever the failure fell: the steps after it must neither hide the memory
                // error nor record another kind of error first.
                EXPECT_EQ(manager.status().ext_code(), KEL_ERROR_NOT_ENOUGH_MEMORY);
                if (old_set && !copied) {
                    EXPECT_TRUE(target.palette() == old);  // a failed copy changes nothing
                    // The width was never set on the target, so 0 means no field was taken over; a
                    // finished copy would have made it 4.
                    EXPECT_EQ(target.width, 0u);
                }
            }
            // Either pointer may be null after a failure, which kel_destroy() accepts.
            kel_destroy(copy);
            kel_destroy(palette_copy);
        }
        EXPECT_EQ(manager.live_blocks(), 0);
    });
    // Guards against a loop that ends early and so passes without having reached the later
    // allocations.
    EXPECT_GE(runs, 6u);
}

}  // namespace
}  // namespace kel
