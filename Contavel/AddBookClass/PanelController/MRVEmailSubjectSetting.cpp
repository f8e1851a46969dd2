/*
 * Runs a modal panel that edits copies of two e-mail texts. runModalWithDocument fills the fields
 * from the document, blocks in the modal run and writes the fields back only when the run ended
 * with OK. The OK button ends the run only after both texts have passed their checks, so the
 * write-back does not check again. A failed check opens a sheet over the panel, which keeps
 * running, and the end of the sheet sends the focus back to the field concerned.
 */
#include "Contavel/AddBookClass/PanelController/MRVEmailSubjectSetting.h"

#include "Contavel/AddBookClass/PanelController/MRVPanelLayouts.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVHelpUtils.h"
#include "platform/ui/controls/FirstResponder.h"
#include "platform/ui/window/Alert.h"
#include "platform/ui/window/Application.h"

using platform::ui::Application;
using platform::ui::ModalResponse;

MRVEmailSubjectSetting& MRVEmailSubjectSetting::emailPanel() {
    // Kept for the process; its window must not outlive the application's own teardown.
    static auto* shared = new MRVEmailSubjectSetting;
    return *shared;
}

// The base class gets just the layout's name; the layout has to be registered before the window is
// first asked for.
MRVEmailSubjectSetting::MRVEmailSubjectSetting() : WindowController("EmailSubjectSetting") {
    mrvRegisterSettingsPanelLayouts();
}

MRVEmailSubjectSetting::~MRVEmailSubjectSetting() = default;

void MRVEmailSubjectSetting::windowDidLoad() {
    subjectField_ = outlet<platform::ui::TextField>("txtSubject");
    bodyField_ = outlet<platform::ui::TextArea>("txtBody");
    // Formatters and delegate are passed by address, so they are members of this object or the
    // object itself.
    subjectField_->setFormatter(&subjectFormatter_);
    subjectField_->setDelegate(this);
    bodyField_->setFormatter(&bodyFormatter_);
    bodyField_->setDelegate(this);
    // Return in the one-line subject ends its editing.
    QObject::connect(subjectField_, &QLineEdit::returnPressed,
                     [this] { platform::ui::makeFirstResponderNone(*window()); });
    window()->setWindowTitle(
        QString::fromStdString(mrvUIString("Email.PanelTitle", "Email Message Settings")));
    const struct {
        const char* outlet;
        const char* key;
        const char* fallback;
    } titles[] = {
        {"lblTop", "Email.Top.Label", "Default Email subject line and message body."},
        {"lblSubject", "Email.Subject.Label", "Subject Line :"},
        {"lblBody", "Email.Body.Label", "Message Body :"},
        {"btnOK", "Common.Ok.Button", "OK"},
        {"btnCancel", "Common.Cancel.Button", "Cancel"},
    };
    // The table mixes labels and buttons. Each name is looked up as both types, and the lookup
    // that does not match gives null and is skipped.
    for (const auto& t : titles) {
        const QString text = QString::fromStdString(mrvUIString(t.key, t.fallback));
        if (auto* label = outlet<QLabel>(t.outlet)) label->setText(text);
        if (auto* button = outlet<QPushButton>(t.outlet)) button->setText(text);
    }
    QObject::connect(outlet<QPushButton>("btnOK"), &QPushButton::clicked, [this] { btnOK(); });
    QObject::connect(outlet<QPushButton>("btnCancel"), &QPushButton::clicked,
                     [this] { btnCancel(); });
    QObject::connect(outlet<QPushButton>("btnHelp"), &QPushButton::clicked, [this] { btnHelp(); });
}

ModalResponse MRVEmailSubjectSetting::runModalWithDocument(MRVEmailSettingsDocument& document) {
    QWidget& panel = *window();
    platform::ui::makeFirstResponderNone(panel);
    if (auto subject = document.emailSubject()) subjectField_->setStringValue(*subject);
    if (auto body = document.emailBody()) bodyField_->setStringValue(*body);
    const ModalResponse result = Application::sharedApplication().runModalForWindow(panel);
    platform::ui::makeFirstResponderNone(panel);
    close();
    // With another code the setters are not called, so Cancel leaves no undo step behind.
    if (result == platform::ui::ModalResponseOK) {
        document.setEmailSubject(subjectField_->stringValue());
        document.setEmailBody(bodyField_->stringValue());
    }
    return result;
}

void MRVEmailSubjectSetting::btnOK() {
    // Ending the editing first settles the text still being typed; if the field refuses to give up
    // the focus, the panel stays open.
    if (!platform::ui::makeFirstResponderNone(*window())) return;
    // The subject is checked first and a failure returns at once, so one error is shown at a time.
    MRVRecordError error;
    if (!MRVEmailSettingsDocument::validateEmailSubject_error(subjectField_->stringValue(),
                                                              &error)) {
        showValidationError(error, *subjectField_);
        return;
    }
    if (!MRVEmailSettingsDocument::validateEmailBody_error(bodyField_->stringValue(), &error)) {
        showValidationError(error, *bodyField_);
        return;
    }
    Application::sharedApplication().stopModalWithCode(platform::ui::ModalResponseOK);
}

void MRVEmailSubjectSetting::showValidationError(const MRVRecordError& error,
                                                 QWidget& failedField) {
    platform::ui::Alert alert;
    alert.setAlertStyle(platform::ui::AlertStyle::Warning);
    alert.setMessageText(error.localizedDescription);
    alert.setInformativeText(error.localizedRecoverySuggestion.value_or(""));
    // The handler captures the field's address, not the error, which is a local of btnOK and may
    // be gone when the sheet ends.
    alert.beginSheetModalForWindow(*window(), [this, field = &failedField](ModalResponse) {
        alertDidEnd_returnCode_contextInfo(field);
    });
}

void MRVEmailSubjectSetting::alertDidEnd_returnCode_contextInfo(QWidget* failedField) {
    // This runs as part of the sheet's ending, so the focus change waits until the current event
    // is over.
    if (failedField != nullptr) platform::ui::makeFirstResponderAfterCurrentEvent(*failedField);
}

void MRVEmailSubjectSetting::btnCancel() {
    Application::sharedApplication().stopModalWithCode(platform::ui::ModalResponseCancel);
}

void MRVEmailSubjectSetting::btnHelp() {
    comKorvalenNdLoomfieldScannerMRVHelpUtils::openPageFromHelpBook_withPath(
        std::string("HID_DLG_EDIT_AIO_EMAIL_SUBCOMM"), std::nullopt);
}

bool MRVEmailSubjectSetting::textArea_doCommandBySelector(platform::ui::TextArea& area,
                                                          std::string_view selector) {
    // False leaves the command to the default handling; only Return in the body is taken over
    // here.
    if (&area != bodyField_ || selector != "insertNewline:") return false;
    area.insertNewlineIgnoringFieldEditor();
    return true;
}

void MRVEmailSubjectSetting::control_didFailToValidatePartialString_errorDescription(
    platform::ui::TextField&, const std::string&, const std::string&) {
    // The formatter has refused the edit, for instance a 51st byte in the subject; the beep is the
    // only feedback.
    platform::ui::beep();
}

void MRVEmailSubjectSetting::textArea_didFailToValidatePartialString_errorDescription(
    platform::ui::TextArea&, const std::string&, const std::string&) {
    platform::ui::beep();
}
