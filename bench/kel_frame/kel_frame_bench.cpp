// The frame erasing of the scan road over an A4 600 dpi page (8-bit RGB and 1-bit):
// memory source -> branch(2) -> crop -> frame -> join -> memory sink, and the 1-bit shifting
// width crop alone, beside a memcpy of the page in the same run. Reports the time ratio to
// the memcpy and the most memory the job held (the join keeps the lower half's rows in the
// shared buffer until their turn).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "bench/common/bench_size.h"
#include "bench/common/kel_peakmemory.h"
#include "kel/src/core/crop/public/kel_crop.h"
#include "kel/src/core/memory/public/kel_readmemory.h"
#include "kel/src/core/memory/public/kel_writememory.h"
#include "kel/src/core/paintframe/testing/kel_frameerasing.h"
#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/engine/public/kel_nop.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"

namespace {

using namespace kel;

using bench::small_run;

using bench::Held;
using bench::Job;

struct Page {
    std::uint64_t width;
    std::uint64_t height;
    std::uint16_t bits;
    std::uint16_t channels;
    std::vector<unsigned char> samples;

    std::uint64_t row_bytes() const { return (width * channels * bits + 7) / 8; }
};

Page make_page(std::uint16_t bits, std::uint16_t channels) {
    const std::uint64_t scale = small_run() ? 10 : 1;
    Page page{4960 / scale, 7016 / scale, bits, channels, {}};
    page.samples.resize(page.row_bytes() * page.height);
    std::uint32_t s = 30;
    for (auto& b : page.samples) {
        s = s * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(s >> 24);
    }
    return page;
}

const Page& page(long layout) {
    static const Page rgb = make_page(8, 3);
    static const Page bilevel = make_page(1, 1);
    return layout == 0 ? rgb : bilevel;
}

struct Result {
    double seconds = 0;
    std::size_t peak = 0;
    bool ok = false;
};

using Build = std::function<KEL_Engine*(KEL_Manager&, KEL_Engine*)>;

// source -> build -> sink over the page; the sink's output size is the last header's.
Result run_chain(const Page& p, const Build& build, std::vector<unsigned char>& out) {
    Result result;
    Held::peak = Held::bytes;
    const unsigned long before = Held::bytes;
    Job job;
    KEL_Header header(job);
    header.width = p.width;
    header.height = p.height;
    header.bits = p.bits;
    header.channels = p.channels;
    header.color_type(p.channels == 3 ? KEL_ColorType::s_rgb() : KEL_ColorType::gray_reverse());
    KEL_Engine* last = KEL_ReadMemory(job).engine(header, p.samples.data(), p.samples.size(),
                                                  nullptr, {}, nullptr);
    last = last != nullptr ? build(job, last) : nullptr;
    std::uint64_t row = 0;
    if (last == nullptr || !last->header()->row_bytes(row)) {
        return result;
    }
    out.resize(row * last->header()->height);
    KEL_Engine* sink =
        KEL_WriteMemory(job).engine(last, out.data(), out.size(), nullptr, {}, nullptr);
    if (sink == nullptr) {
        return result;
    }
    const auto t0 = std::chrono::steady_clock::now();
    while (sink->execute()) {
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    result.ok = job.clear();
    result.peak = Held::peak - before;
    return result;
}

double memcpy_seconds(const Page& p, std::vector<unsigned char>& to) {
    to.resize(p.samples.size());
    const auto t0 = std::chrono::steady_clock::now();
    std::memcpy(to.data(), p.samples.data(), p.samples.size());
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Runs build over the page once per iteration, a memcpy of the page beside it.
void measure(benchmark::State& state, const Page& p, const Build& build) {
    std::vector<unsigned char> out;
    std::vector<unsigned char> copy;
    double total = 0;
    double memcpy_total = 0;
    std::size_t peak = 0;
    for (auto _ : state) {
        const Result r = run_chain(p, build, out);
        if (!r.ok) {
            state.SkipWithError("chain failed");
            return;
        }
        state.SetIterationTime(r.seconds);
        total += r.seconds;
        peak = std::max(peak, r.peak);
        memcpy_total += memcpy_seconds(p, copy);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.samples.size()));
    // Below 1: the chain takes less time than copying the page once.
    state.counters["x_memcpy"] = total / memcpy_total;
    state.counters["peak_bytes"] = static_cast<double>(peak);
    state.counters["peak_pages"] = static_cast<double>(peak) / p.samples.size();
}

// A pass-through engine, standing for a producer that fills its own buffer (a decoder): the
// memory source lends the page itself, so a join over it holds no copied rows.
KEL_Engine* produced(KEL_Manager& job, KEL_Engine* in) {
    return KEL_Nop(job).engine(in->header(), in->src_buffer());
}

// Arguments: 0 RGB, 1 bilevel; 1 when the page comes from a producing engine. Margins of
// 5 mm, a band of 10 mm.
void BM_FrameBand(benchmark::State& state) {
    const Page& p = page(state.range(0));
    const bool from_producer = state.range(1) != 0;
    const unsigned long margin = p.width / 42;
    measure(state, p, [&](KEL_Manager& job, KEL_Engine* in) {
        KEL_Engine* first = from_producer ? produced(job, in) : in;
        return first != nullptr
                   ? frame_erasing::frame_band(job, first, margin, margin, 2 * margin, 255)
                   : nullptr;
    });
}

// The framework's own cost per row: source -> pass-through -> sink. Argument: 0 RGB, 1 bilevel.
void BM_PassThrough(benchmark::State& state) { measure(state, page(state.range(0)), &produced); }

// The 1-bit width crop that shifts every byte: 3 pixels off each side.
void BM_ShiftingCrop(benchmark::State& state) {
    const Page& p = page(1);
    measure(state, p, [&](KEL_Manager& job, KEL_Engine* in) {
        return KEL_Crop(job).engine(in, 3, 0, p.width - 6, p.height);
    });
}

BENCHMARK(BM_FrameBand)
    ->ArgNames({"bilevel", "produced"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassThrough)
    ->ArgName("bilevel")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShiftingCrop)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
