/*
 * Forks a child, limits its address space to its present size plus the allowance, and turns its
 * exit code into an outcome. The limit, and a crash of the work, stay in the child.
 */
#include "Common/testing/MemoryCeiling.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace mfp::testing {
namespace {

// The process's address-space size in bytes, 0 when it cannot be read.
std::size_t AddressSpaceBytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    unsigned long pages = 0;
    const bool read = std::fscanf(statm, "%lu", &pages) == 1;
    std::fclose(statm);
    // The first number in statm counts pages: 1000 pages of 4096 bytes give 4096000.
    return read ? pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

}  // namespace

CeilingOutcome RunUnderMemoryCeiling(std::size_t allowance, const std::function<bool()>& work) {
    // The child inherits a copy of unwritten stdio output and could print it a second time.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return CeilingOutcome::kDied;
    if (child == 0) {
        const std::size_t now = AddressSpaceBytes();
        const rlimit limit{now + allowance, now + allowance};
        // Code 3 is neither 0 nor 1, so the parent reports kDied. _exit() skips the exit handlers
        // and static destructors copied from the parent.
        if (now == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
        _exit(work() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return CeilingOutcome::kDied;
    switch (WEXITSTATUS(status)) {
        case 0:
            return CeilingOutcome::kPassed;
        case 1:
            return CeilingOutcome::kFailed;
        default:
            return CeilingOutcome::kDied;
    }
}

}  // namespace mfp::testing
