/*
 * Checks the storages that live in memory: byte arrays supplied by the caller and growing block
 * storages. The cases pin down which calls record an error at the end or at full capacity, how
 * moves are clamped, and how readers relate to their writer. Each test uses its own manager, whose
 * count of live blocks shows whether everything was released. The last case repeats a full write
 * and read while allocations are made to fail.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"
#include "kel/src/framework/io/public/kel_bytearrayoutputstorage.h"
#include "kel/src/framework/io/public/kel_memoryoutputstorage.h"
#include "kel/src/framework/testing/kel_allocationfault.h"
#include "kel/src/framework/testing/kel_testmanager.h"

namespace kel {
namespace {

using testing::TestManager;

// Consecutive values starting at from, so a byte that lands in the wrong place differs from its
// neighbours.
std::vector<unsigned char> iota_bytes(int n, int from = 1) {
    std::vector<unsigned char> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        v[static_cast<size_t>(i)] = static_cast<unsigned char>(from + i);
    }
    return v;
}

TEST(ByteArrayStorage, EndAndCapacityFailuresAreRecorded) {
    TestManager m;
    unsigned char data[3] = {7, 8, 9};
    auto* in = KEL_ByteArrayInputStorage::create(m, data, 3);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->read(nullptr, 0), 0);
    in->to_end();
    EXPECT_EQ(m.status().ext_code(), 0u);
    EXPECT_EQ(in->read(data, 1), 0);  // the end of a read is no error
    EXPECT_EQ(m.status().ext_code(), 0u);
    // At the end, get() records an error although read() above did not: a count of 0 is an
    // ordinary answer, -1 is not.
    EXPECT_EQ(in->get(), -1);
    EXPECT_EQ(m.status().ext_code(), KEL_ERROR_IO_ERROR);
    EXPECT_STREQ(m.status().message(), "KEL_ByteArrayInputStorage::get()");
    in->destroy();

    TestManager m2;
    unsigned char out[8] = {};
    // This overload takes the end of the array, the one in the next test takes a length.
    auto* o = KEL_ByteArrayOutputStorage::create(m2, out, out + 8);
    ASSERT_NE(o, nullptr);
    const auto ten = iota_bytes(10);
    // Ten bytes meet room for eight. A partly successful write is only short; the error is
    // recorded by the next call, which finds no room at all.
    EXPECT_EQ(o->write(ten.data(), 10), 8);
    EXPECT_EQ(m2.status().ext_code(), 0u);
    EXPECT_EQ(o->write(ten.data(), 10), 0);
    EXPECT_STREQ(m2.status().message(), "KEL_ByteArrayOutputStorage::write()");
    m2.clear_status();
    EXPECT_EQ(o->put(1), -1);
    EXPECT_STREQ(m2.status().message(), "KEL_ByteArrayOutputStorage::put()");
    o->destroy();
    // Both managers are added up, so a leak in either half of the test shows.
    EXPECT_EQ(m.live_blocks() + m2.live_blocks(), 0);
}

TEST(ByteArrayStorage, SkipKeepsCallerBytesAndInputSeesWholeCapacity) {
    TestManager m;
    unsigned char out[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    auto* o = KEL_ByteArrayOutputStorage::create(m, out, 6);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->put(1), 1);
    // One byte put and three skipped make a size of 4. The skipped bytes keep the caller's 0xAA,
    // where a memory storage would append zeros.
    EXPECT_EQ(o->skip(3), 3);
    EXPECT_EQ(o->size(), 4);
    EXPECT_EQ(out[2], 0xAA);
    EXPECT_TRUE(o->move_from_end(4));
    EXPECT_EQ(o->position(), 4);
    // Far beyond the start is clamped to 0 and still reported as success.
    EXPECT_TRUE(o->move_from_end(-100));
    EXPECT_EQ(o->position(), 0);
    EXPECT_TRUE(o->move_from_begin(-4));  // output default: stays at the start
    EXPECT_EQ(o->position(), 0);
    EXPECT_TRUE(o->move_from_begin(10));  // cut at the size
    EXPECT_EQ(o->position(), 4);
    KEL_InputStorage* in = o->create_input();
    ASSERT_NE(in, nullptr);
    // The reader spans the whole array of 6, not just the 4 bytes that the writer has reached.
    EXPECT_EQ(in->size(), 6);
    in->destroy();
    o->destroy();
}

TEST(ByteArrayStorage, BadArraysAreRefused) {
    TestManager m;
    unsigned char data[1] = {};
    EXPECT_EQ(KEL_ByteArrayInputStorage::create(m, nullptr, 4), nullptr);
    EXPECT_STREQ(m.status().message(), "KEL_ByteArrayInputStorage::initiate()");
    // Start and end are equal, so the array is empty, which is refused like a null one.
    EXPECT_EQ(KEL_ByteArrayInputStorage::create(m, data, data), nullptr);
    // The LL suffix selects the length overload; a plain 0 could also convert to a null end
    // pointer.
    EXPECT_EQ(KEL_ByteArrayOutputStorage::create(m, data, 0LL), nullptr);
    EXPECT_EQ(m.live_blocks(), 0);
}

TEST(InputStorageDefaults, MoveFromBeginAndEndClampBeforeMoving) {
    TestManager m;
    auto* o = KEL_MemoryOutputStorage::create(m, 4);
    ASSERT_NE(o, nullptr);
    const auto three = iota_bytes(3);
    o->write(three.data(), 3);
    KEL_InputStorage* in = o->create_input();
    ASSERT_NE(in, nullptr);
    // Overshooting in the proper direction is clamped and succeeds: 13 ends at 3.
    EXPECT_TRUE(in->move_from_begin(13));
    EXPECT_TRUE(in->is_eos());
    // A negative offset from the beginning returns false but still leaves the reader at 0. Output
    // storages answer true in this case, as tested above.
    EXPECT_FALSE(in->move_from_begin(-1));
    EXPECT_EQ(in->position(), 0);
    // The mirror case: a positive offset from the end returns false and leaves the reader at 3.
    EXPECT_FALSE(in->move_from_end(5));
    EXPECT_EQ(in->position(), 3);
    EXPECT_TRUE(in->move_from_end(-5));
    EXPECT_EQ(in->position(), 0);
    EXPECT_TRUE(in->move_from_end(0));
    EXPECT_EQ(in->position(), 3);
    in->destroy();
    o->destroy();
    EXPECT_EQ(m.live_blocks(), 0);
}

TEST(MemoryStorage, BlocksGrowAndReadersSeeLaterWrites) {
    TestManager m;
    auto* o = KEL_MemoryOutputStorage::create(m, 4);
    ASSERT_NE(o, nullptr);
    // Created before anything is written, to show that the reader follows the growth of the shared
    // blocks.
    KEL_InputStorage* early = o->create_input();
    ASSERT_NE(early, nullptr);
    EXPECT_TRUE(early->is_eos());
    const auto ten = iota_bytes(10);
    EXPECT_EQ(o->write(ten.data(), 10), 10);
    EXPECT_EQ(o->size(), 10);
    // Ten bytes in blocks of 4 need three blocks, which makes 8 live allocations in total.
    EXPECT_EQ(m.live_blocks(), 2 + 1 + 2 + 3);  // two storages, vector, count, array, blocks
    std::vector<unsigned char> got(10);
    // Asks for 20 with room for 10: this relies on the read being limited to the 10 bytes that
    // exist.
    EXPECT_EQ(early->read(got.data(), 20), 10);
    EXPECT_EQ(got, ten);
    EXPECT_EQ(early->get(), -1);
    EXPECT_EQ(m.status().ext_code(), 0u);

    // From position 10 the move is cut at the start, and the result is the distance really moved.
    EXPECT_EQ(o->move(-100), -10);
    EXPECT_EQ(o->move(8), 8);
    EXPECT_EQ(o->skip(5), 5);  // 2 over written bytes, 3 zeros appended
    EXPECT_EQ(o->size(), 13);
    o->destroy();  // the reader keeps the bytes
    early->to_begin();
    // Filled with a value that is not in the data, so the zeros checked below must have come from
    // the storage.
    got.assign(13, 0xEE);
    EXPECT_EQ(early->read(got.data(), 13), 13);
    // Index 9 was passed over by skip() and still holds its value; 10 to 12 are the appended
    // zeros.
    EXPECT_EQ(got[9], 10);
    EXPECT_EQ(got[10], 0);
    EXPECT_EQ(got[12], 0);
    early->destroy();
    EXPECT_EQ(m.live_blocks(), 0);
}

TEST(MemoryStorage, BlockSizeBelowOneIsRefused) {
    TestManager m;
    EXPECT_EQ(KEL_MemoryOutputStorage::create(m, 0), nullptr);
    EXPECT_EQ(m.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    EXPECT_STREQ(m.status().message(), "KEL_MemoryOutputStorage::initiate()");
    // An empty shared pointer stands for a missing vector.
    KEL_SharedPointer<KEL_MemoryBlockVector> none;
    m.clear_status();
    EXPECT_EQ(KEL_MemoryInputStorage::create(m, none), nullptr);
    EXPECT_STREQ(m.status().message(), "KEL_MemoryInputStorage::initiate()");
    EXPECT_STREQ(m.status().file_name(), "kel_memoryinputstorage.cpp");
    EXPECT_EQ(m.live_blocks(), 0);
}

// Every allocation of making, growing and reading a memory storage may fail: nothing leaks,
// writes come up short instead of lying, and what was written stays readable.
TEST(MemoryStorage, AllocationFailuresLeakNothingAndReportShortWrites) {
    const auto data = iota_bytes(40);
    const unsigned long clean = testing::for_each_allocation_failure([&](unsigned long) {
        TestManager m;
        auto* o = KEL_MemoryOutputStorage::create(m, 8);
        if (o == nullptr) {
            // Any error code will do, because the status depends on which allocation failed.
            EXPECT_NE(m.status().ext_code() & KEL_ERROR, 0u);
            EXPECT_EQ(m.live_blocks(), 0);
            return;
        }
        const long w = o->write(data.data(), 40);
        // Each allocation during the write is needed for a whole block of 8, so a failure cuts the
        // count at a block border: 0, 8, 16, 24, 32 or 40.
        EXPECT_EQ(w % 8, 0);
        EXPECT_EQ(o->size(), w);
        // Making the reader allocates too, so it may fail; the writer must still be released
        // without a leak.
        if (KEL_InputStorage* in = o->create_input()) {
            std::vector<unsigned char> got(40);
            EXPECT_EQ(in->read(got.data(), 40), w);
            EXPECT_EQ(std::memcmp(got.data(), data.data(), static_cast<size_t>(w)), 0);
            in->destroy();
        }
        o->destroy();
        EXPECT_EQ(m.live_blocks(), 0);
    });
    EXPECT_GT(clean, 5u);
}

}  // namespace
}  // namespace kel
