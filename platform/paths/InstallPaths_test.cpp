#include "platform/paths/InstallPaths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

class InstallPathsTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("MFP_INSTALL_ROOT", "/tmp/root/", 1); }
    void TearDown() override { ::unsetenv("MFP_INSTALL_ROOT"); }
};

TEST_F(InstallPathsTest, MapsOriginalPrefixOntoTheRoot) {
    EXPECT_EQ(platform::paths::installRoot(), "/tmp/root");
    EXPECT_EQ(platform::paths::gantrelAppPath(), "/tmp/root/Utilities/gantrel.app");
    EXPECT_EQ(platform::paths::mapInstallPath("/Library/Printers/KORVALEN"), "/tmp/root");
    EXPECT_EQ(platform::paths::mapInstallPath("/Library/Printers/KORVALEN/Frameworks/x"),
              "/tmp/root/Frameworks/x");
    EXPECT_FALSE(platform::paths::mapInstallPath("/Library/Printers/KORVALENX/a"));
    EXPECT_FALSE(platform::paths::mapInstallPath("/usr/lib"));
}

TEST_F(InstallPathsTest, EmptyOverrideFallsBackToBuildSetting) {
    ::setenv("MFP_INSTALL_ROOT", "", 1);
    EXPECT_EQ(platform::paths::installRoot(), MFP_INSTALL_ROOT_DEFAULT);
}

}  // namespace
