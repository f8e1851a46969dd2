/*
 * Exercises the accounted allocator at its edges: zero sizes, growth with zeroing, refused
 * requests and use from two threads at once.
 */
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_array.h"

namespace {

TEST(Jbf2Memory, ZeroedBlocksAndResizing) {
    JBF2Error error = 0;
    EXPECT_EQ(jbf2_malloc(&error, 0), nullptr);
    auto* block = static_cast<std::uint8_t*>(jbf2_malloc0(&error, 4));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[3], 0);
    block[3] = 9;
    // Growing from 4 to 64 bytes must keep the first four and zero bytes 4 to 63.
    block = static_cast<std::uint8_t*>(jbf2_realloc0(&error, block, 4, 64));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[3], 9);
    EXPECT_EQ(block[63], 0);
    // Resizing to 0 frees the block, and the null it returns is no error.
    EXPECT_EQ(jbf2_realloc(&error, block, 0), nullptr);
    jbf2_free(nullptr);
    EXPECT_EQ(error, 0);
}

TEST(Jbf2Memory, RefusedAllocationRecordsOutOfMemory) {
    constexpr std::size_t too_large = SIZE_MAX / 2;
    JBF2Error error = 0;
    EXPECT_EQ(jbf2_malloc(&error, too_large), nullptr);
    EXPECT_EQ(error, JBF2_ERROR_OUT_OF_MEMORY);

    error = 0;
    void* block = jbf2_malloc(&error, 8);
    // The record is dropped before the resize and put back when that fails, so the 8 bytes stay
    // accounted for.
    EXPECT_EQ(jbf2_realloc(&error, block, too_large), nullptr);
    EXPECT_EQ(error, JBF2_ERROR_OUT_OF_MEMORY);
    jbf2_free(block);  // a failed resize leaves the old block in place
}

TEST(Jbf2Memory, DecodersOnSeveralThreadsShareTheAccounting) {
    const auto work = [] {
        JBF2Error error = 0;
        for (int i = 0; i < 2000; ++i) {
            // The requested sizes run from 0 to 96, and each thread has its own error, so only the
            // accounting is shared.
            JBF2BitArray* bits = jbf2_bitarray_new(&error, static_cast<std::uint32_t>(i % 97));
            jbf2_bitarray_resize(bits, 300);
            jbf2_bitarray_free(bits);
        }
        EXPECT_EQ(error, 0);
    };
    std::thread first(work);
    std::thread second(work);
    first.join();
    second.join();
}

}  // namespace
