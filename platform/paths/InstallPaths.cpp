/*
 * Builds folder paths as plain strings from environment variables, a build setting and the
 * password database. Nothing is cached: the environment is read again on each call, so a change
 * shows in the next result. Folder values lose their trailing slashes before a sub-path with its
 * own leading slash is appended. The anonymous helpers supply the fallbacks, and homeFolder feeds
 * tilde expansion and the Desktop and Library folders. Only privateTemporaryFolder changes the
 * file system.
 */
#include "platform/paths/InstallPaths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace platform::paths {
namespace {

// The size check keeps the root folder: "/" stays "/", while "/data//" becomes "/data". An empty
// string comes back empty.
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string homeFromPasswordDatabase() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives return value 0 with found still null, so both are checked.
    // pw_dir points into buffer and is copied into the returned string before buffer goes away.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr) {
        return "/";
    }
    return found->pw_dir;
}

std::string systemTemporaryFolder() {
    const char* env = std::getenv("TMPDIR");
    if (env != nullptr && env[0] == '/') return withoutTrailingSlashes(env);
    return "/tmp";
}

bool isPrivateDirectory(const std::string& path) {
    struct stat info {};
    // lstat does not follow links, so a link to a directory fails S_ISDIR. Mode 0700 leaves no
    // group or other bits; 0750 leaves 0050 and is refused.
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

}  // namespace

std::string installRoot() {
    const char* env = std::getenv("MFP_INSTALL_ROOT");
    return withoutTrailingSlashes((env != nullptr && *env != '\0') ? std::string(env)
                                                                   : MFP_INSTALL_ROOT);
}

std::optional<std::string> mapInstallPath(std::string_view originalPath) {
    if (!originalPath.starts_with(kOriginalInstallPrefix)) return std::nullopt;
    std::string_view rest = originalPath.substr(kOriginalInstallPrefix.size());
    // Without this check a sibling folder whose name merely begins with the prefix would be mapped
    // too.
    if (!rest.empty() && rest.front() != '/') return std::nullopt;  // "/Library/Printers/KORVALENX"
    return installRoot() + std::string(rest);
}

std::string gantrelAppPath() {
    // The literal begins with kOriginalInstallPrefix followed by "/", so the optional holds a
    // value. Changing one of the two strings without the other would dereference an empty
    // optional.
    return *mapInstallPath("/Library/Printers/KORVALEN/Utilities/gantrel.app");
}

std::string icaDevicesFrameworkPath() {
    return installRoot() + "/System/Library/Frameworks/ICADevices.framework/ICADevices";
}

std::string homeFolder() {
    const char* env = std::getenv("HOME");
    if (env != nullptr && *env != '\0') return withoutTrailingSlashes(env);
    return withoutTrailingSlashes(homeFromPasswordDatabase());
}

std::string expandTilde(const std::string& path) {
    if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/')) return path;
    const std::string home = homeFolder();
    // With home "/", "~/Scans" becomes "/Scans" and not "//Scans", while "~" alone still gives
    // "/".
    return (home == "/" && path.size() > 1 ? std::string() : home) + path.substr(1);
}

namespace {

// The value of XDG_DESKTOP_DIR in a user-dirs.dirs file: "$HOME/..." or an absolute path in
// double quotes; none when the file has no usable entry.
std::optional<std::string> desktopFromUserDirs(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    constexpr std::string_view kKey = "XDG_DESKTOP_DIR=\"";
    std::optional<std::string> found;
    while (std::getline(in, line)) {
        const auto start = line.find_first_not_of(" \t");
        // The key includes the opening quote, so comment lines and unquoted values are skipped
        // here.
        if (start == std::string::npos || line.compare(start, kKey.size(), kKey) != 0) continue;
        const auto valueStart = start + kKey.size();
        const auto end = line.find('"', valueStart);
        if (end == std::string::npos) continue;
        std::string value = line.substr(valueStart, end - valueStart);
        // "$HOME" is five characters long. "$HOMEX/a" is not expanded and then fails the
        // absolute-path test below.
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
            const std::string home = homeFolder();
            value = (home == "/" && value.size() > 5 ? std::string() : home) + value.substr(5);
        }
        if (value.empty() || value[0] != '/') continue;
        found = withoutTrailingSlashes(value);  // the last entry counts, as the shell reads it
    }
    return found;
}

}  // namespace

std::string desktopFolder() {
    const char* env = std::getenv("XDG_CONFIG_HOME");
    const std::string config =
        env != nullptr && env[0] == '/' ? withoutTrailingSlashes(env) : homeFolder() + "/.config";
    if (auto desktop = desktopFromUserDirs(config + "/user-dirs.dirs")) return *desktop;
    const std::string home = homeFolder();
    return (home == "/" ? std::string() : home) + "/Desktop";
}

std::string userLibraryFolder() {
    // A relative XDG_DATA_HOME is invalid by the base-directory rules and is ignored.
    const char* env = std::getenv("XDG_DATA_HOME");
    if (env != nullptr && env[0] == '/') return withoutTrailingSlashes(env);
    std::string home = homeFolder();
    return (home == "/" ? std::string() : home) + "/.local/share";
}

std::optional<std::string> privateTemporaryFolder() {
    std::string folder = systemTemporaryFolder();
    if (folder != "/") folder += '/';
    folder += "mfp-" + std::to_string(::getuid());
    // An existing entry is judged below, whatever made it.
    (void)::mkdir(folder.c_str(), 0700);
    // The mkdir result is ignored because the folder normally exists after the first call. If
    // creation failed and nothing is there, lstat fails and the result is none.
    if (!isPrivateDirectory(folder)) return std::nullopt;
    return folder;
}

}  // namespace platform::paths
