// kel-image copy of an A4 600 dpi colour page (a 104 MB P6 file) as a whole process, beside
// cp of the same file in the same run: wall time per run, the child's CPU seconds and its peak
// resident memory, and a closing line with the time ratio (goal: within 3x cp).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/common/bench_size.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The page file, written once; its folder goes at exit.
struct PageFile {
    fs::path folder;
    fs::path page;

    PageFile() {
        folder = fs::temp_directory_path() / ("kel_image_bench." + std::to_string(getpid()));
        fs::create_directories(folder);
        page = folder / "page.ppm";
        const std::size_t width = bench::small_run() ? 496 : 4960;
        const std::size_t height = bench::small_run() ? 701 : 7016;
        // Row by row: a child inherits the peak memory of this process as its own floor.
        std::vector<char> row(width * 3);
        std::mt19937 rng(116);
        std::ofstream out(page, std::ios::binary);
        out << "P6\n" << width << " " << height << "\n255\n";
        for (std::size_t y = 0; y < height; ++y) {
            for (char& sample : row) {
                sample = static_cast<char>(rng());
            }
            out.write(row.data(), static_cast<std::streamsize>(row.size()));
        }
    }
    ~PageFile() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

const PageFile& page_file() {
    static const PageFile file;
    return file;
}

struct ChildRun {
    bool ok = false;
    double wall = 0;
    double cpu = 0;
    double peak_mib = 0;
};

ChildRun run_child(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    ChildRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return run;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        return run;
    }
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peak_mib = double(usage.ru_maxrss) / 1024;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

void copy_page(benchmark::State& state, std::vector<std::string> program) {
    const PageFile& file = page_file();
    program.push_back(file.page.string());
    program.push_back((file.folder / "out.ppm").string());
    double cpu = 0;
    double peak = 0;
    for (auto _ : state) {
        const ChildRun run = run_child(program);
        if (!run.ok) {
            state.SkipWithError("the command failed");
            break;
        }
        state.SetIterationTime(run.wall);
        cpu += run.cpu;
        peak = std::max(peak, run.peak_mib);
    }
    state.counters["child_cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["peak_MiB"] = peak;
    state.SetBytesProcessed(std::int64_t(state.iterations()) *
                            std::int64_t(fs::file_size(file.page)));
}

void BM_KelImageCopy(benchmark::State& state) { copy_page(state, {KEL_IMAGE_PATH, "copy"}); }
void BM_Cp(benchmark::State& state) { copy_page(state, {"/bin/cp"}); }

BENCHMARK(BM_KelImageCopy)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cp)->UseManualTime()->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // A run's time by benchmark, the median where there are repetitions.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            if (!r.error_occurred &&
                (r.run_type != Run::RT_Aggregate || r.aggregate_name == "median")) {
                seconds_[r.run_name.function_name] = r.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double ours = seconds_["BM_KelImageCopy"];
        const double cp = seconds_["BM_Cp"];
        std::printf("kel-image copy / cp: %.2f (goal at most 3)\n", cp > 0 ? ours / cp : 0.0);
    }

private:
    std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
