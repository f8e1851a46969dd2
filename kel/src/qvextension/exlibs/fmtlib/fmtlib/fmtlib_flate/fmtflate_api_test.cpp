/*
 * Exercises the deflate context through its public calls, with an allocator that counts the blocks
 * still held. The fixture creates a kit for each test and destroys it afterwards, and the count
 * must then be zero, so leaks show up in each fixture test. The tests cover the order of calls,
 * refused descriptors, the sticky first error, failing allocations, the trace switch and the hex
 * dump.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_flate/fmtflate.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"

namespace {

using fmtlib_testing::CountingAllocator;

class FmtFlateTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit_ = FmtFlateCreate(7, &alloc_.record);
        ASSERT_NE(kit_, nullptr);
    }
    void TearDown() override {
        // Tests may leave a stream running, because FmtFlateDestroy ends it before it frees the
        // kit.
        EXPECT_EQ(FmtFlateDestroy(kit_), 0);
        EXPECT_EQ(alloc_.live, 0);
    }
    int add(std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out, int finish,
            FmtFlateData* produced = nullptr) {
        FmtFlateData i{in.data(), in.size(), in.size()};
        FmtFlateData o{out.data(), out.size(), 0};
        const int r = FmtFlateAdd(kit_, &i, &o, finish);
        // The descriptor is local, so the caller gets a copy to read the produced length from.
        if (produced != nullptr) *produced = o;
        return r;
    }

    CountingAllocator alloc_;
    FmtFlateKit* kit_ = nullptr;
};

TEST_F(FmtFlateTest, StateTableRefusesCallsOutOfOrder) {
    std::vector<std::uint8_t> in(16, 'a'), out(256);
    EXPECT_EQ(add(in, out, 0), -1);  // not started
    // An add in the wrong state reports the argument code, while an end in the wrong state reports
    // FMTFLATE_ERR_STATE.
    EXPECT_EQ(FmtFlateGetError(kit_), FMTFLATE_ERR_ADD_ARGUMENT);

    ASSERT_EQ(FmtFlateStart(kit_, 9), 0);
    EXPECT_EQ(FmtFlateGetError(kit_), 0);
    EXPECT_EQ(FmtFlateEnd(kit_), -1);  // not finished
    EXPECT_EQ(FmtFlateGetError(kit_), FMTFLATE_ERR_STATE);

    // Starting again is enough to clear the recorded error and the unfinished stream.
    ASSERT_EQ(FmtFlateStart(kit_, 9), 0);
    ASSERT_EQ(add(in, out, 0), 0);
    ASSERT_EQ(add(in, out, 1), 0);
    EXPECT_EQ(kit_->state, FMTFLATE_STATE_FINISHED);
    EXPECT_EQ(add(in, out, 0), -1);  // nothing after the finish
    // A finished stream still holds zlib memory until it is ended or cancelled.
    ASSERT_EQ(FmtFlateCancel(kit_), 0);

    ASSERT_EQ(FmtFlateStart(kit_, 9), 0);
    ASSERT_EQ(add(in, out, 1), 0);
    ASSERT_EQ(FmtFlateEnd(kit_), 0);
    EXPECT_EQ(FmtFlateGetError(kit_), 0);
    EXPECT_EQ(FmtFlateEnd(kit_), -1);  // a second end without a new stream
    EXPECT_EQ(FmtFlateGetError(kit_), FMTFLATE_ERR_STATE);
}

TEST_F(FmtFlateTest, NullDescriptorsAreRefused) {
    // The stream is started first, so that the refusals below come from the descriptors and not
    // from the state.
    ASSERT_EQ(FmtFlateStart(kit_, 9), 0);
    std::uint8_t byte = 0;
    // The last descriptor claims 2 bytes to compress with only 1 available.
    FmtFlateData good{&byte, 1, 1}, no_ptr{nullptr, 1, 1}, too_long{&byte, 1, 2};
    EXPECT_EQ(FmtFlateAdd(kit_, nullptr, &good, 0), -1);
    EXPECT_EQ(FmtFlateAdd(kit_, &no_ptr, &good, 0), -1);
    EXPECT_EQ(FmtFlateAdd(kit_, &good, nullptr, 0), -1);
    EXPECT_EQ(FmtFlateAdd(kit_, &good, &no_ptr, 0), -1);
    EXPECT_EQ(FmtFlateAdd(kit_, &too_long, &good, 0), -1);
    EXPECT_EQ(FmtFlateGetError(kit_), FMTFLATE_ERR_ADD_ARGUMENT);
    EXPECT_EQ(FmtFlateAdd(nullptr, &good, &good, 0), -1);
}

TEST_F(FmtFlateTest, FinishAfterAnErrorDoesNotCallZlibAndTheFirstErrorSticks) {
    ASSERT_EQ(FmtFlateStart(kit_, 9), 0);
    std::vector<std::uint8_t> in = fmtlib_testing::random_bytes(10240, 1), big(20000);
    std::uint8_t none = 0;
    // The output pointer is valid and only its size is 0, so the argument check passes and the
    // failure comes from deflate.
    FmtFlateData i{in.data(), in.size(), in.size()}, no_room{&none, 0, 0};
    EXPECT_EQ(FmtFlateAdd(kit_, &i, &no_room, 0), -1);  // deflate refuses: no room at all
    EXPECT_EQ(FmtFlateGetError(kit_), FMTFLATE_ERR_DEFLATE);

    // Unchanged totals after the next add show that zlib consumed and produced nothing. The 20000
    // bytes of room are ample for 10240 bytes of input, so lack of space cannot explain that
    // refusal.
    const uLong total_in = kit_->z.total_in, total_out = kit_->z.total_out;
    FmtFlateData produced{};
    EXPECT_EQ(add(in, big, 1, &produced), -1);
    // FmtFlateAdd clears the length before it tries to compress, so a failed call reports no
    // output.
    EXPECT_EQ(produced.len, 0u);
    EXPECT_EQ(kit_->z.total_in, total_in);
    EXPECT_EQ(kit_->z.total_out, total_out);
    EXPECT_EQ(FmtFlateGetError(kit_), FMTFLATE_ERR_DEFLATE);

    ASSERT_EQ(FmtFlateCancel(kit_), 0);
    EXPECT_EQ(FmtFlateGetError(kit_), 0);
}

TEST_F(FmtFlateTest, ZlibMemoryComesFromTheAllocatorAndIsGivenBack) {
    ASSERT_EQ(alloc_.live, 1);  // the context
    ASSERT_EQ(FmtFlateStart(kit_, 9), 0);
    // The exact number of blocks is zlib's affair; the test only needs more than the context and
    // the same number after a restart.
    const long running = alloc_.live;
    EXPECT_GT(running, 1);
    ASSERT_EQ(FmtFlateStart(kit_, 9), 0);  // a restart frees the earlier stream
    EXPECT_EQ(alloc_.live, running);
    std::vector<std::uint8_t> in(100, 'x'), out(256);
    ASSERT_EQ(add(in, out, 1), 0);
    ASSERT_EQ(FmtFlateEnd(kit_), 0);
    // Ending the stream returns zlib's blocks and leaves the context alone.
    EXPECT_EQ(alloc_.live, 1);
    ASSERT_EQ(FmtFlateStart(kit_, 9), 0);  // destroyed while running: TearDown counts 0
}

TEST(FmtFlateAlloc, FailedZlibAllocationGivesError11) {
    CountingAllocator alloc;
    // Creation succeeds with the one allowed block, so the failure falls in FmtFlateStart, when
    // zlib asks for memory.
    alloc.fail_after = 1;  // the context only
    FmtFlateKit* kit = FmtFlateCreate(7, &alloc.record);
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(FmtFlateStart(kit, 9), -1);
    EXPECT_EQ(FmtFlateGetError(kit), FMTFLATE_ERR_ALLOC);
    // A kit whose start failed must still be destroyed, and doing so leaves no block behind.
    EXPECT_EQ(FmtFlateDestroy(kit), 0);
    EXPECT_EQ(alloc.live, 0);

    // Now the context itself cannot be allocated, so there is no kit to ask for an error and null
    // is the only sign.
    alloc.fail_after = 0;
    EXPECT_EQ(FmtFlateCreate(7, &alloc.record), nullptr);
    EXPECT_EQ(FmtFlateCreate(7, nullptr), nullptr);
}

TEST_F(FmtFlateTest, TraceIsSilentAtTheInitialSwitchAndWritesWithBit2) {
    ASSERT_EQ(fmtflate_dbg, 1);
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(FmtFlateStart(kit_, 9), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    fmtflate_dbg = 4;
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(FmtFlateCancel(kit_), 0);
    ASSERT_EQ(FmtFlateStart(kit_, 6), 0);
    const std::string trace = ::testing::internal::GetCapturedStderr();
    // The switch is shared by the whole process, so it is put back before the trace is examined.
    fmtflate_dbg = 1;
    EXPECT_NE(trace.find("<FMTFLATE> comp_level=6\n"), std::string::npos);
    // State 2 is FMTFLATE_STATE_STARTED, reached by the start above.
    EXPECT_NE(trace.find("<FMTFLATE> NewState:2\n"), std::string::npos);
}

TEST(FmtFlateDump, SixteenBytesALine) {
    // Seventeen bytes are one more than a line holds, so the last one must open a second line.
    std::vector<std::uint8_t> bytes(17);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
    ::testing::internal::CaptureStdout();
    FmtFlateDumpBuffer(bytes.data(), bytes.size());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "\n00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \n10 \n");
}

}  // namespace
