// Image data between chains and storages: offsets, pads, gaps and byte order in both
// directions, and a chain's output read as a storage that pulls only what it needs.

#include <gtest/gtest.h>

#include <cstring>

#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/memory/public/kel_readmemory.h"
#include "kel/src/core/memory/public/kel_writerawbytearray.h"
#include "kel/src/core/storage/public/kel_dstengineinputstorage.h"
#include "kel/src/core/storage/public/kel_readstorage.h"
#include "kel/src/core/storage/public/kel_writestorage.h"
#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"
#include "kel/src/framework/io/public/kel_memoryoutputstorage.h"
#include "kel/src/framework/testing/kel_allocationfault.h"
#include "kel/src/framework/testing/kel_pipeline_testsupport.h"
#include "kel/src/framework/utility/public/kel_ringbuffer.h"

namespace kel {
namespace {

using pipeline_test::contents;
using pipeline_test::drive;
using pipeline_test::Job;

// Reads header-shaped rows from storage into a vector through a whole-array sink.
unsigned int read_back(KEL_Manager& job, KEL_InputStorage* storage, const KEL_Header& header,
                       long offset, long long gap, KEL_Endian::EndianType order,
                       std::vector<unsigned char>& out) {
    // The engine moves to an absolute offset when it is initiated, so the same storage can be read
    // again by a second call.
    KEL_ReadStorage read(job);
    KEL_Engine* source = read.engine(storage, header, offset, gap, order);
    EXPECT_NE(source, nullptr);
    KEL_WriteRawByteArray sink(job);
    unsigned long written = 0;
    KEL_Engine* last = sink.engine(source, out.data(), out.size(), &written);
    EXPECT_NE(last, nullptr);
    // EXPECT_NE does not leave the function, so a null engine must be kept from drive() here.
    if (last != nullptr) {
        drive(last);
    }
    return job.status().ext_code();
}

// Writes four rows with every layout parameter in use, compares the stored bytes with a layout
// built by hand, then reads them back in both byte orders.
TEST(StorageReadWrite, OffsetPadGapAndBigEndianSamplesRoundTrip) {
    Job job;
    KEL_Header header(job);
    // 5 pixels of 2 samples make 10 samples a row; at 16 bits that is 20 bytes, and 4 rows take
    // 80.
    pipeline_test::raw_header(header, 5, 4, 2);
    header.bits = 16;
    std::vector<std::uint16_t> samples(5 * 4 * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The high byte runs from 0x12 and the low byte from 0x34, both rising by 1 per sample
        // without a carry up to 0x395B. The two bytes of a sample therefore differ, and a missing
        // swap shows.
        samples[i] = static_cast<std::uint16_t>(0x1234 + 0x0101 * i);
    }
    std::vector<unsigned char> image(samples.size() * 2);
    std::memcpy(image.data(), samples.data(), image.size());

    KEL_MemoryOutputStorage* storage = KEL_MemoryOutputStorage::create(job, 64);
    ASSERT_NE(storage, nullptr);
    KEL_ReadByteArray in(job);
    KEL_WriteStorage write(job);
    KEL_Engine* last = write.engine(in.engine(header, image.data(), image.size(), nullptr), storage,
                                    10, 3, 5, KEL_Endian::big);
    ASSERT_NE(last, nullptr);
    // One step per row: the header's height ends the raw chain after 4.
    EXPECT_EQ(drive(last), 4u);
    ASSERT_EQ(job.status().ext_code(), KEL_SUCCESS);

    // Expected layout, built byte by byte: 10 zeros, then rows of big-endian samples each
    // followed by 3 pad zeros, with 5 gap bytes before every row after the first.
    std::vector<unsigned char> expected(10, 0);
    for (int row = 0; row < 4; ++row) {
        // In total 10 + 4 x (20 + 3) + 3 x 5 = 117 bytes, with no gap behind the last row.
        if (row != 0) {
            expected.insert(expected.end(), 5, 0);
        }
        for (int s = 0; s < 10; ++s) {
            // Taking the bytes by shifting keeps the expected order independent of the host's.
            const std::uint16_t v = samples[row * 10 + s];
            expected.push_back(static_cast<unsigned char>(v >> 8));
            expected.push_back(static_cast<unsigned char>(v & 0xFF));
        }
        expected.insert(expected.end(), 3, 0);
    }
    const std::vector<unsigned char> stored = contents(storage);
    EXPECT_EQ(stored, expected);

    // Back in host order; read as little-endian the samples stay as stored.
    KEL_InputStorage* input = storage->create_input();
    std::vector<unsigned char> back(image.size());
    // The reader has no pad parameter, so its gap of 8 covers the 3 pad bytes and the 5 gap bytes
    // between two rows. The pad after the last row stays unread.
    EXPECT_EQ(read_back(job, input, header, 10, 8, KEL_Endian::big, back), KEL_SUCCESS);
    EXPECT_EQ(back, image);
    std::vector<unsigned char> unchanged(image.size());
    EXPECT_EQ(read_back(job, input, header, 10, 8, KEL_Endian::little, unchanged), KEL_SUCCESS);
    // The first sample, 0x1234, was stored high byte first and comes back in that order.
    EXPECT_EQ(unchanged[0], 0x12);
    EXPECT_EQ(unchanged[1], 0x34);
    input->destroy();
    storage->destroy();
}

// Four rows of 20 bytes with gaps of 8 start at 10, 38, 66 and 94, so the last row ends at 114. A
// size of 90 ends in the gap from 86 to 93, and a size of 100 leaves only 6 bytes of the last row.
// Rows read before the failure are still delivered.
TEST(StorageReadWrite, StorageEndingInTheLastGapOrBeforeTheOffset) {
    struct Case {
        const char* name;
        long offset;
        std::size_t size;
        unsigned int status;
        std::size_t rows_read;
    } cases[] = {
        {"ends inside the gap before the last row", 10, 90, KEL_ERROR_INVALID_DATA, 3},
        {"ends inside the last row", 10, 100, KEL_ERROR_INVALID_DATA, 3},
        {"offset beyond the end", 200, 114, KEL_ERROR_INVALID_DATA, 0},
        {"exactly the image", 10, 114, KEL_SUCCESS, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job job;
        KEL_Header header(job);
        pipeline_test::raw_header(header, 20, 4, 1);
        std::vector<unsigned char> bytes(c.size);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // Each byte holds its own position, which fits a byte since the largest size is 114.
            // The first byte of a row read thus tells where the row was taken from.
            bytes[i] = static_cast<unsigned char>(i);
        }
        KEL_InputStorage* storage =
            KEL_ByteArrayInputStorage::create(job, bytes.data(), static_cast<long>(bytes.size()));
        ASSERT_NE(storage, nullptr);
        KEL_ReadStorage read(job);
        KEL_Engine* source = read.engine(storage, header, c.offset, 8, KEL_Endian::big);
        std::vector<unsigned char> out;
        // An offset that cannot be reached fails when the engine is built, so there is no chain to
        // drive and out stays empty.
        if (source != nullptr) {
            pipeline_test::TestOps ops(job);
            drive(ops.sink(source, 0, true, &out));
        }
        EXPECT_EQ(job.status().ext_code(), c.status);
        // Fatal on a mismatch, because the loop below indexes out by the expected number of rows.
        ASSERT_EQ(out.size(), c.rows_read * 20);
        for (std::size_t r = 0; r < c.rows_read; ++r) {
            EXPECT_EQ(out[r * 20], 10 + 28 * r);  // rows start at 10, 38, 66, 94
        }
        storage->destroy();
    }
}

// Checks the masking of unused bits at a row's end, and that each refusal names the method and
// source file that reported it.
TEST(StorageReadWrite, BilevelRowsAreMaskedAndBadArgumentsRefused) {
    Job job;
    KEL_Header header(job);
    // 12 pixels of 1 bit take 2 bytes a row, with 4 unused bits in the last byte.
    pipeline_test::raw_header(header, 12, 3, 1);
    header.bits = 1;
    const std::vector<unsigned char> image(6, 0xFF);
    KEL_MemoryOutputStorage* storage = KEL_MemoryOutputStorage::create(job, 64);
    KEL_ReadByteArray in(job);
    KEL_WriteStorage write(job);
    KEL_Engine* source = in.engine(header, image.data(), image.size(), nullptr);
    KEL_Engine* last = write.engine(source, storage, 0, 0, 0, KEL_Endian::little);
    ASSERT_NE(last, nullptr);
    drive(last);
    // The source is all ones, so the cleared low half of each second byte comes from the writer's
    // mask 0xF0.
    EXPECT_EQ(contents(storage), (std::vector<unsigned char>{0xFF, 0xF0, 0xFF, 0xF0, 0xFF, 0xF0}));

    // A null input is refused by the creator itself, before an engine exists; the negative pad
    // below gets as far as the engine's initiate().
    EXPECT_EQ(write.engine(nullptr, storage, 0, 0, 0, KEL_Endian::little), nullptr);
    EXPECT_STREQ(job.status().message(), "KEL_WriteStorage::engine()");
    EXPECT_STREQ(job.status().file_name(), "kel_writestorage.cpp");
    // Cleared so that the next checks see the status of their own failure.
    job.clear_status();
    KEL_Engine* again = in.engine(header, image.data(), image.size(), nullptr);
    EXPECT_EQ(write.engine(again, storage, 0, -1, 0, KEL_Endian::little), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    EXPECT_STREQ(job.status().message(), "KEL_WriteStorageEngine::initiate()");
    EXPECT_STREQ(job.status().file_name(), "kel_writestorageengine.cpp");
    job.clear_status();
    KEL_InputStorage* input = storage->create_input();
    ASSERT_NE(input, nullptr);
    KEL_ReadStorage read(job);
    // The negative offset is refused before the storage is moved.
    EXPECT_EQ(read.engine(input, header, -1, 0, KEL_Endian::little), nullptr);
    EXPECT_STREQ(job.status().message(), "KEL_ReadStorageEngine::initiate()");
    EXPECT_STREQ(job.status().file_name(), "kel_readstorageengine.cpp");
    input->destroy();
    storage->destroy();
}

// Counts the rows it hands out, one per call.
struct RowFeeder {
    std::vector<unsigned char> image;
    // Bytes handed out per call. The image must be a multiple of this, since call() does not
    // shorten the last piece.
    std::size_t row = 0;
    // Start of the next row in image; reaching the image's size ends the data.
    std::size_t offset = 0;
    int calls = 0;
    // Static so that it can be passed as a plain function pointer; the feeder itself comes back
    // through user_data.
    static bool call(void* p) {
        auto* info = static_cast<KEL_ReadMemoryCallbackInfo*>(p);
        auto* self = static_cast<RowFeeder*>(info->user_data);
        if (self->offset >= self->image.size()) {
            return false;
        }
        ++self->calls;
        // Points into image without copying, so image must not be resized or destroyed while the
        // chain may still read from it.
        info->data = self->image.data() + self->offset;
        info->size = self->row;
        self->offset += self->row;
        return true;
    }
};

// A storage over a memory source of 4-byte rows that counts the rows it hands out.
class EngineInputStorage : public ::testing::Test {
protected:
    // Fills the feeder before the chain is built over it. The creator op is local, so the returned
    // chain is used after op is gone.
    KEL_DstEngineInputStorage* make(std::uint64_t rows) {
        pipeline_test::raw_header(header_, 4, rows, 1);
        feeder_.row = 4;
        feeder_.image.resize(rows * 4);
        for (std::size_t i = 0; i < feeder_.image.size(); ++i) {
            // The values wrap at 256 but do not repeat within 256 bytes, as 7 is odd: byte 10 is
            // 70, byte 37 is 259 - 256 = 3.
            feeder_.image[i] = static_cast<unsigned char>(i * 7);
        }
        KEL_ReadMemory op(job_);
        KEL_Engine* source = op.engine(header_, nullptr, 0, nullptr, &RowFeeder::call, &feeder_);
        return source != nullptr ? KEL_DstEngineInputStorage::create(job_, source) : nullptr;
    }

    // Must stay declared before header_, which is constructed from it.
    Job job_;
    KEL_Header header_{job_};
    RowFeeder feeder_;
};

// Follows the number of rows pulled through reads, moves and size queries over 2000 rows of 4
// bytes.
TEST_F(EngineInputStorage, PullsTheChainOnlyAsFarAsTheReaderNeeds) {
    KEL_DstEngineInputStorage* storage = make(2000);
    ASSERT_NE(storage, nullptr);

    unsigned char ten[10];
    ASSERT_EQ(storage->read(ten, 10), 10);
    EXPECT_EQ(0, std::memcmp(ten, feeder_.image.data(), 10));
    EXPECT_EQ(feeder_.calls, 3);  // three rows of 4 hold 10 bytes
    EXPECT_EQ(storage->position(), 10);
    // Reports the bytes produced so far, 3 rows of 4, and the unchanged call count shows that
    // asking pulls nothing.
    EXPECT_EQ(storage->present_size(), 12);
    EXPECT_EQ(feeder_.calls, 3);

    // Moving ahead produces the bytes up to the target: 5000 bytes are exactly 1250 rows, so
    // present_size() stops there.
    ASSERT_TRUE(storage->move_from_begin(5000));
    EXPECT_EQ(storage->present_size(), 5000);
    // Byte 5000 is the first of the next row, which get() has to pull; after unget() the same byte
    // is read again.
    EXPECT_EQ(storage->get(), feeder_.image[5000]);
    EXPECT_TRUE(storage->unget());
    EXPECT_EQ(storage->get(), feeder_.image[5000]);
    EXPECT_LT(feeder_.calls, 2000);

    // The full size is known only once the chain has run to its end, so this pulls all 2000 rows.
    EXPECT_EQ(storage->size(), 8000);
    EXPECT_EQ(feeder_.calls, 2000);
    // The chain is exhausted, but the position is still 5001 of 8000.
    EXPECT_FALSE(storage->is_eos());
    ASSERT_TRUE(storage->move_from_end(-2));
    EXPECT_EQ(storage->get(), feeder_.image[7998]);
    EXPECT_EQ(job_.status().ext_code(), KEL_SUCCESS);
    storage->destroy();

    EXPECT_EQ(KEL_DstEngineInputStorage::create(job_, nullptr), nullptr);
    EXPECT_STREQ(job_.status().message(), "KEL_DstEngineInputStorage::initiate()");
    EXPECT_STREQ(job_.status().file_name(), "kel_dstengineinputstorage.cpp");
}

// The job_ may be cleared while the storage is still held (a decoder reading through it keeps
// it across pages): reads then end at what was produced instead of stepping a freed writer.
TEST_F(EngineInputStorage, ReadsAfterTheJobIsClearedEndAtWhatWasProduced) {
    KEL_DstEngineInputStorage* storage = make(100);
    ASSERT_NE(storage, nullptr);
    unsigned char first[6];
    ASSERT_EQ(storage->read(first, 6), 6);
    // What was produced before the clear, at least the 6 bytes read; it bounds everything that can
    // be read later.
    const long long held = storage->present_size();

    EXPECT_TRUE(job_.clear());
    unsigned char rest[64];
    // Fewer than the 64 bytes asked for: with 2 rows of 4 produced, held is 8 and 2 bytes remain.
    EXPECT_EQ(storage->read(rest, 64), held - 6);
    EXPECT_EQ(0, std::memcmp(rest, feeder_.image.data() + 6, static_cast<std::size_t>(held - 6)));
    EXPECT_EQ(storage->get(), -1);
    // Now stays at what was produced, not the 400 bytes that the full 100 rows would give.
    EXPECT_EQ(storage->size(), held);
    EXPECT_TRUE(storage->destroy());
    EXPECT_EQ(job_.status().ext_code(), KEL_SUCCESS);
}

// Every allocation of a chain through the memory source, the storage writer, the engine-fed
// storage and a ring buffer may fail: the job ends with nothing held and no false success.
TEST(StorageReadWrite, AllocationFailuresLeaveNothingBehind) {
    const unsigned long clean = testing::for_each_allocation_failure([](unsigned long n) {
        // Reset for each run, so that the block count checked at the end belongs to this run
        // alone.
        pipeline_test::MemoryStats::global() = {};
        {
            // The inner scope destroys the job and all it holds before the block count is checked.
            Job job;
            KEL_Header header(job);
            pipeline_test::raw_header(header, 8, 6, 1);
            RowFeeder feeder;
            feeder.row = 8;
            // 6 rows of 8 bytes, matching the header.
            feeder.image.assign(48, 9);
            KEL_ReadMemory read(job);
            KEL_Engine* source =
                read.engine(header, nullptr, 0, nullptr, &RowFeeder::call, &feeder);
            KEL_DstEngineInputStorage* storage =
                source != nullptr ? KEL_DstEngineInputStorage::create(job, source) : nullptr;
            if (storage != nullptr) {
                unsigned char all[48];
                const long got = storage->read(all, 48);
                // A short read is accepted only together with an error status; without one all 48
                // bytes must have arrived.
                if ((job.status().ext_code() & KEL_ERROR) == 0) {
                    EXPECT_EQ(got, 48) << "allocation " << n;
                }
                storage->destroy();
            }
            // The second chain is built even if the first one failed, so each step has to cope
            // with a null from the step before.
            KEL_Header rows(job);
            pipeline_test::raw_header(rows, 8, 6, 1);
            KEL_ReadByteArray in(job);
            KEL_Engine* array = in.engine(rows, feeder.image.data(), 48, nullptr);
            KEL_SrcBuffer* reader = array != nullptr ? array->src_buffer() : nullptr;
            if (reader != nullptr) {
                if (auto* ring =
                        KEL_RingBufferOutlineCopy::create(job, reader, &rows, {3, 3, 1, 1})) {
                    EXPECT_TRUE(ring->fill());
                    ring->destroy();
                }
                // The ring was created over this reader and is therefore destroyed first.
                reader->destroy();
            }
        }
        EXPECT_EQ(pipeline_test::MemoryStats::global().blocks, 0) << "allocation " << n;
    });
    // Guards against a loop that ends at once and would pass without having tested much.
    EXPECT_GT(clean, 10u);
}

}  // namespace
}  // namespace kel
