/*
 * Builds a throwaway copy of the plug-in's bundle in a temporary folder, writes its Info.plist and
 * registers it as loaded once its files are in place; destruction deletes the folder.
 */
#include "VRT-CocoaPDE/AccountPDE/testing/AccountTestHost.h"

#include <cstdlib>
#include <fstream>

#include "VRT-CocoaPDE/AccountPDE/PanelChoice.h"

namespace account::testing {

AccountTestBundle::AccountTestBundle() {
    char folder[] = "/tmp/mfp-account-bundle-XXXXXX";
    const char* made = ::mkdtemp(folder);
    info_ = {kAccountBundleIdentifier,
             std::string(made != nullptr ? made : "/nonexistent") + "/AccountRSLW.plugin"};
    const char* source = std::getenv("MFP_SOURCE_DIR");
    const std::filesystem::path from = std::filesystem::path(source != nullptr ? source : ".") /
                                       "VRT-CocoaPDE/AccountPDE/Resources";
    // This also creates Contents, which the Info.plist written below needs, since an ofstream
    // makes no folders.
    std::filesystem::create_directories(resources());
    std::filesystem::copy(from, resources(), std::filesystem::copy_options::recursive);
    std::ofstream(info_.path + "/Contents/Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>"
        << kAccountBundleIdentifier
        << "</string><key>CFBundleVersion</key><string>1.0</string></dict></plist>\n";
    platform::registerLoadedFramework(info_);
}

AccountTestBundle::~AccountTestBundle() {
    // The parent is the mkdtemp folder, so the whole tree goes; the error_code overload keeps a
    // failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(info_.path).parent_path(), ignored);
}

std::filesystem::path AccountTestBundle::resources() const {
    return std::filesystem::path(info_.path) / "Contents/Resources";
}

}  // namespace account::testing
