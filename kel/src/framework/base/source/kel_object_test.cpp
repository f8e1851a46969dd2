/*
 * Tests how framework objects are created, linked and destroyed through a manager. Objects come
 * from kel_construct, and the tests that build them check that the TestManager has no live blocks
 * once they are destroyed. A last test pins the version number the manager accepts.
 */
#include "kel/src/framework/base/public/kel_object.h"

#include <gtest/gtest.h>

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_utility.h"
#include "kel/src/framework/manager/public/kel_manager.h"
#include "kel/src/framework/testing/kel_testmanager.h"

namespace kel {
namespace {

using testing::TestManager;

// The count lives outside the object, so the test can still read it after destroy() has freed the
// probe.
class Probe : public KEL_Object {
public:
    Probe(KEL_Manager& manager, int* terminated, bool result)
        : KEL_Object(manager), terminated_(terminated), result_(result) {}
    bool terminate() override {
        ++*terminated_;
        return result_;
    }

private:
    int* terminated_;
    bool result_;
};

// Second base first, so the KEL_Utility part does not start the allocation.
struct Padding {
    virtual ~Padding() = default;
    long pad[3] = {};
};
class Offset : public Padding, public KEL_Utility {
public:
    explicit Offset(KEL_Manager& manager) : KEL_Utility(manager) {}
};

TEST(Utility, DestroyFreesWholeObjectAndNullIsFine) {
    TestManager manager;
    KEL_Utility* offset = kel_construct<Offset>(manager);
    ASSERT_NE(offset, nullptr);
    EXPECT_NE(static_cast<void*>(offset), dynamic_cast<void*>(offset));
    // The block starts at the Offset object, so destroy() must hand back that address and not the
    // one in offset, which lies inside the block.
    EXPECT_TRUE(offset->destroy());
    EXPECT_EQ(manager.live_blocks(), 0);

    KEL_Header* none = nullptr;
    EXPECT_TRUE(kel_destroy(none));
    EXPECT_EQ(manager.status().ext_code(), 0u);
}

TEST(Object, DestroyGoesThroughTheManagerAndDependForwards) {
    TestManager manager;
    int terminated = 0;
    Probe* a = kel_construct<Probe>(manager, &terminated, true);
    Probe* b = kel_construct<Probe>(manager, &terminated, false);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(a->created());
    a->created(true);
    EXPECT_TRUE(a->created());

    // The manager records each pair in argument order: depend_on(b) gives (a, b), depend_from(b)
    // gives (b, a).
    EXPECT_TRUE(a->depend_on(b));
    EXPECT_TRUE(a->depend_from(b));
    ASSERT_EQ(manager.depends().size(), 2u);
    EXPECT_EQ(manager.depends()[0].first, a);
    EXPECT_EQ(manager.depends()[0].second, b);
    EXPECT_EQ(manager.depends()[1].first, b);
    EXPECT_EQ(manager.depends()[1].second, a);

    EXPECT_TRUE(a->destroy());
    EXPECT_FALSE(b->destroy());  // the result of terminate() comes back
    EXPECT_EQ(terminated, 2);
    // The block of b is freed too, although its terminate() returned false.
    EXPECT_EQ(manager.live_blocks(), 0);
}

TEST(Manager, ValidVersionIsExactly1_7) {
    EXPECT_TRUE(KEL_Manager::valid_version(0x01070000));
    // The low 16 bits count as well, so one unit above 0x01070000 is already refused.
    EXPECT_FALSE(KEL_Manager::valid_version(0x01070001));
    EXPECT_FALSE(KEL_Manager::valid_version(0x01060000));
    EXPECT_FALSE(KEL_Manager::valid_version(0));
}

}  // namespace
}  // namespace kel
