/*
 * Exercises the table record through its public descriptors and value(), mostly by putting the two
 * out of step on purpose. The helpers build a record in the order the code needs, descriptors
 * before bytes, and the tests then alter a descriptor, hand in a wrong length or make an
 * allocation fail. Each test has its own manager, whose status shows which call refused and whose
 * live block count shows whether tables were released.
 */
#include "kel/src/core/lut/public/kel_lutdata.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "kel/src/framework/testing/kel_allocationfault.h"
#include "kel/src/framework/testing/kel_testmanager.h"

namespace kel {
namespace {

using testing::TestManager;

// Byte i is i modulo 256, so a value read back tells its offset within a 256-byte table.
std::vector<unsigned char> ramp(std::size_t n) {
    std::vector<unsigned char> bytes(n);
    std::iota(bytes.begin(), bytes.end(), static_cast<unsigned char>(0));
    return bytes;
}

// Leaves any table the record holds untouched, which lets a test make descriptors and bytes
// disagree.
void describe(KEL_LutData& lut, unsigned bits, unsigned channels, unsigned entries,
              const KEL_DataType* type = KEL_DataType::u_integer_id) {
    lut.bits = static_cast<std::uint16_t>(bits);
    lut.channels = static_cast<std::uint16_t>(channels);
    lut.entries = entries;
    lut.data_type = type;
}

// Describes lut and gives it a table of the matching length.
void fill(KEL_LutData& lut, unsigned bits, unsigned channels, unsigned entries,
          const KEL_DataType* type = KEL_DataType::u_integer_id) {
    // The descriptors must be in place before value(), which derives the expected length from
    // them.
    describe(lut, bits, channels, entries, type);
    const auto bytes = ramp(std::size_t{bits} * channels * entries / 8);
    ASSERT_TRUE(lut.value(bytes.data(), static_cast<unsigned>(bytes.size())));
}

TEST(LutData, NewRecordIsEmptyAndValidWithoutTable) {
    TestManager m;
    KEL_LutData lut(m);
    EXPECT_TRUE(lut.is_empty());
    EXPECT_TRUE(lut.is_valid());
    EXPECT_EQ(lut.values(), nullptr);
    EXPECT_EQ(lut.data_type, KEL_DataType::u_integer_id);
}

// Without with_table the record gets descriptors alone, so validity has to fail on the missing
// table or on a zero descriptor.
struct ValidityCase {
    const char* name;
    unsigned bits, channels, entries;
    const KEL_DataType* type;
    bool with_table;
    bool valid;
};

TEST(LutData, Validity) {
    const ValidityCase cases[] = {
        {"8-bit u_integer", 8, 1, 256, KEL_DataType::u_integer_id, true, true},
        {"64-bit u_integer", 64, 1, 256, KEL_DataType::u_integer_id, true, false},
        {"64-bit s_integer", 64, 1, 256, KEL_DataType::s_integer_id, true, false},
        {"64-bit floating", 64, 1, 256, KEL_DataType::floating_id, true, true},
        {"64-bit unknown", 64, 1, 256, KEL_DataType::unknown_id, true, true},
        {"16-bit floating", 16, 1, 256, KEL_DataType::floating_id, true, false},
        {"32-bit s_integer", 32, 3, 256, KEL_DataType::s_integer_id, true, true},
        {"entries 65536", 8, 1, 65536, KEL_DataType::u_integer_id, true, true},
        {"entries 65537", 8, 1, 65537, KEL_DataType::u_integer_id, true, false},
        {"entries 0", 8, 1, 0, KEL_DataType::u_integer_id, false, false},
        {"channels 0", 8, 0, 256, KEL_DataType::u_integer_id, false, false},
        {"12 bits", 12, 2, 256, KEL_DataType::unknown_id, true, false},
        {"descriptors without table", 8, 1, 256, KEL_DataType::u_integer_id, false, false},
        {"null data type", 8, 1, 256, nullptr, true, false},
    };
    for (const ValidityCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestManager m;
        KEL_LutData lut(m);
        describe(lut, c.bits, c.channels, c.entries, KEL_DataType::unknown_id);
        if (c.with_table) {
            // value() checks the length but neither the width nor the type, so even the 12-bit
            // case loads: 12 x 2 x 256 / 8 = 768 bytes. The refusal is left to is_valid().
            const auto bytes = ramp(std::size_t{c.bits} * c.channels * c.entries / 8);
            ASSERT_TRUE(lut.value(bytes.data(), static_cast<unsigned>(bytes.size())));
        }
        // The type under test goes in last, over a loaded table; a null type must make the record
        // invalid rather than be dereferenced.
        lut.data_type = c.type;
        EXPECT_EQ(lut.is_valid(), c.valid);
        // Every case has at least one non-zero descriptor, so even the invalid ones are not empty.
        EXPECT_FALSE(lut.is_empty());
    }
}

// null_data and length are set independently, so that a null pointer with a length and a real
// pointer with length 0 can both be tried.
struct ValueCase {
    const char* name;
    unsigned bits, channels, entries;
    bool null_data;
    unsigned length;
    bool accepted;
};

// Each case starts from a record holding an 8-bit, one-channel 256-entry ramp.
TEST(LutData, ValueChecksLengthAgainstDescriptors) {
    const ValueCase cases[] = {
        {"256 bytes", 8, 1, 256, false, 256, true},
        {"255 bytes", 8, 1, 256, false, 255, false},
        {"257 bytes", 8, 1, 256, false, 257, false},
        {"16 bits x 3 x 65536", 16, 3, 65536, false, 393216, true},
        {"null, 0 with zero descriptors", 0, 0, 0, true, 0, true},
        {"null, 0 with non-zero descriptors", 8, 1, 256, true, 0, false},
        {"null with a length", 8, 1, 256, true, 256, false},
        {"bytes with length 0, zero descriptors", 0, 0, 0, false, 0, false},
        // 2^32 + 2^22 bits: a 32-bit product would wrap to the 524288 bytes given.
        {"2^32 bits and more", 64, 1025, 65536, false, 524288, false},
    };
    // As long as the longest length in the cases, so each case can pass this one buffer and vary
    // the length alone.
    const auto source = ramp(524288);
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestManager m;
        {
            // The record lives in an inner scope so that its destructor has run before the live
            // blocks are counted.
            KEL_LutData lut(m);
            fill(lut, 8, 1, 256);
            const std::vector<unsigned char> before(lut.values(), lut.values() + 256);
            // Changes the descriptors under the loaded ramp; value() must judge the new length by
            // these, not by the 256 bytes already held.
            describe(lut, c.bits, c.channels, c.entries);
            const bool ok = lut.value(c.null_data ? nullptr : source.data(), c.length);
            EXPECT_EQ(ok, c.accepted);
            if (!c.accepted) {
                EXPECT_EQ(m.status().ext_code(), KEL_ERROR_INVALID_PARAM);
                EXPECT_STREQ(m.status().message(), "KEL_LutData::value()");
                // A refusal comes before anything is freed, so the ramp from the start of the case
                // must still be there byte for byte.
                ASSERT_NE(lut.values(), nullptr);
                EXPECT_EQ(std::vector<unsigned char>(lut.values(), lut.values() + 256), before);
            } else if (c.null_data) {
                EXPECT_EQ(lut.values(), nullptr);
            } else {
                EXPECT_EQ(lut.held_bytes(), c.length);
                EXPECT_EQ(std::memcmp(lut.values(), source.data(), c.length), 0);
            }
        }
        EXPECT_EQ(m.live_blocks(), 0);
    }
}

TEST(LutData, ValueFromTheRecordsOwnTable) {
    TestManager m;
    KEL_LutData lut(m);
    fill(lut, 8, 1, 256);
    // The descriptors now call for 8 x 1 x 128 / 8 = 128 bytes while 256 are still held, so a
    // slice from the middle of the record's own table has the right length.
    lut.entries = 128;
    ASSERT_TRUE(lut.value(lut.values() + 64, 128));  // freed only after the copy
    // The slice starts at offset 64 of the ramp, so its first byte is 64 and its last is 64 + 127
    // = 191.
    EXPECT_EQ(lut.values()[0], 64);
    EXPECT_EQ(lut.values()[127], 191);
    lut.clear();
    EXPECT_TRUE(lut.value(nullptr, 0));  // a cleared record may drop its (absent) table
}

TEST(LutData, ValueWithoutMemoryKeepsDescriptorsAndNoTable) {
    TestManager m;
    KEL_LutData lut(m);
    fill(lut, 8, 1, 256);
    const auto bytes = ramp(256);
    {
        // The fault is confined to this scope and hits the allocation for the new copy.
        testing::AllocationFault fault(1);
        EXPECT_FALSE(lut.value(bytes.data(), 256));
    }
    EXPECT_EQ(m.status().ext_code(), KEL_ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(lut.values(), nullptr);
    EXPECT_EQ(lut.bits, 8);
    EXPECT_EQ(lut.entries, 256u);
    // The record is still alive here, so a count of 0 means the old ramp was freed by the failed
    // call and not by the destructor.
    EXPECT_EQ(m.live_blocks(), 0);
}

TEST(LutData, CopyFrom) {
    TestManager m;
    KEL_LutData lut(m);
    fill(lut, 16, 3, 256, KEL_DataType::s_integer_id);
    const std::vector<unsigned char> before(lut.values(), lut.values() + lut.held_bytes());

    // Copying onto itself returns early and must leave the table as it was.
    EXPECT_TRUE(lut.copy_from(lut));
    EXPECT_EQ(std::vector<unsigned char>(lut.values(), lut.values() + lut.held_bytes()), before);

    KEL_LutData described(m);
    describe(described, 8, 1, 256);  // neither empty nor valid
    EXPECT_FALSE(lut.copy_from(described));
    EXPECT_STREQ(m.status().message(), "KEL_LutData::copy_from()");
    // The source is checked before any descriptor is written, so a refused copy leaves the
    // target's 16 bits in place.
    EXPECT_EQ(lut.bits, 16);

    KEL_LutData copy(m);
    EXPECT_TRUE(copy.copy_from(lut));
    EXPECT_TRUE(copy == lut);

    // An empty source is accepted and empties the target, yet its data type is still carried over,
    // since emptiness ignores the type.
    KEL_LutData empty(m);
    empty.data_type = KEL_DataType::floating_id;
    EXPECT_TRUE(lut.copy_from(empty));
    EXPECT_TRUE(lut.is_empty());
    EXPECT_EQ(lut.data_type, KEL_DataType::floating_id);

    // Made from copy, because lut has just been emptied; copy owns its bytes and is unaffected by
    // that.
    KEL_LutData* made = KEL_LutData::create(m, copy);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(*made == copy);
    made->destroy();
    // The half-made record is destroyed inside create(), and the caller sees null.
    EXPECT_EQ(KEL_LutData::create(m, described), nullptr);
}

TEST(LutData, CopyFromARecordWhoseDescriptorsGrewIsRefused) {
    TestManager m;
    KEL_LutData small(m);
    fill(small, 8, 1, 256);
    // Three channels call for 8 x 3 x 256 / 8 = 768 bytes, but 256 are held.
    small.channels = 3;  // valid by its descriptors, but holds a third of that
    KEL_LutData lut(m);
    EXPECT_FALSE(lut.copy_from(small));
    EXPECT_EQ(m.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    // The refusal must come before the descriptors are copied, or the target would no longer be
    // empty.
    EXPECT_TRUE(lut.is_empty());
}

TEST(LutData, Comparison) {
    TestManager m;
    KEL_LutData a(m), b(m);
    describe(a, 8, 1, 256);
    describe(b, 8, 1, 256);
    EXPECT_TRUE(a == b);  // equal descriptors, no tables
    fill(a, 8, 1, 256);
    EXPECT_TRUE(a != b);  // one table
    fill(b, 8, 1, 256);
    EXPECT_TRUE(a == b);
    b.data_type = KEL_DataType::unknown_id;
    EXPECT_TRUE(a != b);  // same bytes, other data type
    b.data_type = KEL_DataType::u_integer_id;
    // Starts with 1 where the ramp has 0, so the same length and descriptors still compare unequal
    // by content.
    const unsigned char other[256] = {1};
    ASSERT_TRUE(b.value(other, 256));
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a == a);
    // The descriptors agree and call for 1024 bytes against 256 held, so the comparison answers
    // unequal without reading either table.
    a.channels = b.channels = 4;  // both now short of what the descriptors call for
    EXPECT_TRUE(a != b);
    a.channels = b.channels = 1;
    // Differing entry counts decide the result before the tables are looked at.
    b.entries = 128;
    EXPECT_TRUE(a != b);
}

TEST(LutData, ClearReturnsToANewRecord) {
    TestManager m;
    KEL_LutData lut(m);
    // A type other than the default, so that the check after clear() shows it was reset.
    fill(lut, 32, 2, 256, KEL_DataType::floating_id);
    lut.clear();
    EXPECT_TRUE(lut.is_empty());
    EXPECT_EQ(lut.data_type, KEL_DataType::u_integer_id);
    // Counted while the record is alive, so clear() itself must have freed the table.
    EXPECT_EQ(m.live_blocks(), 0);
}

}  // namespace
}  // namespace kel
