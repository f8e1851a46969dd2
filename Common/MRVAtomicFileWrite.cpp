/*
 * Replaces a file by building its successor in the same folder. The path first goes through the
 * link resolver, and every later step works on the file the links end in. The temporary file is
 * filled, given its mode and fsynced before the rename, and the folder is fsynced after it. That
 * order matters: a rename before the fsync could put a name on the disk whose bytes had not
 * arrived.
 */
#include "Common/MRVAtomicFileWrite.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <random>
#include <string_view>

namespace {

// As the kernel's limit on links followed in one path.
constexpr int kMaxLinkHops = 40;
constexpr int kMaxNameAttempts = 100;

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".", so the result can be opened as a
// folder in each case.
std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a chain of symbolic links at `path` ends in (the path itself when it is no link or
// does not exist yet); none for a loop or an unreadable link.
std::optional<std::string> resolveLinks(std::string path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        // One byte more than lstat reported: a link replaced by a longer one since then fills the
        // buffer and is refused below instead of being cut short.
        std::string target(static_cast<std::size_t>(info.st_size) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
        target.resize(static_cast<std::size_t>(n));
        if (target.empty()) return std::nullopt;
        // A relative target counts from the folder of the link, not from the working directory:
        // "/d/link" to "real/f" becomes "/d/real/f".
        path = target[0] == '/' ? target : folderOf(path) + "/" + target;
    }
    return std::nullopt;
}

bool writeAll(int fd, std::span<const std::uint8_t> data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // write may take fewer bytes than asked, so the rest goes round again.
        data = data.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

// Creates a new, unused file beside the target; -1 when none can be made.
int createTemporary(const std::string& target, mode_t mode, std::string& tempPath) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    const std::string stem = folderOf(target) + "/." + baseNameOf(target) + ".tmp";
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        tempPath = stem + std::to_string(random() % 1000000000ULL);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        // Another name is tried just for a name already taken; other errors, such as a missing
        // folder, would come back on each attempt.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

namespace mfp {

bool writeFileAtomically(const std::string& path, std::span<const std::uint8_t> data,
                         FileAccess access) {
    if (path.empty()) return false;
    const auto target = resolveLinks(path);
    if (!target) return false;

    struct stat existing {};
    const bool exists = ::stat(target->c_str(), &existing) == 0;
    // Folders, devices and pipes are refused, since a rename would put a plain file in their
    // place.
    if (exists && !S_ISREG(existing.st_mode)) return false;

    std::string tempPath;
    const bool ownerOnly = access == FileAccess::OwnerOnly;
    // A replacement starts as 0600, so its bytes are not readable by others before the old mode is
    // copied; 0666 leaves a new file's mode to the umask.
    const int fd = createTemporary(*target, exists || ownerOnly ? 0600 : 0666, tempPath);
    if (fd < 0) return false;
    const bool modeSet = ownerOnly ? ::fchmod(fd, 0600) == 0
                                   : !exists || ::fchmod(fd, existing.st_mode & 07777) == 0;
    bool written = modeSet && writeAll(fd, data) && ::fsync(fd) == 0;
    // close comes first in the expression so that the descriptor is closed even after a failed
    // write.
    written = (::close(fd) == 0) && written;
    if (!written || ::rename(tempPath.c_str(), target->c_str()) != 0) {
        ::unlink(tempPath.c_str());
        return false;
    }
    syncFolder(folderOf(*target));
    return true;
}

}  // namespace mfp
