/*
 * Brings up a settings pane in two steps: initWithBundle stores the bundle, and loadMainView later
 * reads the layout's name from it.
 */
#include "platform/settings/NSPreferencePane.h"

#include "platform/bundle/BundleResources.h"

namespace platform::settings {

NSPreferencePane::~NSPreferencePane() = default;

bool NSPreferencePane::initWithBundle(const BundleInfo& bundle) {
    bundle_ = bundle;
    return true;
}

QWidget* NSPreferencePane::loadMainView() {
    const auto nib = infoDictionaryText(bundle_, "NSMainNibFile");
    if (!nib || !ui::loadNibNamed_owner_topLevelObjects(*nib, this, &topLevelObjects_)) {
        return nullptr;
    }
    // The layout is loaded by now, so an override can choose the view from its connected outlets.
    return assignMainView();
}

void NSPreferencePane::connectOutlet(const std::string&, QObject&) {}

}  // namespace platform::settings
