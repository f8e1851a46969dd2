// Bit reversal as an engine and as an input decorator.

#include "kel/src/framework/io/public/kel_bitreverse.h"

#include <gtest/gtest.h>

#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"
#include "kel/src/framework/testing/kel_pipeline_testsupport.h"

namespace kel {
namespace {

// The three fixed pairs are needed because a table that changed nothing would also pass the loop.
TEST(BitReverse, TableIsItsOwnInverse) {
    EXPECT_EQ(KEL_BitReverseTable::table_[0x01], 0x80);
    EXPECT_EQ(KEL_BitReverseTable::table_[0x03], 0xC0);
    EXPECT_EQ(KEL_BitReverseTable::table_[0x0F], 0xF0);
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(KEL_BitReverseTable::table_[KEL_BitReverseTable::table_[b]], b);
    }
}

// Seven bytes in blocks of three leave a last block of one byte, so the stage has to follow the
// count it is given and not the block size. That last byte, 0x7E, reads the same in both
// directions.
TEST(BitReverse, EngineReversesEveryBlockIncludingAShortLastOne) {
    pipeline_test::Job job;
    pipeline_test::TestOps ops(job);
    KEL_Header header(job);
    pipeline_test::raw_header(header, 7, 1, 1);
    header.encode_type(KEL_EncodeType::mmr());
    const std::vector<unsigned char> data = {0x01, 0x80, 0x0F, 0x03, 0x10, 0xAA, 0x7E};
    KEL_Engine* source = ops.source(header, &data, 3);  // blocks of 3, 3, 1
    KEL_BitReverse op(job);
    KEL_Engine* reverse = op.engine(source);
    ASSERT_NE(reverse, nullptr);
    std::vector<unsigned char> out;
    pipeline_test::drive(ops.sink(reverse, 3, false, &out));
    EXPECT_EQ(out, (std::vector<unsigned char>{0x80, 0x01, 0xF0, 0xC0, 0x08, 0x55, 0x7E}));
    EXPECT_EQ(job.status().ext_code(), KEL_SUCCESS);

    // A null predecessor is refused with a status that names the method.
    EXPECT_EQ(op.engine(nullptr), nullptr);
    EXPECT_STREQ(job.status().message(), "KEL_BitReverse::engine()");
}

// Reversal changes values but not offsets, so size, position and skip must match the inner
// storage.
TEST(BitReverse, StorageDecoratorKeepsPositionsAndSkipsUnread) {
    pipeline_test::Job job;
    const unsigned char data[] = {0x01, 0x80, 0x0F, 0, 0, 0x02, 0x04};
    KEL_ByteArrayInputStorage* inner = KEL_ByteArrayInputStorage::create(job, data, sizeof data);
    ASSERT_NE(inner, nullptr);
    auto* storage = KEL_BitReverseInput<KEL_InputStorage>::create(job, inner);
    ASSERT_NE(storage, nullptr);
    unsigned char three[3];
    ASSERT_EQ(storage->read(three, 3), 3);
    EXPECT_EQ(three[0], 0x80);
    EXPECT_EQ(three[1], 0x01);
    EXPECT_EQ(three[2], 0xF0);
    EXPECT_EQ(storage->size(), 7);
    ASSERT_TRUE(storage->to_begin());
    // Five bytes are passed over, so the next one is data[5]: 0x02 comes out as 0x40.
    EXPECT_EQ(storage->skip(5), 5);
    EXPECT_EQ(storage->get(), 0x40);
    EXPECT_EQ(storage->position(), 6);
    EXPECT_EQ(storage->get(), 0x20);
    EXPECT_EQ(storage->get(), -1);
    storage->destroy();
    // The inner storage is destroyed separately, after the decorator that reads it.
    inner->destroy();
    // Cleared so that the message checked below can only come from the failed create().
    job.clear_status();

    EXPECT_EQ(KEL_BitReverseInput<KEL_InputStream>::create(job, nullptr), nullptr);
    EXPECT_STREQ(job.status().message(), "KEL_InputStreamDecorator::initiate()");
}

}  // namespace
}  // namespace kel
