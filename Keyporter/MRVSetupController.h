// The scan-button settings window: the output folder and the open-after-scan flag, checked at
// OK and stored in the defaults domain the device module reads. The application's delegate.
#pragma once

#include <memory>
#include <string>

#include "Common/MRVScanButtonConfig.h"
#include "platform/ui/window/Application.h"

class QCheckBox;
class QLabel;
class QMenuBar;
class QPushButton;
class QWidget;

namespace platform::ui {
class Layout;
class OpenPanel;
class TextField;
}  // namespace platform::ui

class MRVSetupController final : public platform::ui::ApplicationDelegate {
public:
    MRVSetupController();
    ~MRVSetupController() override;
    // The program sits in "<bundle>/Contents/MacOS/"; nothing when a main bundle is set.
    static void registerMainBundle();
    // Registers the "MainMenu" layout (window, menu bar and controller) as the main one.
    static void registerMainMenu();
    // Builds the window and the menu bar into `layout`, connects the controller's outlets and
    // actions and wakes it; the layout keeps the controller.
    static MRVSetupController& loadMainMenu(platform::ui::Layout& layout);

    void awakeFromNib();
    bool applicationShouldTerminateAfterLastWindowClosed(platform::ui::Application&) override {
        return true;
    }

    void ok();
    void cancel();
    void defaults();
    void help();
    void chooseOutputFolder();

    void fillControlsFromConfig(const MRVScanButtonConfig& config);
    bool updateConfig();
    void setupControlTitles();

    QWidget* window() const { return window_; }

private:
    void connectOutlets(platform::ui::Layout& layout);
    void connectActions();
    void showAlert(const std::string& key);

    QWidget* window_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    QCheckBox* sRGBConversionCheck_ = nullptr;
    QLabel* outputFolderLabel_ = nullptr;
    platform::ui::TextField* outputFolderField_ = nullptr;
    QPushButton* browseButton_ = nullptr;
    QCheckBox* openApplicationCheck_ = nullptr;
    QPushButton* defaultsButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
    std::unique_ptr<platform::ui::OpenPanel> folderPanel_;
};
