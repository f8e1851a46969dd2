// GoogleTest main of the window layer's tests: the application runs on the offscreen platform.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/window/Application.h"

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    platform::ui::Application::sharedApplication();
    const int status = RUN_ALL_TESTS();
    platform::ui::Application::releaseSharedApplication();
    return status;
}
