#pragma once

// Bench only: the console report that also keeps each run's CPU time, for a closing line of
// ratios. The runs are single-threaded, so the CPU time is their work, undisturbed by other
// processes on a shared machine.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class TimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            if (!r.error_occurred) seconds_[r.benchmark_name()] = r.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

protected:
    // The time of a run by name, 0 when it did not run.
    double time(const std::string& name) const {
        const auto it = seconds_.find(name);
        return it != seconds_.end() ? it->second : 0;
    }
    static double ratio(double a, double b) { return b > 0 ? a / b : 0; }

private:
    std::map<std::string, double> seconds_;
};

}  // namespace bench
