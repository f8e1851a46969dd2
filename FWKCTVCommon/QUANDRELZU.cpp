// The address-book library as one shared library. When it is loaded it registers its bundle,
// so that its logger finds the settings file beside the installed framework.
#include "platform/bundle/Bundle.h"
#include "platform/paths/InstallPaths.h"

namespace {

const bool kBundleRegistered = [] {
    platform::registerLoadedFramework(
        {"com.korvalen.nd.loomfield.framework.QUANDRELZU",
         platform::paths::mapInstallPath(
             "/Library/Printers/KORVALEN/Frameworks/QUANDRELZU.framework")
             .value_or(std::string())});
    return true;
}();

}  // namespace
