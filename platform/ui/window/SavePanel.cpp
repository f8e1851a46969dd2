/*
 * Shows a QFileDialog as a modal panel or a sheet and turns its outcome into a ModalResponse and a
 * list of paths. A modal responder is asked first; when it answers, no dialog is made. Otherwise
 * makeDialog applies the settings to a new dialog, and takeAnswer reads the selection back after
 * OK, while the dialog still exists. The accessory widget is lent to the dialog and taken out
 * again when the run ends.
 */
#include "platform/ui/window/SavePanel.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QPointer>

#include "platform/ui/window/Application.h"
#include "platform/ui/window/CloseWatch.h"

namespace platform::ui {

std::unique_ptr<SavePanel> SavePanel::savePanel() {
    return std::unique_ptr<SavePanel>(new SavePanel(true));
}

std::unique_ptr<OpenPanel> OpenPanel::openPanel() {
    return std::unique_ptr<OpenPanel>(new OpenPanel());
}

// A sheet still open calls back into this panel when it ends: it goes first, unanswered.
SavePanel::~SavePanel() {
    if (sheet_ != nullptr) {
        // The connection goes before the dialog, so that nothing during its deletion reaches the
        // lambda holding this panel.
        QObject::disconnect(sheet_, &QDialog::finished, nullptr, nullptr);
        delete sheet_.data();
    }
}

std::unique_ptr<QFileDialog> SavePanel::makeDialog(QWidget* parent) {
    auto dialog = std::make_unique<QFileDialog>(parent);
    // Our own widgets, so that offscreen runs and screenshots look like the real thing.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowTitle(QString::fromStdString(title_));
    if (!directory_.empty()) dialog->setDirectory(QString::fromStdString(directory_));
    if (isSave_) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->selectFile(QString::fromStdString(nameFieldValue_));
    } else {
        // The cast relies on OpenPanel's constructor being the one that passes false for isSave_.
        // Choosing directories wins over multiple selection when both are set.
        const auto* open = static_cast<const OpenPanel*>(this);
        dialog->setFileMode(open->directories_ ? QFileDialog::Directory
                            : open->multiple_  ? QFileDialog::ExistingFiles
                                               : QFileDialog::ExistingFile);
        dialog->setOption(QFileDialog::ShowDirsOnly, open->directories_);
        dialog->setOption(QFileDialog::ReadOnly, !open->createDirectories_);
    }
    if (!prompt_.empty())
        dialog->setLabelText(QFileDialog::Accept, QString::fromStdString(prompt_));
    if (!nameFieldLabel_.empty()) {
        dialog->setLabelText(QFileDialog::FileName, QString::fromStdString(nameFieldLabel_));
    }
    if (!fileTypes_.empty()) {
        QStringList patterns;
        // Space-separated patterns in one filter: csv and txt become "*.csv *.txt".
        for (const auto& type : fileTypes_) patterns << "*." + QString::fromStdString(type);
        dialog->setNameFilter(patterns.join(' '));
    }
    if (accessory_ != nullptr) {
        // rowCount() is the first row below the existing ones (four rows, 0 to 3, put the
        // accessory in row 4), and it spans the full width. Adding it makes the dialog its parent.
        if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
            grid->addWidget(accessory_, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    return dialog;
}

std::string SavePanel::withAllowedExtension(std::string path) const {
    if (!isSave_ || fileTypes_.empty()) return path;
    // A dot counts only after the last slash: "/tmp/a.b/book" has no extension and becomes
    // "/tmp/a.b/book.csv" when csv comes first. An extension outside the list is kept and
    // extended, so "book.pdf" becomes "book.pdf.csv".
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        const std::string ext = path.substr(dot + 1);
        for (const auto& type : fileTypes_) {
            if (type == ext) return path;
        }
    }
    return path + "." + fileTypes_.front();
}

void SavePanel::takeAnswer(const QFileDialog& dialog) {
    paths_.clear();
    for (const auto& file : dialog.selectedFiles()) {
        paths_.push_back(withAllowedExtension(file.toStdString()));
    }
    if (isSave_ && !paths_.empty()) {
        // "/tmp/x/clients.pxd" leaves "clients.pxd" in the name field, or "clients" with the
        // extension hidden. Without a slash find_last_of gives npos, and adding 1 wraps to 0, the
        // whole string.
        std::string name = paths_.front().substr(paths_.front().find_last_of('/') + 1);
        if (extensionHidden_ && !fileTypes_.empty()) name = name.substr(0, name.find_last_of('.'));
        nameFieldValue_ = name;
    }
}

std::optional<ModalResponse> SavePanel::answeredInPlaceOfTheUser(bool asSheet) {
    auto* responder = Application::sharedApplication().modalResponder();
    if (responder == nullptr) return std::nullopt;
    auto answer = responder->answerPanel(
        ShownPanel{isSave_, asSheet, title_, prompt_, directory_, nameFieldValue_, fileTypes_});
    // A responder may decline, and the caller then shows the real dialog.
    if (!answer) return std::nullopt;
    paths_.clear();
    for (auto& p : answer->paths) paths_.push_back(withAllowedExtension(p));
    return answer->response;
}

ModalResponse SavePanel::runModal() {
    if (auto answer = answeredInPlaceOfTheUser(false)) return *answer;
    auto& app = Application::sharedApplication();
    auto dialog = makeDialog(nullptr);
    QObject::connect(dialog.get(), &QDialog::finished, [&app](int result) {
        app.stopModalWithCode(result == QDialog::Accepted ? ModalResponseOK : ModalResponseCancel);
    });
    ModalResponse code = app.runModalForWindow(*dialog);
    if (code == ModalResponseOK) takeAnswer(*dialog);
    // A run stopped with some other code counts as cancelled.
    if (code != ModalResponseOK) code = ModalResponseCancel;
    // Qt deletes children with their parent, and the dialog goes at the end of this function: the
    // accessory is not ours to delete.
    if (accessory_ != nullptr) accessory_->setParent(nullptr);
    return code;
}

void SavePanel::beginSheetModalForWindow(QWidget& window,
                                         std::function<void(ModalResponse)> completion) {
    if (auto answer = answeredInPlaceOfTheUser(true)) {
        completion(*answer);
        return;
    }
    QFileDialog* dialog = makeDialog(&window).release();
    sheet_ = dialog;
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the window under the sheet cancels the sheet, before the dialog (a child of the
    // window) goes with it.
    auto* watch = new CloseWatch([dialog](QObject&) { dialog->reject(); });
    watch->setParent(dialog);
    window.installEventFilter(watch);
    // sheet_ is cleared first and completion called last because completion may destroy this
    // panel: its destructor then finds no sheet to delete in the middle of the signal, and nothing
    // here touches the panel afterwards.
    QObject::connect(dialog, &QDialog::finished, [this, dialog, completion](int result) {
        sheet_ = nullptr;
        const bool ok = result == QDialog::Accepted;
        if (ok) takeAnswer(*dialog);
        if (accessory_ != nullptr) accessory_->setParent(nullptr);
        completion(ok ? ModalResponseOK : ModalResponseCancel);
    });
    dialog->open();
}

}  // namespace platform::ui
