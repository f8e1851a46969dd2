#include "platform/paths/InstallPaths.h"

#include <cstdlib>

namespace platform::paths {

std::string installRoot() {
    const char* env = std::getenv("MFP_INSTALL_ROOT");
    std::string root = (env != nullptr && *env != '\0') ? std::string(env) : MFP_INSTALL_ROOT;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

std::optional<std::string> mapInstallPath(std::string_view originalPath) {
    if (!originalPath.starts_with(kOriginalInstallPrefix)) return std::nullopt;
    std::string_view rest = originalPath.substr(kOriginalInstallPrefix.size());
    if (!rest.empty() && rest.front() != '/') return std::nullopt;  // "/Library/Printers/KORVALENX"
    return installRoot() + std::string(rest);
}

std::string gantrelAppPath() {
    return *mapInstallPath("/Library/Printers/KORVALEN/Utilities/gantrel.app");
}

}  // namespace platform::paths
