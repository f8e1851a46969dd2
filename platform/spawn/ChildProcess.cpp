/*
 * Starts child processes with posix_spawn and either captures their output through a pipe, leaves
 * them to a background thread, or hands the caller one end of a socket pair. Every start goes
 * through spawnInOwnGroup, which makes the child a group leader; killAndReap depends on that to
 * end the whole group at once. Time limits become steady-clock deadlines, so repeated waits share
 * one budget and wall-clock changes do not matter. A child from startKeepingSocket is reaped here
 * only through waitForKeptChild, so the caller has to pass its pid there.
 */
#include "platform/spawn/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace platform::spawn {
namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as "wait forever". Part of a millisecond
// is cut off: with 0.9 ms left the answer is 0 and poll only checks.
int msLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() <= 0 ? 0 : static_cast<int>(left.count());
}

// The child leads its own process group, so whatever it started goes with it.
void killAndReap(pid_t pid) {
    ::kill(-pid, SIGKILL);
    // Blocks without a time limit, which is acceptable only after SIGKILL, since the child cannot
    // catch or ignore it. A signal to this process interrupts the wait, so it is repeated.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// The pointers lead into `program` and `args`, so both must stay alive and unchanged while the
// vector is used. The program path doubles as argv[0], and the null pointer ends the list.
std::vector<char*> argvOf(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Starts the child as the leader of a new process group; answers posix_spawn's error.
int spawnInOwnGroup(pid_t* pid, const std::string& program, const std::vector<std::string>& args,
                    const posix_spawn_file_actions_t* actions) {
    std::vector<char*> argv = argvOf(program, args);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Group 0 stands for a new group numbered like the child's own pid, which is why kill(-pid)
    // reaches it.
    posix_spawnattr_setpgroup(&attr, 0);
    // posix_spawn returns the error number instead of setting errno, so callers store rc itself.
    int rc = ::posix_spawn(pid, program.c_str(), actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    return rc;
}

}  // namespace

CaptureResult runCapturingOutput(const std::string& program, const std::vector<std::string>& args,
                                 std::chrono::milliseconds timeout, std::size_t maxOutput) {
    CaptureResult result;
    int fds[2];
    // With close-on-exec the child keeps only the copy made on descriptor 1. The parent closes its
    // own write end after the spawn, too: while any write end is open, read never reports the end
    // of the output.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        result.spawnError = errno;
        return result;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);

    pid_t pid = -1;
    int rc = spawnInOwnGroup(&pid, program, args, &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        result.spawnError = rc;
        return result;
    }
    result.started = true;

    // One deadline covers reading and the wait for exit: with a timeout of 5 s, a child that
    // closes its output after 4 s has 1 s left to exit.
    const auto deadline = Clock::now() + timeout;
    char buf[4096];
    bool eof = false;
    while (!eof) {
        pollfd p{fds[0], POLLIN, 0};
        int n = ::poll(&p, 1, msLeft(deadline));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            result.timedOut = true;
            break;
        }
        ssize_t got = ::read(fds[0], buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        // A read error counts as the end of the output, so the child is not killed at once but
        // gets the remaining time to exit.
        if (got <= 0) {
            eof = true;
            break;
        }
        // The output never grows past maxOutput, so this cannot wrap. With a cap of 4096 and 4000
        // bytes held, room is 96: a read of 96 bytes fits, one of 97 adds 96 and marks the result
        // truncated. At room 0 the loop still reads, to tell an output of exactly the cap from a
        // longer one.
        std::size_t room = maxOutput - result.output.size();
        if (static_cast<std::size_t>(got) > room) {
            result.output.append(buf, room);
            result.truncated = true;
            break;
        }
        result.output.append(buf, static_cast<std::size_t>(got));
    }
    ::close(fds[0]);

    if (!eof) {
        killAndReap(pid);
        return result;
    }
    // The output is closed; the child still gets only the time left to exit.
    for (;;) {
        int status = 0;
        // waitpid has no timeout of its own, so the child is polled with short sleeps until it
        // exits or the deadline passes.
        pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid) {
            // A child ended by a signal leaves exitStatus at -1 with timedOut still false.
            if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
            return result;
        }
        if (w < 0 && errno != EINTR) return result;
        if (msLeft(deadline) == 0) {
            result.timedOut = true;
            killAndReap(pid);
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

StartResult startWithoutWaiting(const std::string& program, const std::vector<std::string>& args) {
    StartResult result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    int rc = spawnInOwnGroup(&pid, program, args, &actions);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        result.spawnError = rc;
        return result;
    }
    result.started = true;
    // Reaped by its own thread so that no zombie is left, whatever the caller does.
    std::thread([pid] {
        // Only the pid is captured, by value, because the detached thread can outlive this call
        // and its locals.
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return result;
}

KeptChild startKeepingSocket(const std::string& program, const std::vector<std::string>& args,
                             int childFd) {
    KeptChild result;
    int pair[2];
    // Close-on-exec keeps the parent's end out of the child. If the child held it as well, it
    // would not see end of file when the caller closes the socket.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        result.spawnError = errno;
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // dup2 leaves the copy open across exec; the originals close with their flag.
    posix_spawn_file_actions_adddup2(&actions, pair[1], childFd);
    pid_t pid = -1;
    int rc = spawnInOwnGroup(&pid, program, args, &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pair[1]);
    if (rc != 0) {
        ::close(pair[0]);
        result.spawnError = rc;
        return result;
    }
    result.started = true;
    result.pid = pid;
    result.socket = pair[0];
    return result;
}

// Checks the child before the clock, so one that has already exited yields its code even with a
// timeout of 0. The pid must not be used after the return: the child is reaped and the system can
// give the number to another process.
int waitForKeptChild(int pid, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0 && errno != EINTR) return -1;
        if (Clock::now() >= deadline) {
            killAndReap(pid);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace platform::spawn
