/*
 * Runs the current test again in a child process under a wrapper program and turns the child's
 * outcome into that of the outer test. runInside returns true when its variable is already 1, as
 * it is in the child, and the caller then runs the test body; otherwise it starts the child,
 * reports and returns false.
 */
#include "tools/testnet/testing/IsolatedRun.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/spawn/ChildProcess.h"

namespace testnet {

bool onCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

namespace {

constexpr int kRefused = 77;
constexpr auto kBound = std::chrono::seconds(120);

// Skips, or fails under CI=true.
void refuse(const std::string& why) {
    if (onCi()) {
        ADD_FAILURE() << "refused under CI: " << why;
    } else {
        GTEST_SKIP() << why;
    }
}

void report(const std::string& wrapper, const platform::spawn::CaptureResult& run) {
    const std::string& out = run.output;
    // The order matters: the exit status counts only for a run that started and ended in time, and
    // skips are looked for before passes because a skipped gtest run also exits with 0.
    if (!run.started) {
        ADD_FAILURE() << wrapper << " did not start: " << std::strerror(run.spawnError);
    } else if (run.timedOut) {
        ADD_FAILURE() << "the inner run passed its time bound and was ended\n" << out;
    } else if (run.exitStatus == kRefused) {
        refuse("the machine refused the test's set-up (see the reason above)");
    } else if (run.exitStatus != 0) {
        ADD_FAILURE() << "inner run failed with status " << run.exitStatus << "\n" << out;
    } else if (out.find("[  SKIPPED ]") != std::string::npos) {
        std::fputs(out.c_str(), stdout);
        GTEST_SKIP() << "skipped inside";
    } else if (out.find("[  PASSED  ] 1 test") == std::string::npos) {
        ADD_FAILURE() << "the inner run did not pass the test\n" << out;
    } else {
        std::fputs(out.c_str(), stdout);
    }
}

}  // namespace

bool runInside(const std::vector<std::string>& wrapper, const char* insideVariable) {
    const char* inside = std::getenv(insideVariable);
    if (inside != nullptr && std::strcmp(inside, "1") == 0) return true;

    if (::access(wrapper.front().c_str(), X_OK) != 0) {
        // GTEST_SKIP returns only from refuse, so the return below is still needed.
        refuse(wrapper.front() + " is not installed");
        return false;
    }
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::vector<std::string> args(wrapper.begin() + 1, wrapper.end());
    // The link is resolved here because inside the wrapper /proc/self/exe would name the wrapper
    // itself.
    args.push_back(std::filesystem::read_symlink("/proc/self/exe").string());
    args.push_back(std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name());
    ::setenv(insideVariable, "1", 1);
    const auto run = platform::spawn::runCapturingOutput(wrapper.front(), args, kBound, 1 << 20);
    ::unsetenv(insideVariable);

    report(wrapper.front(), run);
    return false;
}

}  // namespace testnet
