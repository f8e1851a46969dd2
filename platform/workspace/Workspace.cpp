#include "platform/workspace/Workspace.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/spawn/ChildProcess.h"

namespace platform::workspace {

std::string fileOpenerSetting() {
    const char* env = std::getenv("MFP_FILE_OPENER");
    return (env != nullptr && *env != '\0') ? std::string(env) : std::string("/usr/bin/xdg-open");
}

Workspace& Workspace::sharedWorkspace() {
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

}  // namespace platform::workspace
