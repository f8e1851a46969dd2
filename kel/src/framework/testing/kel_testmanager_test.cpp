/*
 * Checks TestManager together with AllocationFault: which requests fail, what is still out
 * afterwards and which status remains. The second test follows a warning and then an error through
 * both forms of clear().
 */
#include "kel/src/framework/testing/kel_testmanager.h"

#include <gtest/gtest.h>

#include "kel/src/framework/testing/kel_allocationfault.h"

namespace kel::testing {
namespace {

TEST(AllocationFault, FailsTheChosenAllocationsAndNests) {
    TestManager manager;
    {
        AllocationFault fault(2, true);
        void* first = manager.allocate(8);
        EXPECT_NE(first, nullptr);
        EXPECT_FALSE(fault.fired());
        EXPECT_EQ(manager.allocate(8), nullptr);
        EXPECT_EQ(manager.callocate(8), nullptr);  // keeps failing
        {
            // While this scope lives it takes over the counting, so the callocate() below succeeds
            // although the outer fault is still failing.
            AllocationFault inner(0);  // counts only
            void* p = manager.callocate(4);
            EXPECT_NE(p, nullptr);
            EXPECT_EQ(inner.attempts(), 1u);
            manager.deallocate(p);
        }
        EXPECT_EQ(manager.allocate(8), nullptr);  // the outer scope again
        EXPECT_TRUE(fault.fired());
        // The four outer requests: one served, two refused, and one refused after the inner scope.
        // The inner request is not among them.
        EXPECT_EQ(fault.attempts(), 4u);
        manager.deallocate(first);
    }
    EXPECT_EQ(manager.live_blocks(), 0);
    EXPECT_EQ(manager.status().ext_code(), KEL_ERROR_NOT_ENOUGH_MEMORY);
    // The text is that of the second request, the first to fail; the later callocate() failure did
    // not replace it.
    EXPECT_STREQ(manager.status().message(), "TestManager::allocate() - 8 [bytes] required.");
}

TEST(TestManager, ClearHandsBackTheStatus) {
    TestManager manager;
    manager.status(KEL_WARNING_IO_ERROR, "W::w()", "w.cpp", 1);
    EXPECT_TRUE(manager.clear());
    manager.status(KEL_ERROR_IO_ERROR, "E::e()", "e.cpp", 2);
    KEL_Status out(manager);
    EXPECT_FALSE(manager.clear(out));
    EXPECT_EQ(out.ext_code(), KEL_ERROR_IO_ERROR);
    EXPECT_STREQ(out.message(), "E::e()");
    EXPECT_EQ(manager.status().ext_code(), 0u);
}

}  // namespace
}  // namespace kel::testing
