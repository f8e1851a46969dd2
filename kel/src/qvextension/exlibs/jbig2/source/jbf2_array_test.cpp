/*
 * Tests of the three array types through their public functions: growth with zero filling,
 * shrinking, out-of-range access, visiting and null arguments. Each test ends its work by checking
 * that the owner's error stayed 0.
 */
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_array.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Jbf2Array, BitArrayGrowsWithZeros) {
    JBF2Error error = 0;
    JBF2BitArray* bits = jbf2_bitarray_new(&error, 3);
    ASSERT_EQ(jbf2_bitarray_length(bits), 3U);
    jbf2_bitarray_set_nth(bits, 0, 1);
    // Any nonzero value stores a single 1, so 7 must not spill into the neighbouring bits.
    jbf2_bitarray_set_nth(bits, 2, 7);
    jbf2_bitarray_set_nth(bits, 3, 1);  // outside: ignored
    // Bits 0 and 2 give 1 + 4 = 5.
    EXPECT_EQ(jbf2_bitarray_get_nth_8(bits, 0), 0x05);
    jbf2_bitarray_resize(bits, 20);
    ASSERT_EQ(jbf2_bitarray_length(bits), 20U);
    std::vector<std::uint32_t> got;
    // Runs one past the length of 20, so the last read checks that an outside bit is 0.
    for (std::uint32_t i = 0; i < 21; ++i) {
        got.push_back(jbf2_bitarray_get_nth(bits, i));
    }
    std::vector<std::uint32_t> want(21, 0);
    want[0] = want[2] = 1;
    EXPECT_EQ(got, want);
    jbf2_bitarray_set_nth_8(bits, 2, 0xFF);  // bits 16 to 19 only
    jbf2_bitarray_resize(bits, 24);
    EXPECT_EQ(jbf2_bitarray_get_nth_8(bits, 2), 0x0F);
    // Byte 3 would begin at bit 24, which equals the length and so lies outside.
    EXPECT_EQ(jbf2_bitarray_get_nth_8(bits, 3), 0);
    // Shrinking and growing again shows zeros where bits were.
    jbf2_bitarray_resize(bits, 1);
    // Both lengths need one byte, so the zeros can only come from clearing at the shrink.
    jbf2_bitarray_resize(bits, 8);
    EXPECT_EQ(jbf2_bitarray_get_nth_8(bits, 0), 0x01);
    jbf2_bitarray_free(bits);
    EXPECT_EQ(error, 0);
}

TEST(Jbf2Array, PointerAndNumberArrays) {
    JBF2Error error = 0;
    int a = 1, b = 2;
    JBF2Array* array = jbf2_array_new(&error, 2);
    jbf2_array_set_nth(array, 1, &b);
    jbf2_array_resize(array, 3);
    jbf2_array_set_nth(array, 2, &a);
    // Index 3 equals the length, so this write is dropped.
    jbf2_array_set_nth(array, 3, &a);
    EXPECT_EQ(jbf2_array_length(array), 3U);
    // Slot 0 was never set and must still be null after the growth.
    EXPECT_EQ(jbf2_array_get_nth(array, 0), nullptr);
    EXPECT_EQ(jbf2_array_get_nth(array, 9), nullptr);
    const auto is = [](void* element, void* user) { return element == user ? 1 : 0; };
    EXPECT_EQ(jbf2_array_find(array, is, &a), &a);
    int visited = 0;
    jbf2_array_foreach_with(
        array, [](void*, void* user) { ++*static_cast<int*>(user); }, &visited);
    // The null in slot 0 is visited like any other element.
    EXPECT_EQ(visited, 3);
    jbf2_array_free(array);

    JBF2NumArray* numbers = jbf2_numarray_new(&error, 2);
    jbf2_numarray_set_nth(numbers, 0, 7);
    jbf2_numarray_resize(numbers, 4);
    EXPECT_EQ(jbf2_numarray_get_nth(numbers, 0), 7U);
    EXPECT_EQ(jbf2_numarray_get_nth(numbers, 3), 0U);
    EXPECT_EQ(jbf2_numarray_get_nth(numbers, 4), 0U);
    std::uint32_t sum = 0;
    jbf2_numarray_foreach_with(
        numbers, [](std::uint32_t n, void* user) { *static_cast<std::uint32_t*>(user) += n; },
        &sum);
    // The slots added by the growth contribute 0 to the sum.
    EXPECT_EQ(sum, 7U);
    // Drops the storage altogether; the array itself must still be usable and freeable.
    jbf2_numarray_resize(numbers, 0);
    EXPECT_EQ(jbf2_numarray_length(numbers), 0U);
    jbf2_numarray_free(numbers);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(jbf2_array_length(nullptr), 0U);
    // Passes if it merely returns.
    jbf2_bitarray_resize(nullptr, 3);
}

}  // namespace
