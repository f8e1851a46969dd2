// The address-book interface library as one shared library. When it is loaded it registers its
// bundle, the framework folder under the install root.
#include "Listernak/DeviceAccess/LstkStartup.h"
#include "platform/bundle/Bundle.h"
#include "platform/paths/InstallPaths.h"

namespace {

const bool kBundleRegistered = [] {
    platform::registerLoadedFramework(
        {LSTK_BUNDLE_IDENTIFIER, platform::paths::mapInstallPath(
                                     "/Library/Printers/KORVALEN/Frameworks/Listernak.framework")
                                     .value_or(std::string())});
    return true;
}();

}  // namespace
