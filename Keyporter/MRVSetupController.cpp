/*
 * Runs the settings window: the registered builder lays out the window, binds a controller to it
 * and makes that the application's delegate. Stored settings reach the controls in awakeFromNib,
 * and the controls then hold the unsaved state until ok checks the folder and writes it back. The
 * order in loadMainMenu matters: the widgets must exist before the outlets are connected, and the
 * outlets must be set before the actions and awakeFromNib use them.
 */
#include "Keyporter/MRVSetupController.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <filesystem>

#include "Keyporter/MRVHelpUtils.h"
#include "Keyporter/MRVSetupLayout.h"
#include "Keyporter/MRVSetupTexts.h"
#include "platform/bundle/Bundle.h"
#include "platform/bundle/BundleResources.h"
#include "platform/paths/InstallPaths.h"
#include "platform/ui/controls/ButtonState.h"
#include "platform/ui/controls/ControlAction.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/menu/Menu.h"
#include "platform/ui/window/Alert.h"
#include "platform/ui/window/Layout.h"
#include "platform/ui/window/SavePanel.h"

namespace {

constexpr const char* kBundleIdentifier = "com.korvalen.nd.loomfield.app.QuillmereZU";

// The cast gives nullptr when the outlet is of another type, so a mismatch between name and type
// shows up as a null member.
template <class Control>
Control* outletOf(platform::ui::Layout& layout, const char* name) {
    return dynamic_cast<Control*>(layout.outlet(name));
}

// Labels and buttons have no common base with setText, so both casts are tried. A null control
// fails both and nothing is set.
void setTitle(QWidget* control, const char* key, const char* fallback) {
    const QString text = QString::fromStdString(setupUIString(key, fallback));
    if (auto* label = dynamic_cast<QLabel*>(control)) label->setText(text);
    if (auto* button = dynamic_cast<QAbstractButton*>(control)) button->setText(text);
}

// The item `item` of the menu under the bar's item `menuTag`; nullptr when either is missing.
QAction* menuItem(QMenuBar& bar, int menuTag, int item) {
    QAction* menu = platform::ui::itemWithTag(bar, menuTag);
    if (menu == nullptr || menu->menu() == nullptr) return nullptr;
    return platform::ui::itemWithTag(*menu->menu(), item);
}

// The found item is also the context of the connection, so the connection ends when the item is
// destroyed. A missing item is passed over.
void onMenuItem(QMenuBar& bar, int menuTag, int item, std::function<void()> action) {
    if (QAction* found = menuItem(bar, menuTag, item)) {
        QObject::connect(found, &QAction::triggered, found, [action] { action(); });
    }
}

// The edit commands go to the text field being edited.
void onEditItem(QMenuBar& bar, int item, std::function<void(QLineEdit&)> command) {
    onMenuItem(bar, 10, item, [command] {
        // The focus is read when the item is triggered, not when it is connected. With the focus
        // on anything but a line edit the cast fails and the command does nothing.
        if (auto* field = dynamic_cast<QLineEdit*>(QApplication::focusWidget())) command(*field);
    });
}

}  // namespace

MRVSetupController::MRVSetupController() = default;
MRVSetupController::~MRVSetupController() = default;

void MRVSetupController::registerMainBundle() {
    if (platform::mainBundle()) return;
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // With no main bundle set, the titles and messages come from the fallbacks in the code.
    if (ec) return;
    // Three parent steps drop the program's name, "MacOS" and "Contents":
    // "/opt/Q.app/Contents/MacOS/Q" gives "/opt/Q.app".
    platform::setMainBundle(
        {kBundleIdentifier, exe.parent_path().parent_path().parent_path().string()});
}

void MRVSetupController::registerMainMenu() {
    platform::ui::registerLayout("MainMenu", [](platform::ui::Layout& layout) {
        MRVSetupController& controller = loadMainMenu(layout);
        platform::ui::Application::sharedApplication().setDelegate(&controller);
        // The main layout keeps the window and the controller while the application runs.
        if (QWidget* window = layout.window()) window->show();
    });
    platform::ui::setMainLayoutName("MainMenu");
}

MRVSetupController& MRVSetupController::loadMainMenu(platform::ui::Layout& layout) {
    buildSetupWindowLayout(layout);
    auto controller = std::make_shared<MRVSetupController>();
    controller->connectOutlets(layout);
    controller->connectActions();
    controller->awakeFromNib();
    // The local pointer ends with this function, so the returned reference is good only while the
    // layout holds its share.
    layout.keep(controller);
    return *controller;
}

// The names must match those given in buildSetupWindowLayout exactly. The pointers are borrowed:
// the window in the layout owns the widgets.
void MRVSetupController::connectOutlets(platform::ui::Layout& layout) {
    window_ = outletOf<QWidget>(layout, "window");
    menuBar_ = outletOf<QMenuBar>(layout, "mainMenu");
    sRGBConversionCheck_ = outletOf<QCheckBox>(layout, "sRGBConversionCheck");
    outputFolderLabel_ = outletOf<QLabel>(layout, "outputFolderLabel");
    outputFolderField_ = outletOf<platform::ui::TextField>(layout, "outputFolderField");
    browseButton_ = outletOf<QPushButton>(layout, "browseButton");
    openApplicationCheck_ = outletOf<QCheckBox>(layout, "openApplicationCheck");
    defaultsButton_ = outletOf<QPushButton>(layout, "defaultsButton");
    cancelButton_ = outletOf<QPushButton>(layout, "cancelButton");
    okButton_ = outletOf<QPushButton>(layout, "okButton");
}

// The four buttons must be connected by now, as they are dereferenced here. Only the menu bar may
// be absent.
void MRVSetupController::connectActions() {
    using platform::ui::setTargetAndAction;
    setTargetAndAction(*okButton_, [this](QWidget&) { ok(); });
    setTargetAndAction(*cancelButton_, [this](QWidget&) { cancel(); });
    setTargetAndAction(*defaultsButton_, [this](QWidget&) { defaults(); });
    setTargetAndAction(*browseButton_, [this](QWidget&) { chooseOutputFolder(); });
    okButton_->setDefault(true);
    if (menuBar_ == nullptr) return;
    QMenuBar& bar = *menuBar_;
    auto& app = platform::ui::Application::sharedApplication();
    // The two numbers are tags from menuTables, first of the menu in the bar, then of the item
    // within it: 0, 5 is Quit and 20, 3 is Zoom. A tag changed there must be changed here too.
    onMenuItem(bar, 0, 2, [this] { window_->hide(); });
    onMenuItem(bar, 0, 5, [&app] { app.terminate(); });
    onEditItem(bar, 1, [](QLineEdit& f) { f.undo(); });
    onEditItem(bar, 2, [](QLineEdit& f) { f.redo(); });
    onEditItem(bar, 3, [](QLineEdit& f) { f.cut(); });
    onEditItem(bar, 4, [](QLineEdit& f) { f.copy(); });
    onEditItem(bar, 5, [](QLineEdit& f) { f.paste(); });
    onEditItem(bar, 6, [](QLineEdit& f) { f.del(); });
    onEditItem(bar, 7, [](QLineEdit& f) { f.selectAll(); });
    onMenuItem(bar, 20, 1, [this] { window_->close(); });
    onMenuItem(bar, 20, 2, [this] { window_->showMinimized(); });
    onMenuItem(bar, 20, 3, [this] {
        window_->isMaximized() ? window_->showNormal() : window_->showMaximized();
    });
    onMenuItem(bar, 20, 4, [this] { window_->raise(); });
    onMenuItem(bar, 30, 1, [this] { help(); });
}

void MRVSetupController::awakeFromNib() {
    // A new config holds the defaults, and the test with unreadable settings expects them after a
    // failed read as well, so the same object is written and shown.
    MRVScanButtonConfig config;
    // Nothing stored, or a stored entry of the wrong kind: the defaults are stored and shown.
    if (!config.readFromConfigFile()) config.writeToConfigFile();
    fillControlsFromConfig(config);
    if (window_ != nullptr && window_->screen() != nullptr) {
        const QRect area = window_->screen()->availableGeometry();
        // Puts the window's center on that of the free screen area. An area of 1920 by 1040 at 0,
        // 0 has its center at 959, 519; a window of 460 by 170 has 229, 84; the window moves to
        // 730, 435.
        window_->move(area.center() - window_->rect().center());
    }
    setupControlTitles();
}

// Changes the controls only and stores nothing. An empty folder leaves the field's text as it was.
void MRVSetupController::fillControlsFromConfig(const MRVScanButtonConfig& config) {
    if (!config.outputFolder().empty()) outputFolderField_->setStringValue(config.outputFolder());
    platform::ui::setButtonState(*openApplicationCheck_, config.openApplication() ? 1 : 0);
}

// Both settings are taken from the controls, so the config read at the start is not needed. The
// folder is passed on as typed: "~/Documents" keeps its tilde.
bool MRVSetupController::updateConfig() {
    MRVScanButtonConfig config;
    config.setOutputFolder(outputFolderField_->stringValue());
    // A box without a state counts as off; any state other than 0 counts as on.
    config.setOpenApplication(platform::ui::buttonState(*openApplicationCheck_).value_or(0) != 0);
    return config.writeToConfigFile();
}

void MRVSetupController::setupControlTitles() {
    setTitle(outputFolderLabel_, "MainWindow.OutputFolder.TextString", "Output Destination:");
    setTitle(browseButton_, "MainWindow.Browse.ButtonTitle", "Browse...");
    setTitle(openApplicationCheck_, "MainWindow.OpenApplication.CheckBoxTitle",
             "Open the Output Image File");
    setTitle(defaultsButton_, "MainWindow.Defaults.ButtonTitle", "Defaults");
    setTitle(cancelButton_, "MainWindow.Cancel.ButtonTitle", "Cancel");
    setTitle(okButton_, "MainWindow.OK.ButtonTitle", "OK");
    if (menuBar_ != nullptr) setupMenuTitles(*menuBar_);
    if (const auto bundle = platform::mainBundle()) {
        if (auto name = platform::infoDictionaryText(*bundle, "CFBundleName")) {
            // Without a bundle or a name in it the window keeps the title it has.
            window_->setWindowTitle(QString::fromStdString(*name));
        }
    }
    // The layout makes this box, but no setting here is filled from it or stored from it.
    platform::ui::setControlHidden(*sRGBConversionCheck_, true);
}

// The empty field is tested first because it has a message of its own. The write comes after both
// checks, so a refused folder leaves the stored settings untouched, and after an alert the window
// stays open for another try.
void MRVSetupController::ok() {
    const std::string folder = outputFolderField_->stringValue();
    if (folder.empty()) {
        showAlert("Specify the Output Destination.");
    } else if (!IsFullPathToExistingDirectory(folder)) {
        showAlert("The Output Destination is not correct.");
    } else if (updateConfig()) {
        // Closed, not only hidden: with no menu bar left on screen the application ends with it.
        window_->close();
    } else {
        showAlert("Unable to save.");
    }
}

// Closes without writing, so edits are dropped; defaults stored by awakeFromNib at a first start
// remain.
void MRVSetupController::cancel() { window_->close(); }

// Only the controls go back to the defaults; they are stored when OK is pressed.
void MRVSetupController::defaults() { fillControlsFromConfig(MRVScanButtonConfig()); }

void MRVSetupController::help() {
    MRVHelpUtils::OpenPageFromHelpBook_withPath(std::nullopt, std::nullopt);
}

void MRVSetupController::chooseOutputFolder() {
    // The panel is kept in a member so that it outlives this method while its sheet is open. The
    // handler uses the raw pointer, which is good until the next call replaces the panel.
    folderPanel_ = platform::ui::OpenPanel::openPanel();
    platform::ui::OpenPanel* panel = folderPanel_.get();
    panel->setCanCreateDirectories(true);
    panel->setCanChooseDirectories(true);
    panel->setPrompt(setupMessage("Choose"));
    const std::string current = outputFolderField_->stringValue();
    // The panel gets the expanded path, while the field keeps its "~" unless another folder is
    // chosen.
    if (!current.empty()) panel->setDirectory(platform::paths::expandTilde(current));
    panel->beginSheetModalForWindow(*window_, [this, panel](platform::ui::ModalResponse response) {
        // Cancel or an empty path leaves the field alone. A chosen path goes into the field only
        // and is checked and stored by ok.
        if (response == platform::ui::ModalResponseOK && !panel->path().empty()) {
            outputFolderField_->setStringValue(panel->path());
        }
    });
}

void MRVSetupController::showAlert(const std::string& key) {
    platform::ui::Alert alert;
    alert.setAlertStyle(platform::ui::AlertStyle::Warning);
    // The key doubles as the English text, which setupMessage gives back when there is no bundle.
    alert.setMessageText(setupMessage(key));
    alert.beginSheetModalForWindow(*window_, [](platform::ui::ModalResponse) {});
}
