// The layouts "NewMyFax" (a name field with Help, Cancel and OK) and "OpenMyFax" (the file
// table, the name field and the file buttons).
#include "Contavel/AddBookClass/MyFax/MRVMyFaxPanelLayouts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Contavel/AddBookClass/PanelController/MRVPanelLayouts.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/views/TableView.h"
#include "platform/ui/window/Layout.h"

namespace {

using platform::ui::Layout;

// The outlet names are the keys under which the controllers fetch the controls, so a name changed
// here must change there too. The field alone has a stretch factor and takes up the spare width.
QHBoxLayout* nameRow(Layout& layout) {
    auto* row = new QHBoxLayout;
    row->addWidget(layout.addOutlet("fileNameLabel", new QLabel));
    row->addWidget(layout.addOutlet("fileNameField", new platform::ui::TextField), 1);
    return row;
}

// The stretches above and below keep the name row in the middle, with the buttons at the bottom
// edge.
void buildNewMyFax(Layout& layout) {
    auto window = std::make_unique<QWidget>();
    // The layout is installed on the window, so widgets added to it become the window's children
    // and are deleted with it.
    auto* rows = new QVBoxLayout(window.get());
    rows->addStretch();
    rows->addLayout(nameRow(layout));
    rows->addStretch();
    rows->addLayout(mrvPanelButtonRow(layout, {"help", "cancel", "ok"}, "Cancel", "OK"));
    layout.setWindow(std::move(window));
}

void buildOpenMyFax(Layout& layout) {
    auto window = std::make_unique<QWidget>();
    auto* rows = new QVBoxLayout(window.get());
    auto* table = layout.addOutlet("myFaxView", new platform::ui::TableView);
    table->setMinimumSize(300, 160);
    rows->addWidget(table, 1);
    rows->addLayout(nameRow(layout));
    auto* fileButtons = new QHBoxLayout;
    // Created without text, as are the label and the two buttons at the lower right.
    for (const char* name : {"deleteButton", "renameButton", "copyButton"}) {
        fileButtons->addWidget(layout.addOutlet(name, new QPushButton));
    }
    fileButtons->addStretch();
    rows->addLayout(fileButtons);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(layout.addOutlet("help", new QPushButton("?")));
    buttons->addStretch();
    buttons->addWidget(layout.addOutlet("closeButton", new QPushButton));
    auto* open = layout.addOutlet("openButton", new QPushButton);
    open->setDefault(true);
    buttons->addWidget(open);
    rows->addLayout(buttons);
    layout.setWindow(std::move(window));
}

}  // namespace

void mrvRegisterMyFaxPanelLayouts() {
    // The static's initializer runs once, so each controller's constructor can call this and the
    // two layouts are still registered a single time.
    static const bool registered = [] {
        platform::ui::registerLayout("NewMyFax", buildNewMyFax);
        platform::ui::registerLayout("OpenMyFax", buildOpenMyFax);
        return true;
    }();
    (void)registered;
}
