// Special folders: temporary items are the user's private temporary folder, Frameworks lie
// under the install root, and the users folder is a private folder whose "<login name>/Library"
// leads to the user's library folder, so "users folder / login name / Library / ..." names
// the same files as the rest of the system.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "platform/cf/CFFileRefs.h"
#include "platform/cf/CFObject.h"
#include "platform/paths/InstallPaths.h"

namespace {

// Creates every missing folder of an absolute path.
OSErr makeFolders(const std::string& path) {
    std::string made;
    std::size_t at = 0;
    while (at < path.size()) {
        const auto next = path.find('/', at + 1);
        made = path.substr(0, next);
        if (!made.empty() && mkdir(made.c_str(), 0777) != 0 && errno != EEXIST) {
            return cfimpl::fileManagerError(errno);
        }
        if (next == std::string::npos) break;
        at = next;
    }
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? noErr : fnfErr;
}

std::optional<std::string> loginName() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || entry.pw_name == nullptr || *entry.pw_name == '\0') {
        return std::nullopt;
    }
    return std::string(entry.pw_name);
}

// "<private temporary folder>/Users" with "<login>/Library" linked to the library folder. The
// private folder belongs to the user alone, so nobody can plant another link there.
OSErr usersFolder(std::string& folder) {
    const auto temporary = platform::paths::privateTemporaryFolder();
    const auto login = loginName();
    if (!temporary || !login) return fnfErr;
    folder = *temporary + "/Users";
    const std::string home = folder + "/" + *login;
    if (const OSErr made = makeFolders(home); made != noErr) return made;
    const std::string library = home + "/Library";
    const std::string target = platform::paths::userLibraryFolder();
    char current[PATH_MAX];
    const ssize_t length = readlink(library.c_str(), current, sizeof current - 1);
    if (length >= 0 && std::string(current, static_cast<std::size_t>(length)) == target) {
        return noErr;
    }
    unlink(library.c_str());
    if (symlink(target.c_str(), library.c_str()) != 0) return cfimpl::fileManagerError(errno);
    return noErr;
}

OSErr folderPath(OSType folderType, Boolean createFolder, std::string& path) {
    switch (folderType) {
        case kTemporaryFolderType: {
            const auto temporary = platform::paths::privateTemporaryFolder();
            if (!temporary) return fnfErr;
            path = *temporary;
            return noErr;
        }
        case kFrameworksFolderType: {
            path = platform::paths::installRoot() + "/Frameworks";
            if (createFolder) return makeFolders(path);
            struct stat st{};
            return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? noErr : fnfErr;
        }
        case kUsersFolderType:
            return usersFolder(path);
        default:
            return fnfErr;
    }
}

}  // namespace

extern "C" {

OSErr FSFindFolder(SInt16, OSType folderType, Boolean createFolder, FSRef* found) {
    if (found == nullptr) return paramErr;
    return cfimpl::guarded<OSErr>(memFullErr, [&]() -> OSErr {
        std::string path;
        const OSErr result = folderPath(folderType, createFolder, path);
        return result != noErr ? result : cfimpl::makeRef(path, found);
    });
}

// Folders are looked up afresh on every call: there is no cache to invalidate.
void FSInvalidateFolderCache(void) {}

}  // extern "C"
