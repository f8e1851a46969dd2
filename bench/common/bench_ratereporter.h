#pragma once

// Bench only: the console report that also keeps one counter of every run that ran, by the
// run's name, for a closing table of ratios. With repetitions, a run's median stands for it (its
// mean and spread rows are left out).

#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace bench {

class RateReporter : public benchmark::ConsoleReporter {
public:
    // Keeps the counter named counter, divided by unit.
    explicit RateReporter(std::string counter, double unit = 1)
        : counter_(std::move(counter)), unit_(unit) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            if (r.error_occurred || r.real_accumulated_time <= 0 || !stands_for_run(r)) continue;
            const bool median = r.run_type == Run::RT_Aggregate;
            const auto it = r.counters.find(counter_);
            if (it == r.counters.end()) continue;
            const std::string name = r.run_name.str();
            if (median || medians_.count(name) == 0) rates_[name] = it->second.value / unit_;
            if (median) medians_.insert(name);
        }
        ConsoleReporter::ReportRuns(runs);
    }

protected:
    // A single run, or the median of a run's repetitions: the row that stands for the run.
    static bool stands_for_run(const Run& r) {
        return r.run_type != Run::RT_Aggregate || r.aggregate_name == "median";
    }
    // The rate of the first run (by name) whose name begins with name, 0 when none ran.
    double rate(const std::string& name) const {
        const auto it = rates_.lower_bound(name);
        return it != rates_.end() && it->first.rfind(name, 0) == 0 ? it->second : 0;
    }
    const std::map<std::string, double>& rates() const { return rates_; }
    static double ratio(double a, double b) { return b > 0 ? a / b : 0; }

private:
    std::string counter_;
    double unit_;
    std::map<std::string, double> rates_;
    std::set<std::string> medians_;
};

}  // namespace bench
