/*
 * Lays out an install root made of symbolic links and announces its path through the environment
 * variable MFP_INSTALL_ROOT. That variable belongs to the whole process, so two live instances
 * would overwrite each other's setting.
 */
#include "Vantriel/testing/VantrielTestInstall.h"

#include <stdlib.h>

#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

void linkFramework(const std::string& root, const std::string& name, const std::string& target) {
    if (target.empty()) return;
    const fs::path folder = fs::path(root) / "Frameworks" / (name + ".framework");
    fs::create_directories(folder);
    // The link has the framework's bare name, as in Frameworks/TELVARINZU.framework/TELVARINZU.
    fs::create_symlink(target, folder / name);
}

}  // namespace

VantrielTestInstall::VantrielTestInstall(const std::string& vorpelix, const std::string& telvarin,
                                         const std::string& core) {
    std::string pattern = (fs::temp_directory_path() / "vantriel-root-XXXXXX").string();
    root_ = mkdtemp(pattern.data()) ? pattern : std::string();
    linkFramework(root_, "VORPELIXZU", vorpelix);
    linkFramework(root_, "TELVARINZU", telvarin);
    setenv("MFP_INSTALL_ROOT", root_.c_str(), 1);
    // Members are constructed before this body runs, so the bundle's folder is already set here.
    const fs::path frameworks = fs::path(bundle_.folder()) / "Contents" / "Frameworks";
    fs::create_directories(frameworks);
    fs::create_symlink(core, frameworks / "libVantrielCore.so");
}

VantrielTestInstall::~VantrielTestInstall() {
    unsetenv("MFP_INSTALL_ROOT");
    std::error_code ec;
    // remove_all deletes the links themselves and does not follow them, so the built libraries
    // survive.
    fs::remove_all(root_, ec);
}

bool VantrielTestInstall::addModuleResource(const std::string& name) {
    // Without MFP_SOURCE_DIR the source list cannot be located, and the result is false.
    const char* source = std::getenv("MFP_SOURCE_DIR");
    if (!source) return false;
    auto list = platform::PlistValue::readFile(std::string(source) + "/Vantriel/Resources/" + name +
                                               ".plist");
    return list && bundle_.addPropertyList(name, *list);
}
