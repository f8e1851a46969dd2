// The job's byte queue against a plain one: rows lent in place and rows passed as output stay
// intact while pushes wrap and grow the ring, and a take of everything sees the bytes in order
// across the ring's end, also in a ring that an earlier queue left.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "FWKImageProcess/MRVSIPByteQueue.h"
#include "FWKImageProcess/MRVSIPRing.h"

namespace {

std::vector<std::uint8_t> bytes(std::uint32_t& seed, std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    return v;
}

TEST(ByteQueueTest, LentRowsSurvivePushesThatWrapAndGrowTheRing) {
    constexpr std::size_t kRow = 7;
    MRVSIPByteQueue queue(20, kRow);
    std::deque<std::uint8_t> model;
    std::vector<std::uint8_t> scratch(kRow);
    std::uint32_t seed = 5;
    for (int step = 0; step < 400; ++step) {
        // Pushes of odd sizes, now and then larger than any before, so that the ring grows.
        const std::size_t n = step % 37 == 0 ? 40 + step / 4 : 1 + step % 11;
        const auto push = bytes(seed, n);
        ASSERT_TRUE(queue.append(push.data(), push.size()));
        model.insert(model.end(), push.begin(), push.end());
        for (int k = 0; k < 3 && queue.size() >= kRow && step % 3 != 0; ++k) {
            const std::uint8_t* row = queue.take(scratch.data(), kRow);
            const std::vector<std::uint8_t> expected(model.begin(), model.begin() + kRow);
            model.erase(model.begin(), model.begin() + kRow);
            // A push while the row is lent must not touch it, even when the ring grows.
            const auto more = bytes(seed, k == 1 && step % 7 == 0 ? 50 + step : 1 + step % 5);
            ASSERT_TRUE(queue.append(more.data(), more.size()));
            model.insert(model.end(), more.begin(), more.end());
            ASSERT_EQ(std::vector<std::uint8_t>(row, row + kRow), expected) << "step " << step;
        }
        ASSERT_EQ(queue.size(), model.size());
    }
}

TEST(ByteQueueTest, PassedRowsSurvivePushesThatGrowTheRing) {
    constexpr std::size_t kRow = 6;
    MRVSIPByteQueue queue(18, kRow);
    std::deque<std::uint8_t> queued;
    std::deque<std::uint8_t> passed;
    std::uint32_t seed = 3;
    const auto push = [&](std::size_t n) {
        const auto more = bytes(seed, n);
        ASSERT_TRUE(queue.append(more.data(), more.size()));
        queued.insert(queued.end(), more.begin(), more.end());
    };
    for (int step = 0; step < 300; ++step) {
        // Now and then a push larger than any before, so that the ring grows under passed bytes.
        push(step % 29 == 0 ? 30 + step / 3 : 1 + step % 13);
        for (int k = 0; k < step % 3 && queue.size() >= kRow; ++k) {
            queue.pass(kRow);
            passed.insert(passed.end(), queued.begin(), queued.begin() + kRow);
            queued.erase(queued.begin(), queued.begin() + kRow);
        }
        ASSERT_EQ(queue.passed(), passed.size());
        if (step % 4 == 0) {
            std::span<const std::uint8_t> first, second;
            queue.takePassed(first, second);
            const std::vector<std::uint8_t> expected(passed.begin(), passed.end());
            passed.clear();
            // A push that grows the ring while the passed bytes are lent must not touch them.
            push(step % 8 == 0 ? 50 + step : 1 + step % 5);
            std::vector<std::uint8_t> got(first.begin(), first.end());
            got.insert(got.end(), second.begin(), second.end());
            ASSERT_EQ(got, expected) << "step " << step;
            queue.giveBack();
        }
        ASSERT_EQ(queue.size(), queued.size());
    }
}

// Rows produced in place and takes of everything, checked against a plain queue.
void checkRoomsInPlaceAndTakes(MRVSIPByteQueue& queue, std::size_t kRow) {
    std::deque<std::uint8_t> model;
    std::uint32_t seed = 9;
    for (int step = 0; step < 300; ++step) {
        for (int r = 0; r < step % 4; ++r) {
            const auto row = bytes(seed, kRow);
            ASSERT_TRUE(queue.reserve(kRow));
            // Whole rows taken whole: the room for the next row never wraps the ring's end.
            std::uint8_t* room = queue.reservedRoom();
            ASSERT_NE(room, nullptr) << "step " << step;
            std::copy(row.begin(), row.end(), room);
            queue.commitReserved();
            model.insert(model.end(), row.begin(), row.end());
        }
        if (step % 3 == 0) continue;
        std::span<const std::uint8_t> first, second;
        queue.takeAll(first, second);
        std::vector<std::uint8_t> got(first.begin(), first.end());
        got.insert(got.end(), second.begin(), second.end());
        ASSERT_EQ(got, std::vector<std::uint8_t>(model.begin(), model.end())) << "step " << step;
        model.clear();
        if (step % 2 == 0) queue.giveBack();
    }
}

TEST(ByteQueueTest, TakeAllAndRoomsInPlaceKeepTheOrder) {
    MRVSIPByteQueue queue = MRVSIPByteQueue::unbounded(15, 5);
    checkRoomsInPlaceAndTakes(queue, 5);
}

TEST(ByteQueueTest, RoomsInPlaceStayWholeInAKeptRingOfNoWholeRows) {
    // A ring of 333 bytes left by an earlier queue that doubled: no multiple of 5.
    { const MRVSIPRing left = MRVSIPRing::largestOf(333, 333); }
    MRVSIPByteQueue queue = MRVSIPByteQueue::unbounded(15, 5);
    queue.setGrowthCeiling(400);
    checkRoomsInPlaceAndTakes(queue, 5);
}

}  // namespace
