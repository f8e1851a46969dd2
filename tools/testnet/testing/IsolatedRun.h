// Runs one GoogleTest case again inside a wrapper that sets up its world (a private network,
// a preload library) and reports the inner run's outcome as the outer test's. A wrapper that
// exits 77 could not set up (the reason on its standard error): the test is skipped, except
// under CI=true, where it fails.
#pragma once

#include <string>
#include <vector>

namespace testnet {

// True inside the wrapper: the caller runs the test body. Otherwise runs this test under
// `wrapper` (program path first) with `insideVariable`=1 in its environment, records the
// outcome and answers false.
bool runInside(const std::vector<std::string>& wrapper, const char* insideVariable);

// Inside: something the test needs is missing; skips, or fails under CI=true.
#define TESTNET_REFUSE(reason)                          \
    do {                                                \
        if (::testnet::onCi()) {                        \
            FAIL() << "refused under CI: " << (reason); \
        } else {                                        \
            GTEST_SKIP() << (reason);                   \
        }                                               \
    } while (false)

bool onCi();

}  // namespace testnet
