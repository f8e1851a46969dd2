/*
 * Checks frame_erasing::frame_band, which paints the margins of a page and a band across its
 * middle, in three ways: against a NumPy run, against a row list worked out by hand, and with
 * allocations made to fail. Each test makes a random Picture, sends it through the local
 * frame_band helper and compares the drained bytes. The helper and the NumPy call both fix the
 * paint value at 255, so the two must change together.
 */
#include "kel/src/core/paintframe/testing/kel_frameerasing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kel/src/core/crop/testing/kel_croptestchain.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/testing/kel_allocationfault.h"

namespace kel {
namespace {

using crop_test::Job;
using crop_test::Picture;

// When the source could not be made, null goes to drain in place of the engine, and the allocation
// test reads that outcome from the Output's status.
crop_test::Output frame_band(Job& job, const Picture& p, unsigned long margin_h,
                             unsigned long margin_v, unsigned long inner) {
    KEL_Engine* page = crop_test::source(job, p);
    return crop_test::drain(
        job, page != nullptr ? frame_erasing::frame_band(job, page, margin_h, margin_v, inner, 255)
                             : nullptr);
}

std::vector<unsigned char> numpy_frame_band(const Picture& p, unsigned long margin_h,
                                            unsigned long margin_v, unsigned long inner) {
    const std::string in = crop_test::scratch("band.in");
    const std::string expected = crop_test::scratch("band.expected");
    crop_test::write_file(in, p.samples);
    std::vector<std::string> args = {"frameband", in, expected};
    // Channels and bits are widened because a braced list in a range-for must hold a single type.
    // The script takes the values by position, so their order matters.
    for (unsigned long v : {p.width, p.height, std::uint64_t{p.channels}, std::uint64_t{p.bits},
                            margin_h, margin_v, inner, 255ul}) {
        args.push_back(std::to_string(v));
    }
    crop_test::numpy(args);
    return crop_test::read_file(expected);
}

TEST(FrameErasing, FrameAndBandMatchNumpy) {
    struct Case {
        std::uint64_t w, h;
        std::uint16_t bits, c;
        unsigned long margin_h, margin_v, inner;
    };
    const Case cases[] = {
        {77, 41, 1, 1, 5, 3, 7},  // 1-bit page
        {53, 37, 8, 3, 4, 2, 5},  // RGB page of odd height
        {50, 20, 8, 1, 0, 0, 4},  // the band only
        {16, 9, 1, 1, 3, 0, 0},   // the sides only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " bits " << c.bits);
        const Picture p =
            crop_test::random_picture(c.w, c.h, c.bits, c.c, KEL_DataType::u_integer_id, 5);
        Job job;
        const auto out = frame_band(job, p, c.margin_h, c.margin_v, c.inner);
        ASSERT_EQ(out.status, 0u) << out.message;
        EXPECT_EQ(out.height, c.h);
        EXPECT_EQ(out.bytes, numpy_frame_band(p, c.margin_h, c.margin_v, c.inner));
    }
}

// Pins down how an odd band is split: 5 rows put 2 above the middle and 3 below it.
TEST(FrameErasing, BandOfFiveRowsOnA101RowPage) {
    Picture p = crop_test::random_picture(9, 101, 8, 1, KEL_DataType::u_integer_id, 8);
    for (unsigned char& b : p.samples) {
        b = static_cast<unsigned char>(b % 255);  // 255 only where painted
    }
    Job job;
    const auto out = frame_band(job, p, 0, 0, 5);
    // The loop below indexes 9 bytes for each of 101 rows, so a short output has to stop the test
    // here.
    ASSERT_EQ(out.bytes.size(), p.samples.size());
    std::vector<int> painted;
    for (int row = 0; row < 101; ++row) {
        bool all = true;
        for (int x = 0; x < 9; ++x) {
            all = all && out.bytes[9 * row + x] == 255;
        }
        if (all) {
            painted.push_back(row);
        }
    }
    // Rows 48 and 49 end the upper half (50 rows), 50 to 52 begin the lower half (51 rows).
    EXPECT_EQ(painted, (std::vector<int>{48, 49, 50, 51, 52}));
}

TEST(FrameErasing, EveryAllocationFailureEndsCleanly) {
    const Picture p = crop_test::random_picture(40, 11, 8, 3, KEL_DataType::u_integer_id, 3);
    // An undisturbed run supplies the bytes that any surviving run must match.
    Job clean;
    const std::vector<unsigned char> expected = frame_band(clean, p, 2, 1, 3).bytes;
    long baseline = 0;
    {
        Job fresh;
        // A fresh Job holds blocks of its own, so leaks are measured against this count and not
        // against zero.
        baseline = fresh.memory_manager().live_blocks();
    }
    const unsigned long allocations = testing::for_each_allocation_failure([&](unsigned long n) {
        SCOPED_TRACE(n);
        Job job;
        const auto out = frame_band(job, p, 2, 1, 3);
        // A run may still succeed, but then its output has to be complete; the one failure
        // accepted is lack of memory.
        if (out.status == 0) {
            EXPECT_EQ(out.bytes, expected);
        } else {
            EXPECT_EQ(out.status, KEL_ERROR_NOT_ENOUGH_MEMORY);
        }
        job.clear();
        // This is an upper limit, so ending with fewer blocks than a fresh Job also passes.
        EXPECT_LE(job.memory_manager().live_blocks(), baseline);
    });
    // Keeps the test from passing when hardly any allocation was reached.
    EXPECT_GT(allocations, 10u);
}

}  // namespace
}  // namespace kel
