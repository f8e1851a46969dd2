#pragma once

// Bench only: one run of a chain of the image library in a peak-counting job, timed by the wall
// clock from the sink's first step to its last; pages of random samples to run it over; and a
// row that times a reference beside the chain.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench/common/bench_size.h"
#include "bench/common/kel_peakmemory.h"
#include "kel/src/core/memory/public/kel_readmemory.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace bench {

template <class Work>
double wall_seconds(Work&& work) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The same bytes for the same seed.
inline void fill_random(std::vector<unsigned char>& bytes, std::uint32_t seed) {
    std::uint32_t s = seed;
    for (auto& b : bytes) {
        s = s * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(s >> 24);
    }
}

struct Page {
    std::uint64_t width;
    std::uint64_t height;
    std::uint16_t bits;
    std::uint16_t channels;
    std::vector<unsigned char> samples;

    std::uint64_t row_bytes() const { return (width * channels * bits + 7) / 8; }
};

// A page of random samples; a tenth of each side in the small run.
inline Page random_page(std::uint64_t width, std::uint64_t height, std::uint16_t bits,
                        std::uint16_t channels, std::uint32_t seed) {
    const std::uint64_t scale = small_run() ? 10 : 1;
    Page page{width / scale, height / scale, bits, channels, {}};
    page.samples.resize(page.row_bytes() * page.height);
    fill_random(page.samples, seed);
    return page;
}

// A memory source of the page's first rows, described by header (which the chain needs beside it).
inline kel::KEL_Engine* page_source(kel::KEL_Manager& job, kel::KEL_Header& header, const Page& p,
                                    std::uint64_t rows, const kel::KEL_ColorType* color) {
    header.width = p.width;
    header.height = rows;
    header.bits = p.bits;
    header.channels = p.channels;
    header.color_type(color);
    return kel::KEL_ReadMemory(job).engine(header, p.samples.data(), p.row_bytes() * rows, nullptr,
                                           {}, nullptr);
}

struct ChainRun {
    double seconds = 0;
    std::size_t peak = 0;  // the most the job held above what was held before it
    bool built = false;
    bool ok = false;  // built, run and cleared without an error
};

// The job of one chain: build the chain in job(), with what it needs alive beside it, then run
// its sink.
class TimedChain {
public:
    Job& job() { return job_; }

    // Runs sink (nullptr: the chain could not be built) to its end.
    ChainRun run(kel::KEL_Engine* sink) {
        ChainRun run;
        if (sink == nullptr) {
            return run;
        }
        run.built = true;
        run.seconds = wall_seconds([&] {
            while (sink->execute()) {
            }
        });
        run.ok = job_.clear();
        run.peak = Held::peak - before_;
        return run;
    }

private:
    static std::size_t start_peak() {
        Held::peak = Held::bytes;
        return Held::bytes;
    }

    const std::size_t before_ = start_peak();  // before the job
    Job job_;
};

// The sums of a row that times a chain and a reference beside it.
struct BesideTotals {
    double ours = 0;
    double reference = 0;
    std::size_t peak = 0;  // the most of any run
    bool ok = true;        // false: a chain failed and stopped the benchmark
};

// Once an iteration chain() (a ChainRun), whose time is the iteration's, then reference() (its
// seconds).
template <class Chain, class Reference>
BesideTotals run_beside(benchmark::State& state, Chain&& chain, Reference&& reference) {
    BesideTotals totals;
    for (auto _ : state) {
        const ChainRun run = chain();
        if (!run.ok) {
            state.SkipWithError("chain failed");
            totals.ok = false;
            return totals;
        }
        state.SetIterationTime(run.seconds);
        totals.ours += run.seconds;
        totals.peak = std::max(totals.peak, run.peak);
        totals.reference += reference();
    }
    return totals;
}

}  // namespace bench
