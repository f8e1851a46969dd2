/*
 * Ties the framework build to one plug-in, chosen by TRAV_PLUGIN_KIND at compile time, and finds
 * that plug-in's loaded bundle. The identity getters read one table row, and the bundle lookup
 * passes the row's identifier to a search over the main bundle and the loaded frameworks.
 */
#include "VRT-CocoaPDE/TRAVFramework/PlugInIdentity.h"

#ifndef TRAV_PLUGIN_KIND
#error "TRAV_PLUGIN_KIND names the plug-in this framework build serves"
#endif

namespace trav {
namespace {

struct Identity {
    const char* clientID;
    const char* bundleIdentifier;
};

constexpr Identity kIdentities[] = {
    {"com.korvalen.nd.trav15.WaterMarkKind", "com.korvalen.nd.trav15.pde.WatermarkRSLW"},
    {"com.korvalen.nd.trav15.AccountKind", "com.korvalen.nd.trav15.pde.AccountRSLW"},
    {"com.korvalen.nd.trav15.ImageOptionsKind", "com.korvalen.nd.trav15.pde.ImageOptionsRSLW"},
    // The direct-fax plug-in carries only the PPD and help helpers; its panel kind is its
    // bundle identifier.
    {"com.korvalen.nd.o.pde.tsrk730cdirectfax", "com.korvalen.nd.o.pde.tsrk730cdirectfax"},
};
static_assert(TRAV_PLUGIN_KIND >= 1 && TRAV_PLUGIN_KIND <= 4);
// Kinds count from 1 and rows from 0, so kind 3 picks row 2, image options. Reordering the rows
// would change the identity of existing builds.
constexpr const Identity& kThisPlugIn = kIdentities[TRAV_PLUGIN_KIND - 1];

}  // namespace

std::string GetAppClientID() { return kThisPlugIn.clientID; }

std::string GetAppBundleIdentifier() { return kThisPlugIn.bundleIdentifier; }

std::optional<platform::BundleInfo> GetAppBundleRef() {
    return BundleWithIdentifier(kThisPlugIn.bundleIdentifier);
}

std::optional<platform::BundleInfo> BundleWithIdentifier(const std::string& identifier) {
    // The main bundle is tried first and wins over a framework with the same identifier.
    if (auto main = platform::mainBundle(); main && main->identifier == identifier) return main;
    for (platform::BundleInfo& bundle : platform::loadedFrameworks()) {
        if (bundle.identifier == identifier) return std::move(bundle);
    }
    return std::nullopt;
}

}  // namespace trav
