// The module's principal class, made by the settings host through this factory; the pane's
// layout is registered in the module's own copy of the window layer first.
#include "PreferencePane/MRVPreferencePane.h"

namespace {

platform::settings::NSPreferencePane* makePane() {
    registerPreferencePaneLayout();
    return new MRVPreferencePane();
}

}  // namespace

MFP_PREFERENCE_PANE_FACTORY(MRVPreferencePane, makePane())
