/*
 * Runs small engine chains inside a job and checks the bytes that arrive, the recorded status and
 * the order of teardown. A typical chain is source, rows, sink: executing the sink pulls data
 * through the engines before it. Engines registered with the job are removed by clear(), while
 * readers, buffers and engines that never got that far must be destroyed by the test itself. The
 * fixture counts memory blocks after each test, so a forgotten object makes it fail.
 */
#include "kel/src/framework/engine/public/kel_engine.h"

#include <gtest/gtest.h>

#include <cstring>

#include "kel/src/framework/buffer/public/kel_dstbufferimpl.h"
#include "kel/src/framework/buffer/public/kel_dstbufferproxy.h"
#include "kel/src/framework/buffer/public/kel_stblockdstbuffer.h"
#include "kel/src/framework/engine/public/kel_enginemonitor.h"
#include "kel/src/framework/engine/public/kel_formatinfo.h"
#include "kel/src/framework/engine/public/kel_nop.h"
#include "kel/src/framework/engine/public/kel_rewriteheader.h"
#include "kel/src/framework/engine/public/kel_storageengine.h"
#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"
#include "kel/src/framework/testing/kel_pipeline_testsupport.h"

namespace kel {
namespace {

using pipeline_test::Job;
using pipeline_test::Log;
using pipeline_test::MemoryStats;
using pipeline_test::raw_header;
using pipeline_test::TestOps;

class EngineTest : public ::testing::Test {
protected:
    // The picture is 5 rows of 10 bytes, and each byte holds its own index. A byte therefore tells
    // where it came from: row 3 starts with 30.
    void SetUp() override {
        // The counters are global, so each test starts them afresh. job_ was built with the
        // fixture, before this point, and its blocks are not counted.
        MemoryStats::global() = {};
        raw_header(header_, 10, 5, 1);
        data_.resize(50);
        for (unsigned i = 0; i < data_.size(); ++i) {
            data_[i] = static_cast<unsigned char>(i);
        }
    }
    void TearDown() override {
        // The job must be emptied here, since the fixture's members are only destroyed after
        // TearDown() and the count below would still include the engines.
        job_.clear();
        // Counted from SetUp on: the job's own parts are older.
        EXPECT_EQ(MemoryStats::global().blocks, 0) << "the test left objects behind";
    }

    // The real buffer that engine writes.
    static KEL_STBlockDstBuffer* output_of_reader_of(KEL_Engine* reader_engine) {
        // Goes from the given engine's reader to the proxy that owns it and on to the proxy's
        // entity. The result is the buffer reader_engine reads from, so passing the sink gives the
        // output of the engine before it. Null if there is no reader or a buffer is of another
        // kind.
        auto* proxy =
            dynamic_cast<KEL_DstBufferProxy*>(KEL_EngineMonitor(reader_engine).prev_dst_buf());
        return proxy == nullptr ? nullptr : dynamic_cast<KEL_STBlockDstBuffer*>(proxy->entity());
    }

    // Declared first because ops_ and header_ are constructed with it; they are also destroyed
    // before it.
    Job job_;
    TestOps ops_{job_};
    KEL_Header header_{job_};
    std::vector<unsigned char> data_;
    std::vector<unsigned char> out_;
};

// Adds just an execute() that does no work, since the tests look at the rest of the engine.
class WriteProbe : public KEL_WriteEngine {
public:
    using KEL_WriteEngine::KEL_WriteEngine;
    bool execute() override { return false; }
};

class MultiProbe : public KEL_MultiInputAnalyzeEngine {
public:
    using KEL_MultiInputAnalyzeEngine::KEL_MultiInputAnalyzeEngine;
    bool execute() override { return false; }
};

TEST_F(EngineTest, NoEngineIsInitiatedAfterAnError) {
    KEL_Engine* source = ops_.source(header_, &data_, 10);
    ASSERT_NE(source, nullptr);
    KEL_SrcBuffer* reader = source->src_buffer();
    // Plants an error before any of the engines below is initiated. KEL_Engine::initiate() tests
    // the status, so they must all refuse, and the last two checks show that this first error is
    // not overwritten.
    job_.status(KEL_ERROR_IO_ERROR, "Earlier::f()", "f.cpp", 1);

    auto* nop = kel_construct<KEL_NopEngine>(job_);
    EXPECT_FALSE(nop->initiate(&header_, reader, job_.dst_buffer()));
    nop->destroy();
    auto* rows = kel_construct<pipeline_test::RowCopy>(job_);
    // The cast merely supplies a non-null pointer that is no real buffer; initiation has to stop
    // at the recorded error before using it.
    EXPECT_FALSE(rows->initiate(&header_, reader, reinterpret_cast<KEL_DstBuffer*>(reader)));
    rows->destroy();
    KEL_Nop* op = KEL_Nop::create(job_);
    EXPECT_EQ(op->engine(&header_, reader), nullptr);  // takes the reader down with it
    op->destroy();
    EXPECT_EQ(job_.status().ext_code(), KEL_ERROR_IO_ERROR);
    EXPECT_STREQ(job_.status().message(), "Earlier::f()");
}

TEST_F(EngineTest, RowEngineNeedsRawInput) {
    header_.encode_type(KEL_EncodeType::jpeg());
    KEL_Engine* source = ops_.source(header_, &data_, 10);
    ASSERT_NE(source, nullptr);
    // The source itself accepts the jpeg header; it is the row engine that refuses, as it works on
    // rows of raw data.
    EXPECT_EQ(ops_.rows(source, 5), nullptr);
    EXPECT_EQ(job_.status().ext_code(), KEL_ERROR_NOT_SUPPORTED);
    EXPECT_STREQ(job_.status().message(), "KEL_ProcessLineToLineEngine::initiate()");
}

TEST_F(EngineTest, RowEngineStopsAtItsHeightWithoutTouchingItsBuffers) {
    KEL_Engine* source = ops_.source(header_, &data_, 10);
    KEL_Engine* rows = ops_.rows(source, 3);
    KEL_Engine* sink = ops_.sink(rows, 0, false, &out_);
    ASSERT_NE(sink, nullptr);
    KEL_STBlockDstBuffer* input = output_of_reader_of(rows);
    KEL_STBlockDstBuffer* output = output_of_reader_of(sink);
    // The row engine has a height of 3 while the input has 5 rows. Three steps move 3 * 10 = 30
    // bytes on each side.
    for (int step = 0; step < 3; ++step) {
        EXPECT_TRUE(rows->execute());
    }
    EXPECT_EQ(input->written(), 30u);
    // The fourth step fails although the source still has 20 bytes. Both counters stay at 30 and
    // the output is back at ready, so no block was fetched on either side.
    EXPECT_FALSE(rows->execute());
    EXPECT_EQ(input->written(), 30u);
    EXPECT_EQ(output->written(), 30u);
    EXPECT_EQ(output->state(), KEL_DstBufferBase::ready);
}

TEST_F(EngineTest, FailingRowIsReleasedEmptyAndEndsTheStep) {
    KEL_Engine* source = ops_.source(header_, &data_, 10);
    // The last argument selects the row that fails, counted from 0: row 0 goes through and row 1
    // does not.
    KEL_Engine* rows = ops_.rows(source, 5, nullptr, 1);
    KEL_Engine* sink = ops_.sink(rows, 0, false, &out_);
    ASSERT_NE(sink, nullptr);
    KEL_STBlockDstBuffer* output = output_of_reader_of(sink);
    EXPECT_TRUE(rows->execute());
    EXPECT_FALSE(rows->execute());
    // Only row 0 is counted. The block taken for row 1 was given back with no bytes in it, which
    // is why the state is ready again.
    EXPECT_EQ(output->written(), 10u);
    EXPECT_EQ(output->state(), KEL_DstBufferBase::ready);
    EXPECT_STREQ(job_.status().message(), "RowCopy::process()");
}

TEST_F(EngineTest, SeveralInputsNeedOneSourcePerHeader) {
    KEL_Engine* source = ops_.source(header_, &data_, 10);
    KEL_SrcBuffer* reader = source->src_buffer();
    KEL_Vector<const KEL_Header*> headers(job_);
    KEL_Vector<KEL_SrcBuffer*> srcs(job_);
    auto* multi = kel_construct<MultiProbe>(job_);
    EXPECT_FALSE(multi->initiate(headers, srcs));  // empty
    EXPECT_STREQ(job_.status().message(), "KEL_NBuffersInputEngine::initiate()");
    headers.push_back(&header_);
    headers.push_back(&header_);
    srcs.push_back(reader);
    // Clearing the status makes sure that the code checked below comes from this call, which
    // passes two headers but one source.
    job_.clear_status();
    EXPECT_FALSE(multi->initiate(headers, srcs));
    EXPECT_EQ(job_.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    // The same reader is listed twice just to make the lengths match. This works because multi is
    // never marked as created and so leaves the reader for the test to destroy once.
    srcs.push_back(reader);
    job_.clear_status();
    ASSERT_TRUE(multi->initiate(headers, srcs));
    ASSERT_EQ(multi->src_size(), 2u);
    EXPECT_NE(multi->src_hdr(1), &header_);  // an own copy
    EXPECT_EQ(*multi->src_hdr(1), header_);
    EXPECT_TRUE(multi->destroy());  // not created: the reader stays with us
    EXPECT_TRUE(reader->destroy());
}

TEST_F(EngineTest, OutputOfAnEngineWithoutOneIsAnInvalidOperation) {
    auto* write = kel_construct<WriteProbe>(job_);
    EXPECT_EQ(write->header(), nullptr);
    EXPECT_STREQ(job_.status().message(), "KEL_NoOutputEngine::header()");
    // A failed branch() shows as an empty list, not as a null pointer.
    EXPECT_TRUE(write->branch(2).empty());
    EXPECT_EQ(write->src_buffer(), nullptr);
    EXPECT_FALSE(write->skip());
    EXPECT_EQ(job_.status().ext_code(), KEL_ERROR_INVALID_OPERATION);
    // The probe derives from KEL_WriteEngine, so it counts as a write engine and, through the
    // second base, as a buffer input engine. It was never initiated, hence the null reader below.
    KEL_EngineMonitor monitor(write);
    EXPECT_TRUE(monitor.is_write_engine());
    EXPECT_TRUE(monitor.is_buffer_input_engine());
    EXPECT_FALSE(monitor.is_buffer_output_engine());
    EXPECT_FALSE(monitor.is_process_engine());
    EXPECT_EQ(monitor.src_buf(), nullptr);
    // A monitor without an engine answers false instead of failing.
    EXPECT_FALSE(KEL_EngineMonitor(nullptr).is_write_engine());
    EXPECT_TRUE(write->destroy());
}

TEST_F(EngineTest, BranchGivesPassThroughEnginesOverOneOutput) {
    KEL_Engine* source = ops_.source(header_, &data_, 10);
    KEL_Vector<KEL_Engine*> branches = source->branch(3);
    ASSERT_EQ(branches.size(), 3u);
    std::vector<unsigned char> outs[3];
    KEL_Engine* sinks[3];
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(KEL_EngineMonitor(branches[i]).is_process_engine());
        EXPECT_EQ(*branches[i]->header(), header_);
        // Only the middle sink copies into memory of its own, so both ways of reading run side by
        // side on one output.
        sinks[i] = ops_.sink(branches[i], 0, i == 1, &outs[i]);
        ASSERT_NE(sinks[i], nullptr);
    }
    EXPECT_EQ(source->src_buffer(), nullptr);  // readers are handed out once
    for (bool more = true; more;) {
        more = false;
        for (KEL_Engine* sink : sinks) {
            // execute() must stand on the left of ||. The other way round, one sink with more data
            // would keep the sinks after it from taking their step in that round.
            more = sink->execute() || more;
        }
    }
    for (const auto& out : outs) {
        EXPECT_EQ(out, data_);
    }
}

TEST_F(EngineTest, RewriteHeaderRelabelsAndSetsRowBlocks) {
    KEL_RewriteHeader* op = KEL_RewriteHeader::create(job_);
    KEL_Header relabel(job_);
    EXPECT_EQ(op->engine(nullptr, relabel), nullptr);
    EXPECT_EQ(job_.status().ext_code(), 0x80800000u);
    EXPECT_STREQ(job_.status().message(), "KEL_RewriteHeader::engine()");
    job_.clear_status();

    raw_header(header_, 100, 5, 1);
    data_.assign(500, 7);
    KEL_Engine* source = ops_.source(header_, &data_, 30);
    // 800 pixels of 1 bit take 100 bytes, the same row size as before. The 500 bytes still make 5
    // rows under the new description.
    raw_header(relabel, 800, 5, 1);
    relabel.bits = 1;
    KEL_Engine* rewrite = op->engine(source, relabel);
    op->destroy();
    ASSERT_NE(rewrite, nullptr);
    EXPECT_EQ(rewrite->header()->width, 800u);
    EXPECT_EQ(rewrite->header()->bits, 1u);
    KEL_SrcBuffer* reader = KEL_EngineMonitor(rewrite).src_buf();
    // The block size comes from the new header's row, 800 / 8 = 100, and replaces the 30 passed to
    // ops_.source().
    EXPECT_EQ(reader->block_bytes(), 100u);
    KEL_Engine* sink = ops_.sink(rewrite, 0, false, &out_);
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(KEL_EngineMonitor(sink).src_buf()->block_bytes(), 100u);
    pipeline_test::drive(sink);
    EXPECT_EQ(out_, data_);
}

TEST_F(EngineTest, FailedInitiationInsideAnOperationLeavesNothingBehind) {
    KEL_Engine* source = ops_.source(header_, &data_, 10);
    KEL_Nop* op = KEL_Nop::create(job_);
    // The null header makes the engine's initiation fail after the reader has been handed over, so
    // the operation has to destroy the reader.
    EXPECT_EQ(op->engine(nullptr, source->src_buffer()), nullptr);
    op->destroy();
    EXPECT_STREQ(job_.status().message(), "KEL_BufferOutputEngine::initiate()");
    // The source gave its readers out once and does not do so again, even though that reader is
    // gone. The status still holds the first error.
    EXPECT_EQ(source->src_buffer(), nullptr);
    EXPECT_EQ(job_.status().ext_code(), KEL_ERROR_INVALID_PARAM);
}

TEST_F(EngineTest, SkipThatFailsEndsOnlyThatEngine) {
    Log log;
    KEL_Engine* source = ops_.source(header_, &data_, 10, &log);
    KEL_Engine* rows = ops_.rows(source, 1, &log);
    KEL_Engine* sink = ops_.sink(rows, 0, false, &out_, &log);
    ASSERT_NE(sink, nullptr);
    KEL_DstBuffer* rows_output = KEL_EngineMonitor(sink).prev_dst_buf();
    // The row engine is one row high, so the first request uses it up. The second fails and tears
    // down that engine alone: only its name is logged and its buffer is no longer known to the
    // job.
    EXPECT_TRUE(job_.fill_skip(rows_output));
    EXPECT_FALSE(job_.fill_skip(rows_output));
    EXPECT_EQ(log, (Log{"rows"}));
    EXPECT_EQ(job_.find(rows_output), nullptr);
    EXPECT_TRUE(job_.clear());
    // The sink goes before the source, both only when the job is cleared.
    EXPECT_EQ(log, (Log{"rows", "sink", "source"}));
}

// Copies rows and can drop one instead.
class SkippingRows : public KEL_ProcessLineToLineWSEngine {
public:
    using KEL_ProcessLineToLineWSEngine::KEL_ProcessLineToLineWSEngine;
    // Logging from the destructor lets a test see the moment of teardown.
    ~SkippingRows() override {
        if (log != nullptr) {
            log->push_back("rows");
        }
    }
    bool process(const unsigned char* src_row, unsigned char* dst_row) override {
        // The width serves as a byte count, which fits the 10-byte rows used here.
        std::memcpy(dst_row, src_row, output_header().width);
        return true;
    }

    Log* log = nullptr;
};

TEST_F(EngineTest, SkippedRowsNeverEnterTheStream) {
    KEL_Engine* source = ops_.source(header_, &data_, 10);
    KEL_SrcBuffer* reader = source->src_buffer();
    KEL_DstBuffer* dst = job_.dst_buffer();
    auto* rows = kel_construct<SkippingRows>(job_);
    // The block size has to be set before add(), which refuses an engine whose output buffer has
    // none.
    ASSERT_TRUE(rows->initiate(&header_, reader, dst) && dst->block_bytes(10));
    // From here on the engine answers for its buffers; terminate() leaves the output alone while
    // created() is false.
    rows->created(true);
    ASSERT_EQ(job_.add(rows, dst), rows);
    KEL_Engine* sink = ops_.sink(rows, 0, false, &out_);
    ASSERT_NE(sink, nullptr);
    KEL_SrcBuffer* sink_reader = KEL_EngineMonitor(sink).src_buf();

    // Delivers row 0, bytes 0 to 9.
    EXPECT_TRUE(sink->execute());
    EXPECT_TRUE(sink_reader->skip());  // row 1 is dropped by the row engine, not produced
    EXPECT_TRUE(source->skip());       // a source that cannot skip produces row 2 instead ...
    EXPECT_TRUE(reader->skip());       // ... which the row engine's reader then passes over
    pipeline_test::drive(sink);
    // Rows 1 and 2 are missing, so bytes 0 to 9 are followed by 30 to 49: 30 of the 50 bytes.
    std::vector<unsigned char> expected(data_.begin(), data_.begin() + 10);
    expected.insert(expected.end(), data_.begin() + 30, data_.end());
    EXPECT_EQ(out_, expected);
    EXPECT_EQ(job_.status().ext_code(), 0u);
}

// Skipped bytes count towards the buffer's capacity: a writer that reaches its capacity
// through skips alone is finished and torn down by that skip, not left for a later request.
TEST_F(EngineTest, WriterThatSkipsToItsCapacityIsTornDown) {
    Log log;
    KEL_Engine* source = ops_.source(header_, &data_, 10);
    KEL_SrcBuffer* reader = source->src_buffer();
    KEL_DstBuffer* dst = job_.dst_buffer();
    auto* rows = kel_construct<SkippingRows>(job_);
    rows->log = &log;
    ASSERT_TRUE(rows->initiate(&header_, reader, dst) && dst->block_bytes(10));
    rows->created(true);
    ASSERT_EQ(job_.add(rows, dst), rows);
    // No engine takes this reader over, so the test must destroy it at the end.
    KEL_SrcBuffer* last = rows->src_buffer();
    ASSERT_NE(last, nullptr);
    // Four skips of 10 bytes reach 40 of 50, so the writer is still there afterwards. The fifth
    // reaches 50 and ends it.
    for (int row = 0; row < 4; ++row) {
        ASSERT_TRUE(last->skip()) << "row " << row;
    }
    EXPECT_TRUE(log.empty());
    ASSERT_TRUE(last->skip());
    EXPECT_EQ(log, Log{"rows"});
    // Starts at 5 so that the check below proves get() wrote the 0. Reading past the end gives
    // null and no error.
    unsigned long n = 5;
    EXPECT_EQ(last->get(&n), nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(job_.status().ext_code(), 0u);
    EXPECT_TRUE(last->destroy());
}

TEST_F(EngineTest, SingleCopyingReaderLendsItsMemoryToTheWriter) {
    for (unsigned long readers : {1UL, 2UL}) {
        auto* source = static_cast<pipeline_test::TestSource*>(ops_.source(header_, &data_, 10));
        ASSERT_NE(source, nullptr);
        // Asks the buffer for the readers directly. branch() would put a pass-through engine in
        // front of each sink and hide which memory the source writes to.
        KEL_Vector<KEL_SrcBuffer*> group =
            static_cast<KEL_DstBufferImpl*>(source->output())->src_buffer(readers);
        ASSERT_EQ(group.size(), readers);
        std::vector<unsigned char> outs[2];
        pipeline_test::TestSink* sinks[2] = {};
        for (unsigned long i = 0; i < readers; ++i) {
            sinks[i] = static_cast<pipeline_test::TestSink*>(
                ops_.sink_on(&header_, group[i], 0, true, &outs[i]));
            ASSERT_NE(sinks[i], nullptr);
        }
        ASSERT_TRUE(sinks[0]->execute());
        // One reader: produced straight into its memory. Two: into the buffer, then copied.
        EXPECT_EQ(source->last_block == sinks[0]->memory(), readers == 1);
        for (bool more = true; more;) {
            more = false;
            for (unsigned long i = 0; i < readers; ++i) {
                more = sinks[i]->execute() || more;
            }
        }
        for (unsigned long i = 0; i < readers; ++i) {
            EXPECT_EQ(outs[i], data_);
        }
        // Removes this round's engines so that the next number of readers starts with a new chain.
        EXPECT_TRUE(job_.clear());
    }
}

TEST_F(EngineTest, PassThroughRefusesAReaderBlockLargerThanItsOwnBlock) {
    KEL_Engine* source = ops_.source(header_, &data_, 10);
    KEL_Nop* op = KEL_Nop::create(job_);
    KEL_Engine* nop = op->engine(&header_, source->src_buffer());
    op->destroy();
    KEL_Engine* sink = ops_.sink(nop, 0, false, &out_);
    ASSERT_NE(sink, nullptr);
    // Changed after the pass-through sized its output by it: copying would overrun.
    ASSERT_TRUE(KEL_EngineMonitor(nop).src_buf()->block_bytes(20));
    // The reader now asks for 20 bytes per block while the output block was sized for 10, so the
    // step is refused with an error.
    EXPECT_FALSE(nop->execute());
    EXPECT_EQ(job_.status().ext_code(), KEL_ERROR_INVALID_OPERATION);
    EXPECT_STREQ(job_.status().message(), "KEL_NopEngine::execute()");
}

// Reports itself closed whatever its real state, to provoke the refusal in the read engine.
class ClosedStorage : public KEL_ByteArrayInputStorage {
public:
    using KEL_ByteArrayInputStorage::KEL_ByteArrayInputStorage;
    bool closed() const override { return true; }
};

class ReadProbe : public KEL_ReadEngine {
public:
    using KEL_ReadEngine::KEL_ReadEngine;
    bool execute() override { return false; }
};

TEST_F(EngineTest, ReadEngineNeedsAnOpenStorageAndHoldsIt) {
    auto* closed = kel_construct<ClosedStorage>(job_);
    closed->created(true);
    auto* read = kel_construct<ReadProbe>(job_);
    KEL_DstBuffer* dst = job_.dst_buffer();
    EXPECT_FALSE(read->initiate(closed, &header_, dst));
    EXPECT_STREQ(job_.status().message(), "KEL_ReadEngine::initiate()");
    EXPECT_TRUE(read->destroy());  // not created: dst stays ours
    EXPECT_TRUE(dst->destroy());
    job_.clear_status();

    KEL_ByteArrayInputStorage* open = KEL_ByteArrayInputStorage::create(job_, data_.data(), 50);
    // The first round leaves the block size unset and must fail in add(); the second sets 10 and
    // succeeds. Both use the same storage.
    for (unsigned long block : {0UL, 10UL}) {
        job_.clear_status();
        read = kel_construct<ReadProbe>(job_);
        dst = job_.dst_buffer();
        ASSERT_TRUE(read->initiate(open, &header_, dst));
        // Set before add() in both rounds, so that destroying the engine also releases dst when
        // the registration was refused.
        read->created(true);
        if (block == 0) {
            // Without a block size the real buffer is refused; nothing of it stays.
            EXPECT_EQ(job_.add(read, dst), nullptr);
        } else {
            ASSERT_TRUE(dst->block_bytes(block));
            ASSERT_EQ(job_.add(read, dst), read);
            EXPECT_TRUE(KEL_EngineMonitor(read).is_read_engine());
        }
        EXPECT_TRUE(read->destroy());  // releases dst and its hold on the storage
    }
    // Destroying both engines has neither closed nor destroyed the storage; an engine only holds
    // it, and the test ends it.
    EXPECT_FALSE(open->closed());
    EXPECT_TRUE(open->destroy());
    EXPECT_TRUE(closed->destroy());
}

// Reads a two-byte format: the letter T, then the width.
class TestInfo : public KEL_FormatInfo {
public:
    using KEL_FormatInfo::KEL_FormatInfo;
    const char* string() const override { return "test"; }
    bool load_info(KEL_InputStorage* storage) override {
        unsigned char magic[2] = {};
        // The letter is looked at only if both bytes arrived, so a short read fails as well.
        if (storage->read(magic, 2) != 2 || magic[0] != 'T') {
            return false;
        }
        width = magic[1];
        resolution().set(200, 100, KEL_ResolutionInfo::dpi);
        return true;
    }
};

TEST_F(EngineTest, FormatInfoLoadRestoresThePositionOnFailure) {
    const unsigned char bytes[] = {'x', 'T', 9, 'Q', 1};
    KEL_ByteArrayInputStorage* storage = KEL_ByteArrayInputStorage::create(job_, bytes, 5);
    TestInfo info(job_);
    EXPECT_EQ(info.resolution_info().real_x(), 0.0);
    EXPECT_EQ(info.resolution_info().unit(), KEL_ResolutionInfo::dpi);
    EXPECT_EQ(info.entity(), &info);
    EXPECT_FALSE(info.load(nullptr));
    EXPECT_STREQ(job_.status().message(), "KEL_FormatInfo::load()");
    // Steps over the 'x'. The load then reads 'T' and 9, which gives a width of 9 and leaves the
    // position at 3.
    ASSERT_TRUE(storage->move_from_begin(1));
    EXPECT_TRUE(info.load(storage));
    EXPECT_TRUE(info.loaded());
    EXPECT_EQ(info.width, 9u);
    EXPECT_EQ(info.resolution_info().real_y(), 100.0);
    EXPECT_FALSE(info.load(storage));  // 'Q' is no magic
    // A failed load also withdraws the success of the earlier one.
    EXPECT_FALSE(info.loaded());
    // The attempt read 'Q' and 1 and had reached 5; load() put the position back to where it
    // began, 3.
    EXPECT_EQ(storage->position(), 3);
    EXPECT_TRUE(storage->destroy());
}

}  // namespace
}  // namespace kel
