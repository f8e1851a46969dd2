// The address-book library as one shared library. When it is loaded it registers its bundle,
// the framework folder it was loaded from (installed, "<root>/Frameworks/QUANDRELZU.framework",
// or the build tree's copy), so that its dialogs find their texts and its logger finds the
// settings file beside the framework.
#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "platform/bundle/Bundle.h"
#include "platform/paths/InstallPaths.h"

namespace {

std::string frameworkFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&frameworkFolder), &info) != 0 &&
        info.dli_fname != nullptr && *info.dli_fname == '/') {
        return std::filesystem::path(info.dli_fname).lexically_normal().parent_path().string();
    }
    return platform::paths::mapInstallPath(
               "/Library/Printers/KORVALEN/Frameworks/QUANDRELZU.framework")
        .value_or(std::string());
}

const bool kBundleRegistered = [] {
    platform::registerLoadedFramework(
        {"com.korvalen.nd.loomfield.framework.QUANDRELZU", frameworkFolder()});
    return true;
}();

}  // namespace
