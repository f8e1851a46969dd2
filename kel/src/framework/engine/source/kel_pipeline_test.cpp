// Whole chains on the standard manager: data integrity, memory held, teardown and failures.

#include <gtest/gtest.h>

#include <random>

#include "kel/src/framework/engine/public/kel_nop.h"
#include "kel/src/framework/engine/public/kel_rewriteheader.h"
#include "kel/src/framework/testing/kel_pipeline_testsupport.h"

namespace kel {
namespace {

using pipeline_test::drive;
using pipeline_test::Job;
using pipeline_test::Log;
using pipeline_test::MemoryStats;
using pipeline_test::raw_header;
using pipeline_test::TestOps;

// Each byte is the low eight bits of one generator draw, so the same seed gives the same image on
// each run.
std::vector<unsigned char> random_bytes(std::mt19937& rng, std::size_t n) {
    std::vector<unsigned char> bytes(n);
    for (auto& b : bytes) {
        b = static_cast<unsigned char>(rng());
    }
    return bytes;
}

// One link after previous: a pass-through, or a relabelling as a gray image of the same rows.
KEL_Engine* link(KEL_Manager& job, KEL_Engine* previous, bool rewrite) {
    if (!rewrite) {
        KEL_Nop* op = KEL_Nop::create(job);
        if (op == nullptr) {
            return nullptr;
        }
        KEL_Engine* engine = op->engine(previous->header(), previous->src_buffer());
        // The operation is needed only for building. The engine it returned is used after this, so
        // it must not depend on the operation.
        op->destroy();
        return engine;
    }
    KEL_RewriteHeader* op = KEL_RewriteHeader::create(job);
    if (op == nullptr) {
        return nullptr;
    }
    KEL_Header gray(job);
    // The old row size becomes the width of a one-channel image: 12 x 6 with 3 channels turns into
    // 36 x 6 with 1 channel. Row size and total size stay the same, so the bytes can be compared
    // unchanged at the end of the chain.
    std::uint64_t row = 0;
    previous->header()->row_bytes(row);
    raw_header(gray, row, previous->header()->height, 1);
    KEL_Engine* engine = op->engine(previous, gray);
    op->destroy();
    return engine;
}

TEST(Pipeline, RandomChainsPassEveryByteAndHoldBoundedMemory) {
    // The fixed seed makes a failing round repeatable. Adding, removing or reordering a draw
    // changes the rounds that follow.
    std::mt19937 rng(20261216);
    for (int round = 0; round < 150; ++round) {
        const std::uint64_t width = 1 + rng() % 150;
        const std::uint64_t height = 1 + rng() % 30;
        const std::uint16_t channels = static_cast<std::uint16_t>(1 + rng() % 4);
        const unsigned long row = width * channels;
        const unsigned long plane = row * height;
        const std::vector<unsigned char> image = random_bytes(rng, plane);
        // A block is 1 byte up to twice a row plus 5, cut to the plane, so it can be smaller than
        // a row, end inside one or span several. With width 10 and 3 channels a row is 30 bytes
        // and the draw gives 1 to 65.
        auto block = [&] { return std::min<unsigned long>(plane, 1 + rng() % (2 * row + 5)); };
        const unsigned long writer_block = block();
        const unsigned long reader_block = block();
        const bool copy = rng() % 2 == 0;
        const int links = static_cast<int>(rng() % 6);
        SCOPED_TRACE(::testing::Message()
                     << "round " << round << ": " << width << "x" << height << "x" << channels
                     << " W=" << writer_block << " R=" << reader_block << " links=" << links
                     << (copy ? " copying" : " in place"));

        // Reset before the job exists, so the counts read later belong to this round alone.
        MemoryStats::global() = {};
        std::vector<unsigned char> out;
        {
            Job job;
            TestOps ops(job);
            KEL_Header header(job);
            raw_header(header, width, height, channels);
            KEL_Engine* last = ops.source(header, &image, writer_block);
            for (int i = 0; i < links && last != nullptr; ++i) {
                last = link(job, last, rng() % 2 == 0);
            }
            ASSERT_NE(last, nullptr);
            KEL_Engine* sink = ops.sink(last, reader_block, copy, &out);
            ASSERT_NE(sink, nullptr);
            // What building the chain holds is taken off the peak below, so the bound covers what
            // running it adds.
            const unsigned long built = MemoryStats::global().bytes;
            drive(sink);
            EXPECT_EQ(job.status().ext_code(), 0u) << job.status().message();
            EXPECT_EQ(out, image);
            // Each link holds a few memory blocks (M <= W + R), a temporary and a spare block,
            // whatever the image height.
            const unsigned long largest = std::max({writer_block, reader_block, row});
            // The factor 2 * largest stands for W + R, which cannot exceed it. With 2 links, W =
            // 40, R = 50 and a row of 30, the limit is 3 * 6 * 2 * 50 = 1800 bytes; the height is
            // not a factor.
            EXPECT_LE(MemoryStats::global().peak - built, (links + 1) * 6 * 2 * largest);
            EXPECT_TRUE(job.clear());
        }
        // The job has been destroyed at this point, so a block still counted is a leak.
        EXPECT_EQ(MemoryStats::global().blocks, 0);
    }
}

// Images of 1,200 and 1,200,000 bytes go through the same chain. Equal peaks mean that no link
// buffers in proportion to the height.
TEST(Pipeline, SingleReaderMemoryDoesNotGrowWithTheImageHeight) {
    unsigned long peak[2] = {};
    const std::uint64_t heights[2] = {4, 4000};
    for (int i = 0; i < 2; ++i) {
        MemoryStats::global() = {};
        std::vector<unsigned char> image(300 * heights[i], 0x5A);
        std::vector<unsigned char> out;
        {
            Job job;
            TestOps ops(job);
            KEL_Header header(job);
            raw_header(header, 100, heights[i], 3);
            KEL_Engine* last = ops.source(header, &image, 300);
            for (int k = 0; k < 4; ++k) {
                // Even k adds a pass-through and odd k a relabelling, so both kinds feed each
                // other.
                last = link(job, last, k % 2 == 1);
            }
            KEL_Engine* sink = ops.sink(last, 0, false, &out);
            ASSERT_NE(sink, nullptr);
            drive(sink);
            EXPECT_EQ(out, image);
            job.clear();
        }
        peak[i] = MemoryStats::global().peak;
    }
    EXPECT_EQ(peak[0], peak[1]);
}

// Fixture with a 10 x 8 one-channel image and a log in which engines leave their names as they are
// torn down, so tests can compare the order. log_ is declared before job_ and therefore destroyed
// after it, which keeps it valid for engines that go down with the job.
class Teardown : public ::testing::Test {
protected:
    void SetUp() override {
        raw_header(header_, 10, 8, 1);
        image_.resize(80);
        for (unsigned i = 0; i < image_.size(); ++i) {
            // 7 shares no factor with 256, so the 80 bytes are all different and a misplaced or
            // repeated row cannot compare equal. Row 1 starts with 70.
            image_[i] = static_cast<unsigned char>(i * 7);
        }
    }
    void TearDown() override { job_.clear(); }

    // The range is half-open: rows(0, 3) is the first 30 bytes.
    std::vector<unsigned char> rows(unsigned from, unsigned to) const {
        return {image_.begin() + from * 10, image_.begin() + to * 10};
    }

    Log log_;
    Job job_;
    // ops_ and header_ are built from job_, so they must stay below it; members are constructed in
    // the order of declaration.
    TestOps ops_{job_};
    KEL_Header header_{job_};
    std::vector<unsigned char> image_;
};

// Once the chain has run dry, the producers are already logged from the source down. The sink is
// driven by the test itself and has to survive until clear().
TEST_F(Teardown, FinishedProducersGoFromTheTopAndTheDriversEngineAtClear) {
    KEL_Engine* source = ops_.source(header_, &image_, 10, &log_);
    KEL_Engine* first = ops_.rows(source, 8, &log_, -1, "first");
    KEL_Engine* second = ops_.rows(first, 8, &log_, -1, "second");
    std::vector<unsigned char> out;
    KEL_Engine* sink = ops_.sink(second, 0, false, &out, &log_);
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(drive(sink), 8u);
    EXPECT_EQ(out, image_);
    EXPECT_EQ(log_, (Log{"source", "first", "second"}));
    KEL_Status status(job_);
    EXPECT_TRUE(job_.clear(status));
    EXPECT_EQ(log_, (Log{"source", "first", "second", "sink"}));
}

TEST_F(Teardown, SharedProducerStaysUntilItsLastReaderEnds) {
    KEL_Engine* source = ops_.source(header_, &image_, 10, &log_);
    // Both branches read the same source, one through a row engine that stops after 4 of the 8
    // rows, so the two readers end at different times.
    KEL_Vector<KEL_Engine*> branches = source->branch(2);
    ASSERT_EQ(branches.size(), 2u);
    KEL_Engine* half = ops_.rows(branches[0], 4, &log_, -1, "half");
    std::vector<unsigned char> fast_out;
    std::vector<unsigned char> slow_out;
    KEL_Engine* fast = ops_.sink(half, 0, false, &fast_out, &log_, "fast");
    KEL_Engine* slow = ops_.sink(branches[1], 0, true, &slow_out, &log_, "slow");
    ASSERT_NE(slow, nullptr);
    bool fast_more = true;
    bool slow_more = true;
    bool checked = false;
    // The fast sink gets up to three steps for one step of the slow sink, so the short branch ends
    // while the slow one still needs the source.
    while (fast_more || slow_more) {
        for (int i = 0; i < 3 && fast_more; ++i) {
            fast_more = fast->execute();
        }
        if (!fast_more && !checked) {
            // The short branch ended; the source still feeds the slow one.
            checked = true;
            EXPECT_EQ(log_, (Log{"half"}));
        }
        if (slow_more) {
            slow_more = slow->execute();
        }
    }
    EXPECT_TRUE(checked);
    EXPECT_EQ(fast_out, rows(0, 4));
    EXPECT_EQ(slow_out, image_);
    // The source goes only after its second reader has ended too. Neither sink is logged yet,
    // since the test drives both.
    EXPECT_EQ(log_, (Log{"half", "source"}));
    EXPECT_TRUE(job_.clear());
}

TEST_F(Teardown, ErrorMidChainEndsTheChainAndClearHandsItBack) {
    KEL_Engine* source = ops_.source(header_, &image_, 10, &log_);
    // The argument 3 makes this engine fail after three good rows, which is why 30 bytes arrive at
    // the sink. Its neighbours have no error of their own but end with it.
    KEL_Engine* bad = ops_.rows(source, 8, &log_, 3, "bad");
    KEL_Engine* good = ops_.rows(bad, 8, &log_, -1, "good");
    std::vector<unsigned char> out;
    KEL_Engine* sink = ops_.sink(good, 0, false, &out, &log_);
    ASSERT_NE(sink, nullptr);
    drive(sink);
    EXPECT_EQ(out, rows(0, 3));
    EXPECT_EQ(log_, (Log{"source", "bad", "good"}));
    EXPECT_EQ(job_.status().ext_code(), KEL_ERROR_INVALID_DATA);
    EXPECT_EQ(ops_.source(header_, &image_, 10), nullptr);  // nothing is built after an error

    KEL_Status status(job_);
    // clear() returns false because an error was pending, passes that error to the caller's status
    // and leaves the job's own status at zero. That reset is what allows the next chain to be
    // built.
    EXPECT_FALSE(job_.clear(status));
    EXPECT_EQ(status.ext_code(), KEL_ERROR_INVALID_DATA);
    EXPECT_STREQ(status.message(), "RowCopy::process()");
    EXPECT_EQ(job_.status().ext_code(), 0u);
    EXPECT_EQ(log_.back(), "sink");

    // The next page runs on the same manager.
    out.clear();
    KEL_Engine* again = ops_.sink(ops_.source(header_, &image_, 10), 0, false, &out);
    ASSERT_NE(again, nullptr);
    drive(again);
    EXPECT_EQ(out, image_);
}

TEST_F(Teardown, FailingSourceEndsEverythingDownstream) {
    // The last argument makes the source fail after two rows. The row engine below it is torn down
    // after it, although the row engine itself met no error.
    KEL_Engine* source = ops_.source(header_, &image_, 10, &log_, 2);
    KEL_Engine* copy = ops_.rows(source, 8, &log_, -1, "rows");
    std::vector<unsigned char> out;
    KEL_Engine* sink = ops_.sink(copy, 0, true, &out, &log_);
    ASSERT_NE(sink, nullptr);
    drive(sink);
    EXPECT_EQ(out, rows(0, 2));
    EXPECT_EQ(log_, (Log{"source", "rows"}));
    EXPECT_FALSE(job_.clear());
}

// Builds and runs a chain with a fan-out, every allocation failing in turn: whatever fails,
// nothing leaks, the memory error is the job's status, and a clean run gives every byte.
TEST(Pipeline, AllocationFailuresAnywhereLeakNothingAndKeepTheFirstError) {
    // The image has 12 * 6 * 3 = 216 bytes, fewer than 256, so each position holds a different
    // value.
    std::vector<unsigned char> image(12 * 6 * 3);
    for (unsigned i = 0; i < image.size(); ++i) {
        image[i] = static_cast<unsigned char>(i);
    }
    // A new job is made for each n, so a failure in one run leaves no state behind for the next.
    const unsigned long runs = testing::for_each_allocation_failure([&](unsigned long n) {
        MemoryStats::global() = {};
        std::vector<unsigned char> outs[2];
        unsigned int code = 0;
        {
            Job job;
            TestOps ops(job);
            KEL_Header header(job);
            raw_header(header, 12, 6, 3);
            KEL_Engine* source = ops.source(header, &image, 50);
            // A failed allocation can leave any stage null, so each stage is built only on one
            // that exists. Without branches the sinks stay null and the run goes straight to the
            // status checks.
            KEL_Engine* relabel = source != nullptr ? link(job, source, true) : nullptr;
            KEL_Vector<KEL_Engine*> branches =
                relabel != nullptr ? relabel->branch(2) : KEL_Vector<KEL_Engine*>(job);
            KEL_Engine* sinks[2] = {};
            if (branches.size() == 2) {
                // The branches differ on purpose: one copies behind a row engine, the other reads
                // in place with 20-byte blocks, so failures hit more kinds of allocation.
                KEL_Engine* rows = ops.rows(branches[0], 6);
                sinks[0] = rows != nullptr ? ops.sink(rows, 0, true, &outs[0]) : nullptr;
                sinks[1] = ops.sink(branches[1], 20, false, &outs[1]);
            }
            for (bool more = true; more;) {
                more = false;
                for (KEL_Engine* sink : sinks) {
                    // A finished sink leaves the flag as it was, so one active sink keeps the loop
                    // going. Missing sinks are skipped, and with none at all the loop ends after
                    // one pass.
                    more = sink != nullptr && sink->execute() ? true : more;
                }
            }
            code = job.status().ext_code();
            if (code != 0) {
                // A failed allocation must surface as the memory error, not as some later error
                // that follows from it. Only a run without an error has to deliver the image on
                // both branches.
                EXPECT_EQ(code, KEL_ERROR_NOT_ENOUGH_MEMORY)
                    << "failing allocation " << n << ": " << job.status().message();
            } else {
                EXPECT_EQ(outs[0], image) << n;
                EXPECT_EQ(outs[1], image) << n;
            }
            KEL_Status out(job);
            // clear() has to succeed exactly when no error was recorded, and has to hand out the
            // same code that the job showed before.
            EXPECT_EQ(job.clear(out), code == 0);
            EXPECT_EQ(out.ext_code(), code);
        }
        EXPECT_EQ(MemoryStats::global().blocks, 0) << "failing allocation " << n;
    });
    // A low count would mean that few allocations were tried, and the checks above would then
    // prove little.
    EXPECT_GT(runs, 40u);
}

}  // namespace
}  // namespace kel
