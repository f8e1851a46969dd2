// The print dialog's window: printer, paper, orientation, the panel menu (by panelName, then
// "Summary"), the shown panel's view, the summary, and the buttons "?", "Preview", "PDF",
// "Cancel" and "Print". Controls are named for UI_SCRIPT: "paper", "customWidth",
// "customHeight", "orientation", "panelMenu", "summary", "help", "preview", "pdf", "cancel",
// "print"; a panel's controls are found by their tags inside the window.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "platform/print/PrintDialog.h"

class QComboBox;
class QPlainTextEdit;
class QSpinBox;
class QVBoxLayout;

namespace platform::print {

class PrintDialogWindow {
public:
    // `request` gives the document, title and dump of each print; `finished` hears of the end:
    // the print's result, or none for Cancel.
    using Finished = std::function<void(const PrintResult* result)>;
    PrintDialogWindow(PrintDialog& dialog, PrintRequest request, Finished finished);
    ~PrintDialogWindow();
    PrintDialogWindow(const PrintDialogWindow&) = delete;
    PrintDialogWindow& operator=(const PrintDialogWindow&) = delete;

    QWidget& window() { return *window_; }
    void show();

private:
    void build();
    void fillPaper();
    void paperChosen();
    void panelChosen(int index);
    void hostView(QWidget* view);
    void refreshSummary();
    void printTo(PMDestinationType destination);
    void cancel();
    void giveViewBack();

    PrintDialog& dialog_;
    PrintRequest request_;
    Finished finished_;
    std::unique_ptr<QWidget> window_;
    QComboBox* paper_ = nullptr;
    QSpinBox* customWidth_ = nullptr;
    QSpinBox* customHeight_ = nullptr;
    QComboBox* orientation_ = nullptr;
    QComboBox* panelMenu_ = nullptr;
    QWidget* panelArea_ = nullptr;
    QVBoxLayout* panelLayout_ = nullptr;
    QPlainTextEdit* summary_ = nullptr;
    QWidget* hosted_ = nullptr;
    int menuIndex_ = -1;
    bool ended_ = false;
};

}  // namespace platform::print
