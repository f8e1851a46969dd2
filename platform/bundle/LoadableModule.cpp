/*
 * Opens shared objects with dlopen and finds symbols in them, first by plain path and then through
 * a bundle's Info.plist. loadPrincipalClassModule builds on loadModuleBundle, which reads the
 * plist and calls loadModule; the factory then comes from moduleSymbol. One lock covers the loader
 * calls in loadModule and moduleSymbol. Failures come back as an empty result, with a reason where
 * the caller passed a string for it.
 */
#include "platform/bundle/LoadableModule.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <mutex>
#include <string_view>

namespace platform {
namespace {

std::mutex& loaderLock() {
    // Never deleted, so the lock still works for code that runs while the process exits.
    static auto* lock = new std::mutex;
    return *lock;
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A missing key and a value that is not a string both give an empty string.
std::string textOf(const PlistValue& info, std::string_view key) {
    const PlistValue* value = info.find(key);
    return value != nullptr && value->asString() != nullptr ? *value->asString() : std::string();
}

// A plain file name: the executable cannot point outside "Contents/MacOS".
bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

void* loadModule(const std::string& path, std::string* error) {
    const std::lock_guard<std::mutex> hold(loaderLock());
    // Clears any older error, so the text read after a failed dlopen belongs to this call.
    dlerror();
    // RTLD_NOW makes unresolved symbols fail here, with a reason, instead of at a later call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr && error != nullptr) {
        const char* why = dlerror();
        *error = why != nullptr ? why : "cannot load " + path;
    }
    return handle;
}

void* moduleSymbol(void* module, const std::string& name) {
    if (module == nullptr || name.empty()) return nullptr;
    const std::lock_guard<std::mutex> hold(loaderLock());
    void* address = dlsym(module, name.c_str());
    if (address == nullptr) return nullptr;
    // dlsym also finds what the module's dependencies define; only its own symbol counts.
    link_map* map = nullptr;
    Dl_info where{};
    // Compares the file that holds the address with the file behind the handle. If the module
    // links to a library that defines the name, dlsym finds it there, the two paths differ and the
    // answer is nullptr.
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr ||
        dladdr(address, &where) == 0 || where.dli_fname == nullptr ||
        std::string_view(where.dli_fname) != std::string_view(map->l_name)) {
        return nullptr;
    }
    return address;
}

std::optional<ModuleBundle> loadModuleBundle(const std::string& folder, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<ModuleBundle> {
        if (error != nullptr) *error = std::move(why);
        return std::nullopt;
    };
    if (!isFolder(folder)) return fail("no bundle at " + folder);
    auto info = PlistValue::readFile(folder + "/Contents/Info.plist");
    if (!info || info->asDictionary() == nullptr) return fail("no Info.plist in " + folder);
    ModuleBundle loaded;
    loaded.bundle.path = folder;
    loaded.bundle.identifier = textOf(*info, "CFBundleIdentifier");
    loaded.principalClass = textOf(*info, "NSPrincipalClass");
    const std::string executable = textOf(*info, "CFBundleExecutable");
    // Also catches a missing CFBundleExecutable, which textOf turned into an empty name.
    if (!isPlainName(executable)) return fail("no CFBundleExecutable in " + folder);
    std::string why;
    loaded.module = loadModule(folder + "/Contents/MacOS/" + executable, &why);
    if (loaded.module == nullptr) return fail(why);
    // Moved last, as the lookups above still read from it.
    loaded.info = std::move(*info);
    return loaded;
}

std::optional<PrincipalClassModule> loadPrincipalClassModule(const std::string& folder,
                                                             std::string* error) {
    auto bundle = loadModuleBundle(folder, error);
    if (!bundle) return std::nullopt;
    // An empty principalClass gives nullptr here, so a bundle that names no class ends in the same
    // error as one whose symbol is missing.
    void* factory = moduleSymbol(bundle->module, bundle->principalClass);
    if (factory == nullptr) {
        if (error != nullptr) *error = "no factory \"" + bundle->principalClass + "\" in " + folder;
        return std::nullopt;
    }
    return PrincipalClassModule{std::move(*bundle), factory};
}

}  // namespace platform
