// Runs a shell command for a test: what it printed and how it ended. Tests use it to ask an
// independent program (plistutil, tiffinfo, python3, the project's own command-line tools)
// about what the code under test wrote.
#pragma once

#include <stdio.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace shell_test {

// Which of the command's streams the output holds.
enum class Capture { standardOutput, withStandardError };

struct CommandResult {
    std::string output;
    // The exit status; -1 when the command could not start or was ended by a signal.
    int status = -1;
};

inline CommandResult runCommand(const std::string& command,
                                Capture capture = Capture::standardOutput) {
    CommandResult result;
    const std::string line = capture == Capture::withStandardError ? command + " 2>&1" : command;
    FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        result.output.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The output alone, for tests that judge a command by what it printed.
inline std::string commandOutput(const std::string& command,
                                 Capture capture = Capture::standardOutput) {
    return runCommand(command, capture).output;
}

}  // namespace shell_test
