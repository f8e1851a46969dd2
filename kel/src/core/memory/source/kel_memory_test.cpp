// Chains fed from and collected into caller memory: callbacks with random chunk splits, the
// ends of raw and coded data, and the whole-array forms.

#include <gtest/gtest.h>

#include <random>

#include "kel/src/core/memory/public/kel_bytearraydstbuffer.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/memory/public/kel_readmemory.h"
#include "kel/src/core/memory/public/kel_writememory.h"
#include "kel/src/core/memory/public/kel_writerawbytearray.h"
#include "kel/src/framework/engine/public/kel_nop.h"
#include "kel/src/framework/testing/kel_pipeline_testsupport.h"

namespace kel {
namespace {

using pipeline_test::drive;
using pipeline_test::Job;

// Hands out the image in chunks of 1..max_chunk bytes; after `stop_at` bytes it answers false
// (or, with zero_chunk, true with an empty chunk).
struct Feeder {
    // Borrowed, like rng; both must outlive the run, since chunks point straight into this vector.
    const std::vector<unsigned char>* data = nullptr;
    std::size_t offset = 0;
    // SIZE_MAX leaves the size of the data as the only limit, because call() takes the smaller of
    // the two.
    std::size_t stop_at = SIZE_MAX;
    std::size_t max_chunk = 1;
    bool zero_chunk = false;
    std::mt19937* rng = nullptr;
    std::uint64_t calls = 0;
    bool numbering_ok = true;

    static bool call(void* p) {
        auto* info = static_cast<KEL_ReadMemoryCallbackInfo*>(p);
        auto* self = static_cast<Feeder*>(info->user_data);
        ++self->calls;
        // calls has just been raised, so the first call must carry number 1. One wrong number
        // keeps the flag false for the rest of the run.
        self->numbering_ok = self->numbering_ok && info->call_number == self->calls;
        const std::size_t end = std::min(self->stop_at, self->data->size());
        if (self->offset >= end) {
            // The data pointer is left as it was, so the zero size alone tells the engine that the
            // chunk is empty.
            if (self->zero_chunk) {
                info->size = 0;
                return true;
            }
            return false;
        }
        // Gives 1..max_chunk, cut to what is left: with max_chunk 7, offset 20 and end 25, a draw
        // of 7 becomes 5. The end test above ensures at least one byte is left, so n is never 0
        // here.
        const std::size_t n =
            std::min<std::size_t>(1 + (*self->rng)() % self->max_chunk, end - self->offset);
        info->data = self->data->data() + self->offset;
        info->size = n;
        self->offset += n;
        return true;
    }
};

// Keeps every full chunk it is handed and gives out a fresh one of 1..max_chunk bytes.
struct Collector {
    // The one chunk buffer, handed out again on each accepted call. It must hold max_chunk bytes;
    // the largest used here is 3 * 40 * 4 = 480.
    std::vector<unsigned char> arena = std::vector<unsigned char>(4096);
    std::vector<unsigned char> out;
    std::size_t max_chunk = 1;
    std::mt19937* rng = nullptr;
    std::uint64_t calls = 0;
    bool numbering_ok = true;
    bool refuse = false;

    static bool call(void* p) {
        auto* info = static_cast<KEL_WriteMemoryCallbackInfo*>(p);
        auto* self = static_cast<Collector*>(info->user_data);
        ++self->calls;
        self->numbering_ok = self->numbering_ok && info->call_number == self->calls;
        // Copied out before the arena is offered again, because the next chunk overwrites the same
        // bytes.
        self->out.insert(self->out.end(), info->data, info->data + info->size);
        // A true answer with no room: the sink has to treat the zero size as a failure and not go
        // on writing.
        if (self->refuse) {
            info->size = 0;
            return true;
        }
        info->data = self->arena.data();
        info->size = 1 + (*self->rng)() % self->max_chunk;
        return true;
    }
};

// The operation object is gone once this returns, while the tests go on to drive the engine, so
// the engine must not depend on it.
KEL_Engine* read_memory(KEL_Manager& job, const KEL_Header& header, const unsigned char* data,
                        unsigned long length, unsigned long* consumed, KEL_CallbackFunction cb,
                        void* user) {
    KEL_ReadMemory op(job);
    return op.engine(header, data, length, consumed, cb, user);
}

KEL_Engine* write_memory(KEL_Manager& job, KEL_Engine* previous, unsigned char* data,
                         unsigned long length, unsigned long* written, KEL_CallbackFunction cb,
                         void* user) {
    KEL_WriteMemory op(job);
    return op.engine(previous, data, length, written, cb, user);
}

// Sends random images through a callback source and a callback sink whose chunk sizes are drawn
// separately, so chunk edges fall at unrelated places on the two sides. The fixed seed makes each
// run draw the same rounds.
TEST(MemorySourceSink, RandomChunkSplitsPassEveryRowUnchanged) {
    std::mt19937 rng(7);
    for (int round = 0; round < 60; ++round) {
        const std::uint64_t width = 1 + rng() % 40;
        const std::uint64_t height = 1 + rng() % 12;
        const std::uint16_t channels = static_cast<std::uint16_t>(1 + rng() % 4);
        const bool through_nop = rng() % 2 == 0;
        // The 17 spare bytes let a chunk run past the image, and they separate the bytes the
        // header asks for from the bytes the feeder has: consumed must come to plane, not to
        // image.size().
        std::vector<unsigned char> image(width * height * channels + 17);  // more than needed
        for (auto& b : image) {
            b = static_cast<unsigned char>(rng());
        }
        const std::size_t plane = image.size() - 17;
        SCOPED_TRACE(::testing::Message()
                     << "round " << round << " " << width << "x" << height << "x" << channels);
        Job job;
        KEL_Header header(job);
        pipeline_test::raw_header(header, width, height, channels);
        Feeder feeder;
        feeder.data = &image;
        // Up to three rows a chunk. For width 5 and 2 channels a row is 10 bytes and the limit
        // falls in 1..30, so some chunks split a row and others span several.
        feeder.max_chunk = 1 + rng() % (3 * width * channels);
        feeder.rng = &rng;
        Collector collector;
        collector.max_chunk = 1 + rng() % (3 * width * channels);
        collector.rng = &rng;
        // Any value but 0 would do: the checks before drive() show that building the engines
        // already resets both counters.
        unsigned long consumed = 99;
        unsigned long written = 99;
        // No data and length 0 make the very first row come from the callback, which is how the
        // numbering from 1 is tested.
        KEL_Engine* last = read_memory(job, header, nullptr, 0, &consumed, &Feeder::call, &feeder);
        ASSERT_NE(last, nullptr);
        // Half of the rounds, on average, put another engine between the two, fed from the
        // source's own header and buffer.
        if (through_nop) {
            KEL_Nop nop(job);
            last = nop.engine(last->header(), last->src_buffer());
            ASSERT_NE(last, nullptr);
        }
        last = write_memory(job, last, nullptr, 0, &written, &Collector::call, &collector);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(consumed, 0u);
        EXPECT_EQ(written, 0u);
        EXPECT_EQ(drive(last), height);
        EXPECT_EQ(job.status().ext_code(), KEL_SUCCESS);
        EXPECT_TRUE(feeder.numbering_ok);
        EXPECT_TRUE(collector.numbering_ok);
        EXPECT_EQ(consumed, plane);
        // This must stop the test on failure, as the tail below is worked out from plane and would
        // otherwise copy the wrong number of bytes.
        ASSERT_EQ(written, plane);
        // The last chunk stays with the caller.
        const std::size_t tail = plane - collector.out.size();
        // The sink calls back only for full chunks, so the rest is still in the arena. With plane
        // 60 and 52 bytes collected, the first 8 arena bytes complete the image.
        collector.out.insert(collector.out.end(), collector.arena.begin(),
                             collector.arena.begin() + static_cast<long>(tail));
        // Compares only as many bytes as were collected, which leaves the 17 spare ones out.
        EXPECT_TRUE(std::equal(collector.out.begin(), collector.out.end(), image.begin()));
        // Exactly the image was asked for: no call after the last row.
        EXPECT_LE(feeder.offset, plane + feeder.max_chunk);
    }
}

// The image has six rows of 10 bytes. Raw input delivers whole rows only: stopping at 25 leaves
// two rows, 20 bytes, and the 5 bytes of the third are dropped. Stopping at 20 is an error as
// well, since the header promises six rows. For coded input a false answer is the normal end and
// the 25 bytes go out as a short block, while an empty chunk is an error that discards them.
TEST(MemorySourceSink, FirstCallbackIsNumberedOneAndTheEndsAreReported) {
    std::mt19937 rng(3);
    const std::vector<unsigned char> image(60, 0x5A);
    struct Case {
        const char* name;
        bool coded;
        std::size_t stop_at;
        bool zero_chunk;
        unsigned int status;
        std::size_t delivered;
    } cases[] = {
        {"raw, false mid-row", false, 25, false, KEL_ERROR_INVALID_DATA, 20},
        {"raw, false at a row start", false, 20, false, KEL_ERROR_INVALID_DATA, 20},
        {"raw, empty chunk", false, 25, true, KEL_ERROR_INVALID_DATA, 20},
        {"coded, false mid-block", true, 25, false, KEL_SUCCESS, 25},
        {"coded, empty chunk", true, 25, true, KEL_ERROR_INVALID_DATA, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job job;
        KEL_Header header(job);
        pipeline_test::raw_header(header, 10, 6, 1);
        // Only the header changes; the same 0x5A bytes are passed on and nothing here decodes
        // them. The type decides whether the source counts rows or reads until the callback ends.
        if (c.coded) {
            header.encode_type(KEL_EncodeType::flate());
        }
        Feeder feeder;
        feeder.data = &image;
        feeder.stop_at = c.stop_at;
        // Shorter than a 10-byte row, so each row needs at least two calls and the stop at 25 is
        // met while a block is partly filled.
        feeder.max_chunk = 7;
        feeder.zero_chunk = c.zero_chunk;
        feeder.rng = &rng;
        KEL_Engine* source = read_memory(job, header, nullptr, 0, nullptr, &Feeder::call, &feeder);
        ASSERT_NE(source, nullptr);
        std::vector<unsigned char> out;
        pipeline_test::TestOps ops(job);
        KEL_Engine* sink = ops.sink(source, c.coded ? 4096 : 0, true, &out);
        ASSERT_NE(sink, nullptr);
        drive(sink);
        EXPECT_EQ(job.status().ext_code(), c.status);
        EXPECT_TRUE(feeder.numbering_ok);
        // Kept from the first drive; the second one must leave the count where it is, whether the
        // source ended well or with an error.
        const std::uint64_t calls = feeder.calls;
        EXPECT_EQ(out.size(), c.delivered);
        // Once the callback said no (or gave nothing) it is never asked again.
        drive(sink);
        EXPECT_EQ(feeder.calls, calls);
    }
}

// Sends 8 bytes into a first buffer of 3, so the sink has to call back during the second row. A
// collector that refuses must end the run with an I/O error after that single call; one that
// accepts must end up with all four rows, their padding bits cleared.
TEST(MemorySourceSink, SinkFailuresAndTheBilevelMask) {
    std::mt19937 rng(5);
    // A 1-bit image of width 10: two bytes per row, the 6 bits after the last sample cleared.
    const std::vector<unsigned char> image(8, 0xFF);
    for (bool refuse : {false, true}) {
        Job job;
        KEL_Header header(job);
        pipeline_test::raw_header(header, 10, 4, 1);
        // Has to be set before the source is built, because the block size is computed from the
        // header at that point: 10 samples of 1 bit take 2 bytes.
        header.bits = 1;
        KEL_Engine* source = read_memory(job, header, image.data(), image.size(), nullptr,
                                         KEL_CallbackFunction(), nullptr);
        ASSERT_NE(source, nullptr);
        Collector collector;
        collector.rng = &rng;
        collector.max_chunk = 3;
        collector.refuse = refuse;
        // An odd size against 2-byte rows, so the first chunk ends between the two bytes of a row.
        std::vector<unsigned char> first(3);
        unsigned long written = 0;
        KEL_Engine* sink = write_memory(job, source, first.data(), first.size(), &written,
                                        &Collector::call, &collector);
        ASSERT_NE(sink, nullptr);
        drive(sink);
        if (refuse) {
            EXPECT_EQ(job.status().ext_code(), KEL_ERROR_IO_ERROR);
            // The refusal is final: the sink must not ask a second time.
            EXPECT_EQ(collector.calls, 1u);
            continue;
        }
        EXPECT_EQ(job.status().ext_code(), KEL_SUCCESS);
        ASSERT_EQ(written, 8u);
        // What the callback has not seen is still in the arena. If 6 bytes were collected, the
        // first 2 arena bytes make up the 8.
        collector.out.insert(collector.out.end(), collector.arena.begin(),
                             collector.arena.begin() + static_cast<long>(8 - collector.out.size()));
        for (std::size_t i = 0; i < 8; ++i) {
            // Odd bytes end a row and hold samples 8 and 9 in their top two bits, so 0xFF becomes
            // 0xC0. Even bytes hold eight samples and stay whole.
            EXPECT_EQ(collector.out[i], i % 2 == 1 ? 0xC0 : 0xFF) << i;
        }
    }
}

// Without a callback the sink's array must hold everything. The 8-bit image, 4 rows of 5 bytes, is
// written in one piece, so one missing byte means nothing is written. The 1-bit image, 4 rows of 2
// bytes, goes row by row: an array of 7 takes three rows, 6 bytes, and fails at the fourth.
TEST(ByteArraySourceSink, WholeArraysRowsAndShortArrays) {
    struct Case {
        const char* name;
        std::uint16_t bits;
        std::uint64_t width;
        long array_shortfall;  // bytes missing from the sink's array
        unsigned int status;
        unsigned long written;
    } cases[] = {
        {"8-bit, whole image at once", 8, 5, 0, KEL_SUCCESS, 20},
        {"8-bit, one byte short", 8, 5, 1, KEL_ERROR_IO_ERROR, 0},
        {"1-bit, row by row", 1, 10, 0, KEL_SUCCESS, 8},
        {"1-bit, one byte short fails at the last row", 1, 10, 1, KEL_ERROR_IO_ERROR, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job job;
        KEL_Header header(job);
        pipeline_test::raw_header(header, c.width, 4, 1);
        header.bits = c.bits;
        std::uint64_t row = 0;
        ASSERT_TRUE(header.row_bytes(row));
        std::vector<unsigned char> image(row * 4);
        for (std::size_t i = 0; i < image.size(); ++i) {
            // Each value lies in 0xF0..0xFF, so none equals the 0xEE guard, and the low bits
            // differ from byte to byte, which shows whether padding was cleared.
            image[i] = static_cast<unsigned char>(0xF0 | i);
        }
        unsigned long consumed = 0;
        KEL_ReadByteArray in(job);
        KEL_Engine* source = in.engine(header, image.data(), image.size(), &consumed);
        ASSERT_NE(source, nullptr);
        // One byte more than the sink is told about; it keeps 0xEE unless the sink writes past its
        // limit.
        std::vector<unsigned char> out(image.size() - c.array_shortfall + 1, 0xEE);
        unsigned long written = 0;
        KEL_Engine* sink = write_memory(job, source, out.data(), out.size() - 1, &written,
                                        KEL_CallbackFunction(), nullptr);
        ASSERT_NE(sink, nullptr);
        drive(sink);
        EXPECT_EQ(job.status().ext_code(), c.status);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(out.back(), 0xEE);  // nothing beyond the array
        // Width 10 leaves two samples in the last byte of a 1-bit row, hence 0xC0. For 8-bit rows
        // 0xFF changes nothing.
        const unsigned char mask = c.bits == 1 ? 0xC0 : 0xFF;
        for (unsigned long i = 0; i < written; ++i) {
            const bool last_of_row = i % row == row - 1;
            // In the 1-bit case byte 3 ends the second row: 0xF3 goes in and 0xC0 is expected,
            // while byte 2 stays 0xF2.
            EXPECT_EQ(out[i], last_of_row ? (image[i] & mask) : image[i]) << i;
        }
    }
}

// Reads the source's buffer directly, without a sink. Three rows of 4 bytes need 12; with 10 the
// first two rows are still given out and only the third fails, so a short array shows up when its
// missing part is reached and not when the engine is built.
TEST(ByteArraySourceSink, ReadingPastTheArrayEnd) {
    for (bool short_array : {false, true}) {
        Job job;
        KEL_Header header(job);
        pipeline_test::raw_header(header, 4, 3, 1);
        const std::vector<unsigned char> image(short_array ? 10 : 12, 1);
        KEL_ReadByteArray in(job);
        KEL_Engine* source = in.engine(header, image.data(), image.size(), nullptr);
        ASSERT_NE(source, nullptr);
        KEL_SrcBuffer* reader = source->src_buffer();
        ASSERT_NE(reader, nullptr);
        unsigned long n = 0;
        // The same address, not just equal bytes: the reader is given the caller's array without a
        // copy.
        ASSERT_EQ(reader->get(&n), image.data());
        ASSERT_TRUE(reader->release());
        ASSERT_NE(reader->get(&n), nullptr);
        ASSERT_TRUE(reader->release());
        if (short_array) {
            EXPECT_EQ(reader->get(&n), nullptr);  // the third row is cut short
            EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_DATA);
        } else {
            ASSERT_NE(reader->get(&n), nullptr);
            ASSERT_TRUE(reader->release());
            EXPECT_EQ(reader->get(&n), nullptr);  // at the end: no block, no error
            EXPECT_EQ(job.status().ext_code(), KEL_SUCCESS);
        }
        // The array engine never runs.
        EXPECT_FALSE(source->execute());
        reader->destroy();
    }
}

// The cases share one buffer and run in table order, so the reader's block size and the started
// read of one case are still in force for the next. Each call must fail and record both the status
// and the function that refused it.
TEST(ByteArraySourceSink, TheArrayBufferRefusesWritersAndLateBlockSizes) {
    Job job;
    KEL_Header header(job);
    pipeline_test::raw_header(header, 4, 2, 1);
    const std::vector<unsigned char> image(8, 1);
    KEL_ByteArrayDstBuffer* array =
        KEL_ByteArrayDstBuffer::create(job, header, image.data(), image.size(), nullptr);
    ASSERT_NE(array, nullptr);
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to this plain pointer; the buffer comes in
        // as the argument.
        bool (*call)(KEL_ByteArrayDstBuffer&);
        unsigned int status;
        const char* function;
    } cases[] = {
        {"writer get", [](KEL_ByteArrayDstBuffer& b) { return b.get() != nullptr; },
         KEL_ERROR_INVALID_OPERATION, "KEL_ByteArrayDstBuffer::get()"},
        {"writer release", [](KEL_ByteArrayDstBuffer& b) { return b.release(4); },
         KEL_ERROR_INVALID_OPERATION, "KEL_ByteArrayDstBuffer::release()"},
        {"writer block size 0", [](KEL_ByteArrayDstBuffer& b) { return b.block_bytes(0); },
         KEL_ERROR_INVALID_PARAM, "KEL_ByteArrayDstBuffer::block_bytes()"},
        {"writer block size after the reader's",
         [](KEL_ByteArrayDstBuffer& b) { return b.src_block_bytes(4) && b.block_bytes(4); },
         KEL_ERROR_INVALID_OPERATION, "KEL_ByteArrayDstBuffer::block_bytes()"},
        {"reader block size after reading began",
         [](KEL_ByteArrayDstBuffer& b) {
             unsigned long n = 0;
             // src_get() is what starts the reading; from then on the reader's block size is
             // fixed.
             return b.src_get(0, n) != nullptr && b.src_block_bytes(8);
         },
         KEL_ERROR_INVALID_OPERATION, "KEL_ByteArrayDstBuffer::src_block_bytes()"},
        {"skip beyond the array",
         [](KEL_ByteArrayDstBuffer& b) {
             unsigned long n = 0;
             return b.src_skip(nullptr, 6, n);
         },
         KEL_ERROR_INVALID_OPERATION, "KEL_ByteArrayDstBuffer::src_skip()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.call(*array));
        EXPECT_EQ(job.status().ext_code(), c.status);
        EXPECT_STREQ(job.status().message(), c.function);
        // Without this a case that records nothing could pass on the status left by the one
        // before.
        job.clear_status();
    }
    array->destroy();
    // A null array with a length is refused at creation, so there is no object to destroy.
    EXPECT_EQ(KEL_ByteArrayDstBuffer::create(job, header, nullptr, 8, nullptr), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
}

// The default callback supplies no further buffer, so 100 coded bytes cannot go into an array of
// 10. Both engines are built without complaint; the failure comes from the sink's execute().
TEST(MemorySourceSink, CodedInputWithTheDefaultCallbackEndsAtTheFirstFullChunk) {
    Job job;
    KEL_Header header(job);
    pipeline_test::raw_header(header, 100, 1, 1);
    header.encode_type(KEL_EncodeType::flate());
    const std::vector<unsigned char> data(100, 3);
    KEL_Engine* source = read_memory(job, header, data.data(), data.size(), nullptr,
                                     KEL_CallbackFunction(), nullptr);
    ASSERT_NE(source, nullptr);
    std::vector<unsigned char> out(10);
    KEL_Engine* sink =
        write_memory(job, source, out.data(), out.size(), nullptr, KEL_CallbackFunction(), nullptr);
    ASSERT_NE(sink, nullptr);
    drive(sink);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_IO_ERROR);
    EXPECT_STREQ(job.status().message(), "KEL_WriteMemoryEngine::execute()");
    // A sink without a previous engine has nothing to read from, and the caller gets null.
    EXPECT_EQ(write_memory(job, nullptr, nullptr, 0, nullptr, KEL_CallbackFunction(), nullptr),
              nullptr);
}

// Every status names the function and the source file that recorded it.
TEST(MemoryStatusRecords, NameTheirFunctionAndSourceFile) {
    // Static, so that the lambdas can use them without a capture; a lambda with a capture would
    // not convert to the function pointer in Case.
    static const std::vector<unsigned char> image(8, 1);
    static unsigned char out[8];
    struct Case {
        void (*provoke)(Job& job, const KEL_Header& header);
        const char* function;
        const char* file;
    } cases[] = {
        {[](Job& job, const KEL_Header& header) {
             // Any callback but the default leads to KEL_ReadMemoryEngine instead of the
             // whole-array source. Null data with length 5 is refused in initiate(), so
             // Feeder::call never runs on the null user pointer.
             read_memory(job, header, nullptr, 5, nullptr, &Feeder::call, nullptr);
         },
         "KEL_ReadMemoryEngine::initiate()", "kel_readmemoryengine.cpp"},
        {[](Job& job, const KEL_Header&) {
             write_memory(job, nullptr, out, 8, nullptr, KEL_CallbackFunction(), nullptr);
         },
         "KEL_WriteMemory::engine()", "kel_writememory.cpp"},
        {[](Job& job, const KEL_Header& header) {
             KEL_ReadByteArray in(job);
             // Feeder::call serves only as a callback that is not the default; the refusal is
             // expected before it could be called.
             write_memory(job, in.engine(header, image.data(), 8, nullptr), nullptr, 5, nullptr,
                          &Feeder::call, nullptr);
         },
         "KEL_WriteMemoryEngine::initiate()", "kel_writememoryengine.cpp"},
        {[](Job& job, const KEL_Header& header) {
             KEL_ReadByteArray in(job);
             in.engine(header, image.data(), 8, nullptr)->execute();
         },
         "KEL_ReadByteArrayEngine::execute()", "kel_readbytearrayengine.cpp"},
        {[](Job& job, const KEL_Header& header) {
             KEL_ByteArrayDstBuffer::create(job, header, nullptr, 8, nullptr);
         },
         "KEL_ByteArrayDstBuffer::initiate()", "kel_bytearraydstbuffer.cpp"},
        {[](Job& job, const KEL_Header&) {
             KEL_WriteRawByteArray sink(job);
             sink.engine(nullptr, out, 8, nullptr);
         },
         "KEL_WriteRawByteArray::engine()", "kel_writerawbytearray.cpp"},
        {[](Job& job, const KEL_Header& header) {
             KEL_ReadByteArray in(job);
             KEL_WriteRawByteArray sink(job);
             // A null array is refused here even with length 0, unlike the input of
             // KEL_ReadMemoryEngine, where that pair means that the callback supplies the first
             // chunk.
             sink.engine(in.engine(header, image.data(), 8, nullptr), nullptr, 0, nullptr);
         },
         "KEL_WriteRawByteArrayEngine::initiate()", "kel_writerawbytearrayengine.cpp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        // A new job for each case, so the record read below can only come from its own call.
        Job job;
        KEL_Header header(job);
        pipeline_test::raw_header(header, 4, 2, 1);
        c.provoke(job, header);
        EXPECT_STREQ(job.status().message(), c.function);
        // The engines pass __FILE__, which may include directories; the expected names are the
        // bare file names.
        EXPECT_STREQ(job.status().file_name(), c.file);
    }
}

}  // namespace
}  // namespace kel
