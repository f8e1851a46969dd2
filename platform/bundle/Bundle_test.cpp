/*
 * Checks the process-wide bundle registry: the main bundle is absent until set, and frameworks are
 * listed in load order.
 */
#include "platform/bundle/Bundle.h"

#include <gtest/gtest.h>

namespace {

TEST(Bundle, RegistryKeepsLoadOrderAndReplacesInPlace) {
    // The registry outlives a test, so it is emptied first and again at the end.
    platform::resetBundlesForTesting();
    EXPECT_FALSE(platform::mainBundle().has_value());
    platform::setMainBundle({"com.korvalen.nd.loomfield.app", "/opt/A.app"});
    platform::registerLoadedFramework({"lib.one", "/opt/One.framework"});
    platform::registerLoadedFramework({"lib.two", "/opt/Two.framework"});
    // Registering "lib.one" again changes its path but keeps its place before "lib.two", so the
    // size stays 2.
    platform::registerLoadedFramework({"lib.one", "/opt/New.framework"});

    EXPECT_EQ(platform::mainBundle()->path, "/opt/A.app");
    const std::vector<platform::BundleInfo> libs = platform::loadedFrameworks();
    ASSERT_EQ(libs.size(), 2u);
    EXPECT_EQ(libs[0].identifier, "lib.one");
    EXPECT_EQ(libs[0].path, "/opt/New.framework");
    EXPECT_EQ(libs[1].identifier, "lib.two");

    platform::resetBundlesForTesting();
    EXPECT_FALSE(platform::mainBundle().has_value());
    EXPECT_TRUE(platform::loadedFrameworks().empty());
}

}  // namespace
