/*
 * Checks the manager through whole jobs: how failures are reported, how clear() merges statuses
 * and makes a job usable again, and what still answers when construction fails part way. The last
 * tests add source engines and look at the buffer chosen for them. Status carries over between
 * steps, so several checks need an earlier error to be still recorded, or clear() to have just
 * reset it.
 */
#include "kel/src/framework/manager/public/kel_managerimpl.h"

#include <gtest/gtest.h>

#include "kel/src/framework/buffer/public/kel_dstbufferproxy.h"
#include "kel/src/framework/buffer/public/kel_stblockdstbuffer.h"
#include "kel/src/framework/engine/public/kel_enginemonitor.h"
#include "kel/src/framework/testing/kel_pipeline_testsupport.h"

namespace kel {
namespace {

using pipeline_test::Job;
using pipeline_test::MemoryStats;
using pipeline_test::TestOps;

TEST(ManagerImpl, AllocationFailureNamesTheSizeAndKeepsTheFirstMessage) {
    Job job;
    // 1 << 41 is 2199023255552, the figure expected in the message.
    EXPECT_EQ(job.allocate(1UL << 41), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_STREQ(job.status().message(),
                 "KEL_ManagerImpl::allocate() - 2199023255552 [bytes] required.");
    // This fails too, but the status keeps its first error, so the message still names allocate()
    // and the smaller size.
    EXPECT_EQ(job.callocate(1UL << 42), nullptr);
    EXPECT_STREQ(job.status().message(),
                 "KEL_ManagerImpl::allocate() - 2199023255552 [bytes] required.");
    // False reports the earlier error. The call also empties the status, without which the next
    // failure could not record its own message.
    EXPECT_FALSE(job.clear());
    EXPECT_EQ(job.callocate(1UL << 42), nullptr);
    EXPECT_STREQ(job.status().message(),
                 "KEL_ManagerImpl::callocate() - 4398046511104 [bytes] required.");
}

TEST(ManagerImpl, PartsAndTheirDefaults) {
    Job job;
    EXPECT_EQ(job.default_block_bytes(), 4096u);
    EXPECT_FALSE(job.thread([](void*) { FAIL(); }, nullptr));
    // The int only lends a non-null address under which no engine is registered.
    int object = 0;
    EXPECT_FALSE(job.fill(reinterpret_cast<KEL_DstBuffer*>(&object)));
    EXPECT_FALSE(job.fill_skip(nullptr));
    EXPECT_EQ(job.status().ext_code(), 0u);
}

// A writer engine without output, whose destruction records a chosen status.
class Noisy : public KEL_NoOutputEngine {
public:
    explicit Noisy(KEL_Manager& manager) : KEL_NoOutputEngine(manager) { created(true); }
    bool execute() override { return false; }
    bool terminate() override {
        manager().status(code_, "Noisy::terminate()", __FILE__, __LINE__);
        return true;
    }
    unsigned int code_ = 0;
};

TEST(ManagerImpl, ClearHandsBackTheWorstOfBeforeAndDuringTeardown) {
    // The more severe status wins and a tie keeps the earlier one: a warning before and an error
    // during teardown give the error, while two warnings give the first. The result is false just
    // when the status handed back is an error.
    struct Case {
        unsigned int before;
        unsigned int during;
        unsigned int out;
        bool result;
    } cases[] = {
        {0, KEL_WARNING_IO_ERROR, KEL_WARNING_IO_ERROR, true},
        {KEL_WARNING_IO_ERROR, KEL_ERROR_IO_ERROR, KEL_ERROR_IO_ERROR, false},
        {KEL_WARNING_IO_ERROR, KEL_WARNING_INVALID_DATA, KEL_WARNING_IO_ERROR, true},
        {KEL_ERROR_INVALID_DATA, KEL_ERROR_IO_ERROR, KEL_ERROR_INVALID_DATA, false},
    };
    for (const Case& c : cases) {
        Job job;
        auto* noisy = kel_construct<Noisy>(job);
        noisy->code_ = c.during;
        ASSERT_EQ(job.add(noisy, nullptr), noisy);  // an engine without output
        job.status(c.before, "Before::f()", "f.cpp", 1);
        KEL_Status out(job);
        EXPECT_EQ(job.clear(out), c.result);
        EXPECT_EQ(out.ext_code(), c.out);
        EXPECT_EQ(job.status().ext_code(), 0u);
    }
}

TEST(ManagerImpl, AfterAnErrorNoBufferUntilClear) {
    Job job;
    KEL_DstBuffer* proxy = job.dst_buffer();
    ASSERT_NE(dynamic_cast<KEL_DstBufferProxy*>(proxy), nullptr);
    // No engine has taken this proxy, so the test releases it itself.
    EXPECT_TRUE(proxy->destroy());
    job.status(KEL_ERROR_IO_ERROR, "X::f()", "f.cpp", 1);
    EXPECT_EQ(job.dst_buffer(), nullptr);
    EXPECT_FALSE(job.clear());
    proxy = job.dst_buffer();
    ASSERT_NE(proxy, nullptr);
    EXPECT_TRUE(proxy->destroy());
}

TEST(ManagerImpl, MissingPartsAtConstructionLeaveAUsableAnswer) {
    MemoryStats::global() = {};
    // The fault comes before the job, so it is already counting when the job's constructor
    // allocates.
    for (unsigned long fail = 1; fail <= 3; ++fail) {
        testing::AllocationFault fault(fail);
        Job job;
        // 1: no error handler, 2: no workflow, 3: no relation.
        EXPECT_EQ(job.status().ext_code(), KEL_ERROR_NOT_ENOUGH_MEMORY) << fail;
        if (fail == 1) {
            EXPECT_STREQ(job.status().message(), "KEL_ManagerImpl::KEL_ManagerImpl()");
            // Without an error handler, clearing does not bring the status back to 0; the memory
            // error is still reported.
            job.clear_status();
            EXPECT_EQ(job.status().ext_code(), KEL_ERROR_NOT_ENOUGH_MEMORY);
        }
        // The block size comes from the workflow, so it is 0 only when that part is the missing
        // one.
        EXPECT_EQ(job.default_block_bytes(), fail == 2 ? 0u : 4096u);
        EXPECT_FALSE(job.fill(nullptr));
        EXPECT_EQ(job.add(nullptr, nullptr), nullptr);
        EXPECT_FALSE(job.end(nullptr));
        EXPECT_FALSE(job.clear());
    }
    EXPECT_EQ(MemoryStats::global().blocks, 0);
}

TEST(BlockWorkflow, BufferCapacityFollowsTheOutput) {
    Job job;
    TestOps ops(job);
    std::vector<unsigned char> data;
    // Raw output gets exactly its plane, 1000 rows of 3000 bytes. For JPEG the buffer has the
    // capacity that create() gives when it is passed none.
    struct Case {
        std::uint64_t width, height;
        const KEL_EncodeType* encode;
        unsigned long capacity;
    } cases[] = {
        {1000, 1000, KEL_EncodeType::raw(), 3000000UL},
        {1000, 1000, KEL_EncodeType::jpeg(), 0x800000000UL},
    };
    for (const Case& c : cases) {
        KEL_Header header(job);
        pipeline_test::raw_header(header, c.width, c.height, 3);
        header.encode_type(c.encode);
        KEL_Engine* source = ops.source(header, &data, 16);
        ASSERT_NE(source, nullptr);
        KEL_SrcBuffer* reader = source->src_buffer();
        auto* proxy = dynamic_cast<KEL_DstBufferProxy*>(KEL_EngineMonitor::prev_dst_buf(reader));
        ASSERT_NE(proxy, nullptr);
        EXPECT_EQ(proxy->entity()->capacity(), c.capacity);
        EXPECT_TRUE(reader->destroy());
        EXPECT_TRUE(job.clear());
    }
}

TEST(BlockWorkflow, PlaneBytesOfNothingOrTooMuchIsZero) {
    Job job;
    EXPECT_EQ(KEL_WorkflowImpl::plane_bytes(nullptr), 0u);
    KEL_Header header(job);
    // At 3 bytes a pixel the plane would be 3 * 2^80 bytes, far past 64 bits, so plane_bytes()
    // gives 0 and the source is refused.
    pipeline_test::raw_header(header, 1UL << 40, 1UL << 40, 3);
    std::vector<unsigned char> data;
    TestOps ops(job);
    EXPECT_EQ(ops.source(header, &data, 16), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_NOT_SUPPORTED);
    EXPECT_STREQ(job.status().message(), "KEL_BlockWorkflow::create_dst_buffer()");
}

}  // namespace
}  // namespace kel
