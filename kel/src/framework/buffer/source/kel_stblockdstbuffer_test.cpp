/*
 * Drives a KEL_STBlockDstBuffer by hand: each test sets the writer's block size W, creates one or
 * more readers, then alternates writes with reads and checks the bytes, the state and the number
 * of memory blocks still held. The writer's path is get, fill, release and finally end; a reader's
 * is get or skip, then release. Sizes are kept tiny so that block boundaries fall in the middle of
 * the data. The last two tests leave the fixture: one lets a source engine do the writing when the
 * reader asks, the other binds buffers to a job's proxy.
 */
#include "kel/src/framework/buffer/public/kel_stblockdstbuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kel/src/framework/buffer/public/kel_dstbufferproxy.h"
#include "kel/src/framework/buffer/public/kel_srcbufferimpl.h"
#include "kel/src/framework/testing/kel_pipeline_testsupport.h"

namespace kel {
// Opaque outside the device code; the test needs objects to pass by reference.
class KEL_DeviceManager {};
class KEL_DeviceContext {};

namespace {

using pipeline_test::Job;
using pipeline_test::MemoryStats;

// A buffer written by hand: no engine is registered, so a reader short of data sees the end of
// what has been written so far.
class BlockBufferTest : public ::testing::Test {
protected:
    // W is set before a reader exists, because the buffer refuses to change it afterwards. The
    // default capacity is 1 MiB, far above what these tests write, so only a test that passes its
    // own capacity meets the limit.
    void make(unsigned long w, unsigned long capacity = 1 << 20) {
        buffer_ = KEL_STBlockDstBuffer::create(job_, capacity);
        ASSERT_NE(buffer_, nullptr);
        ASSERT_TRUE(buffer_->block_bytes(w));
    }
    // The tests destroy their readers themselves, before TearDown destroys the buffer.
    KEL_SrcBuffer* reader() { return buffer_->create_src_buffer(buffer_); }
    // One complete get and release pair. The copy happens before release checks the length, so
    // bytes must not be longer than W; a shorter string leaves a partly filled block.
    void write(const std::string& bytes) {
        unsigned char* block = buffer_->get();
        ASSERT_NE(block, nullptr);
        std::memcpy(block, bytes.data(), bytes.size());
        ASSERT_TRUE(buffer_->release(bytes.size()));
    }
    // Takes without releasing: the block stays held, and the caller owes one release per
    // successful take if it wants the memory back. The bytes are copied out, so the result
    // outlives the block.
    static std::string take(KEL_SrcBuffer* reader) {
        unsigned long n = 0;
        const unsigned char* p = reader->get(&n);
        return p == nullptr ? std::string("<end>") : std::string(p, p + n);
    }
    // The buffer goes before the job it was created from. It is null in tests that make their own
    // buffers and never call make().
    void TearDown() override {
        if (buffer_ != nullptr) {
            EXPECT_TRUE(buffer_->destroy());
        }
        job_.clear();
    }

    Job job_;
    KEL_STBlockDstBuffer* buffer_ = nullptr;
};

// M equals W when both block sizes agree; otherwise it is the first multiple of R strictly above
// W. So 8/4 gives 12 and not 8, 7/3 gives 9, and 4/8 gives 8.
TEST_F(BlockBufferTest, MemoryBlockIsTheSmallestMultipleOfTheReaderBlockAboveTheWriterBlock) {
    struct Case {
        unsigned long w, r, m;
    } cases[] = {{3, 2, 4}, {8, 4, 12}, {5, 5, 5}, {4, 8, 8}, {7, 3, 9}, {1, 1, 1}};
    for (const Case& c : cases) {
        KEL_STBlockDstBuffer* buffer = KEL_STBlockDstBuffer::create(job_, 100);
        ASSERT_TRUE(buffer->block_bytes(c.w));
        ASSERT_TRUE(buffer->src_block_bytes(c.r));
        EXPECT_EQ(buffer->mem_block_bytes(), c.m) << c.w << "/" << c.r;
        EXPECT_TRUE(buffer->destroy());
    }
}

// W = 3 and R = 2 give memory blocks of 4 bytes. Since 4 is a multiple of 2, no reader block is
// ever split, while a writer block can be.
TEST_F(BlockBufferTest, WriterBlockAcrossABoundaryGoesThroughTheTemporaryBlock) {
    make(3);
    KEL_SrcBuffer* r = reader();
    ASSERT_TRUE(r->block_bytes(2));
    write("abc");
    unsigned char* second = buffer_->get();  // written = 3, one byte left in block 0
    EXPECT_EQ(buffer_->state(), KEL_DstBufferBase::holding_temporary);
    std::memcpy(second, "def", 3);
    ASSERT_TRUE(buffer_->release(3));
    // The release split "def": "d" filled the last byte of block 0 and "ef" opened block 1.
    EXPECT_EQ(buffer_->held_blocks(), 2u);
    EXPECT_EQ(take(r), "ab");
    EXPECT_EQ(take(r), "cd");
    EXPECT_EQ(take(r), "ef");
    EXPECT_EQ(take(r), "<end>");
    EXPECT_TRUE(r->destroy());
}

// With no reader size set, R follows W, so memory blocks are 4 bytes too and neither side needs a
// copy.
TEST_F(BlockBufferTest, EqualBlockSizesReadInPlace) {
    make(4);
    KEL_SrcBuffer* r = reader();
    for (const char* row : {"abcd", "efgh", "ijkl"}) {
        unsigned char* block = buffer_->get();
        EXPECT_EQ(buffer_->state(), KEL_DstBufferBase::holding);
        std::memcpy(block, row, 4);
        ASSERT_TRUE(buffer_->release(4));
        unsigned long n = 0;
        EXPECT_EQ(r->get(&n), block);  // the reader sees the writer's memory itself
        EXPECT_EQ(n, 4u);
        EXPECT_TRUE(r->release());
        // The only reader has passed the whole block, so each row starts with nothing held.
        EXPECT_EQ(buffer_->held_blocks(), 0u);
    }
    EXPECT_TRUE(r->destroy());
}

TEST_F(BlockBufferTest, DeviceVariantsServeNothingEvenWithDataWaiting) {
    make(4);
    KEL_SrcBuffer* r = reader();
    write("abcd");
    KEL_DeviceManager device;
    KEL_DeviceContext context;
    KEL_DeviceQueue* queue = nullptr;
    // A nonzero start value shows that the call itself writes the 0; the same is done again before
    // src_skip.
    unsigned long n = 7;
    EXPECT_EQ(buffer_->src_get(device, context, 0, n, &queue), nullptr);
    EXPECT_EQ(n, 0u);
    n = 7;
    EXPECT_FALSE(buffer_->src_skip(device, context, r, 0, n, &queue));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(take(r), "abcd");  // the ordinary reader path is untouched
    EXPECT_TRUE(r->destroy());
}

// A refused release leaves the block with the writer: the same get is later completed by a release
// of a legal length.
TEST_F(BlockBufferTest, ReleaseBeyondTheWriterBlockIsRefused) {
    make(4);
    KEL_SrcBuffer* r = reader();
    ASSERT_NE(buffer_->get(), nullptr);
    // One byte more than W = 4.
    EXPECT_FALSE(buffer_->release(5));
    EXPECT_EQ(job_.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    EXPECT_STREQ(job_.status().message(), "KEL_STBlockDstBuffer::release()");
    EXPECT_EQ(buffer_->written(), 0u);
    // Also from the temporary block, where an overrun would write past the next block.
    ASSERT_TRUE(buffer_->release(3));
    // 3 bytes are written, so a single byte is left in the 4-byte memory block and a full writer
    // block no longer fits in place.
    ASSERT_NE(buffer_->get(), nullptr);
    EXPECT_EQ(buffer_->state(), KEL_DstBufferBase::holding_temporary);
    EXPECT_FALSE(buffer_->release(1000));
    // The temporary block is still held after the refusal, and its 4 bytes bring the total from 3
    // to 7.
    EXPECT_TRUE(buffer_->release(4));
    EXPECT_EQ(buffer_->written(), 7u);
    EXPECT_TRUE(r->destroy());
}

// The capacity of 8 is exactly two writer blocks. The status is cleared before the later steps
// whose message is checked, so an earlier record cannot pass for the expected one.
TEST_F(BlockBufferTest, WriterAndReaderProtocolErrors) {
    make(4, 8);
    EXPECT_EQ(buffer_->get(), nullptr);  // no reader yet
    EXPECT_EQ(job_.status().ext_code(), KEL_ERROR_INVALID_OPERATION);
    EXPECT_STREQ(job_.status().message(), "KEL_STBlockDstBuffer::get()");
    job_.clear_status();
    // The failed get handed out no block, so there is nothing to release, not even 0 bytes.
    EXPECT_FALSE(buffer_->release(0));
    EXPECT_STREQ(job_.status().message(), "KEL_STBlockDstBuffer::release()");
    EXPECT_EQ(buffer_->src_buffer(), nullptr);  // readers come through a proxy

    KEL_SrcBuffer* r = reader();
    job_.clear_status();
    // Readers are created in one go: once one exists, both the single and the group form are
    // refused.
    EXPECT_EQ(buffer_->create_src_buffer(buffer_), nullptr);
    EXPECT_EQ(job_.status().ext_code(), KEL_ERROR_INVALID_OPERATION);
    EXPECT_STREQ(job_.status().message(), "KEL_DstBufferImpl::create_src_buffer()");
    EXPECT_TRUE(buffer_->create_src_buffer(buffer_, 2).empty());

    job_.clear_status();
    // Nothing has been taken yet, so the reader has no block to give back.
    EXPECT_FALSE(r->release());
    EXPECT_STREQ(job_.status().message(), "KEL_SrcBufferImpl::release()");
    EXPECT_FALSE(buffer_->block_bytes(2));  // W is fixed once readers exist
    write("abcd");
    write("efgh");
    ASSERT_NE(buffer_->get(), nullptr);  // at exactly the capacity: still served
    // Gives the block back unused; the written count stays at 8.
    ASSERT_TRUE(buffer_->release(0));
    EXPECT_EQ(take(r), "abcd");
    job_.clear_status();
    // Reading has begun with 4-byte memory blocks. The refused size changes nothing, as the next
    // take still returns 4 bytes.
    EXPECT_FALSE(r->block_bytes(8));
    EXPECT_STREQ(job_.status().message(), "KEL_SrcBufferImpl::block_bytes()");
    EXPECT_EQ(take(r), "efgh");
    EXPECT_TRUE(r->release());
    EXPECT_TRUE(r->release());
    // Two takes allow two releases; the third finds nothing held.
    EXPECT_FALSE(r->release());
    EXPECT_TRUE(r->destroy());
    job_.clear_status();
    // After its destroy the reader no longer belongs to the buffer, so ending it again is an
    // error.
    EXPECT_FALSE(buffer_->src_end(r));
    EXPECT_STREQ(job_.status().message(), "KEL_STBlockDstBuffer::src_end()");
}

// A get without a length pointer can only hand out whole blocks, as it has no way to say that one
// is short. Here 10 of 16 bytes are left, so it returns null and moves past them. Had it left them
// in place, the second get would return them with n = 10.
TEST_F(BlockBufferTest, WholeBlockReaderConsumesTheShortTailAsEnd) {
    make(16);
    KEL_SrcBuffer* r = reader();
    write("0123456789");
    buffer_->end();
    EXPECT_EQ(r->get(nullptr), nullptr);
    unsigned long n = 7;
    EXPECT_EQ(r->get(&n), nullptr);  // the 10 bytes were consumed
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(r->destroy());
}

// end() closes only the writer's side. Each reader has its own position, so the second one still
// reads from "ab" after the first has finished and been destroyed.
TEST_F(BlockBufferTest, EndedBufferRefusesTheWriterButReadersReadEverything) {
    make(2);
    KEL_Vector<KEL_SrcBuffer*> group = buffer_->create_src_buffer(buffer_, 2);
    ASSERT_EQ(group.size(), 2u);
    write("ab");
    write("cd");
    buffer_->end();
    EXPECT_EQ(buffer_->get(), nullptr);
    for (KEL_SrcBuffer* r : group) {
        EXPECT_EQ(take(r), "ab");
        EXPECT_EQ(take(r), "cd");
        EXPECT_EQ(take(r), "<end>");
        EXPECT_TRUE(r->destroy());
    }
}

// The slowest reader decides what may be freed. The fast one releases five blocks, but the slow
// one still stands at the first, so all five stay.
TEST_F(BlockBufferTest, BlocksStayUntilTheSlowestReaderReleasesThem) {
    make(4);
    KEL_Vector<KEL_SrcBuffer*> group = buffer_->create_src_buffer(buffer_, 2);
    ASSERT_EQ(group.size(), 2u);
    KEL_SrcBuffer* fast = group[0];
    KEL_SrcBuffer* slow = group[1];
    for (int i = 0; i < 5; ++i) {
        write("wxyz");
        take(fast);
        EXPECT_TRUE(fast->release());
    }
    EXPECT_EQ(buffer_->held_blocks(), 5u);
    // The slow reader moves past one block, which frees just that one.
    take(slow);
    EXPECT_TRUE(slow->release());
    EXPECT_EQ(buffer_->held_blocks(), 4u);
    EXPECT_TRUE(slow->destroy());
    EXPECT_EQ(buffer_->held_blocks(), 4u);  // freed at the next release, not at the end
    write("last");
    take(fast);
    // With the slow reader gone, only the fast one counts; it has passed all six blocks, so this
    // release frees the five still held.
    EXPECT_TRUE(fast->release());
    EXPECT_EQ(buffer_->held_blocks(), 0u);
    EXPECT_TRUE(fast->destroy());
}

// A size set through one reader holds for the whole group. It starts out as W = 6; after the
// change to 3, each writer block is read in two pieces.
TEST_F(BlockBufferTest, ReaderBlockSizeBelongsToTheBuffer) {
    make(6);
    KEL_Vector<KEL_SrcBuffer*> group = buffer_->create_src_buffer(buffer_, 2);
    ASSERT_EQ(group.size(), 2u);
    EXPECT_EQ(group[1]->block_bytes(), 6u);
    EXPECT_TRUE(group[0]->block_bytes(3));
    EXPECT_EQ(group[1]->block_bytes(), 3u);
    job_.clear_status();
    // Zero is refused and the size stays 3, as the takes below show.
    EXPECT_FALSE(group[0]->block_bytes(0));
    EXPECT_EQ(job_.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    write("abcdef");
    EXPECT_EQ(take(group[1]), "abc");
    EXPECT_EQ(take(group[1]), "def");
    for (KEL_SrcBuffer* r : group) {
        EXPECT_TRUE(r->destroy());
    }
}

// Repeats the setup with allocations failing at different points. A group must come back complete
// or empty, and each run must return all its memory.
TEST_F(BlockBufferTest, ReaderGroupIsAllOrNothingWhenMemoryFails) {
    MemoryStats::global() = {};
    // Read after the reset, so that the comparison at the end covers only what the runs took and
    // gave back.
    const long before = MemoryStats::global().blocks;
    testing::for_each_allocation_failure([&](unsigned long) {
        job_.clear_status();
        KEL_STBlockDstBuffer* buffer = KEL_STBlockDstBuffer::create(job_, 64);
        // The creation itself failed, so there is nothing to destroy.
        if (buffer == nullptr) {
            return;
        }
        buffer->block_bytes(8);
        KEL_Vector<KEL_SrcBuffer*> group = buffer->create_src_buffer(buffer, 3);
        if (group.empty()) {
            EXPECT_EQ(job_.status().ext_code(), KEL_ERROR_NOT_ENOUGH_MEMORY);
        } else {
            EXPECT_EQ(group.size(), 3u);
            EXPECT_EQ(buffer->reader_count(), 3u);
        }
        // An empty group makes this loop do nothing; the buffer is destroyed either way.
        for (KEL_SrcBuffer* r : group) {
            r->destroy();
        }
        buffer->destroy();
    });
    EXPECT_EQ(MemoryStats::global().blocks, before);
}

TEST_F(BlockBufferTest, EarlyReleaseOfAShortBlockKeepsTheBlockTheWriterFills) {
    make(4);
    KEL_SrcBuffer* r = reader();
    write("ab");
    EXPECT_EQ(take(r), "ab");   // short: the writer has not finished the block
    EXPECT_TRUE(r->release());  // releases up to 4, beyond what was written
    // These two bytes belong at offsets 2 and 3 of the first block. Had the early release freed
    // it, they would have no place to go.
    write("cd");
    write("efgh");
    EXPECT_EQ(take(r), "cd");  // the rest of that block, then whole blocks again
    EXPECT_EQ(take(r), "efgh");
    EXPECT_TRUE(r->destroy());
}

TEST_F(BlockBufferTest, LentMemoryIsGivenBackWhenTheBlockIsNotComplete) {
    make(2);
    KEL_SrcBuffer* r = reader();
    // R = 4 is twice W, so one write leaves the reader's block half full.
    ASSERT_TRUE(r->block_bytes(4));
    write("ab");
    unsigned char mem[4] = {};
    unsigned long n = 0;
    ASSERT_TRUE(r->get(mem, &n));
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(std::string(mem, mem + 2), "ab");
    std::memset(mem, 'X', sizeof mem);  // the caller reuses its memory at once
    write("cd");
    // If the buffer had kept the lent memory as its own block, "cd" would have landed in the last
    // two bytes and this would read "XXcd".
    EXPECT_EQ(std::string(mem, mem + 4), "XXXX");
    EXPECT_TRUE(r->release());
    EXPECT_TRUE(r->destroy());
}

// 4 is no multiple of the new size 3, so a read is cut at the end of each memory block: "abc",
// then "d" alone, then "efg" from the next block.
TEST_F(BlockBufferTest, LateReaderBlockChangeNeverReadsPastAMemoryBlock) {
    make(4);
    KEL_Vector<KEL_SrcBuffer*> group = buffer_->create_src_buffer(buffer_, 2);
    ASSERT_EQ(group.size(), 2u);
    write("abcd");
    write("efgh");
    EXPECT_EQ(take(group[0]), "abcd");  // the memory block size is now fixed at 4
    EXPECT_TRUE(group[1]->block_bytes(3));
    EXPECT_EQ(take(group[1]), "abc");
    EXPECT_EQ(take(group[1]), "d");
    EXPECT_EQ(take(group[1]), "efg");
    for (KEL_SrcBuffer* r : group) {
        EXPECT_TRUE(r->destroy());
    }
}

// The buffer of a raw output holds exactly the image: the get that reaches the capacity runs
// the writer once more, so it finishes and is torn down before anyone asks for the end.
// A skip passes over the next block but must not give up the blocks the reader still holds:
// the writer would overwrite them under the reader's pointer.
TEST_F(BlockBufferTest, SkipWhileHoldingKeepsTheHeldBlock) {
    make(4);
    KEL_SrcBuffer* r = reader();
    write("AAAA");
    write("BBBB");
    unsigned long n = 0;
    const unsigned char* held = r->get(&n);
    ASSERT_NE(held, nullptr);
    // Moves the reader from offset 4 to 8 while its pointer into the first block stays in use.
    ASSERT_TRUE(r->skip());
    write("CCCC");
    EXPECT_EQ(std::string(held, held + 4), "AAAA");
    // The release covers the held block and the skipped one.
    EXPECT_TRUE(r->release());
    EXPECT_EQ(take(r), "CCCC");
    EXPECT_TRUE(r->release());
    // Both releases together cover all 12 bytes written.
    EXPECT_EQ(buffer_->held_blocks(), 0u);
    EXPECT_TRUE(r->destroy());
}

// Two held blocks with a skip between them: releasing the first gives up neither the second
// nor the skipped bytes after it.
TEST_F(BlockBufferTest, SkipBetweenHeldBlocksIsReleasedAfterTheBlockBeforeIt) {
    make(4);
    KEL_SrcBuffer* r = reader();
    write("AAAA");
    write("BBBB");
    write("CCCC");
    write("DDDD");
    unsigned long n = 0;
    ASSERT_NE(r->get(&n), nullptr);
    ASSERT_TRUE(r->skip());
    const unsigned char* third = r->get(&n);
    ASSERT_NE(third, nullptr);
    ASSERT_TRUE(r->skip());
    // Gives back A and the skipped B behind it, but stops at C, which is still held.
    EXPECT_TRUE(r->release());
    EXPECT_EQ(buffer_->held_blocks(), 2u);  // C and the skipped D
    write("EEEE");
    EXPECT_EQ(std::string(third, third + 4), "CCCC");
    EXPECT_TRUE(r->release());
    EXPECT_EQ(take(r), "EEEE");
    EXPECT_TRUE(r->release());
    EXPECT_EQ(buffer_->held_blocks(), 0u);
    EXPECT_TRUE(r->destroy());
}

// Here an engine does the writing, run by the reader's own get calls. The sizes 4, 3 and 1 make up
// the 12 bytes of the image, which the source delivers 4 at a time.
TEST(BlockBufferWriter, WriterAtTheCapacityFinishesOnTheLastGet) {
    Job job;
    KEL_Header header(job);
    pipeline_test::raw_header(header, 4, 3, 1);
    const std::vector<unsigned char> image = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    pipeline_test::Log log;
    pipeline_test::TestOps ops(job);
    KEL_Engine* source = ops.source(header, &image, 4, &log);
    ASSERT_NE(source, nullptr);
    KEL_SrcBuffer* r = source->src_buffer();
    ASSERT_NE(r, nullptr);
    for (unsigned char row = 0; row < 3; ++row) {
        // The log must stay empty until the get for the last row, so it is checked before each get
        // and not after.
        EXPECT_TRUE(log.empty()) << "row " << int(row);
        unsigned long n = 0;
        const unsigned char* p = r->get(&n);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(n, 4u);
        // The image counts upwards from 0, so the rows start with 0, 4 and 8.
        EXPECT_EQ(p[0], row * 4);
        EXPECT_TRUE(r->release());
    }
    // The entry is there before any get has asked for more than the image.
    EXPECT_EQ(log, pipeline_test::Log{"source"});
    unsigned long n = 5;
    EXPECT_EQ(r->get(&n), nullptr);
    EXPECT_EQ(n, 0u);
    // Reaching the end is not recorded as an error.
    EXPECT_EQ(job.status().ext_code(), 0u);
    EXPECT_TRUE(r->destroy());
    job.clear();
}

// The proxy takes a block size before it has a buffer and hands it on at binding. A buffer that
// cannot accept the size is not bound.
TEST(DstBufferProxy, RemembersTheWriterBlockUntilBound) {
    Job job;
    auto* proxy = static_cast<KEL_DstBufferProxy*>(job.dst_buffer());
    ASSERT_NE(proxy, nullptr);
    EXPECT_FALSE(proxy->block_bytes(0));
    EXPECT_STREQ(job.status().message(), "KEL_DstBufferProxy::block_bytes()");
    job.clear_status();
    EXPECT_TRUE(proxy->block_bytes(512));
    EXPECT_EQ(proxy->block_bytes(), 512u);
    EXPECT_FALSE(proxy->entity(nullptr));
    KEL_STBlockDstBuffer* small = KEL_STBlockDstBuffer::create(job, 256);
    // A block of 512 does not fit a capacity of 256. The message comes from the buffer's own
    // block_bytes, which the binding calls.
    EXPECT_FALSE(proxy->entity(small));
    EXPECT_EQ(proxy->entity(), nullptr);
    EXPECT_STREQ(job.status().message(), "KEL_DstBufferBase::block_bytes()");
    EXPECT_EQ(proxy->get(), nullptr);  // unbound
    KEL_STBlockDstBuffer* large = KEL_STBlockDstBuffer::create(job, 1024);
    EXPECT_TRUE(proxy->entity(large));
    EXPECT_EQ(large->block_bytes(), 512u);
    EXPECT_EQ(large->proxy(), proxy);
    // This buffer was never bound, so the proxy will not destroy it.
    EXPECT_TRUE(small->destroy());
    EXPECT_TRUE(proxy->destroy());  // takes the bound buffer with it
    job.clear();
}

}  // namespace
}  // namespace kel
