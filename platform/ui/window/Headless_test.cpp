/*
 * Starts a separate child program with the display variables removed, then checks its exit status
 * and the message it logs.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/spawn/ChildProcess.h"

namespace {

TEST(HeadlessStart, WithoutAnyDisplayTheApplicationGoesOffscreen) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    // The path of the child program comes from the environment; without it the test stops here.
    const char* child = std::getenv("MFP_UI_HEADLESS_CHILD");
    ASSERT_NE(child, nullptr);
    auto result = platform::spawn::runCapturingOutput(child, {}, std::chrono::seconds(60), 1 << 16);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_NE(result.output.find("Application: no display, windows are drawn offscreen\n"),
              std::string::npos)
        << result.output;
}

}  // namespace
