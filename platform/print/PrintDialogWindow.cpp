/*
 * Builds a Qt window over a PrintDialog that already has its printer open, and turns each control
 * change into a call on that dialog. The controls start from the dialog's page format, PPD and
 * panels; after that the paper, orientation and panel menu write straight back to it. The dialog
 * decides which panel is shown, so the window follows its answer, borrowing that panel's view and
 * giving it back before another takes its place. A finished print or Cancel closes the dialog,
 * returns the view, hides the window and calls the finished callback once; a cancelled or failed
 * print leaves the window open for another try.
 */
#include "platform/print/PrintDialogWindow.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/print/PpdChoices.h"
#include "platform/ui/window/Alert.h"
#include "platform/ui/window/SavePanel.h"

namespace platform::print {
namespace {

constexpr const char* kCustomPaper = "Custom";
// In the order of the orientation numbers 1 to 4: the menu index is the number less one, so
// "Landscape" at index 1 is orientation 2.
constexpr const char* kOrientationTitles[] = {"Portrait", "Landscape", "Reverse portrait",
                                              "Reverse landscape"};

QPushButton* addButton(QHBoxLayout& row, const char* title, const char* name) {
    auto* button = new QPushButton(title);
    button->setObjectName(name);
    button->setAutoDefault(false);
    row.addWidget(button);
    return button;
}

}  // namespace

// The dialog is held by reference and must outlive the window. Its printer must be open by now,
// since build reads the PPD and shows the first panel.
PrintDialogWindow::PrintDialogWindow(PrintDialog& dialog, PrintRequest request, Finished finished)
    : dialog_(dialog), request_(std::move(request)), finished_(std::move(finished)) {
    build();
}

// Runs before window_ is destroyed, which would delete a view still inside it while the dialog
// keeps its pointer to that view.
PrintDialogWindow::~PrintDialogWindow() { giveViewBack(); }

void PrintDialogWindow::build() {
    window_ = std::make_unique<QWidget>();
    window_->setWindowTitle("Print");
    auto* column = new QVBoxLayout(window_.get());
    auto* form = new QFormLayout();
    column->addLayout(form);
    form->addRow("Printer", new QLabel(QString::fromStdString(dialog_.printer().id)));

    paper_ = new QComboBox();
    paper_->setObjectName("paper");
    customWidth_ = new QSpinBox();
    customWidth_->setObjectName("customWidth");
    customHeight_ = new QSpinBox();
    customHeight_->setObjectName("customHeight");
    for (QSpinBox* size : {customWidth_, customHeight_}) {
        size->setRange(1, 9999);
        size->setSuffix(" pt");
    }
    auto* paperRow = new QHBoxLayout();
    paperRow->addWidget(paper_, 1);
    paperRow->addWidget(customWidth_);
    paperRow->addWidget(customHeight_);
    // The row joins the window's layout before fillPaper runs, giving the size fields a parent;
    // made visible without one, they would open as windows of their own.
    form->addRow("Paper", paperRow);
    fillPaper();

    orientation_ = new QComboBox();
    orientation_->setObjectName("orientation");
    for (const char* title : kOrientationTitles) orientation_->addItem(title);
    orientation_->setCurrentIndex(static_cast<int>(dialog_.pageFormat().orientation()) - 1);
    form->addRow("Orientation", orientation_);

    panelMenu_ = new QComboBox();
    panelMenu_->setObjectName("panelMenu");
    for (std::size_t i = 0; i < dialog_.panelCount(); ++i) {
        panelMenu_->addItem(QString::fromStdString(dialog_.panelName(i)));
    }
    panelMenu_->addItem("Summary");
    form->addRow("Panel", panelMenu_);

    panelArea_ = new QWidget();
    panelLayout_ = new QVBoxLayout(panelArea_);
    panelLayout_->setContentsMargins(0, 0, 0, 0);
    summary_ = new QPlainTextEdit();
    summary_->setObjectName("summary");
    summary_->setReadOnly(true);
    panelLayout_->addWidget(summary_);
    column->addWidget(panelArea_, 1);

    auto* buttons = new QHBoxLayout();
    column->addLayout(buttons);
    QObject::connect(addButton(*buttons, "?", "help"), &QPushButton::clicked, [this] {
        if (dialog_.shownPanel()) dialog_.showHelp(*dialog_.shownPanel());
    });
    buttons->addStretch(1);
    QObject::connect(addButton(*buttons, "Preview", "preview"), &QPushButton::clicked,
                     [this] { printTo(kPMDestinationPreview); });
    QObject::connect(addButton(*buttons, "PDF", "pdf"), &QPushButton::clicked,
                     [this] { printTo(kPMDestinationFile); });
    QObject::connect(addButton(*buttons, "Cancel", "cancel"), &QPushButton::clicked,
                     [this] { cancel(); });
    auto* print = addButton(*buttons, "Print", "print");
    print->setDefault(true);
    QObject::connect(print, &QPushButton::clicked, [this] { printTo(kPMDestinationPrinter); });

    // Connected only after the controls have their starting values, so filling them does not call
    // back into the dialog as if the user had chosen something.
    QObject::connect(paper_, &QComboBox::currentIndexChanged, [this] { paperChosen(); });
    for (QSpinBox* size : {customWidth_, customHeight_}) {
        QObject::connect(size, &QSpinBox::valueChanged, [this] { paperChosen(); });
    }
    QObject::connect(orientation_, &QComboBox::currentIndexChanged,
                     [this](int index) { dialog_.setOrientation(index + 1); });
    QObject::connect(panelMenu_, &QComboBox::currentIndexChanged,
                     [this](int index) { panelChosen(index); });
    // Called by hand because the menu moved to index 0 when its first item was added, before the
    // connection. With no panels, index 0 is the Summary item.
    panelChosen(0);
}

void PrintDialogWindow::fillPaper() {
    const QSignalBlocker quiet(paper_);
    for (const std::string& name : paperNames(dialog_.ppd())) {
        paper_->addItem(QString::fromStdString(name));
    }
    const bool custom = acceptsCustomPaper(dialog_.ppd());
    if (custom) paper_->addItem(kCustomPaper);
    const auto marked = markedPPDChoice(dialog_.ppd(), "PageSize");
    // Text that matches no item leaves the selection as it was, here the first paper.
    if (marked) paper_->setCurrentText(QString::fromStdString(*marked));
    // The cast drops any fraction of a point, and the fields' range holds the result within 1 to
    // 9999.
    customWidth_->setValue(static_cast<int>(dialog_.pageFormat().paperWidth()));
    customHeight_->setValue(static_cast<int>(dialog_.pageFormat().paperLength()));
    const bool showCustom = custom && paper_->currentText() == kCustomPaper;
    customWidth_->setVisible(showCustom);
    customHeight_->setVisible(showCustom);
}

// Serves the menu and both size fields, so a change to either number sends the whole size again:
// 300 by 500 goes out as a Custom.300x500 choice.
void PrintDialogWindow::paperChosen() {
    const bool custom = paper_->currentText() == kCustomPaper;
    customWidth_->setVisible(custom);
    customHeight_->setVisible(custom);
    const std::string paper = custom
                                  ? customPaperName(customWidth_->value(), customHeight_->value())
                                  : paper_->currentText().toStdString();
    dialog_.choosePaper(paper);
}

// Menu indexes below the panel count are panel indexes, and the one equal to it is Summary.
// menuIndex_ moves only once a choice has taken effect, so it is the item to return to after a
// refusal.
void PrintDialogWindow::panelChosen(int index) {
    if (index < 0) return;
    const auto count = static_cast<int>(dialog_.panelCount());
    if (index == count) {
        // The summary: the shown panel is left first, as for any other panel.
        if (!dialog_.leaveShownPanel()) {
            // Without the blocker, setting the menu back would call panelChosen again.
            const QSignalBlocker quiet(panelMenu_);
            panelMenu_->setCurrentIndex(menuIndex_);
            return;
        }
        hostView(nullptr);
        refreshSummary();
        summary_->show();
        menuIndex_ = index;
        return;
    }
    QWidget* view = dialog_.showPanel(static_cast<std::size_t>(index));
    // The view cannot tell a refusal, since a shown panel without a view also gives nullptr; the
    // shown index can. If panel 1 refuses to hide when 3 is picked, shownPanel stays 1 and the
    // menu goes back to 1.
    if (dialog_.shownPanel() != static_cast<std::size_t>(index)) {
        const QSignalBlocker quiet(panelMenu_);
        panelMenu_->setCurrentIndex(menuIndex_);
        return;
    }
    summary_->hide();
    hostView(view);
    menuIndex_ = index;
}

void PrintDialogWindow::hostView(QWidget* view) {
    giveViewBack();
    if (view == nullptr) return;
    panelLayout_->addWidget(view);
    view->show();
    hosted_ = view;
}

// Detaches the view without deleting it. Clearing hosted_ makes a repeated call harmless, as when
// the destructor follows a finished print.
void PrintDialogWindow::giveViewBack() {
    if (hosted_ == nullptr) return;
    panelLayout_->removeWidget(hosted_);
    hosted_->hide();
    hosted_->setParent(nullptr);
    hosted_ = nullptr;
}

// A heading is written whenever the panel name differs from the line before, which relies on the
// lines coming in panel order; neighbouring panels of the same name share one heading.
void PrintDialogWindow::refreshSummary() {
    std::string text, panel;
    for (const SummaryLine& line : dialog_.summary()) {
        if (line.panel != panel) {
            panel = line.panel;
            text += (text.empty() ? "" : "\n") + panel + "\n";
        }
        text += "    " + line.title + ": " + line.value + "\n";
    }
    summary_->setPlainText(QString::fromStdString(text));
}

void PrintDialogWindow::printTo(PMDestinationType destination) {
    if (ended_) return;
    // A copy, so a path picked in the save panel does not carry over to a later try.
    PrintRequest request = request_;
    if (destination == kPMDestinationFile) {
        auto panel = ui::SavePanel::savePanel();
        panel->setTitle("Save as PDF");
        panel->setAllowedFileTypes({"pdf"});
        panel->setNameFieldStringValue(request.title + ".pdf");
        if (panel->runModal() != ui::ModalResponseOK) return;
        request.outputPath = panel->path();
    }
    // Set on every try, because the session would otherwise keep the destination of an earlier one
    // that failed or was cancelled.
    dialog_.setDestination(destination);
    const PrintResult result = dialog_.print(request);
    if (result.outcome == PrintResult::Outcome::Cancelled) {
        // Without an error text the cancellation passes silently.
        if (!result.error.empty()) {
            ui::Alert alert;
            alert.setMessageText("The document was not printed.");
            alert.setInformativeText(result.error);
            alert.runModal();
        }
        return;
    }
    if (result.outcome == PrintResult::Outcome::Failed) {
        ui::Alert alert;
        alert.setMessageText(destination == kPMDestinationPreview
                                 ? "The document could not be previewed."
                                 : "The document could not be printed.");
        alert.setInformativeText(result.error);
        alert.runModal();
        return;
    }
    // Set before the callback, so a further Print or Cancel does nothing and the callback cannot
    // run twice.
    ended_ = true;
    dialog_.close();
    giveViewBack();
    window_->hide();
    // The result is a local, so the pointer is good only during the call.
    if (finished_) finished_(&result);
}

void PrintDialogWindow::cancel() {
    if (ended_) return;
    ended_ = true;
    dialog_.close();
    giveViewBack();
    window_->hide();
    if (finished_) finished_(nullptr);
}

void PrintDialogWindow::show() { window_->show(); }

}  // namespace platform::print
