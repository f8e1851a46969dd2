// The plug-in bundle the print dialog handed to the principal class, kept for the life of the
// process: the panels and controls look up their texts and resources in it.
#pragma once

#include <optional>

#include "platform/bundle/Bundle.h"

namespace account {

std::optional<platform::BundleInfo>& pluginBundle();

inline const platform::BundleInfo* pluginBundlePtr() {
    return pluginBundle() ? &*pluginBundle() : nullptr;
}

}  // namespace account
