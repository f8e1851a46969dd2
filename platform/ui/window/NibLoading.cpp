/*
 * Builds a layout into a local object, connects its outlets while the controls are alive, then
 * moves the window and kept objects to the caller.
 */
#include "platform/ui/window/NibLoading.h"

#include "platform/ui/window/Layout.h"

namespace platform::ui {

bool loadNibNamed_owner_topLevelObjects(const std::string& name, NibOwner* owner,
                                        TopLevelObjects* topLevelObjects) {
    Layout layout;
    if (!buildLayout(name, layout)) return false;
    if (owner != nullptr) {
        for (const auto& [outletName, object] : layout.outlets()) {
            if (object != nullptr) owner->connectOutlet(outletName, *object);
        }
    }
    // With no receiver, the window and kept objects are destroyed with the local layout on return.
    if (topLevelObjects != nullptr) {
        topLevelObjects->kept = layout.takeKept();
        topLevelObjects->window = layout.takeWindow();
    }
    return true;
}

QWidget* windowOfView(QWidget& view) { return view.window(); }

}  // namespace platform::ui
