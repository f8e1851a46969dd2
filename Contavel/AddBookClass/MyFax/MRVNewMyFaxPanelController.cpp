/*
 * Asks in a modal panel for the file name of a new PC-fax address book and stores it in the
 * caller's model. The run blocks until a button or the closing window stops it, and the stop code
 * alone decides what the caller is told. An accepted name stops it as a success; a refused one
 * leaves the panel open for another try. The constructor registers the layouts, which has to
 * happen before the window is first asked for.
 */
#include "Contavel/AddBookClass/MyFax/MRVNewMyFaxPanelController.h"

#include <QFontMetrics>
#include <algorithm>

#include "Contavel/AddBookClass/MyFax/MRVMyFaxNameField.h"
#include "Contavel/AddBookClass/MyFax/MRVMyFaxPanelLayouts.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "platform/ui/controls/FirstResponder.h"
#include "platform/ui/window/Application.h"

namespace {

constexpr int kMinimumWidth = 283;
constexpr int kMinimumHeight = 170;
// Room the title bar's buttons take beside the title.
constexpr int kTitleBarControls = 120;

}  // namespace

bool MRVNewMyFaxPanelController::runModalWith(Info* model) {
    if (model == nullptr) return false;
    MRVNewMyFaxPanelController panel;
    QWidget* window = panel.window();
    if (window == nullptr) return false;
    panel.attachParamModel(model);
    const auto code = platform::ui::Application::sharedApplication().runModalForWindow(*window);
    window->hide();
    return code == platform::ui::ModalResponseStop;
}

MRVNewMyFaxPanelController::MRVNewMyFaxPanelController() : WindowController("NewMyFax") {
    mrvRegisterMyFaxPanelLayouts();
}

// Detaches the field so that it cannot call back into a destroyed controller; the pointer is null
// if the window never loaded.
MRVNewMyFaxPanelController::~MRVNewMyFaxPanelController() {
    if (fileNameField_ != nullptr) fileNameField_->setDelegate(nullptr);
}

void MRVNewMyFaxPanelController::windowDidLoad() {
    cancel_ = outlet<QPushButton>("cancel");
    fileNameField_ = outlet<platform::ui::TextField>("fileNameField");
    fileNameLabel_ = outlet<QLabel>("fileNameLabel");
    ok_ = outlet<QPushButton>("ok");
    help_ = outlet<QPushButton>("help");
    fileNameField_->setDelegate(this);
    QObject::connect(ok_, &QPushButton::clicked, [this] { ok(); });
    QObject::connect(cancel_, &QPushButton::clicked, [this] { cancel(); });
    QObject::connect(help_, &QPushButton::clicked, [this] { help(); });
    setupControlTitles();
    QWidget* panel = window();
    // Measured after setupControlTitles, which sets the title. A title 200 wide needs 320 and
    // widens the panel, while one of 100 needs 220 and the minimum of 283 holds.
    const int titleWidth =
        QFontMetrics(panel->font()).horizontalAdvance(panel->windowTitle()) + kTitleBarControls;
    panel->setMinimumSize(std::max(kMinimumWidth, titleWidth), kMinimumHeight);
}

void MRVNewMyFaxPanelController::setupControlTitles() {
    window()->setWindowTitle(QString::fromStdString(
        mrvUIString("NewMyFaxFile.PanelTitle", "New PC Fax Address Book File")));
    fileNameLabel_->setText(QString::fromStdString(
        mrvUIString("OpenMyFaxFile.FileName.Label", "PC Fax Address Book File Name :")));
    ok_->setText(QString::fromStdString(mrvUIString("Common.Ok.Button", "OK")));
    cancel_->setText(QString::fromStdString(mrvUIString("Common.Cancel.Button", "Cancel")));
}

void MRVNewMyFaxPanelController::saveParameters() {
    if (myParamModel_ == nullptr) return;
    myParamModel_->setMyFaxFileName(
        myParamModel_->setMyFaxEntension(fileNameField_->stringValue()));
}

void MRVNewMyFaxPanelController::ok() {
    // Ends editing in the field first; if that is refused, nothing is saved and the panel stays.
    if (!platform::ui::makeFirstResponderNone(*window())) return;
    saveParameters();
    if (myParamModel_ != nullptr &&
        myParamModel_->validateMyFaxFileName(fileNameField_->stringValue())) {
        platform::ui::Application::sharedApplication().stopModalWithCode(
            platform::ui::ModalResponseStop);
    }
    // Reached after a refusal too, where the selected text lets the user type a new name straight
    // over it.
    fileNameField_->selectAll();
}

void MRVNewMyFaxPanelController::cancel() {
    platform::ui::Application::sharedApplication().stopModalWithCode(
        platform::ui::ModalResponseAbort);
}

void MRVNewMyFaxPanelController::help() { mrvOpenMyFaxHelp(); }

// Without this the modal run would go on after its window had closed.
void MRVNewMyFaxPanelController::windowWillClose() { cancel(); }

void MRVNewMyFaxPanelController::controlTextDidChange(platform::ui::TextField& field) {
    if (&field == fileNameField_) mrvKeepMyFaxNameUnderLimit(field, fileNameFieldOldString_);
}

void MRVNewMyFaxPanelController::control_didFailToValidatePartialString_errorDescription(
    platform::ui::TextField&, const std::string&, const std::string&) {
    platform::ui::beep();
}
