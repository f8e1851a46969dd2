/*
 * Fills an About window from the main bundle's Info.plist and runs it as a modal panel. When the
 * window loads, the name, version, notice and web button title are read from that file; a missing
 * one leaves the layout's own text, save for the version, which is then left blank after its
 * label. runModal blocks until the run is stopped, which btnOk does with the OK code, and then
 * closes the window. The home page button opens a URL and does not stop the run.
 */
#include "Contavel/AddBookClass/PanelController/MRVAboutPanelController.h"

#include "Contavel/AddBookClass/PanelController/MRVPanelLayouts.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "platform/bundle/Bundle.h"
#include "platform/plist/PlistValue.h"
#include "platform/text/StringFormat.h"
#include "platform/ui/controls/FirstResponder.h"
#include "platform/ui/window/Application.h"
#include "platform/workspace/Workspace.h"

using platform::ui::Application;
using platform::ui::ModalResponse;

namespace {

// A text value of the main bundle's information dictionary.
std::optional<std::string> infoValue(std::string_view key) {
    // Reads the file anew on each call. No bundle, an unreadable file, a missing key and a value
    // that is not text all give nullopt.
    const auto bundle = platform::mainBundle();
    if (!bundle) return std::nullopt;
    const auto info = platform::PlistValue::readFile(bundle->path + "/Contents/Info.plist");
    const auto* value = info ? info->find(key) : nullptr;
    if (value == nullptr || value->asString() == nullptr) return std::nullopt;
    return *value->asString();
}

}  // namespace

MRVAboutPanelController& MRVAboutPanelController::aboutPanel() {
    // Made on the first call and never deleted, so its widgets are not torn down among the static
    // objects at exit.
    static auto* shared = new MRVAboutPanelController;
    return *shared;
}

MRVAboutPanelController::MRVAboutPanelController() : WindowController("About2") {
    mrvRegisterSettingsPanelLayouts();
}

void MRVAboutPanelController::windowDidLoad() {
    title_ = outlet<QLabel>("txtTitle");
    smallTitle_ = outlet<QLabel>("txtSmallTitle");
    version_ = outlet<QLabel>("txtVersion");
    notice_ = outlet<QLabel>("txtNotice");
    homePage_ = outlet<QPushButton>("btnHomePage");
    auto* ok = outlet<QPushButton>("btnOk");
    if (auto name = infoValue("CFBundleName")) title_->setText(QString::fromStdString(*name));
    const QString versionText = QString::fromStdString(
        platform::text::formatString(mrvUIString("About.Version.Label", "Version %@"),
                                     {infoValue("CFBundleShortVersionString").value_or("")}));
    // A layout without txtVersion shows the version in the small title instead. A short version of
    // 2.1 with the default label gives "Version 2.1".
    if (version_ != nullptr) {
        version_->setText(versionText);
        smallTitle_->clear();
    } else {
        smallTitle_->setText(versionText);
    }
    if (auto notice = infoValue("NSHumanReadableCopyright")) {
        notice_->setText(QString::fromStdString(*notice));
    }
    if (auto title = infoValue("Web Button Title")) {
        homePage_->setText(QString::fromStdString(*title));
    }
    ok->setText(QString::fromStdString(mrvUIString("About.Ok.Button", "OK")));
    QObject::connect(ok, &QPushButton::clicked, [this] { btnOk(); });
    QObject::connect(homePage_, &QPushButton::clicked, [this] { btnOpenHomePage(); });
}

ModalResponse MRVAboutPanelController::runModal() {
    QWidget& panel = *window();
    platform::ui::makeFirstResponderNone(panel);
    const ModalResponse result = Application::sharedApplication().runModalForWindow(panel);
    platform::ui::makeFirstResponderNone(panel);
    close();
    return result;
}

void MRVAboutPanelController::btnOk() {
    platform::ui::makeFirstResponderNone(*window());
    Application::sharedApplication().stopModalWithCode(platform::ui::ModalResponseOK);
}

void MRVAboutPanelController::btnOpenHomePage() {
    if (auto url = infoValue("URL"))
        platform::workspace::Workspace::sharedWorkspace().openURL(*url);
}
