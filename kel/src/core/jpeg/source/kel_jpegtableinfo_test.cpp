/*
 * Tests JPEG tables that are kept apart from the images that need them. The tables are loaded once
 * from a short-lived storage, then handed to decoders through an option object, and the decoded
 * rows are compared with two independent references. Further tests cover shared ownership between
 * copies and the state left behind by a stream that is not JPEG.
 */
#include "kel/src/core/jpeg/public/kel_jpegtableinfo.h"

#include <gtest/gtest.h>

#include "kel/src/core/jpeg/public/kel_decodejpeg.h"
#include "kel/src/core/jpeg/testing/kel_jpegtestpages.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_decode_helper.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_encode_helper.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_libjpeg_oracle.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"

namespace kel {
namespace {

using namespace jpeg_test;
using qvjpeg_testing::AbbreviatedPart;

// The tables stream's segments followed by the image's: the stream a reader of the pair sees.
Bytes joined(const Bytes& tables, const Bytes& image) {
    // The end marker of the tables and the start marker of the image, two bytes each, are cut out
    // so that one stream remains. Tables of 100 bytes and an image of 500 give 596.
    Bytes out(tables.begin(), tables.end() - 2);
    out.insert(out.end(), image.begin() + 2, image.end());
    return out;
}

// Tables read from a storage that is gone before any image uses them.
bool load_tables(KEL_Manager& job, const Bytes& stream, KEL_JPEGTableInfo& tables) {
    KEL_ByteArrayInputStorage* storage = KEL_ByteArrayInputStorage::create(
        job, stream.data(), static_cast<long long>(stream.size()));
    const bool loaded = tables.load(storage);
    // Destroying the storage before the tables are used means a later read from it could not go
    // unnoticed as easily; the tables have to stand on their own.
    kel_destroy(storage);
    return loaded;
}

TEST(JPEGTableInfo, AbbreviatedImagesDecodeWithTablesLoadedOnce) {
    const std::uint32_t w = 72, h = 40;
    // Different seeds give two different images, so the loaded tables are shown to serve more than
    // the image they were made from.
    const Bytes first = qvjpeg_testing::photo_like(w, h, 3, 1);
    const Bytes second = qvjpeg_testing::photo_like(w, h, 3, 9);
    const Bytes tables =
        qvjpeg_testing::libjpeg_abbreviated(first, w, h, 3, AbbreviatedPart::kTables);
    ASSERT_FALSE(tables.empty());
    codec_test::Job job;
    KEL_JPEGTableInfo table_info(job);
    ASSERT_TRUE(load_tables(job, tables, table_info));
    EXPECT_EQ(job.status().ext_code(), KEL_SUCCESS);
    KEL_DecodeJPEGOption option(job, &table_info, 0, KEL_DecodeJPEGOption::full);
    ASSERT_NE(option.table_info(), nullptr);
    // The option refers to the same internal object, so the tables are not parsed a second time.
    EXPECT_EQ(option.table_info()->internal().get(), table_info.internal().get());

    PageSpec spec;
    spec.width = w;
    spec.height = h;
    for (const Bytes* pixels : {&first, &second}) {
        const Bytes image =
            qvjpeg_testing::libjpeg_abbreviated(*pixels, w, h, 3, AbbreviatedPart::kImage);
        const Bytes whole = joined(tables, image);
        const qvjpeg_testing::DecodeResult own = qvjpeg_testing::decode_image(whole);
        // The joined stream must decode cleanly by itself first; otherwise a mismatch below would
        // say nothing about the separate tables.
        ASSERT_EQ(own.process, 1);
        const qvjpeg_testing::DecodedStream reference =
            qvjpeg_testing::libjpeg_decode(whole, qvjpeg_testing::OracleOptions{});
        ASSERT_TRUE(reference.ok) << reference.error;

        // The decoding runs in a job of its own, while the option and its tables belong to the
        // outer job, which has to stay alive during the loop.
        codec_test::Job chain_job;
        KEL_Header header(chain_job);
        describe_page(header, spec);
        const codec_test::Result r =
            codec_test::run(chain_job, header, image, [&option](KEL_Manager& m, KEL_Engine* up) {
                return KEL_DecodeJPEG(m, option).engine(up);
            });
        EXPECT_EQ(r.status, KEL_SUCCESS) << r.message;
        // The codec's own decoding must match exactly, whereas libjpeg may differ by up to 3 per
        // sample, since decoders may round differently.
        EXPECT_EQ(r.bytes, own.pixels);
        EXPECT_TRUE(within(r.bytes, reference.pixels, 3));
    }
    // Without the tables the same image has nothing to decode with.
    codec_test::Job bare_job;
    KEL_Header header(bare_job);
    describe_page(header, spec);
    const codec_test::Result bare = codec_test::run(
        bare_job, header,
        qvjpeg_testing::libjpeg_abbreviated(first, w, h, 3, AbbreviatedPart::kImage),
        [](KEL_Manager& m, KEL_Engine* up) { return KEL_DecodeJPEG(m).engine(up); });
    // The test asks for the error bit, not for one particular error, and for no output rows at
    // all.
    EXPECT_NE(bare.status & KEL_ERROR, 0u);
    EXPECT_TRUE(bare.bytes.empty());
}

TEST(JPEGTableInfo, ACopyKeepsTheTablesAfterTheOriginalGoes) {
    const Bytes tables =
        qvjpeg_testing::libjpeg_abbreviated(Bytes(16 * 16, 9), 16, 16, 1, AbbreviatedPart::kTables);
    codec_test::Job job;
    // Created on the heap so that it can be destroyed in mid-test while the copy lives on.
    KEL_JPEGTableInfo* original = KEL_JPEGTableInfo::create(job);
    ASSERT_TRUE(load_tables(job, tables, *original));
    KEL_JPEGTableInfo copy(job);
    EXPECT_TRUE(copy.copy_from(*original));
    // Two owners show that the copy shares the tables; after the original goes, the count falls to
    // 1 and the pointer must still be set.
    EXPECT_EQ(copy.internal().use_count(), 2);
    original->destroy();
    EXPECT_EQ(copy.internal().use_count(), 1);
    EXPECT_NE(copy.internal().get(), nullptr);
}

TEST(JPEGTableInfo, ANonJPEGTableStreamIsInvalidData) {
    // These bytes begin like a little-endian TIFF file, so no JPEG start marker is found.
    const Bytes stream{'I', 'I', '*', 0, 8, 0, 0, 0, 0, 0};
    codec_test::Job job;
    KEL_JPEGTableInfo table_info(job);
    KEL_ByteArrayInputStorage* storage = KEL_ByteArrayInputStorage::create(
        job, stream.data(), static_cast<long long>(stream.size()));
    // Starting at 2 and not 0 shows that a failed load returns to where it began, not to the start
    // of the storage.
    storage->move_from_begin(2);
    EXPECT_FALSE(table_info.load(storage));
    EXPECT_EQ(storage->position(), 2);
    EXPECT_FALSE(table_info.internal());
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_DATA);
    // The message names the internal class, because load() adds no status of its own when the
    // creation fails.
    EXPECT_STREQ(job.status().message(), "KEL_JPEGTableInfoInternal::initiate()");
    storage->destroy();
}

}  // namespace
}  // namespace kel
