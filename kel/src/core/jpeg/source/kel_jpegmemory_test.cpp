/*
 * Checks that loading, reading, decoding and encoding a JPEG page survive failed allocations. Four
 * small runners share one signature, so a single loop can drive them: a clean run gives the
 * expected result, then the runner is repeated under injected failures with a new job each time. A
 * repeat must either give the same bytes or end with the out-of-memory status, and in both cases
 * leave no memory blocks and no codec start behind.
 */
#include <gtest/gtest.h>

#include "kel/src/core/jfif/public/kel_jfifinfo.h"
#include "kel/src/core/jfif/public/kel_readjfif.h"
#include "kel/src/core/jpeg/public/kel_decodejpeg.h"
#include "kel/src/core/jpeg/public/kel_encodejpeg.h"
#include "kel/src/core/jpeg/testing/kel_jpegtestpages.h"
#include "kel/src/core/qvjpeg/public/qvjpeg.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_encode_helper.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"
#include "kel/src/framework/testing/kel_allocationfault.h"
#include "kel/src/framework/testing/kel_faultinjectingmemorymanager.h"

namespace kel {
namespace {

using namespace jpeg_test;
using FaultJob =
    KEL_ManagerImpl<testing::FaultInjectingMemoryManager, KEL_FirstErrorHandler, KEL_BlockWorkflow>;
using RunPage = codec_test::Result (*)(KEL_Manager& job, const Bytes& page);

// The runners and the test page share this description, so the header handed to the decoder fits
// the coded page.
const PageSpec kSpec{40, 24, 3, 2, 2, false, true, 1, 300, 300, 85};

codec_test::Result load_only(KEL_Manager& job, const Bytes& page) {
    KEL_ByteArrayInputStorage* storage =
        KEL_ByteArrayInputStorage::create(job, page.data(), static_cast<long long>(page.size()));
    codec_test::Result r;
    // A failed creation leaves storage null; the result then has no bytes and just carries the
    // status the job recorded.
    if (storage != nullptr) {
        KEL_JFIFInfo info(job);
        const bool loaded = info.load(storage);
        // The outcome of the load is stored as a byte, so a load that returns false without
        // recording an error still differs from the clean run.
        r.bytes.push_back(loaded ? 1 : 0);
        storage->destroy();
    }
    r.status = job.status().ext_code();
    r.message = job.status().message();
    return r;
}

// Half-size decoding is asked for here, whereas decode_page() below uses the default option.
codec_test::Result read_page(KEL_Manager& job, const Bytes& page) {
    return run_storage(job, page, [](KEL_Manager& m, KEL_InputStorage* s) {
        return KEL_ReadJFIF(m).engine(s, KEL_DecodeJPEGOption::half);
    });
}

// The coded page itself is the chain's input, so the header has to describe it beforehand; no
// storage is read here.
codec_test::Result decode_page(KEL_Manager& job, const Bytes& page) {
    KEL_Header header(job);
    describe_page(header, kSpec);
    return codec_test::run(job, header, page, [](KEL_Manager& m, KEL_Engine* up) {
        return KEL_DecodeJPEG(m).engine(up);
    });
}

// The page's samples as raw YCbCr rows, coded again.
codec_test::Result encode_rows(KEL_Manager& job, const Bytes&) {
    KEL_Header header(job);
    codec_test::describe(header, kSpec.width, kSpec.height, 8, 3, KEL_EncodeType::raw());
    header.color_type(KEL_ColorType::ycbcr());
    return codec_test::run(
        job, header, qvjpeg_testing::photo_like(kSpec.width, kSpec.height, 3),
        [](KEL_Manager& m, KEL_Engine* up) { return KEL_EncodeJPEG(m).engine(up); });
}

// Every process-wide codec start has had its end.
long long codec_users() {
    qvjpeg_init(nullptr, nullptr);
    return qvjpeg_end(nullptr, nullptr);
}

TEST(JPEGMemory, EveryFailedAllocationKeepsTheFirstErrorAndLeaksNothing) {
    const Bytes page =
        libjpeg_page(qvjpeg_testing::photo_like(kSpec.width, kSpec.height, 3), kSpec);
    const std::pair<const char*, RunPage> runs[] = {{"load", &load_only},
                                                    {"read", &read_page},
                                                    {"decode", &decode_page},
                                                    {"encode", &encode_rows}};
    for (const auto& [name, run] : runs) {
        SCOPED_TRACE(name);
        codec_test::Job clean;
        const codec_test::Result expected = run(clean, page);
        // Without a clean success there is nothing to compare the repeats with, so the test stops
        // here.
        ASSERT_EQ(expected.status, KEL_SUCCESS) << expected.message;
        int failures = 0;
        const unsigned long allocations =
            testing::for_each_allocation_failure([&](unsigned long n) {
                // A new job for each repeat keeps the status and blocks of one failure out of the
                // next. The block count is taken before the run, so blocks the job itself holds
                // from its construction are not counted as leaks.
                FaultJob job;
                const long before = job.memory_manager().live_blocks();
                const codec_test::Result r = run(job, page);
                // A failed allocation need not fail the run, but a run that reports success must
                // then give exactly the clean run's bytes. Otherwise the status must still be the
                // memory error, even if later steps failed because of it.
                if (r.status == KEL_SUCCESS) {
                    EXPECT_EQ(r.bytes, expected.bytes) << n;
                } else {
                    EXPECT_EQ(r.status, KEL_ERROR_NOT_ENOUGH_MEMORY) << n << " " << r.message;
                    ++failures;
                }
                // clear() comes before the count, so that what the job keeps after a run is not
                // taken for a leak.
                job.clear();
                EXPECT_EQ(job.memory_manager().live_blocks(), before) << n;
                EXPECT_EQ(codec_users(), 0) << n;
            });
        // These two guard the test itself: if no allocation were counted or no run failed, the
        // checks above would have proved nothing.
        EXPECT_GT(allocations, 5u);
        EXPECT_GT(failures, 0);
    }
    EXPECT_EQ(codec_users(), 0);
}

}  // namespace
}  // namespace kel
