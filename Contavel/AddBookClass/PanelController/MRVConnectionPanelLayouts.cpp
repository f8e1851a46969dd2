// The layouts "CVConnection" (two lines, the method matrix with cells tagged 0 USB, 1 network,
// 2 offline, Help, Cancel and the default OK) and "CVNoDevice" (three lines, Help, Yes, No and
// Cancel).
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Contavel/AddBookClass/PanelController/MRVPanelLayouts.h"
#include "platform/ui/controls/Matrix.h"
#include "platform/ui/window/Layout.h"

namespace {

using platform::ui::Layout;

// Creates the label and makes it an outlet in one step; the caller still has to put it into a
// layout, which gives it its parent.
QLabel* wrappedLabel(Layout& layout, const char* name) {
    auto* label = layout.addOutlet(name, new QLabel);
    label->setWordWrap(true);
    return label;
}

void buildConnection(Layout& layout) {
    auto window = std::make_unique<QWidget>();
    auto* rows = new QVBoxLayout(window.get());
    rows->addWidget(wrappedLabel(layout, "selectPrinterLabel"));
    rows->addWidget(wrappedLabel(layout, "selectPrinterLabel2"));
    auto* matrix = layout.addOutlet("selectPrinterMatrix", new platform::ui::Matrix);
    // A cell's tag equals its position, and selections are made and read by tag, so a cell
    // inserted in the middle would change the meaning of those after it. The titles stay empty
    // here.
    for (int tag = 0; tag < 3; ++tag) matrix->addCell("", tag);
    rows->addWidget(matrix);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(layout.addOutlet("help", new QPushButton("?")));
    buttons->addStretch();
    buttons->addWidget(layout.addOutlet("cancel", new QPushButton));
    auto* ok = layout.addOutlet("ok", new QPushButton);
    ok->setDefault(true);
    buttons->addWidget(ok);
    rows->addLayout(buttons);
    // Word-wrapped labels can shrink to a narrow, tall column; the minimum width prevents that.
    window->setMinimumWidth(420);
    layout.setWindow(std::move(window));
}

void buildNoDevice(Layout& layout) {
    auto window = std::make_unique<QWidget>();
    auto* rows = new QVBoxLayout(window.get());
    // The order of the names is the order of the lines from top to bottom.
    for (const char* name : {"messageField", "messageField2", "messageField3"}) {
        rows->addWidget(wrappedLabel(layout, name));
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(layout.addOutlet("help", new QPushButton("?")));
    buttons->addStretch();
    buttons->addWidget(layout.addOutlet("cancelButton", new QPushButton));
    buttons->addWidget(layout.addOutlet("noButton", new QPushButton));
    auto* yes = layout.addOutlet("yesButton", new QPushButton);
    // The default button is the one Return presses, so Return answers Yes.
    yes->setDefault(true);
    buttons->addWidget(yes);
    rows->addLayout(buttons);
    window->setMinimumWidth(420);
    layout.setWindow(std::move(window));
}

}  // namespace

// Both names are registered in one static initialiser, so calling this from several constructors
// is harmless.
void mrvRegisterConnectionPanelLayouts() {
    static const bool registered = [] {
        platform::ui::registerLayout("CVConnection", buildConnection);
        platform::ui::registerLayout("CVNoDevice", buildNoDevice);
        return true;
    }();
    (void)registered;
}
