/*
 * Creates the tagged Qt widgets of a panel's last row and registers child windows with a layout.
 */
#include "VRT-CocoaPDE/AccountPDE/AccountLayoutParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace account {

QWidget* helpButton(int tag) { return tagged(new QPushButton("?"), tag); }

void addHelpAndVersionRow(QVBoxLayout& column, int helpTag, int versionTag) {
    auto* row = new QHBoxLayout;
    row->addWidget(helpButton(helpTag));
    row->addStretch();
    row->addWidget(tagged(new QLabel, versionTag));
    column.addLayout(row);
}

void addOutletWindows(platform::ui::Layout& layout, std::initializer_list<NamedWindow> windows) {
    for (const auto& [name, window] : windows) {
        // The outlet gets a raw pointer; the shared pointer kept next holds the window alive
        // behind it.
        layout.addOutlet(name, window.get());
        layout.keep(window);
    }
}

}  // namespace account
