// The frame erasing of the scan road over an A4 600 dpi page (8-bit RGB and 1-bit):
// memory source -> branch(2) -> crop -> frame -> join -> memory sink, and the 1-bit shifting
// width crop alone, beside a memcpy of the page in the same run. Reports the time ratio to
// the memcpy and the most memory the job held (the join keeps the lower half's rows in the
// shared buffer until their turn).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "bench/common/bench_timedchain.h"
#include "kel/src/core/crop/public/kel_crop.h"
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

using bench::Job;
using bench::Page;

Page make_page(std::uint16_t bits, std::uint16_t channels) {
    return bench::random_page(4960, 7016, bits, channels, 30);
}

const Page& page(long layout) {
    static const Page rgb = make_page(8, 3);
    static const Page bilevel = make_page(1, 1);
    return layout == 0 ? rgb : bilevel;
}

using Build = std::function<KEL_Engine*(KEL_Manager&, KEL_Engine*)>;

// source -> build -> sink over the page; the sink's output size is the last header's.
bench::ChainRun run_chain(const Page& p, const Build& build, std::vector<unsigned char>& out) {
    bench::TimedChain chain;
    Job& job = chain.job();
    KEL_Header header(job);
    KEL_Engine* last = bench::page_source(
        job, header, p, p.height,
        p.channels == 3 ? KEL_ColorType::s_rgb() : KEL_ColorType::gray_reverse());
    last = last != nullptr ? build(job, last) : nullptr;
    std::uint64_t row = 0;
    if (last == nullptr || !last->header()->row_bytes(row)) {
        return chain.run(nullptr);
    }
    out.resize(row * last->header()->height);
    return chain.run(
        KEL_WriteMemory(job).engine(last, out.data(), out.size(), nullptr, {}, nullptr));
}

double memcpy_seconds(const Page& p, std::vector<unsigned char>& to) {
    to.resize(p.samples.size());
    return bench::wall_seconds([&] {
        std::memcpy(to.data(), p.samples.data(), p.samples.size());
        benchmark::ClobberMemory();
    });
}

// Runs build over the page once per iteration, a memcpy of the page beside it.
void measure(benchmark::State& state, const Page& p, const Build& build) {
    std::vector<unsigned char> out;
    std::vector<unsigned char> copy;
    const bench::BesideTotals t = bench::run_beside(
        state, [&] { return run_chain(p, build, out); }, [&] { return memcpy_seconds(p, copy); });
    if (!t.ok) {
        return;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.samples.size()));
    // Below 1: the chain takes less time than copying the page once.
    state.counters["x_memcpy"] = t.ours / t.reference;
    state.counters["peak_bytes"] = static_cast<double>(t.peak);
    state.counters["peak_pages"] = static_cast<double>(t.peak) / p.samples.size();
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
