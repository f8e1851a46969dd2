#pragma once

// Bench only: MFP_BENCH_SMALL=1 asks every benchmark for its small input (CI's one-pass smoke).

#include <cstdlib>
#include <cstring>

namespace bench {

inline bool small_run() {
    const char* v = std::getenv("MFP_BENCH_SMALL");
    return v != nullptr && std::strcmp(v, "1") == 0;
}

}  // namespace bench
