// The plug-ins a printer's PPD names with "*APDialogExtension" attributes (install paths of the
// original, mapped under the install root), each loaded once per process and kept.
#pragma once

#include <string>
#include <vector>

#include "platform/bundle/LoadableModule.h"
#include "platform/print/PDEPlugIn.h"

namespace platform::print {

struct LoadedPlugIn {
    ModuleBundle bundle;
    PDEPlugInFactory factory = nullptr;
};

// The attribute values in PPD order.
std::vector<std::string> dialogExtensionPaths(ppd_file_s* ppd);

// The plug-in at the original install path; nullptr with the reason when the path is outside
// the install prefix, the bundle is missing or broken, or its module lacks the factory named by
// NSPrincipalClass.
const LoadedPlugIn* loadPlugIn(const std::string& originalPath, std::string* error);

// The loaded plug-ins of the PPD in its order; each one that cannot be loaded is skipped with
// a line on standard error.
std::vector<const LoadedPlugIn*> loadPlugInsOfPPD(ppd_file_s* ppd);

}  // namespace platform::print
