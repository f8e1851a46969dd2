/*
 * Tells the user that the device could not be reached and returns one of three answers. The caller
 * enters through runModal, which blocks until a button's action stops the application's modal run
 * with a code, and then closes the window and passes that code on. The panel stores nothing
 * itself, so acting on the answer is left to the caller.
 */
#include "Contavel/AddBookClass/PanelController/MRVCVNoDevicePanel.h"

#include "Contavel/AddBookClass/PanelController/MRVPanelLayouts.h"
#include "Contavel/AddBookClass/PanelController/MRVSharedPanel.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVHelpUtils.h"
#include "platform/ui/controls/FirstResponder.h"
#include "platform/ui/window/Application.h"

using platform::ui::Application;
using platform::ui::ModalResponse;

MRVCVNoDevicePanel& MRVCVNoDevicePanel::CVNoDevicePanel() {
    return mrvSharedPanel<MRVCVNoDevicePanel>();
}

MRVCVNoDevicePanel::MRVCVNoDevicePanel() : WindowController("CVNoDevice") {
    // Registered during construction, so the layouts are in place before a caller can ask this
    // object for its window.
    mrvRegisterConnectionPanelLayouts();
}

void MRVCVNoDevicePanel::windowDidLoad() {
    messageField_ = outlet<QLabel>("messageField");
    messageField2_ = outlet<QLabel>("messageField2");
    messageField3_ = outlet<QLabel>("messageField3");
    yesButton_ = outlet<QPushButton>("yesButton");
    noButton_ = outlet<QPushButton>("noButton");
    cancelButton_ = outlet<QPushButton>("cancelButton");
    const auto text = [](std::string_view key) {
        return QString::fromStdString(mrvMessageText(key));
    };
    window()->setWindowTitle(
        QString::fromStdString(mrvUIString("UnableToConnect.PanelTitle", "Unable to connecte")));
    messageField_->setText(text("IDDESTINATION_DEVICE_ERROR"));
    messageField2_->setText(text("IDDESTINATION_DEVICE_ERROR2"));
    messageField3_->setText(text("IDDESTINATION_DEVICE_ERROR3"));
    yesButton_->setText(text("IDYES"));
    noButton_->setText(text("IDNO"));
    cancelButton_->setText(
        QString::fromStdString(mrvUIString("Preferences.Cancel.Button", "Cancel")));
    QObject::connect(yesButton_, &QPushButton::clicked, [this] { yesButtonAction(); });
    QObject::connect(noButton_, &QPushButton::clicked, [this] { noButtonAction(); });
    QObject::connect(cancelButton_, &QPushButton::clicked, [this] { cancelButtonAction(); });
    // The help button is optional in the layout, unlike the labels and the three answer buttons,
    // which are used without a null check.
    if (auto* helpButton = outlet<QPushButton>("help")) {
        QObject::connect(helpButton, &QPushButton::clicked, [this] { help(); });
    }
}

ModalResponse MRVCVNoDevicePanel::runModal() {
    QWidget& panel = *window();
    platform::ui::makeFirstResponderNone(panel);
    // Returns only after one of the three answer actions has stopped the run; the window is closed
    // afterwards, with the code already held in a local.
    const ModalResponse result = Application::sharedApplication().runModalForWindow(panel);
    platform::ui::makeFirstResponderNone(panel);
    close();
    return result;
}

void MRVCVNoDevicePanel::yesButtonAction() {
    // Yes counts only once the panel has given up its first responder; otherwise the panel stays
    // open. No and Cancel end the run without asking.
    if (platform::ui::makeFirstResponderNone(*window())) {
        Application::sharedApplication().stopModalWithCode(platform::ui::ModalResponseOK);
    }
}

void MRVCVNoDevicePanel::noButtonAction() {
    // No has its own code, so that the caller can tell it from Cancel.
    Application::sharedApplication().stopModalWithCode(platform::ui::ModalResponseStop);
}

void MRVCVNoDevicePanel::cancelButtonAction() {
    Application::sharedApplication().stopModalWithCode(platform::ui::ModalResponseCancel);
}

// Does not stop the modal run, so the question is still open after the help call.
void MRVCVNoDevicePanel::help() {
    comKorvalenNdLoomfieldScannerMRVHelpUtils::openPageFromHelpBook_withPath(std::nullopt,
                                                                             std::nullopt);
}
