// The UI_PROBE view of the shown windows (see UiProbe.cpp). A program on the window layer starts
// it when it has finished launching; a driver that serves the main loop itself, without
// Application::run, starts it here.
#pragma once

namespace platform::ui::testing {

// With UI_PROBE=FILE set, rewrites FILE with the shown windows from now on; nothing otherwise.
void startProbeFromEnvironment();

}  // namespace platform::ui::testing
