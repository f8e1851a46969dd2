// The PPD interface is deprecated in libcups 2.4 but is the interface the plug-ins use.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "platform/print/PlugInLoader.h"

#include <cups/ppd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "platform/paths/InstallPaths.h"

namespace platform::print {
namespace {

// Plug-ins loaded so far, keyed by their mapped path; the mutex guards the map.
struct Loaded {
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<LoadedPlugIn>> byPath;
};

Loaded& loaded() {
    // Modules stay loaded for the life of the process, so their objects are never torn down.
    static auto* l = new Loaded;
    return *l;
}

}  // namespace

std::vector<std::string> dialogExtensionPaths(ppd_file_s* ppd) {
    std::vector<std::string> paths;
    if (ppd == nullptr) return paths;
    // ppdFindNextAttr continues from a position kept in the PPD, so the loop body must not start
    // another attribute search on the same PPD. Attributes without a value are passed over.
    for (ppd_attr_t* attr = ppdFindAttr(ppd, "APDialogExtension", nullptr); attr != nullptr;
         attr = ppdFindNextAttr(ppd, "APDialogExtension", nullptr)) {
        if (attr->value != nullptr && *attr->value != '\0') paths.emplace_back(attr->value);
    }
    return paths;
}

const LoadedPlugIn* loadPlugIn(const std::string& originalPath, std::string* error) {
    auto fail = [&](std::string why) -> const LoadedPlugIn* {
        if (error != nullptr) *error = std::move(why);
        return nullptr;
    };
    const auto path = paths::mapInstallPath(originalPath);
    if (!path) return fail("not under " + std::string(paths::kOriginalInstallPrefix));
    Loaded& all = loaded();
    // Held across the whole load, so two threads cannot load the same module twice. The mutex is
    // not recursive: code run during loading must not call loadPlugIn on the same thread.
    const std::lock_guard<std::mutex> hold(all.mutex);
    if (auto found = all.byPath.find(*path); found != all.byPath.end()) return found->second.get();
    std::string why;
    auto loaded = loadPrincipalClassModule(*path, &why);
    // Failures are not remembered, so a later call for the path tries again.
    if (!loaded) return fail(why);
    // The plug-in's own code finds its bundle by identifier, as a loaded framework.
    registerLoadedFramework(loaded->bundle.bundle);
    auto plugIn = std::make_unique<LoadedPlugIn>();
    // The move leaves loaded->bundle without its contents, so registration has to come before it.
    plugIn->bundle = std::move(loaded->bundle);
    plugIn->factory = reinterpret_cast<PDEPlugInFactory>(loaded->factory);
    // The map holds pointers, so the returned address stays valid as further plug-ins are added.
    return all.byPath.emplace(*path, std::move(plugIn)).first->second.get();
}

// Keeps the order in which the PPD lists them. A plug-in that fails is reported on stderr and left
// out, so the others still load; a path listed twice gives the same pointer twice.
std::vector<const LoadedPlugIn*> loadPlugInsOfPPD(ppd_file_s* ppd) {
    std::vector<const LoadedPlugIn*> plugIns;
    for (const std::string& path : dialogExtensionPaths(ppd)) {
        std::string why;
        if (const LoadedPlugIn* plugIn = loadPlugIn(path, &why)) {
            plugIns.push_back(plugIn);
        } else {
            std::fprintf(stderr, "PrintDialogHost: plug-in %s skipped: %s\n", path.c_str(),
                         why.c_str());
        }
    }
    return plugIns;
}

}  // namespace platform::print
