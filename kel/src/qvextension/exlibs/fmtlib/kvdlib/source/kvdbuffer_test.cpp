/*
 * Exercises KvdBuffer as a 2048-byte ring that is filled by the put calls or from a KvdDisk and
 * drained through getData, which hands out one contiguous run per call. Content that crosses the
 * end of the ring therefore takes two calls, and a further call gives 0. KvdBufferProbe sets the
 * read position directly so that a wrap can be staged. The tests also separate count, the bytes
 * now held, from total, which keeps growing across drains and clear until initialize.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdbuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "kel/src/framework/testing/kel_testmanager.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvddisk.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdkelallocator.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/testing/kvdtestallocators.h"

namespace kvdlib {

// Places the ring's read position, which the writers only reach on the security road.
struct KvdBufferProbe {
    // The capacity must be non-zero, so initialize has to succeed first. A hold at 1000 with 1500
    // bytes puts the write position at 2500 % 2048 = 452.
    static void hold(KvdBuffer& b, std::int64_t from, std::int64_t count) {
        b.readPos_ = from;
        b.count_ = count;
        b.writePos_ = (from + count) % b.capacity_;
    }
};

namespace {

// The uint8_t counter wraps, so byte i is i % 256.
std::vector<std::uint8_t> pattern(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    std::iota(v.begin(), v.end(), std::uint8_t{0});
    return v;
}

class KvdBufferTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(buffer.initialize(2048), 0); }

    testing::HeapAllocator allocator;
    KvdBuffer buffer{allocator};
};

TEST_F(KvdBufferTest, ContentRunningPastTheEndIsHandedOutInTwoPieces) {
    KvdBufferProbe::hold(buffer, 1000, 1500);
    void* out = nullptr;
    EXPECT_EQ(buffer.getData(out), 1048);
    EXPECT_EQ(buffer.getData(out), 452);
    EXPECT_EQ(buffer.getData(out), 0);
}

TEST_F(KvdBufferTest, HandsOutWhatWasPutAcrossTheWrap) {
    const auto bytes = pattern(3000);
    EXPECT_EQ(buffer.putBytes(bytes.data(), 1000), 1000);
    void* out = nullptr;
    ASSERT_EQ(buffer.getData(out), 1000);
    // Empty ring at 1000: the next 1500 bytes have to fill 1000 to 2047, then 0 to 451.
    KvdBufferProbe::hold(buffer, 1000, 0);
    EXPECT_EQ(buffer.putBytes(bytes.data(), 1500), 1500);
    ASSERT_EQ(buffer.getData(out), 1048);
    EXPECT_EQ(std::vector<std::uint8_t>(static_cast<std::uint8_t*>(out),
                                        static_cast<std::uint8_t*>(out) + 1048),
              std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 1048));
    ASSERT_EQ(buffer.getData(out), 452);
    EXPECT_EQ(std::vector<std::uint8_t>(static_cast<std::uint8_t*>(out),
                                        static_cast<std::uint8_t*>(out) + 452),
              std::vector<std::uint8_t>(bytes.begin() + 1048, bytes.begin() + 1500));
    EXPECT_EQ(buffer.getData(out), 0);
    EXPECT_EQ(buffer.total(), 2500);
}

TEST_F(KvdBufferTest, PutStoresAtMostTheFreeSpaceAndClearKeepsTheTotal) {
    const auto bytes = pattern(3000);
    EXPECT_EQ(buffer.putBytes(bytes.data(), 3000), 2048);
    // A full ring gives 0, which stays distinct from the -1 for a null pointer.
    EXPECT_EQ(buffer.putBytesWithoutHashing(bytes.data(), 10), 0);
    EXPECT_EQ(buffer.putBytes(nullptr, 10), -1);
    EXPECT_EQ(buffer.total(), 2048);
    buffer.clear();
    EXPECT_EQ(buffer.count(), 0);
    EXPECT_EQ(buffer.total(), 2048);
    EXPECT_EQ(buffer.putBytesLocal(bytes.data(), 5, -1), 5);
    EXPECT_EQ(buffer.putBytesLocal(bytes.data(), 5, -2), 5);
    // No signature is active: a hash slot takes the bytes without storing them.
    EXPECT_EQ(buffer.putBytesLocal(bytes.data(), 5, 0), 5);
    EXPECT_EQ(buffer.putBytesToHashSlot(1, bytes.data(), 7), 7);
    // Slots -1 and -2 stored 5 bytes each, so the total is 2048 + 10; slots 0 and 1 add to neither
    // figure.
    EXPECT_EQ(buffer.count(), 10);
    EXPECT_EQ(buffer.total(), 2058);
    ASSERT_EQ(buffer.initialize(2048), 0);
    EXPECT_EQ(buffer.total(), 0);
}

TEST_F(KvdBufferTest, ReadTakesAStoreUpToTheEndOfTheRing) {
    kel::testing::TestManager manager;
    KVD_KELAllocator kel(manager);
    KvdDisk disk(kel);
    ASSERT_EQ(disk.open(), 0);
    const auto bytes = pattern(3000);
    ASSERT_EQ(disk.write(bytes.data(), 3000, -1), 3000);
    disk.rewind();
    const auto head = pattern(100);
    ASSERT_EQ(buffer.putBytes(head.data(), 100), 100);
    // Only 2048 - 100 bytes are free, although the store has 3000.
    EXPECT_EQ(buffer.read(disk), 1948);
    void* out = nullptr;
    ASSERT_EQ(buffer.getData(out), 2048);
    EXPECT_EQ(static_cast<std::uint8_t*>(out)[100], 0);
    // Store bytes begin at ring offset 100, so offset 2047 holds store byte 1947.
    EXPECT_EQ(static_cast<std::uint8_t*>(out)[2047], bytes[1947]);
    EXPECT_EQ(buffer.read(disk), 1052);
    EXPECT_EQ(buffer.read(disk), 0);
    EXPECT_EQ(buffer.total(), 3100);
}

TEST(KvdBufferAllocationTest, FailedAllocationGivesMinusOneAndHoldsNothing) {
    testing::HeapAllocator allocator(1000);
    {
        // The inner scope destroys the buffer before live() is checked.
        KvdBuffer buffer(allocator);
        EXPECT_EQ(buffer.initialize(2048), -1);
        EXPECT_EQ(buffer.capacity(), 0);
    }
    EXPECT_EQ(allocator.live(), 0);
}

}  // namespace
}  // namespace kvdlib
