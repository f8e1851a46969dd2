/*
 * Opens files, web addresses and installed applications by checking each request and then handing
 * a program and its arguments to an injected launcher. Files and addresses go to the configured
 * opener. For an application, a running instance is first asked to come forward; failing that, its
 * bundle is looked up by the identifier in Info.plist and the executable inside is launched
 * directly. The shared instance starts real processes, unless a test has put its own workspace in
 * place.
 */
#include "platform/workspace/Workspace.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/paths/InstallPaths.h"
#include "platform/plist/PlistValue.h"
#include "platform/spawn/ChildProcess.h"
#include "platform/workspace/RunningApplications.h"

namespace platform::workspace {

std::string fileOpenerSetting() {
    // A variable that is set but empty counts as unset. The shared workspace reads this once, when
    // it is first created.
    const char* env = std::getenv("MFP_FILE_OPENER");
    return (env != nullptr && *env != '\0') ? std::string(env) : std::string("/usr/bin/xdg-open");
}

namespace {
Workspace* testWorkspace = nullptr;
}  // namespace

void Workspace::setSharedWorkspaceForTesting(Workspace* workspace) { testWorkspace = workspace; }

Workspace& Workspace::sharedWorkspace() {
    if (testWorkspace != nullptr) return *testWorkspace;
    // Never deleted, so it stays usable for code that runs during static destruction.
    static Workspace* shared = new Workspace(
        fileOpenerSetting(), [](const std::string& program, const std::vector<std::string>& args) {
            return spawn::startWithoutWaiting(program, args).started;
        });
    return *shared;
}

Workspace::Workspace(std::string opener, Launcher launcher)
    : opener_(std::move(opener)), launcher_(std::move(launcher)) {}

bool Workspace::openFile(const std::string& path) const {
    struct stat info {};
    // A std::string may hold a NUL, at which c_str() would end: stat would then check a different,
    // shorter name than the one passed on.
    if (path.empty() || path.find('\0') != std::string::npos || ::stat(path.c_str(), &info) != 0) {
        return false;
    }
    // A relative name that begins with "-" would read as an option of the opener.
    const std::string argument = path.front() == '-' ? "./" + path : path;
    return launcher_(opener_, {argument});
}

bool Workspace::openFiles(const std::vector<std::string>& paths) const {
    bool all = !paths.empty();
    // The call stands left of && so that one failure does not skip the rest: with the second of
    // three files missing, the first and third are still opened and the result is false.
    for (const auto& path : paths) all = openFile(path) && all;
    return all;
}

namespace {

// Percent-encodes every byte outside the unreserved set and "/".
std::string encodeForURL(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            char escaped[4];
            // One percent sign and two hex digits plus NUL fill the four bytes. The unsigned c
            // keeps bytes above 0x7F at two digits: C3 A9 becomes "%C3%A9".
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    return out;
}

// "http://" or "https://" in any case, then a host; no byte that could split or hide the
// argument.
bool isWebURL(const std::string& url) {
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7F) return false;
    }
    for (std::string_view scheme : {"http://", "https://"}) {
        if (url.size() > scheme.size() &&
            std::equal(scheme.begin(), scheme.end(), url.begin(), [](char a, char b) {
                return a == std::tolower(static_cast<unsigned char>(b));
            })) {
            return url[scheme.size()] != '/';
        }
    }
    return false;
}

}  // namespace

bool Workspace::openURL(const std::string& url) const {
    return isWebURL(url) && launcher_(opener_, {url});
}

bool Workspace::openFile(const std::string& path, const std::string& anchor) const {
    if (anchor.empty()) return openFile(path);
    struct stat info {};
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos ||
        ::stat(path.c_str(), &info) != 0) {
        return false;
    }
    return launcher_(opener_, {"file://" + encodeForURL(path) + "#" + encodeForURL(anchor)});
}

namespace {

// Where installed applications live: the original's applications and utilities folders.
constexpr const char* kApplicationFolders[] = {"/Library/Printers/KORVALEN/Applications",
                                               "/Library/Printers/KORVALEN/Utilities"};

// A plist that cannot be read, a missing key and a value without text all give nullopt, so callers
// handle a single case.
std::optional<std::string> infoText(const std::string& bundlePath, std::string_view key) {
    auto info = PlistValue::readFile(bundlePath + "/Contents/Info.plist");
    const PlistValue* value = info ? info->find(key) : nullptr;
    const std::string* text = value != nullptr ? value->asString() : nullptr;
    return text != nullptr ? std::optional<std::string>(*text) : std::nullopt;
}

}  // namespace

std::vector<std::string> Workspace::runningApplicationIdentifiers() const {
    // The qualifier picks the free function; without it the member would call itself.
    return workspace::runningApplicationIdentifiers();
}

bool Workspace::launchApplicationWithBundleIdentifier(const std::string& identifier,
                                                      const std::vector<std::string>& args) const {
    if (!isUsableBundleIdentifier(identifier)) return false;
    // When the lock is held but the activation request fails, control falls through to a normal
    // launch. The arguments reach only a newly started process, not one that was activated.
    if (isApplicationRunning(identifier) && activateRunningApplication(identifier)) return true;
    auto bundle = applicationPathForBundleIdentifier(identifier);
    auto executable = bundle ? executablePathOfApplication(*bundle) : std::nullopt;
    return executable && launcher_(*executable, args);
}

std::optional<std::string> Workspace::applicationPathForBundleIdentifier(
    const std::string& identifier) {
    // An empty identifier would otherwise match a bundle whose CFBundleIdentifier is an empty
    // string.
    if (identifier.empty()) return std::nullopt;
    for (const char* original : kApplicationFolders) {
        auto folder = paths::mapInstallPath(original);
        if (!folder) continue;
        std::error_code error;
        std::vector<std::string> bundles;
        for (const auto& entry : std::filesystem::directory_iterator(*folder, error)) {
            if (entry.path().extension() == ".app") bundles.push_back(entry.path().string());
        }
        // Directory order is unspecified; sorting makes the choice repeatable when two bundles in
        // a folder carry the same identifier. Across folders, the earlier one wins.
        std::sort(bundles.begin(), bundles.end());
        for (const auto& bundle : bundles) {
            if (infoText(bundle, "CFBundleIdentifier") == identifier) return bundle;
        }
    }
    return std::nullopt;
}

std::optional<std::string> Workspace::executablePathOfApplication(const std::string& bundlePath) {
    auto name = infoText(bundlePath, "CFBundleExecutable");
    // The name comes from the bundle's plist and must be a single path component, or the result
    // could point outside Contents/MacOS.
    if (!name || name->empty() || *name == "." || *name == ".." ||
        name->find('/') != std::string::npos) {
        return std::nullopt;
    }
    const std::string path = bundlePath + "/Contents/MacOS/" + *name;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return path;
}

}  // namespace platform::workspace
