/*
 * Tests the fan-out from both sides: three branches drained one after another must each deliver
 * the full picture, and unusable arguments must give an empty vector together with a recorded
 * error.
 */
#include "kel/src/core/branch/public/kel_branch.h"

#include <gtest/gtest.h>

#include <vector>

#include "kel/src/core/crop/testing/kel_croptestchain.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

using crop_test::Job;

TEST(Branch, EveryBranchReadsTheWholeStream) {
    const crop_test::Picture p =
        crop_test::random_picture(21, 9, 8, 3, KEL_DataType::u_integer_id, 3);
    Job job;
    KEL_Vector<KEL_Engine*> branches = KEL_Branch(job).engine(crop_test::source(job, p), 3);
    // Fatal on purpose: with a wrong count the loop below could pass without having compared every
    // branch.
    ASSERT_EQ(branches.size(), 3u);
    for (KEL_Engine* branch : branches) {
        // Each copy is read to its end before the next one starts.
        EXPECT_EQ(crop_test::drain(job, branch).bytes, p.samples);
    }
    EXPECT_EQ(job.status().ext_code(), 0u);
}

TEST(Branch, NullInputOrNoBranchesGiveAnEmptyVector) {
    struct Case {
        bool null_input;
        unsigned long n;
    };
    // Each case breaks one condition only: a real source with n of 0, then a null source with n of
    // 2.
    for (const Case c : {Case{false, 0}, Case{true, 2}}) {
        // A new job per case, so the status of the first cannot satisfy the second.
        Job job;
        const crop_test::Picture p =
            crop_test::random_picture(2, 2, 8, 1, KEL_DataType::u_integer_id, 1);
        KEL_Engine* in = c.null_input ? nullptr : crop_test::source(job, p);
        EXPECT_TRUE(KEL_Branch(job).engine(in, c.n).empty());
        EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
        EXPECT_STREQ(job.status().message(), "KEL_Branch::engine()");
    }
}

}  // namespace
}  // namespace kel
