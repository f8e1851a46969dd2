// Loadable modules: the executable of a plug-in or framework bundle, opened with its symbols
// kept to itself (RTLD_LOCAL), so two modules that define the same names stay apart in one
// process. A module stays loaded for the life of the process, as the original's bundles do.
#pragma once

#include <optional>
#include <string>

#include "platform/bundle/Bundle.h"
#include "platform/plist/PlistValue.h"

namespace platform {

// The handle of a loaded module; none with the loader's reason in `error` when it cannot be
// loaded. Loading the same path again answers the same handle.
void* loadModule(const std::string& path, std::string* error = nullptr);
// The address of a symbol the module itself defines; nullptr when it has none.
void* moduleSymbol(void* module, const std::string& name);

// A bundle folder with a loadable executable: "Contents/Info.plist" (CFBundleIdentifier,
// CFBundleExecutable, NSPrincipalClass) and the module "Contents/MacOS/<CFBundleExecutable>".
struct ModuleBundle {
    BundleInfo bundle;
    PlistValue info;             // the Info.plist dictionary
    std::string principalClass;  // NSPrincipalClass; empty when the bundle names none
    void* module = nullptr;
};

// Reads the bundle's Info.plist and loads its executable; none, with the reason in `error`,
// when the folder, the Info.plist or the module is missing or cannot be loaded.
std::optional<ModuleBundle> loadModuleBundle(const std::string& folder, std::string* error);

// The bundle's module and the factory of its principal class: the symbol of the module itself
// named by NSPrincipalClass. None, with the reason in `error`, when loadModuleBundle fails or
// the module has no such symbol. The hosts (print dialog, settings) cast the factory to theirs.
struct PrincipalClassModule {
    ModuleBundle bundle;
    void* factory = nullptr;
};
std::optional<PrincipalClassModule> loadPrincipalClassModule(const std::string& folder,
                                                             std::string* error);

}  // namespace platform
