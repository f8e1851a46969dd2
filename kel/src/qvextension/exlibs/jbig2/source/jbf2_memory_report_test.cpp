/*
 * Checks the whole text of the memory report; the accounting is process-wide, so the figures hold
 * only if no earlier block is live and no earlier peak was higher.
 */
#include <gtest/gtest.h>

#include <string>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_memory.h"

namespace {

TEST(Jbf2MemoryReport, PeakAndLeakByBlockSize) {
    JBF2Error error = 0;
    void* first = jbf2_malloc(&error, 16);
    void* second = jbf2_malloc(&error, 16);
    void* third = jbf2_malloc(&error, 40);
    // The peak of 16 + 16 + 40 = 72 stays, while 56 bytes remain live.
    jbf2_free(first);
    testing::internal::CaptureStderr();
    jbf2_memory_dump_peak_usage();
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(report,
              "\n"
              "Peak memory count: 72 (bytes)\n\n"
              "Leak memory count: 56 (bytes)\n\n"
              "     total      size     count\n"
              "------------------------------\n"
              "        40        40         1\n"
              "        32        16         2\n");
    jbf2_free(second);
    jbf2_free(third);
}

}  // namespace
