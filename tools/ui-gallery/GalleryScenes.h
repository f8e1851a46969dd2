// The gallery's windows: one of each kind the window layer makes. A scene shows its window
// (which writes its screenshot under UI_SCREENSHOT_DIR) and closes it again, unless told to
// leave it open.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gallery {

struct Scene {
    std::string name;
    // `stay`: the window stays open (for a UI_SCRIPT to drive); false for modal scenes, which
    // end by themselves.
    std::function<void(bool stay)> show;
};

const std::vector<Scene>& scenes();

}  // namespace gallery

namespace gallery {
// Closes what scenes left open; before the application goes.
void closeKeptWindows();
// Keeps a scene's objects until closeKeptWindows.
void keepUntilQuit(std::shared_ptr<void> object);
// The address-book editor's main window over a sample book (MainWindowScene.cpp).
void showMainWindow(bool stay);
// The address-book editor's record panels and membership sheet (RecordPanelScenes.cpp).
void showRecordPanels(bool stay);
// The editor's device selection window and its settings panels (EditorPanelScenes.cpp); the
// device window's fake finder announces the devices of the list file.
void setDeviceListFile(std::string path);
void showDeviceWindow(bool stay);
void showSettingsPanels(bool stay);
// The watermark preview (WatermarkPreviewScene.cpp); its options --text, --density,
// --color R,G,B (0 to 1) and --orientation; false for another option or a bad value.
bool setWatermarkPreviewOption(const std::string& option, const std::string& value);
void showWatermarkPreview(bool stay);
}  // namespace gallery
