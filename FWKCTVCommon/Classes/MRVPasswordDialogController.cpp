/*
 * Builds the passcode window, limits what can be typed and turns the buttons into the result of a
 * modal run. The layout is registered by name at static initialization; constructing a controller
 * loads it, and windowDidLoad then fetches the widgets by outlet name, fills in the bundle's texts
 * and connects the buttons. Edits pass through the field's delegate, which undoes entries that are
 * too long. OK goes through confirm() first, and both OK and Cancel end in stopModalWithCode,
 * which must stop the modal run before closing the window.
 */
#include "FWKCTVCommon/Classes/MRVPasswordDialogController.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "FWKCTVCommon/Classes/MRVBundleTexts.h"
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVHelpUtils.h"
#include "platform/ui/window/Alert.h"
#include "platform/ui/window/Application.h"

namespace {

// Serves both as the typing limit and as the exact length that confirm() demands in digits mode.
constexpr int kDigitsLimit = 4;
constexpr int kTextLimit = 16;

// The outlet names must match those windowDidLoad asks for. The raw pointers are not leaked: Qt
// parents the widgets and layouts to the window, whose ownership passes to the layout at the end.
void buildPasswordLayout(platform::ui::Layout& layout) {
    auto window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    auto* prompt = layout.addOutlet("promptField", new QLabel("Enter the passcode."));
    prompt->setWordWrap(true);
    column->addWidget(prompt);
    auto* row = new QHBoxLayout;
    row->addWidget(layout.addOutlet("lblPass", new QLabel("Passcode:")));
    row->addWidget(
        layout.addOutlet("passwordTextField", new platform::ui::TextField(nullptr, true)));
    column->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(layout.addOutlet("bntHelp", new QPushButton("?")));
    buttons->addStretch();
    buttons->addWidget(layout.addOutlet("bntCancel", new QPushButton("Cancel")));
    auto* ok = layout.addOutlet("bntOK", new QPushButton("OK"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    column->addLayout(buttons);
    layout.setWindow(std::move(window));
}

// Runs during static initialization; the name must be the one the constructor gives its base
// class.
const bool kLayoutRegistered = [] {
    platform::ui::registerLayout("Password", buildPasswordLayout);
    return true;
}();

// The size counts UTF-16 units. The explicit range is deliberately narrower than QChar::isDigit,
// which also takes the digits of other scripts.
bool isFourAsciiDigits(const QString& text) {
    if (text.size() != kDigitsLimit) return false;
    for (const QChar c : text) {
        if (c.unicode() > 255 || c < QChar('0') || c > QChar('9')) return false;
    }
    return true;
}

}  // namespace

MRVPasswordDialogController::MRVPasswordDialogController(std::string prompt,
                                                         platform::BundleInfo bundle,
                                                         bool digitsMode)
    : WindowController("Password"),
      showPrompt_(std::move(prompt)),
      localizeBundle_(std::move(bundle)),
      digitsMode_(digitsMode) {
    (void)kLayoutRegistered;
    // Loading waits for the constructor body because windowDidLoad is an override of this class
    // and reads the prompt and the bundle, which must be set by then.
    window();
}

// The field belongs to the window and may outlive this part of the object, so it must not keep a
// delegate that is being destroyed.
MRVPasswordDialogController::~MRVPasswordDialogController() {
    if (passwordTextField_ != nullptr) passwordTextField_->setDelegate(nullptr);
}

void MRVPasswordDialogController::windowDidLoad() {
    bntOK_ = outlet<QPushButton>("bntOK");
    bntCancel_ = outlet<QPushButton>("bntCancel");
    bntHelp_ = outlet<QPushButton>("bntHelp");
    promptField_ = outlet<QLabel>("promptField");
    lblPass_ = outlet<QLabel>("lblPass");
    passwordTextField_ = outlet<platform::ui::TextField>("passwordTextField");
    passwordTextField_->setDelegate(this);
    QObject::connect(passwordTextField_, &QLineEdit::selectionChanged,
                     [this] { textViewDidChangeSelection(); });
    QObject::connect(passwordTextField_, &QLineEdit::cursorPositionChanged,
                     [this] { textViewDidChangeSelection(); });
    // A text absent from the bundle blanks the label, replacing the layout's default. The prompt
    // below differs: an empty one leaves the default standing.
    lblPass_->setText(QString::fromStdString(mrvTextOrEmpty(localizeBundle_, "IDC_ST_PASSCODE")));
    if (!showPrompt_.empty()) promptField_->setText(QString::fromStdString(showPrompt_));
    bntOK_->setText(QString::fromStdString(mrvTextOrEmpty(localizeBundle_, "IDOK")));
    bntCancel_->setText(QString::fromStdString(mrvTextOrEmpty(localizeBundle_, "IDCANCEL")));
    window()->setWindowTitle(
        QString::fromStdString(mrvTextOrEmpty(localizeBundle_, "IDD_PASSCODE_CAPTION")));
    QObject::connect(bntOK_, &QPushButton::clicked, [this] { stopModalWithOK(); });
    QObject::connect(bntCancel_, &QPushButton::clicked, [this] { stopModalWithCancel(); });
    QObject::connect(bntHelp_, &QPushButton::clicked, [this] { actWithHelp(); });
}

// passwordFieldOldString_ holds the last text that fitted. With "0123" stored, a fifth digit makes
// the size 5 > 4 and "0123" is put back. A paste that is too long is undone whole, not cut. The
// restored text is within the limit, so a change reported for it would take the else branch and
// not loop.
void MRVPasswordDialogController::controlTextDidChange(platform::ui::TextField& field) {
    const int limit = digitsMode_ ? kDigitsLimit : kTextLimit;
    if (field.text().size() > limit) {
        field.setText(QString::fromStdString(passwordFieldOldString_));
        field.setCursorPosition(static_cast<int>(field.text().size()));
    } else {
        passwordFieldOldString_ = field.text().toStdString();
    }
}

// Qt gives -1 as the selection start when nothing is selected, so the cursor position is recorded
// instead, with length 0.
void MRVPasswordDialogController::textViewDidChangeSelection() {
    if (passwordTextField_ == nullptr) return;
    lastSelectionLocation_ = passwordTextField_->hasSelectedText()
                                 ? passwordTextField_->selectionStart()
                                 : passwordTextField_->cursorPosition();
    lastSelectionLength_ = static_cast<int>(passwordTextField_->selectedText().size());
}

bool MRVPasswordDialogController::confirm() {
    if (!digitsMode_ || isFourAsciiDigits(passwordTextField_->text())) return true;
    // Selecting the refused entry lets the next typed digit replace it.
    passwordTextField_->selectAll();
    platform::ui::Alert alert;
    // The message falls back to its key, so the alert has some text even if the bundle lacks it.
    alert.setMessageText(mrvTextOrKey(localizeBundle_, "IDS_PWD_WRN_NOT4FIGURE"));
    alert.addButtonWithTitle(mrvTextOrEmpty(localizeBundle_, "IDOK"));
    alert.setAlertStyle(platform::ui::AlertStyle::Warning);
    // The handler is empty because the answer does not matter: the entry is refused either way.
    alert.beginSheetModalForWindow(*window(), [](platform::ui::ModalResponse) {});
    return false;
}

void MRVPasswordDialogController::stopModalWithOK() {
    // A refused entry leaves the modal run going, so the user can try again.
    if (confirm()) stopModalWithCode(1);
}

void MRVPasswordDialogController::stopModalWithCancel() { stopModalWithCode(0); }

void MRVPasswordDialogController::actWithHelp() {
    comKorvalenNdLoomfieldScannerMRVHelpUtils::openPageFromHelpBook_withPath(std::nullopt,
                                                                             std::nullopt);
}

// The code becomes the result of the caller's runModalForWindow: 1 for OK, 0 for Cancel.
void MRVPasswordDialogController::stopModalWithCode(long code) {
    // The run ends with the code before the window goes: closing a modal window alone would end
    // its run as aborted.
    platform::ui::Application::sharedApplication().stopModalWithCode(code);
    window()->close();
}
