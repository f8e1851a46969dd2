// The pieces the layouts of the plug-in's two panels are built of alike: widgets under a tag,
// the help button, and the child windows that a layout hands to its panel by outlet name.
#pragma once

#include <QVBoxLayout>
#include <QWidget>
#include <initializer_list>
#include <memory>
#include <utility>

#include "platform/ui/window/Layout.h"

namespace account {

template <class Widget>
Widget* tagged(Widget* widget, int tag) {
    platform::ui::setTag(*widget, tag);
    return widget;
}

// A help button has no title of its own.
QWidget* helpButton(int tag);
// The last row of a panel: its help button, and its version line at the far end.
void addHelpAndVersionRow(QVBoxLayout& column, int helpTag, int versionTag);

using NamedWindow = std::pair<const char*, std::shared_ptr<QWidget>>;
// Each window the outlet of its name, kept as long as the layout's objects.
void addOutletWindows(platform::ui::Layout& layout, std::initializer_list<NamedWindow> windows);

}  // namespace account
