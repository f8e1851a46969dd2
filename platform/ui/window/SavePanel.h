// Open and save panels over QFileDialog: file types, prompt, name label, hidden extension and an
// accessory widget; run modally or as a sheet.
#pragma once

#include <QFileDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/window/ModalResponse.h"

class QWidget;

namespace platform::ui {

class SavePanel {
public:
    static std::unique_ptr<SavePanel> savePanel();
    virtual ~SavePanel();

    void setTitle(std::string title) { title_ = std::move(title); }
    void setPrompt(std::string prompt) { prompt_ = std::move(prompt); }
    void setNameFieldLabel(std::string label) { nameFieldLabel_ = std::move(label); }
    void setNameFieldStringValue(std::string name) { nameFieldValue_ = std::move(name); }
    const std::string& nameFieldStringValue() const { return nameFieldValue_; }
    void setDirectory(std::string directory) { directory_ = std::move(directory); }
    // Extensions without the dot; empty allows every file.
    void setAllowedFileTypes(std::vector<std::string> types) { fileTypes_ = std::move(types); }
    // The chosen name shows no extension; the answered path still carries the allowed one.
    void setExtensionHidden(bool hidden) { extensionHidden_ = hidden; }
    bool isExtensionHidden() const { return extensionHidden_; }
    // Not owned; shown under the file list while the panel runs.
    void setAccessoryView(QWidget* view) { accessory_ = view; }

    // ModalResponseOK or ModalResponseCancel.
    ModalResponse runModal();
    // `completion` gets the code once; closing `window` first cancels the sheet.
    void beginSheetModalForWindow(QWidget& window, std::function<void(ModalResponse)> completion);
    // The chosen path after OK (with the first allowed extension added when it had none).
    const std::string& path() const { return paths_.empty() ? empty_ : paths_.front(); }

protected:
    explicit SavePanel(bool isSave) : isSave_(isSave) {}
    std::vector<std::string> paths_;

private:
    std::unique_ptr<QFileDialog> makeDialog(QWidget* parent);
    void takeAnswer(const QFileDialog& dialog);
    std::string withAllowedExtension(std::string path) const;
    // The modal responder's answer, when it gives one.
    std::optional<ModalResponse> answeredInPlaceOfTheUser(bool asSheet);

    bool isSave_;
    std::string title_, prompt_, nameFieldLabel_, nameFieldValue_, directory_;
    std::vector<std::string> fileTypes_;
    bool extensionHidden_ = false;
    QWidget* accessory_ = nullptr;
    QPointer<QFileDialog> sheet_;
    const std::string empty_;
};

class OpenPanel final : public SavePanel {
public:
    static std::unique_ptr<OpenPanel> openPanel();
    void setAllowsMultipleSelection(bool allows) { multiple_ = allows; }
    void setCanChooseDirectories(bool can) { directories_ = can; }
    // The panel offers to make a new folder; off, the file system is only browsed.
    void setCanCreateDirectories(bool can) { createDirectories_ = can; }
    bool canCreateDirectories() const { return createDirectories_; }
    const std::vector<std::string>& paths() const { return paths_; }

private:
    friend class SavePanel;
    OpenPanel() : SavePanel(false) {}
    bool multiple_ = false;
    bool directories_ = false;
    bool createDirectories_ = false;
};

}  // namespace platform::ui
