/*
 * Loads two libraries by their installed paths and then the module's core, and hands out the
 * core's function table. The order matters: the core comes last because its references resolve to
 * the libraries, which are opened with RTLD_GLOBAL for that. A step that fails gives null.
 */
#include "Vantriel/ImageCapture/MRKEntryPoints/MRKWeakLinks.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "Logger/Logger.h"
#include "platform/bundle/Bundle.h"
#include "platform/paths/InstallPaths.h"

namespace {

bool openInstalledFramework(const char* name) {
    const std::string original =
        std::string("/Library/Printers/KORVALEN/Frameworks/") + name + ".framework/" + name;
    const auto path = platform::paths::mapInstallPath(original);
    // Kept open for the life of the process: the core's own references resolve to it.
    return path && dlopen(path->c_str(), RTLD_NOW | RTLD_GLOBAL) != nullptr;
}

const MRVVirtualScannerCoreFunctions* openCore() {
    const auto bundle = platform::mainBundle();
    if (!bundle) return nullptr;
    const std::string path = bundle->path + "/Contents/Frameworks/libVantrielCore.so";
    // RTLD_NOW makes an unresolved function reference fail here, with a reason from dlerror, and
    // not at some later call.
    void* core = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!core) {
        MRV_LOG_FATALF("can not load the module core: %s", dlerror());
        return nullptr;
    }
    auto* entry = reinterpret_cast<const MRVVirtualScannerCoreFunctions* (*)()>(
        dlsym(core, kMRVVirtualScannerCoreSymbol));
    return entry ? entry() : nullptr;
}

}  // namespace

// Only success is remembered: after a failure the next call tries the steps again. The mutex is
// held throughout, so threads that call together load the core once.
const MRVVirtualScannerCoreFunctions* loadVirtualScannerCore() {
    static std::mutex mutex;
    static const MRVVirtualScannerCoreFunctions* core = nullptr;
    std::lock_guard lock(mutex);
    if (core) return core;
    if (!openInstalledFramework("VORPELIXZU")) {
        MRV_LOG_FATAL("ERROR: can not load KEL VORPELIX.framework ");
        return nullptr;
    }
    if (!openInstalledFramework("TELVARINZU")) {
        MRV_LOG_FATAL("ERROR: can not load communication TELVARIN.framework ");
        return nullptr;
    }
    core = openCore();
    return core;
}
