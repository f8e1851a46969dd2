/*
 * Decides which applications run by probing fcntl write locks, and passes activation requests over
 * Unix domain sockets. Claiming an identifier takes the lock first and then sets up the socket;
 * other processes query the lock without taking it and, to activate, connect and send one fixed
 * message. No thread here serves the socket, so the claiming process has to call
 * takeActivationRequests itself. Both sides build their paths through the same helper, which is
 * how they meet at the same files.
 */
#include "platform/workspace/RunningApplications.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/paths/InstallPaths.h"

namespace platform::workspace {
namespace {

constexpr char kActivate[] = "activate\n";
constexpr std::string_view kLockSuffix = ".lock";

std::optional<std::string> pathFor(const std::string& identifier, const char* suffix) {
    if (!isUsableBundleIdentifier(identifier)) return std::nullopt;
    auto folder = runningApplicationsFolder();
    if (!folder) return std::nullopt;
    return *folder + "/" + identifier + suffix;
}

// True when another process holds the write lock of the file.
bool lockHeldElsewhere(const std::string& lockPath) {
    // A missing lock file ends here as not held. Read access is enough, since F_GETLK only asks
    // about a write lock and places none.
    const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    // F_GETLK rewrites the probe: F_UNLCK means the write lock could be had, another type
    // describes the lock in the way. Locks of the calling process do not conflict, so it does not
    // see its own.
    const bool held = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

bool socketAddressFor(const std::string& path, sockaddr_un* address) {
    // The terminating NUL must fit too, hence >=: with Linux's 108-byte sun_path the longest
    // accepted path has 107 bytes.
    if (path.size() >= sizeof address->sun_path) return false;
    *address = {};
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

std::optional<std::string> runningApplicationsFolder() {
    auto base = paths::privateTemporaryFolder();
    if (!base) return std::nullopt;
    const std::string folder = *base + "/applications";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    return folder;
}

// The explicit length 2 keeps the NUL in the search set; a plain literal would end at it and leave
// only the slash.
bool isUsableBundleIdentifier(const std::string& identifier) {
    return !identifier.empty() && identifier.size() <= 64 && identifier != "." &&
           identifier != ".." &&
           identifier.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

std::vector<std::string> runningApplicationIdentifiers() {
    std::vector<std::string> running;
    auto folder = runningApplicationsFolder();
    if (!folder) return running;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(*folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= kLockSuffix.size() || !name.ends_with(kLockSuffix)) continue;
        if (lockHeldElsewhere(entry.path().string())) {
            running.push_back(name.substr(0, name.size() - kLockSuffix.size()));
        }
    }
    std::sort(running.begin(), running.end());
    return running;
}

bool isApplicationRunning(const std::string& identifier) {
    auto lock = pathFor(identifier, ".lock");
    return lock && lockHeldElsewhere(*lock);
}

bool activateRunningApplication(const std::string& identifier) {
    auto path = pathFor(identifier, ".sock");
    sockaddr_un address{};
    if (!path || !socketAddressFor(*path, &address)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Nine bytes go out, without the terminating NUL. Success means they were queued, not that the
    // application has acted on them.
    bool sent = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                ::send(fd, kActivate, sizeof kActivate - 1, MSG_NOSIGNAL) ==
                    static_cast<ssize_t>(sizeof kActivate - 1);
    ::close(fd);
    return sent;
}

std::optional<ApplicationClaim> ApplicationClaim::claim(const std::string& identifier) {
    auto lockPath = pathFor(identifier, ".lock");
    auto socketPath = pathFor(identifier, ".sock");
    sockaddr_un address{};
    if (!lockPath || !socketPath || !socketAddressFor(*socketPath, &address)) return std::nullopt;
    const int lock = ::open(lockPath->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) return std::nullopt;
    struct flock hold {};
    hold.l_type = F_WRLCK;
    hold.l_whence = SEEK_SET;
    if (::fcntl(lock, F_SETLK, &hold) != 0) {
        ::close(lock);
        return std::nullopt;
    }
    // The lock is ours, so a socket file left there belongs to an instance that has gone.
    ::unlink(socketPath->c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 8) != 0) {
        if (fd >= 0) ::close(fd);
        ::close(lock);
        return std::nullopt;
    }
    return ApplicationClaim(lock, fd, *socketPath);
}

// The source is left with -1 in both descriptors, so its destructor neither closes nor unlinks
// what the new object now owns.
ApplicationClaim::ApplicationClaim(ApplicationClaim&& other) noexcept
    : lock_(std::exchange(other.lock_, -1)),
      socket_(std::exchange(other.socket_, -1)),
      socketPath_(std::move(other.socketPath_)) {}

ApplicationClaim::~ApplicationClaim() {
    // The socket file goes before the lock. In the other order a new claimer could bind its own
    // socket in between and have it deleted here.
    if (socket_ >= 0) {
        ::close(socket_);
        ::unlink(socketPath_.c_str());
    }
    if (lock_ >= 0) ::close(lock_);
}

bool ApplicationClaim::takeActivationRequests() {
    bool activate = false;
    // Runs until accept4 fails, normally because the queue is empty, so handled requests do not
    // keep the listening socket readable. Accepted sockets do not inherit the non-blocking flag on
    // Linux, so recv can wait.
    for (;;) {
        const int peer = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) break;
        // A peer that connects and sends nothing must not stall the application.
        timeval wait{0, 200000};
        ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char request[sizeof kActivate] = {};
        const ssize_t got = ::recv(peer, request, sizeof request - 1, 0);
        if (got == static_cast<ssize_t>(sizeof kActivate - 1) &&
            std::memcmp(request, kActivate, sizeof kActivate - 1) == 0) {
            activate = true;
        }
        ::close(peer);
    }
    return activate;
}

}  // namespace platform::workspace
