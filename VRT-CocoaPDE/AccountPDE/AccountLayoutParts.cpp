#include "VRT-CocoaPDE/AccountPDE/AccountLayoutParts.h"

#include <QPushButton>

namespace account {

QWidget* helpButton(int tag) { return tagged(new QPushButton("?"), tag); }

void addOutletWindows(platform::ui::Layout& layout, std::initializer_list<NamedWindow> windows) {
    for (const auto& [name, window] : windows) {
        layout.addOutlet(name, window.get());
        layout.keep(window);
    }
}

}  // namespace account
