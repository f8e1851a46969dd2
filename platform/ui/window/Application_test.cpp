// Runs the application itself, so it has a test binary of its own: after terminate() the
// application stays ended.
#include "platform/ui/window/Application.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>
#include <memory>

namespace {

using namespace platform::ui;

struct Recorder final : ApplicationDelegate {
    std::vector<std::string> calls;
    bool refuseReopen = true;
    int untitled = 0;
    std::unique_ptr<QWidget> window;

    void applicationDidFinishLaunching(Application&) override { calls.push_back("launched"); }
    bool applicationOpenUntitledFile(Application& app) override {
        calls.push_back("untitled");
        window = std::make_unique<QWidget>();
        window->setWindowTitle("Untitled");
        window->show();
        if (++untitled > 1) return true;
        QTimer::singleShot(0, [this, &app] {
            app.reopen();  // refused: the document is still being opened
            refuseReopen = false;
            window->hide();
            app.reopen();  // handled: no window is visible, so an untitled one opens again
        });
        return true;
    }
    bool applicationShouldTerminateAfterLastWindowClosed(Application&) override {
        calls.push_back("last window");
        return true;
    }
    bool applicationShouldHandleReopen_hasVisibleWindows(Application&, bool visible) override {
        calls.push_back(refuseReopen ? "reopen refused"
                        : visible    ? "reopen"
                                     : "reopen, none shown");
        return !refuseReopen;
    }
    void applicationWillTerminate(Application&) override { calls.push_back("terminate"); }
};

TEST(ApplicationTest, LaunchUntitledReopenAndTerminateAfterTheLastWindow) {
    auto& app = Application::sharedApplication();
    Recorder recorder;
    app.setDelegate(&recorder);
    // The second untitled window is closed by the user: that was the last one.
    QTimer::singleShot(50, [&] { recorder.window->close(); });
    app.setExitStatus(3);
    EXPECT_EQ(app.run(), 3);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"launched", "untitled", "reopen refused",
                                                        "reopen, none shown", "untitled",
                                                        "last window", "terminate"}));
    EXPECT_FALSE(app.isRunning());
    app.setDelegate(nullptr);
}

}  // namespace
