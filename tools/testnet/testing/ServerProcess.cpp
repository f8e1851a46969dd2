/*
 * Starts a program with its standard output on a pipe and cuts that stream into lines for the
 * test. The constructor forks, readLine collects partial reads in a buffer, and stop, which the
 * destructor also runs, ends and reaps the child.
 */
#include "tools/testnet/testing/ServerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace testnet {

ServerProcess::ServerProcess(const std::string& program, const std::vector<std::string>& args) {
    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends out of the executed program; dup2 clears the flag on
    // descriptor 1, so only that copy survives.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    std::string path = program;
    argv.push_back(path.data());
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(pipeFds[1], 1);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    out_ = pipeFds[0];
}

ServerProcess::~ServerProcess() {
    stop();
    if (out_ >= 0) ::close(out_);
}

std::optional<std::string> ServerProcess::readLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        const auto newline = buffered_.find('\n');
        if (newline != std::string::npos) {
            std::string line = buffered_.substr(0, newline);
            buffered_.erase(0, newline + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (out_ < 0 || left.count() <= 0) return std::nullopt;
        pollfd p{out_, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the deadline check.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char chunk[512];
        const ssize_t n = ::read(out_, chunk, sizeof chunk);
        // At the end of output, a last piece without a newline stays in the buffer and is not
        // returned.
        if (n <= 0) return std::nullopt;
        buffered_.append(chunk, static_cast<std::size_t>(n));
    }
}

int ServerProcess::stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    // Up to 50 checks 100 ms apart give the child about five seconds before SIGKILL.
    for (int i = 0; i < 50; ++i) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // Cleared once reaped, so a second stop cannot signal a process that has since taken
            // the number.
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return -1;
}

}  // namespace testnet
