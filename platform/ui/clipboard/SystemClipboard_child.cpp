// Puts bytes of a private type on the general pasteboard and serves the clipboard until its
// parent writes to (or closes) descriptor 3; used by SystemClipboard_test.
#include <poll.h>
#include <unistd.h>

#include "platform/runloop/RunLoop.h"
#include "platform/ui/pasteboard/Pasteboard.h"
#include "platform/ui/window/Application.h"

int main() {
    using platform::ui::Application;
    using platform::ui::Pasteboard;
    constexpr int kParent = 3;
    auto& app = Application::sharedApplication();
    auto& pasteboard = Pasteboard::generalPasteboard();
    const std::string type = "test.Pboard.DeviceFax";
    pasteboard.declareTypes_owner({type}, nullptr);
    if (!pasteboard.setData_forType({0x00, 0x01, 0xfe, 0xff, 'r', 'e', 'c'}, type)) return 2;
    if (::write(kParent, "ready\n", 6) != 6) return 3;
    platform::runloop::RunLoop::main().addFdSource(kParent, POLLIN, platform::runloop::kDefaultMode,
                                                   [&app](short) { app.terminate(); });
    const int status = app.run();
    Application::releaseSharedApplication();
    return status;
}
