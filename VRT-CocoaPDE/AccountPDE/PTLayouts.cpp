// The layouts of the print-type panel, one per product, each holding the panel view, the four
// set-up windows, the passcode note window and the message window.
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "VRT-CocoaPDE/AccountPDE/AccountLayoutParts.h"
#include "VRT-CocoaPDE/AccountPDE/PTTags.h"
#include "VRT-CocoaPDE/AccountPDE/ProductTables.h"
#include "platform/ui/controls/PopUpButton.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/controls/TimePicker.h"
#include "platform/ui/window/Layout.h"

namespace account {
namespace {

using platform::ui::Layout;
namespace tags = print_type_tags;

// The label gets no text here; its tag is what later code finds it by.
QWidget* label(int tag) { return tagged(new QLabel, tag); }
QWidget* field(int tag, bool secure = false) {
    return tagged(new platform::ui::TextField(nullptr, secure), tag);
}

// The help button first, then Default, Cancel and OK.
void addButtons(QVBoxLayout& column, const tags::SetupWindowTags& window) {
    // The row starts without a parent. Adding it to the column at the end hands it to Qt's
    // ownership, and its widgets become children of the window.
    auto* row = new QHBoxLayout;
    row->addWidget(helpButton(window.help));
    row->addStretch();
    for (int tag : {window.restore, window.cancel, window.ok})
        row->addWidget(tagged(new QPushButton, tag));
    column.addLayout(row);
}

void addDocumentRows(QFormLayout& form, const tags::SetupWindowTags& window) {
    form.addRow(label(window.documentListTitle),
                tagged(new platform::ui::PopUpButton, window.documentList));
    form.addRow(label(window.documentTitle), field(window.document));
}

// Builds any of the four set-up windows from its tag set. A tag of 0 for the user, passcode, clock
// or mail box field means the window has no such row, while the document rows and the buttons are
// made for each window. Only the field's tag is tested, so a set with a field tag needs its title
// tag as well.
std::shared_ptr<QWidget> setupWindow(const tags::SetupWindowTags& window) {
    auto made = std::make_shared<QWidget>();
    auto* column = new QVBoxLayout(made.get());
    auto* form = new QFormLayout;
    if (window.user != 0) form->addRow(label(window.userTitle), field(window.user));
    if (window.passcode != 0)
        form->addRow(label(window.passcodeTitle), field(window.passcode, true));
    if (window.clock != 0)
        form->addRow(label(window.clockTitle), tagged(new platform::ui::TimePicker, window.clock));
    // The mail box tag alone decides on both rows, so a set that has it must also give the tags of
    // the mail box passcode.
    if (window.mailBox != 0) {
        form->addRow(label(window.mailBoxTitle), field(window.mailBox));
        form->addRow(label(window.mailBoxPasscodeTitle), field(window.mailBoxPasscode, true));
    }
    addDocumentRows(*form, window);
    // The form has no parent until this point; the column takes it over together with the rows
    // already in it.
    column->addLayout(form);
    addButtons(*column, window);
    return made;
}

std::shared_ptr<QWidget> aboutWindow() {
    auto made = std::make_shared<QWidget>();
    auto* column = new QVBoxLayout(made.get());
    auto* top = new QHBoxLayout;
    top->addWidget(label(tags::kAboutIcon));
    top->addWidget(label(tags::kAboutMessage));
    column->addLayout(top);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(tagged(new QPushButton, tags::kAboutCancel));
    row->addWidget(tagged(new QPushButton, tags::kAboutOK));
    column->addLayout(row);
    return made;
}

std::shared_ptr<QWidget> messageWindow() {
    auto made = std::make_shared<QWidget>();
    auto* column = new QVBoxLayout(made.get());
    column->addWidget(label(tags::kErrMessage));
    column->addWidget(tagged(new QPushButton, tags::kErrOK));
    return made;
}

// Fills the layout for one product: the panel view is moved into it, while the windows go in as
// shared pointers under their outlet names. The names are plain strings, so renaming one here also
// means changing whoever looks it up.
void buildPanel(Layout& layout) {
    auto view = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(view.get());
    auto* form = new QFormLayout;
    form->addRow(label(tags::kListTitle), tagged(new platform::ui::PopUpButton, tags::kList));
    column->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(tagged(new QPushButton, tags::kSetup));
    buttons->addWidget(tagged(new QPushButton, tags::kDefault));
    column->addLayout(buttons);
    addHelpAndVersionRow(*column, tags::kHelp, tags::kVersion);
    layout.setWindow(std::move(view));
    addOutletWindows(layout, {{"PrintTypeSamplePrintWindow", setupWindow(tags::kSample)},
                              {"PrintTypeSecurePrintWindow", setupWindow(tags::kSecure)},
                              {"PrintTypeDelayedPrintWindow", setupWindow(tags::kDelayed)},
                              {"PrintTypeMailBoxPrintWindow", setupWindow(tags::kMailBox)},
                              {"PrintTypePopUpWindow", aboutWindow()},
                              {"ErrWindow", messageWindow()}});
}

// Initialising this constant is what runs the registration, before any code asks for a layout by
// product. The value itself is not read, hence the attribute. The same builder serves the whole
// product table.
[[maybe_unused]] const bool kLayoutsRegistered = [] {
    RegisterLayouts(getPTProductInfoPtr(), getPTProductInfoCont(), buildPanel);
    return true;
}();

}  // namespace
}  // namespace account
