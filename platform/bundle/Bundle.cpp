/*
 * Keeps the process-wide record of the main bundle and the loaded frameworks. Every function takes
 * the one mutex of a shared registry, and the getters return copies, so callers hold no reference
 * into data another thread may change.
 */
#include "platform/bundle/Bundle.h"

#include <algorithm>
#include <mutex>

namespace platform {
namespace {

struct Registry {
    std::mutex mutex;
    std::optional<BundleInfo> main;
    std::vector<BundleInfo> frameworks;
};

Registry& registry() {
    // Never destroyed, so that code running at exit can still ask.
    static Registry* r = new Registry;
    return *r;
}

}  // namespace

// A later call replaces the earlier main bundle.
void setMainBundle(BundleInfo bundle) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.main = std::move(bundle);
}

std::optional<BundleInfo> mainBundle() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.main;
}

void registerLoadedFramework(BundleInfo bundle) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Only the identifier is compared. Registering A, B and then A with a new path leaves the
    // order A, B, with A's entry updated.
    auto it = std::find_if(r.frameworks.begin(), r.frameworks.end(),
                           [&](const BundleInfo& b) { return b.identifier == bundle.identifier; });
    if (it != r.frameworks.end()) {
        *it = std::move(bundle);
    } else {
        r.frameworks.push_back(std::move(bundle));
    }
}

std::vector<BundleInfo> loadedFrameworks() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.frameworks;
}

void resetBundlesForTesting() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.main.reset();
    r.frameworks.clear();
}

}  // namespace platform
