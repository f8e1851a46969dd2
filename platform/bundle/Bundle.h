// Bundles: the identifier and folder of each deliverable. Every deliverable registers itself at
// start-up: a program as the main bundle, a library as a loaded framework (in load order).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct BundleInfo {
    std::string identifier;  // e.g. "com.korvalen.nd.loomfield.app.Vantriel"
    std::string path;        // the bundle folder, e.g. "/opt/korvalen/.../Vantriel.app"
};

void setMainBundle(BundleInfo bundle);
std::optional<BundleInfo> mainBundle();

// Appends a library; registering the same identifier again replaces its entry in place.
void registerLoadedFramework(BundleInfo bundle);
// The loaded libraries in the order they were registered.
std::vector<BundleInfo> loadedFrameworks();

// Forgets the main bundle and every library. For tests.
void resetBundlesForTesting();

}  // namespace platform
