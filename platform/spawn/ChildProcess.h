// Runs a program as a child process with its standard output on a pipe and reads that output,
// with a bound on both the wait and the amount read.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace platform::spawn {

struct CaptureResult {
    bool started = false;    // the child process was created
    int spawnError = 0;      // errno of the failed start
    bool timedOut = false;   // the deadline passed; the child was ended
    bool truncated = false;  // the output passed the cap; the child was ended
    int exitStatus = -1;     // exit code of a child that exited by itself, else -1
    std::string output;      // standard output as read (at most the cap)
};

// Starts `program` (a path, no search) with `args` (argv[1..]); standard input is /dev/null,
// standard error is inherited. Reads standard output until the child closes it, then waits for
// the child to exit. When `timeout` passes first, or more than `maxOutput` bytes arrive, the
// child and its process group are killed and the child reaped before the call returns.
CaptureResult runCapturingOutput(const std::string& program, const std::vector<std::string>& args,
                                 std::chrono::milliseconds timeout, std::size_t maxOutput);

struct StartResult {
    bool started = false;  // the child process was created
    int spawnError = 0;    // errno of the failed start
};

// Starts `program` (a path, no search, no shell) with `args` and returns at once; standard input
// is /dev/null, the other streams are inherited. The child runs in its own process group and is
// reaped in the background when it exits.
StartResult startWithoutWaiting(const std::string& program, const std::vector<std::string>& args);

struct KeptChild {
    bool started = false;
    int spawnError = 0;
    int pid = -1;
    int socket = -1;  // the parent's end of the pair; the caller closes it
};

// Starts `program` (a path, no search, no shell) with `args` and keeps it: the child gets one
// end of a stream socket pair as descriptor `childFd`, the caller the other. Standard input is
// /dev/null, the other streams are inherited; the child runs in its own process group.
KeptChild startKeepingSocket(const std::string& program, const std::vector<std::string>& args,
                             int childFd);

// The exit code of a kept child once it has exited, -1 when it was ended by a signal; after
// `timeout` the child and its group are killed and reaped, and the answer is -1.
int waitForKeptChild(int pid, std::chrono::milliseconds timeout);

}  // namespace platform::spawn
