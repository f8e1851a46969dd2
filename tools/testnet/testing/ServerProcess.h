// A long-running child of a test (the device emulator, an mDNS announcer): started with its
// standard output on a pipe, read line by line with a deadline, and stopped with SIGTERM (then
// SIGKILL) when the object goes, also when the test fails.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testnet {

class ServerProcess {
public:
    ServerProcess(const std::string& program, const std::vector<std::string>& args);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool started() const { return pid_ > 0; }
    // The next line of its standard output; none at the deadline or at its end.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);
    // SIGTERM, a bounded wait, then SIGKILL; the exit status (-1 when it was killed).
    int stop();

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffered_;
};

}  // namespace testnet
