// Runs with allocator_may_return_null=1: a table that fits in 64 bits but not in memory must
// come back as the manager's out-of-memory status, never as a short table.
#include <gtest/gtest.h>

#include <vector>

#include "kel/src/core/colormatrix/testing/kel_imagetestchain.h"
#include "kel/src/core/dlut/public/kel_dlut.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {
namespace {

TEST(DLutTetrahedronSize, TableThatWrapsIn32BitsFailsAsOutOfMemory) {
    // 16 x 65^6 samples: 1.2e12, past 2^32, within 64 bits.
    image_test::Image in;
    in.channels = 6;
    in.bytes.assign(6, 0);
    const std::vector<unsigned char> table(64, 0);
    const image_test::Outcome out = image_test::run(&in, [&](image_test::Job& job,
                                                             KEL_Engine* previous) {
        return KEL_DLutTetrahedron(job).engine(previous, 8, 16, 65, true, table.data(), nullptr);
    });
    EXPECT_FALSE(out.built);
    EXPECT_EQ(out.status, KEL_ERROR_NOT_ENOUGH_MEMORY) << out.message;
}

}  // namespace
}  // namespace kel
