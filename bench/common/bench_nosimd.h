#pragma once

// Bench only: libjpeg-turbo without SIMD as a reference. The library reads JSIMD_FORCENONE once,
// so the reference runs in a child: this binary started again with a flag of its own, printing
// its figures on stdout.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace bench {

// The best time of that many runs of work, in seconds.
template <class Work>
double best_seconds(int runs, Work&& work) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
        best = std::min(best, dt.count());
    }
    return best;
}

// The child's output (to pclose), nullptr when it could not start.
inline FILE* start_without_simd(const char* child_flag) {
    const std::string command =
        std::string("JSIMD_FORCENONE=1 /proc/") + std::to_string(getpid()) + "/exe " + child_flag;
    return popen(command.c_str(), "r");
}

// The child's "name rate" lines, by name; none when it could not start.
inline std::map<std::string, double> rates_without_simd(const char* child_flag) {
    std::map<std::string, double> rates;
    FILE* child = start_without_simd(child_flag);
    if (!child) return rates;
    char name[160];
    double rate = 0;
    while (std::fscanf(child, "%159s %lf", name, &rate) == 2) rates[name] = rate;
    pclose(child);
    return rates;
}

}  // namespace bench
