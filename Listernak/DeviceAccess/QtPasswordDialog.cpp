// The passcode dialog on the window layer.
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <memory>

#include "Common/MRVSecureWipe.h"
#include "Listernak/DeviceAccess/LstkAlert.h"
#include "Listernak/DeviceAccess/LstkHelp.h"
#include "Listernak/DeviceAccess/LstkStartup.h"
#include "Listernak/DeviceAccess/PasswordDialog.h"
#include "platform/cf/CFText.h"
#include "platform/ui/window/Alert.h"
#include "platform/ui/window/Application.h"

namespace {

using platform::ui::Application;

constexpr int kDigits = 4;
constexpr int kPasswordCharacters = 16;

// Overwrites the characters in place; the string keeps its length.
void Wipe(std::string& text) { mfp::secureWipe(text.data(), text.size()); }

// A masked field that refuses text beyond its mode's length and, in digits mode, confirms only
// four digits.
class ComKorvalenNdScanTessalinerk730tqListernakPasswordTextFiled : public QLineEdit {
public:
    explicit ComKorvalenNdScanTessalinerk730tqListernakPasswordTextFiled(QWidget* parent)
        : QLineEdit(parent) {
        setEchoMode(QLineEdit::Password);
        setObjectName("password");
        // Qt emits textEdited for the user's edits but not for setText, so putting the old text
        // back in textDidChange does not call it again. cursorPositionChanged comes for both,
        // which is why restoring_ exists.
        connect(this, &QLineEdit::textEdited, [this] { textDidChange(); });
        connect(this, &QLineEdit::cursorPositionChanged, [this] { textViewDidChangeSelection(); });
    }
    ~ComKorvalenNdScanTessalinerk730tqListernakPasswordTextFiled() override { Wipe(lastText_); }

    void setDigitsMode(bool digits) { digitsMode_ = digits; }

    // Outside digits mode any text passes, even an empty one, as the length was already limited
    // during typing. In digits mode "1234" passes, while "123" and "12a4" are selected for
    // retyping, a warning sheet appears and false keeps the dialog open.
    bool confirm() {
        if (!digitsMode_) return true;
        const QString entered = text();
        if (entered.size() == kDigits && std::all_of(entered.begin(), entered.end(), [](QChar c) {
                return c >= '0' && c <= '9';
            })) {
            return true;
        }
        selectAll();
        platform::ui::Alert sheet;
        sheet.setMessageText(Lstk::LocalizedText("IDS_PWD_WRN_NOT4FIGURE"));
        sheet.addButtonWithTitle(Lstk::LocalizedText("IDOK"));
        sheet.beginSheetModalForWindow(*window(), [](platform::ui::ModalResponse) {});
        return false;
    }

private:
    void textViewDidChangeSelection() {
        // Records the cursor only while the field shows the last accepted text. A move that comes
        // with a not yet accepted edit must not replace the position to return to.
        if (!restoring_ && text().toStdString() == lastText_) lastCursor_ = cursorPosition();
    }
    // Accepts an edit or puts back the state before it. In digits mode, with "1234" and the cursor
    // at 2, typing 5 makes "12534"; its five characters exceed the limit, so "1234" and cursor 2
    // return.
    void textDidChange() {
        const int limit = digitsMode_ ? kDigits : kPasswordCharacters;
        if (text().size() > limit) {
            platform::ui::beep();
            // setText moves the cursor to the end while the text equals lastText_ again, which
            // would overwrite lastCursor_ before the next line uses it.
            restoring_ = true;
            setText(QString::fromStdString(lastText_));
            setCursorPosition(lastCursor_);
            restoring_ = false;
            return;
        }
        // Wiped before the assignment, which may free or only partly overwrite the old characters.
        Wipe(lastText_);
        lastText_ = text().toStdString();
        lastCursor_ = cursorPosition();
    }

    bool digitsMode_ = false;
    bool restoring_ = false;
    std::string lastText_;
    int lastCursor_ = 0;
};

// Owns the window and runs it modally. The constructor builds the layout and connects the buttons;
// the run method fills in the texts and blocks until a button stops the loop with code 1 for OK or
// 0 for Cancel.
class ComKorvalenNdScanTessalinerk730tqListernakPasswordDialogController {
public:
    ComKorvalenNdScanTessalinerk730tqListernakPasswordDialogController() {
        auto* layout = new QVBoxLayout(&window_);
        layout->addWidget(promptField_);
        auto* row = new QHBoxLayout;
        row->addWidget(passwordLabel_);
        row->addWidget(passwordField_);
        layout->addLayout(row);
        auto* buttons = new QHBoxLayout;
        for (QPushButton* button : {helpButton_, cancelButton_, okButton_})
            buttons->addWidget(button);
        layout->addLayout(buttons);
        okButton_->setObjectName("ok");
        cancelButton_->setObjectName("cancel");
        helpButton_->setObjectName("help");
        okButton_->setDefault(true);
        QObject::connect(okButton_, &QPushButton::clicked, [this] { stopModalWithOK(); });
        QObject::connect(cancelButton_, &QPushButton::clicked, [this] { stopModalWithCancel(); });
        QObject::connect(helpButton_, &QPushButton::clicked, [this] { showHelp(); });
    }

    int runModal_disitsMode_passwordBuffer(const std::string& prompt, bool digitsMode,
                                           std::string& buffer) {
        digitsMode_ = digitsMode;
        // Only the address is kept, so the caller's string must live until the modal run returns.
        buffer_ = &buffer;
        window_.setWindowTitle(QString::fromStdString(Lstk::LocalizedText("IDD_PASSCODE_CAPTION")));
        promptField_->setText(QString::fromStdString(prompt));
        passwordLabel_->setText(QString::fromStdString(Lstk::LocalizedText("IDC_ST_PASSCODE")));
        passwordField_->setDigitsMode(digitsMode);
        helpButton_->setEnabled(Lstk::LstkHelpBookName() != nullptr);
        cancelButton_->setText(QString::fromStdString(Lstk::LocalizedText("IDCANCEL")));
        okButton_->setText(QString::fromStdString(Lstk::LocalizedText("IDOK")));
        return Application::sharedApplication().runModalForWindow(window_);
    }

private:
    // A refused entry leaves the loop running. The caller's buffer is written only here, so Cancel
    // leaves its content as it was; on OK the old content is wiped before it is replaced.
    void stopModalWithOK() {
        if (!passwordField_->confirm()) return;
        Wipe(*buffer_);
        *buffer_ = passwordField_->text().toStdString();
        stopModalWithCode(1);
    }
    void stopModalWithCancel() { stopModalWithCode(0); }
    void stopModalWithCode(int code) {
        window_.hide();
        Application::sharedApplication().stopModalWithCode(code);
    }
    void showHelp() {
        const std::optional<std::string> folder = platform::cf::toText(Lstk::LstkHelpBookName());
        // The name may be absent or fail to convert to text; then no page is opened.
        if (!folder) return;
        Lstk::UHelpUtils::OpenPageFromHelpBook(digitsMode_ ? "HID_PASSCODE" : "HID_PASSWORD",
                                               folder->c_str());
    }

    // Declared before the child widgets because their initializers take its address as parent.
    // Being their parent, it also deletes them.
    QWidget window_;
    QLabel* promptField_ = new QLabel(&window_);
    QLabel* passwordLabel_ = new QLabel(&window_);
    ComKorvalenNdScanTessalinerk730tqListernakPasswordTextFiled* passwordField_ =
        new ComKorvalenNdScanTessalinerk730tqListernakPasswordTextFiled(&window_);
    QPushButton* helpButton_ = new QPushButton("?", &window_);
    QPushButton* cancelButton_ = new QPushButton(&window_);
    QPushButton* okButton_ = new QPushButton(&window_);
    std::string* buffer_ = nullptr;
    bool digitsMode_ = false;
};

class PasswordDialogImpl final : public Lstk::PasswordDialog {
public:
    PasswordDialogImpl(std::string prompt, bool digitsMode)
        : prompt_(std::move(prompt)), digitsMode_(digitsMode) {}

    bool RunModal(std::string& buffer) override {
        // Qt needs its application object before the first widget is built, so this comes ahead of
        // the controller.
        Application::sharedApplication();
        // A new controller for each run means no entered text carries over from one run to the
        // next.
        ComKorvalenNdScanTessalinerk730tqListernakPasswordDialogController controller;
        return controller.runModal_disitsMode_passwordBuffer(prompt_, digitsMode_, buffer) == 1;
    }

private:
    const std::string prompt_;
    const bool digitsMode_;
};

}  // namespace

namespace Lstk {

// The caller owns the returned dialog and must delete it.
PasswordDialog* PasswordDialog::Create(const std::string& prompt, bool digitsMode) {
    return new PasswordDialogImpl(prompt, digitsMode);
}

}  // namespace Lstk
