#pragma once

// Bench only: the console report that also keeps each run's CPU time, for a closing line of
// ratios. The runs are single-threaded, so the CPU time is their work, undisturbed by other
// processes on a shared machine. With repetitions a run's median stands for it, so that the
// line has its figures also when only the aggregates are reported.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class TimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (!r.error_occurred && (r.run_type == Run::RT_Iteration || median)) {
                seconds_[r.run_name.str()] = r.GetAdjustedCPUTime();
            }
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
