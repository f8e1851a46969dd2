// The layouts of the job-accounting panel, one per product, each holding the panel view and
// the three windows (the any-user and per-user settings windows and the input window).
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "VRT-CocoaPDE/AccountPDE/AccountLayoutParts.h"
#include "VRT-CocoaPDE/AccountPDE/ProductTables.h"
#include "platform/ui/controls/ButtonState.h"
#include "platform/ui/controls/PopUpButton.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/window/Layout.h"

namespace account {
namespace {

using platform::ui::Layout;

// The tag is the number by which the panel and its windows find the widget again.
QWidget* button(int tag) { return tagged(new QPushButton, tag); }

// The help button first, then the others.
void addButtons(QVBoxLayout& column, int help, std::initializer_list<int> tags) {
    auto* row = new QHBoxLayout;
    row->addWidget(helpButton(help));
    row->addStretch();
    // Buttons stand at the right in the order of the list, pushed there by the stretch after the
    // help button.
    for (int tag : tags) row->addWidget(button(tag));
    column.addLayout(row);
}

// Both settings windows share this form and differ only in the base of their tags. With base 2000
// the source pop-up is 2006 and the password field 2009, the ids that the panel's constraint list
// names, so an offset changed here must be changed there too.
std::shared_ptr<QWidget> settingsWindow(int base) {
    auto window = std::make_shared<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    column->addWidget(tagged(new platform::ui::RadioButton, base + 5));
    auto* form = new QFormLayout;
    form->addRow(tagged(new QLabel, base + 10), tagged(new platform::ui::PopUpButton, base + 6));
    // The two text fields, offsets 7 and 8, share one row and one label.
    auto* userID = new QHBoxLayout;
    userID->addWidget(tagged(new platform::ui::TextField, base + 7));
    userID->addWidget(tagged(new platform::ui::TextField, base + 8));
    form->addRow(tagged(new QLabel, base + 11), userID);
    form->addRow(tagged(new QLabel, base + 12),
                 tagged(new platform::ui::TextField(nullptr, true), base + 9));
    column->addLayout(form);
    column->addWidget(tagged(new platform::ui::RadioButton, base + 17));
    addButtons(*column, base + 4, {base + 3, base + 2, base + 1});
    return window;
}

// This window exists once, so its tags are fixed numbers from 4001 to 4008 rather than offsets.
std::shared_ptr<QWidget> inputWindow() {
    auto window = std::make_shared<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    auto* form = new QFormLayout;
    form->addRow(tagged(new QLabel, 4005), tagged(new platform::ui::TextField, 4006));
    form->addRow(tagged(new QLabel, 4007),
                 tagged(new platform::ui::TextField(nullptr, true), 4008));
    column->addLayout(form);
    addButtons(*column, 4003, {4002, 4001});
    return window;
}

void buildPanel(Layout& layout) {
    auto view = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(view.get());
    auto* form = new QFormLayout;
    // The tags 1001 to 1005 in this view must equal the constants with which the panel looks up
    // its controls.
    form->addRow(tagged(new QLabel, 1004), tagged(new platform::ui::PopUpButton, 1001));
    column->addLayout(form);
    column->addWidget(button(1002));
    addHelpAndVersionRow(*column, 1003, 1005);
    layout.setWindow(std::move(view));
    // The panel fetches the windows by these exact names when it builds them; a changed name would
    // leave it without that window's view.
    addOutletWindows(layout, {{"jbaAdminInfoWnd", settingsWindow(2000)},
                              {"jbaUserInfoWnd", settingsWindow(3000)},
                              {"jbaInputWnd", inputWindow()}});
}

// The initializer runs when the code is loaded, and its side effect is the point: the one builder
// is registered for every row of the product table. Nothing reads the constant itself.
[[maybe_unused]] const bool kLayoutsRegistered = [] {
    RegisterLayouts(getJBAProductInfoPtr(), getJBAProductInfoCont(), buildPanel);
    return true;
}();

}  // namespace
}  // namespace account
