#pragma once

// Bench only: a row that times our code and its reference on the same input in every
// iteration, by the thread's CPU time (undisturbed by other processes on a shared machine; page
// faults count), and reports both times and their ratio. The row's own time is ours.

#include <benchmark/benchmark.h>
#include <time.h>

#include <string>

namespace bench {

inline double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <class Work>
double cpuSeconds(Work&& work) {
    const double start = threadSeconds();
    work();
    return threadSeconds() - start;
}

// The two sums of a paired row; `ratio` is first over second.
class PairedTimes {
public:
    PairedTimes(std::string first, std::string second)
        : first_(std::move(first)), second_(std::move(second)) {}

    // Adds one iteration's times; ours is the iteration's time.
    void add(benchmark::State& state, double first, double second) {
        firstSum_ += first;
        secondSum_ += second;
        state.SetIterationTime(first);
    }
    void report(benchmark::State& state) const {
        const double n = static_cast<double>(state.iterations());
        if (n == 0) return;
        state.counters[first_ + "_ms"] = 1e3 * firstSum_ / n;
        state.counters[second_ + "_ms"] = 1e3 * secondSum_ / n;
        state.counters["ratio"] = secondSum_ > 0 ? firstSum_ / secondSum_ : 0;
    }

private:
    std::string first_, second_;
    double firstSum_ = 0, secondSum_ = 0;
};

}  // namespace bench
