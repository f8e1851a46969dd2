/*
 * Moves the two scan-button settings between the object and the defaults domain shared with the
 * settings application. Reading takes over both values or neither; writing merges them into
 * whatever the domain already holds. The folder check at the end stands apart and touches no
 * settings.
 */
#include "Common/MRVScanButtonConfig.h"

#include <sys/stat.h>

#include "platform/defaults/UserDefaults.h"
#include "platform/paths/InstallPaths.h"

namespace {

constexpr const char* kConfigVersion = "ConfigVersion";
constexpr const char* kOutputFolder = "Output folder";
constexpr const char* kOpenApplication = "Open application";

}  // namespace

comKorvalenNdLoomfieldScannerMRVScanButtonConfig::comKorvalenNdLoomfieldScannerMRVScanButtonConfig()
    : outputFolder_(platform::paths::desktopFolder()) {}

bool comKorvalenNdLoomfieldScannerMRVScanButtonConfig::readFromConfigFile() {
    // A fresh object, synchronised, sees what the settings application saved meanwhile.
    platform::defaults::UserDefaults defaults(kDomain);
    defaults.synchronize();
    const auto domain = defaults.persistentDomainForName(kDomain);
    if (!domain) return false;
    const auto version = domain->find(kConfigVersion);
    // The version has to be there as text, but its value is not compared, so "1.0" is read like
    // "2.0".
    if (version == domain->end() || version->second.asString() == nullptr) return false;
    const auto folder = domain->find(kOutputFolder);
    const auto open = domain->find(kOpenApplication);
    if (folder == domain->end() || folder->second.asString() == nullptr || open == domain->end())
        return false;
    const auto openValue = platform::defaults::boolValueOf(open->second);
    if (!openValue) return false;
    // Assignment waits until every check has passed, so a refused domain cannot change one setting
    // without the other.
    outputFolder_ = *folder->second.asString();
    openApplication_ = *openValue;
    return true;
}

bool comKorvalenNdLoomfieldScannerMRVScanButtonConfig::writeToConfigFile() {
    platform::defaults::UserDefaults defaults(kDomain);
    // The stored dictionary is the starting point, so that the application's own keys go back with
    // the three set here; without a domain it starts empty.
    platform::PlistValue::Dictionary domain =
        defaults.persistentDomainForName(kDomain).value_or(platform::PlistValue::Dictionary{});
    domain[kConfigVersion] = platform::PlistValue::string("2.0");
    domain[kOutputFolder] = platform::PlistValue::string(outputFolder_);
    domain[kOpenApplication] = platform::PlistValue::boolean(openApplication_);
    defaults.setPersistentDomain_forName(domain, kDomain);
    return defaults.synchronize();
}

bool IsFullPathToExistingDirectory(const std::string& path) {
    // Expansion comes before the test for '/', otherwise "~/Scans" would count as relative.
    const std::string full = platform::paths::expandTilde(path);
    if (full.empty() || full[0] != '/') return false;
    struct stat info {};
    return ::lstat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
