// Callback wrapper, byte provider over a reader, time wrappers.

#include <gtest/gtest.h>

#include "kel/src/framework/testing/kel_pipeline_testsupport.h"
#include "kel/src/framework/utility/public/kel_callbackfunction.h"
#include "kel/src/framework/utility/public/kel_sourcedataprovider.h"
#include "kel/src/framework/utility/public/kel_time.h"

namespace kel {
namespace {

// True for non-null data alone, so a true result shows both that the function was called and that
// the argument reached it.
bool answer_true(void* data) { return data != nullptr; }

TEST(CallbackFunction, DefaultNullAndGiven) {
    // Default-constructed is not the same as null: it counts as the default callback and answers
    // false when called, whereas one built from nullptr is null and not default.
    const KEL_CallbackFunction standard;
    EXPECT_FALSE(standard.is_null());
    EXPECT_TRUE(standard.is_default());
    EXPECT_FALSE(standard(nullptr));
    const KEL_CallbackFunction none(nullptr);
    EXPECT_TRUE(none.is_null());
    EXPECT_FALSE(none.is_default());
    int x = 0;
    const KEL_CallbackFunction given(&answer_true);
    EXPECT_FALSE(given.is_default());
    EXPECT_TRUE(given(&x));
}

TEST(SourceDataProvider, HandsOutEveryByteAcrossBlocksThenEnds) {
    pipeline_test::Job job;
    pipeline_test::TestOps ops(job);
    KEL_Header header(job);
    header.encode_type(KEL_EncodeType::flate());  // coded: a short last block is passed on
    header.width = 5;
    header.height = 1;
    header.bits = 8;
    header.channels = 1;
    const std::vector<unsigned char> data = {1, 2, 3, 4, 5};
    KEL_Engine* source = ops.source(header, &data, 4);
    ASSERT_NE(source, nullptr);
    KEL_SrcBuffer* reader = source->src_buffer();
    // With blocks of 4, the fifth byte arrives in a second block of one byte, so the provider has
    // to refill and respect the short count.
    ASSERT_TRUE(reader->block_bytes(4));
    KEL_SourceDataProvider* bytes = KEL_SourceDataProvider::create(job, reader);
    ASSERT_NE(bytes, nullptr);
    for (unsigned char expected : data) {
        unsigned char b = 0;
        ASSERT_TRUE(bytes->get_byte(b));
        EXPECT_EQ(b, expected);
    }
    unsigned char b = 0;
    EXPECT_FALSE(bytes->get_byte(b));
    // The provider goes first because it reads through the reader, which is still the caller's to
    // destroy.
    bytes->destroy();
    reader->destroy();

    // A null reader gives no provider and leaves the failing method's name in the job's status.
    EXPECT_EQ(KEL_SourceDataProvider::create(job, nullptr), nullptr);
    EXPECT_STREQ(job.status().message(), "KEL_SourceDataProvider::initiate()");
}

TEST(Time, NullAndShortBuffersAreRefused) {
    long now = 0;
    EXPECT_EQ(KEL_Time::time(nullptr), -1);
    EXPECT_NE(KEL_Time::time(&now), -1);
    tm parts{};
    ASSERT_NE(KEL_Time::gmtime(&now, &parts), nullptr);
    EXPECT_EQ(KEL_Time::gmtime(nullptr, &parts), nullptr);
    EXPECT_EQ(KEL_Time::localtime(&now, nullptr), nullptr);
    char text[26];
    // 25 is one byte under the minimum and 26 just meets it; on success the caller's own buffer
    // comes back.
    EXPECT_EQ(KEL_Time::asctime(&parts, text, 25), nullptr);
    EXPECT_EQ(KEL_Time::asctime(&parts, text, 26), text);
    EXPECT_EQ(KEL_Time::ctime(&now, text, 25), nullptr);
    EXPECT_EQ(KEL_Time::ctime(&now, text, sizeof text), text);
    EXPECT_EQ(KEL_Time::mktime(nullptr), -1);
    // The end comes first: 10 - 4 = 6.
    EXPECT_EQ(KEL_Time::difftime(10, 4), 6.0);
}

}  // namespace
}  // namespace kel
