// The layout "ConnectScanner": a message, the device list with Search again, the address field,
// Cancel and the default OK.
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

// The widgets start without a parent and are owned through the box layouts: once a row is part of
// the window's layout, Qt makes the window their parent, so they die with it. The window itself
// stays in a local unique_ptr until the layout takes it over at the end. The outlet names are the
// keys by which a controller finds the controls, with the matching type.
void buildConnectScanner(Layout& layout) {
    auto window = std::make_unique<QWidget>();
    auto* rows = new QVBoxLayout(window.get());
    auto* message = layout.addOutlet("msgContent", new QLabel);
    message->setWordWrap(true);
    rows->addWidget(message);
    auto* listHeader = new QHBoxLayout;
    listHeader->addWidget(layout.addOutlet("printerListLbl", new QLabel));
    listHeader->addStretch();
    listHeader->addWidget(layout.addOutlet("searchAgainButton", new QPushButton));
    rows->addLayout(listHeader);
    auto* table = layout.addOutlet("tableView", new platform::ui::TableView);
    table->setMinimumSize(560, 200);
    rows->addWidget(table);
    auto* address = new QHBoxLayout;
    address->addWidget(layout.addOutlet("ipAddressLbl", new QLabel));
    // The stretch factor 1 gives the field the width left over beside its label.
    address->addWidget(layout.addOutlet("txtIPAddress", new platform::ui::TextField), 1);
    rows->addLayout(address);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(layout.addOutlet("cancelButton", new QPushButton));
    auto* ok = layout.addOutlet("okButton", new QPushButton);
    ok->setDefault(true);
    buttons->addWidget(ok);
    rows->addLayout(buttons);
    layout.setWindow(std::move(window));
}

}  // namespace

void mrvRegisterConnectScannerLayout() {
    // The static is initialised once, so repeated calls do not register the layout again.
    static const bool registered = [] {
        platform::ui::registerLayout("ConnectScanner", buildConnectScanner);
        return true;
    }();
    (void)registered;
}
