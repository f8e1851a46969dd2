// A private print scheduler for tests: cupsd in a fresh folder F, on a loopback port chosen at
// run time and on the socket F/cups.sock, with the test filter "optdump" (which writes each
// job's options to F/out/job-<id>.options) and the backends "ipp" (the system's), "socket" and
// "dnssd" (the tests' own) beside "file:" devices. One scheduler serves one test binary:
// `shared()` starts it on first use; it is stopped by its pid when the process exits, and
// ends by itself should the test process die first.
//
//   cupsd -f -c F/cupsd.conf -s F/cups-files.conf
//
// As root the scheduler runs its filters as lp (F 0755, F/out writable by lp); otherwise as the
// current user. It answers once `lpstat -r` says it runs; libcups of the process and the
// commands run through `command` talk to it through CUPS_SERVER=127.0.0.1:PORT.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/spawn/ChildProcess.h"

namespace platform::print::testing {

class PrivateScheduler {
public:
    // The binary's scheduler; nullptr with the reason when it does not come up.
    static PrivateScheduler* shared(std::string* error);
    ~PrivateScheduler();
    PrivateScheduler(const PrivateScheduler&) = delete;
    PrivateScheduler& operator=(const PrivateScheduler&) = delete;

    const std::string& folder() const { return folder_; }
    int port() const { return port_; }
    // "127.0.0.1:PORT"
    std::string server() const;

    // Runs a CUPS command (lpadmin, lpstat, lpoptions, ipptool...) from /usr/bin or /usr/sbin
    // against the scheduler, with further "NAME=value" settings of its environment.
    platform::spawn::CaptureResult command(const std::string& program,
                                           const std::vector<std::string>& args,
                                           const std::vector<std::string>& environment = {}) const;
    // lpadmin -p NAME -E -v URI -P PPD; false with the command's output.
    bool addQueue(const std::string& name, const std::string& uri, const std::string& ppd,
                  std::string* output) const;
    // The job's attributes as ipptool lists them ("name (type) = value" lines), also after the
    // job has finished; none when the scheduler does not know the job.
    std::optional<std::string> jobAttributes(int jobId) const;
    // The options the filter wrote for the job, once it has; none after the time-out.
    std::optional<std::string> jobOptions(int jobId, std::chrono::milliseconds timeout) const;

private:
    PrivateScheduler() = default;
    bool start(std::string* error);
    void stop();

    std::string folder_;
    int port_ = 0;
    int pid_ = -1;
};

}  // namespace platform::print::testing
