// Which applications of this user run, by bundle identifier: a running application holds a
// write lock on "<id>.lock" and listens on the local socket "<id>.sock", both in the folder
// "applications" of the user's private temporary folder. Locks go with their process, so a
// crashed application never looks as if it still ran.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::workspace {

// The folder of the locks and sockets, created when missing; none without a private folder.
std::optional<std::string> runningApplicationsFolder();

// An identifier that can name a file: not empty, no "/", not "." or "..", no NUL, and short
// enough for a socket path.
bool isUsableBundleIdentifier(const std::string& identifier);

// Identifiers whose lock another process holds, in name order.
std::vector<std::string> runningApplicationIdentifiers();
bool isApplicationRunning(const std::string& identifier);

// Asks the running application to come to the front; false when none listens.
bool activateRunningApplication(const std::string& identifier);

// What a running application holds: the lock and the listening socket. Claiming fails while
// another process holds the lock.
class ApplicationClaim {
public:
    static std::optional<ApplicationClaim> claim(const std::string& identifier);
    ApplicationClaim(ApplicationClaim&& other) noexcept;
    ApplicationClaim& operator=(ApplicationClaim&&) = delete;
    ApplicationClaim(const ApplicationClaim&) = delete;
    ~ApplicationClaim();

    // The listening socket (non-blocking); readable when an activation request waits.
    int listeningSocket() const { return socket_; }
    // Takes the waiting requests; true when one of them asked for activation.
    bool takeActivationRequests();

private:
    ApplicationClaim(int lock, int socket, std::string socketPath)
        : lock_(lock), socket_(socket), socketPath_(std::move(socketPath)) {}
    int lock_ = -1;
    int socket_ = -1;
    std::string socketPath_;
};

}  // namespace platform::workspace
