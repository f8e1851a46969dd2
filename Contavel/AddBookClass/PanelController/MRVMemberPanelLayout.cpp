// The layout "Membership": two tables side by side with their titles, Add and Delete between
// them, Help, Cancel and OK below.
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Contavel/AddBookClass/PanelController/MRVPanelLayouts.h"
#include "platform/ui/views/TableView.h"
#include "platform/ui/window/Layout.h"

namespace {

using platform::ui::Layout;
using platform::ui::TableView;

// Nothing here has a parent widget yet: the caller must add the returned column to a layout of the
// window, which then takes over the label and the table.
QVBoxLayout* listColumn(Layout& layout, const char* label, const char* table) {
    auto* column = new QVBoxLayout;
    column->addWidget(layout.addOutlet(label, new QLabel));
    auto* view = layout.addOutlet(table, new TableView);
    view->setMinimumSize(220, 240);
    column->addWidget(view);
    return column;
}

void buildMembership(Layout& layout) {
    auto window = std::make_unique<QWidget>();
    auto* rows = new QVBoxLayout(window.get());
    auto* lists = new QHBoxLayout;
    lists->addLayout(listColumn(layout, "txtLeftList", "tblLeftList"));
    auto* middle = new QVBoxLayout;
    // This stretch and the one after Delete share the spare height, which keeps the two buttons
    // centred beside the tables.
    middle->addStretch();
    middle->addWidget(layout.addOutlet("buttonAdd", new QPushButton("Add")));
    middle->addWidget(layout.addOutlet("buttonDelete", new QPushButton("Delete")));
    middle->addStretch();
    lists->addLayout(middle);
    lists->addLayout(listColumn(layout, "txtRightList", "tblRightList"));
    // `rows` is already the window's layout, so adding `lists` gives the window ownership of the
    // widgets in the nested layouts.
    rows->addLayout(lists);
    auto* buttons =
        mrvPanelButtonRow(layout, {"buttonHelp", "buttonCancel", "buttonOk"}, "Cancel", "OK");
    rows->addLayout(buttons);
    layout.setWindow(std::move(window));
}

}  // namespace

// The row is returned without a parent, so the caller has to add it to its window's layout. The
// stretch after Help pushes the other two buttons to the right.
QHBoxLayout* mrvPanelButtonRow(Layout& layout, const MRVPanelButtons& names,
                               const std::string& cancelTitle, const std::string& okTitle) {
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(layout.addOutlet(names.help, new QPushButton("?")));
    buttons->addStretch();
    buttons->addWidget(
        layout.addOutlet(names.cancel, new QPushButton(QString::fromStdString(cancelTitle))));
    auto* ok = layout.addOutlet(names.ok, new QPushButton(QString::fromStdString(okTitle)));
    ok->setDefault(true);
    buttons->addWidget(ok);
    return buttons;
}

void mrvRegisterMembershipLayout() {
    // The initializer of a local static runs once, so repeated calls register the layout a single
    // time.
    static const bool registered = [] {
        platform::ui::registerLayout("Membership", buildMembership);
        return true;
    }();
    (void)registered;
}
