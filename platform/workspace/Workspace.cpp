#include "platform/workspace/Workspace.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/spawn/ChildProcess.h"

namespace platform::workspace {

std::string fileOpenerSetting() {
    const char* env = std::getenv("MFP_FILE_OPENER");
    return (env != nullptr && *env != '\0') ? std::string(env) : std::string("/usr/bin/xdg-open");
}

namespace {
Workspace* testWorkspace = nullptr;
}  // namespace

void Workspace::setSharedWorkspaceForTesting(Workspace* workspace) { testWorkspace = workspace; }

Workspace& Workspace::sharedWorkspace() {
    if (testWorkspace != nullptr) return *testWorkspace;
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
    if (path.empty() || path.find('\0') != std::string::npos || ::stat(path.c_str(), &info) != 0) {
        return false;
    }
    // A relative name that begins with "-" would read as an option of the opener.
    const std::string argument = path.front() == '-' ? "./" + path : path;
    return launcher_(opener_, {argument});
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

}  // namespace platform::workspace
