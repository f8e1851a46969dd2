// Which plug-in this build of the framework serves. Each plug-in compiles PlugInIdentity.cpp
// with TRAV_PLUGIN_KIND set to 1 (watermark), 2 (account), 3 (image options) or 4 (direct fax).
#pragma once

#include <optional>
#include <string>

#include "platform/bundle/Bundle.h"

namespace trav {

std::string GetAppClientID();
std::string GetAppBundleIdentifier();
// The loaded bundle (main bundle or framework) with the plug-in's bundle identifier, or none.
std::optional<platform::BundleInfo> GetAppBundleRef();

// The loaded bundle with this identifier, or none.
std::optional<platform::BundleInfo> BundleWithIdentifier(const std::string& identifier);

}  // namespace trav
