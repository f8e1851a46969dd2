#pragma once

// Bench only: a row's speed in Mpixel/s, and the console report that keeps it by the name each
// row was registered under (the small run's /iterations:1 left off), for closing lines of
// ratios. With repetitions, a row's median stands for it (its mean and spread rows are left out).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace bench {

inline void count_pixels(benchmark::State& state, std::uint64_t width, std::uint64_t height) {
    state.counters["Mpixel/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * width * height / 1e6,
                           benchmark::Counter::kIsRate);
}

class PixelRateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            const auto it = run.counters.find("Mpixel/s");
            const std::string& name = run.run_name.function_name;
            if (it == run.counters.end() || (!median && medians_.count(name) != 0)) continue;
            rates_[name] = it->second.value;
            if (median) medians_.insert(name);
        }
        ConsoleReporter::ReportRuns(runs);
    }

protected:
    // The rate of the row registered as name, 0 when it gave none.
    double rate(const std::string& name) const {
        const auto it = rates_.find(name);
        return it == rates_.end() ? 0.0 : it->second;
    }
    const std::map<std::string, double>& rates() const { return rates_; }

private:
    std::map<std::string, double> rates_;
    std::set<std::string> medians_;
};

}  // namespace bench
