// Review screenshots: with UI_SCREENSHOT_DIR set, every window writes a PNG of itself when it is
// first shown and when a modal run of it starts.
#pragma once

#include <optional>
#include <string>

class QWidget;

namespace platform::ui {

// The folder from UI_SCREENSHOT_DIR; none when unset or empty.
std::optional<std::string> screenshotDirectory();
// Writes "<n>-<title>-<moment>.png" into the folder; answers the path, none when the folder is
// not set or the file cannot be written.
std::optional<std::string> writeScreenshot(QWidget& window, const std::string& moment);
// Makes every window of the application write one when first shown.
void installFirstShowScreenshots();

}  // namespace platform::ui
