// The image library's engine chain (source -> N pass-through engines -> one or two sinks) over
// a scan-sized raw RGB page, beside a plain memcpy of the same bytes. Reports bytes/s, the
// time ratio to memcpy and the most memory the job's manager held.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/common/bench_size.h"
#include "bench/common/kel_peakmemory.h"
#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"
#include "kel/src/framework/engine/public/kel_nop.h"
#include "kel/src/framework/engine/public/kel_processengine.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"

namespace {

using namespace kel;

using bench::small_run;

// A 600 dpi A4-ish page, or a small one for the smoke run.
const std::uint64_t kWidth = small_run() ? 1020 : 10200;
// The registrations at the end of the file read this while statics are being initialised, so it
// must stay defined above them.
const std::uint64_t kHeight = small_run() ? 1404 : 14040;
constexpr std::uint16_t kChannels = 3;
// At 8 bits a sample is one byte: 10200 * 3 = 30600 bytes a row, and 429624000 bytes for the full
// page.
const std::uint64_t kRow = kWidth * kChannels;

using bench::Held;
using bench::Job;

// Hands out the page one row per step (what a decoder at the head of a chain does).
class PageSource : public KEL_GenerateEngine {
public:
    using KEL_GenerateEngine::KEL_GenerateEngine;
    // The page is borrowed, not copied, and must stay valid until the chain has run. The size must
    // be a multiple of kRow, because execute copies whole rows only.
    bool setup(const KEL_Header& header, KEL_DstBuffer* dst, const unsigned char* page,
               std::uint64_t size) {
        page_ = page;
        size_ = size;
        // The block size is set only once initiate has succeeded, and it matches the one row that
        // execute writes and releases.
        return initiate(&header, dst) && dst->block_bytes(kRow);
    }
    bool execute() override {
        // The end is tested before a block is requested, so none is taken after the last row.
        // False also means a missing block; BM_Chain tells the two apart by checking the job and
        // the output.
        if (done_ >= size_) {
            return false;
        }
        unsigned char* block = dst()->get();
        if (block == nullptr) {
            return false;
        }
        std::memcpy(block, page_ + done_, kRow);
        done_ += kRow;
        return dst()->release(kRow);
    }

private:
    const unsigned char* page_ = nullptr;
    std::uint64_t size_ = 0;
    std::uint64_t done_ = 0;
};

// Takes the rows into the caller's page memory (what the memory sink does).
class PageSink : public KEL_AnalyzeEngine {
public:
    using KEL_AnalyzeEngine::KEL_AnalyzeEngine;
    // The page memory belongs to the caller and needs room for everything the chain delivers,
    // since execute has no bound of its own.
    bool setup(const KEL_Header* header, KEL_SrcBuffer* src, unsigned char* page) {
        page_ = page;
        return initiate(header, src);
    }
    bool execute() override {
        unsigned long n = 0;
        // The bytes go straight to the running offset in the page. The offset then moves by the n
        // that get reports, so the sink doesn't rely on blocks being one row long.
        if (!src()->get(page_ + done_, &n)) {
            return false;
        }
        done_ += n;
        return src()->release();
    }

private:
    unsigned char* page_ = nullptr;
    std::uint64_t done_ = 0;
};

// Both methods follow one pattern: get the buffer, let build run the engine's setup on it, then
// register the engine with the buffers it uses. The source has no reader and the sink has no
// writer, hence the null arguments.
class BenchOps : public KEL_EngineCreator {
public:
    using KEL_EngineCreator::KEL_EngineCreator;
    KEL_Engine* source(const KEL_Header& header, const unsigned char* page, std::uint64_t size) {
        KEL_DstBuffer* dst = manager().dst_buffer();
        auto* e =
            build<PageSource>([&](PageSource& s) { return s.setup(header, dst, page, size); });
        return add_engine(e, nullptr, dst);
    }
    KEL_Engine* sink(KEL_Engine* previous, unsigned char* page) {
        // previous is dereferenced at once and must not be null.
        KEL_SrcBuffer* reader = previous->src_buffer();
        auto* e =
            build<PageSink>([&](PageSink& s) { return s.setup(previous->header(), reader, page); });
        return add_engine(e, reader, nullptr);
    }
};

// One input and an output for each of up to two readers, shared by the benchmarks. At full size
// the three buffers take about 1.3 GB, so they are built once, on first use.
struct Pages {
    std::vector<unsigned char> in;
    std::vector<unsigned char> out[2];
    static Pages& get() {
        static Pages pages = [] {
            Pages p;
            const std::size_t size = kRow * kHeight;
            p.in.resize(size);
            std::uint32_t s = 7;
            for (auto& b : p.in) {
                // The unsigned arithmetic wraps modulo 2^32. The top byte is used because the low
                // bits of such a generator repeat after short periods.
                s = s * 1664525u + 1013904223u;
                b = static_cast<unsigned char>(s >> 24);
            }
            // Filling the outputs touches their memory now, so first-touch page faults don't land
            // in a timed copy.
            p.out[0].assign(size, 0);
            p.out[1].assign(size, 0);
            return p;
        }();
        return pages;
    }
};

// Seconds of one memcpy of the page, best of a few, taken once for the ratios.
double memcpy_seconds() {
    static const double seconds = [] {
        Pages& p = Pages::get();
        double best = 1e9;
        for (int i = 0; i < 5; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            std::memcpy(p.out[0].data(), p.in.data(), p.in.size());
            // Makes the compiler treat the copied bytes as used, so the copy can't be dropped.
            benchmark::ClobberMemory();
            best = std::min(
                best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        return best;
    }();
    return seconds;
}

void BM_Memcpy(benchmark::State& state) {
    Pages& p = Pages::get();
    for (auto _ : state) {
        std::memcpy(p.out[0].data(), p.in.data(), p.in.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.in.size()));
}

// Arguments: pass-through engines, readers, page height.
void BM_Chain(benchmark::State& state) {
    const int links = static_cast<int>(state.range(0));
    const int readers = static_cast<int>(state.range(1));
    const std::uint64_t height = static_cast<std::uint64_t>(state.range(2));
    Pages& p = Pages::get();
    const std::uint64_t size = kRow * height;
    // The full-page copy time is scaled by height: for 1404 of 14040 rows the reference is a tenth
    // of it.
    const double reference = memcpy_seconds() * static_cast<double>(height) / kHeight;
    double total = 0;
    Job job;
    for (auto _ : state) {
        state.PauseTiming();
        Held::peak = Held::bytes;
        // The job outlives the iterations, so the baseline is taken afresh each time and memory it
        // already holds isn't charged to this chain.
        const unsigned long before = Held::bytes;
        KEL_Header header(job);
        header.width = kWidth;
        header.height = height;
        header.bits = 8;
        header.channels = kChannels;
        header.color_type(KEL_ColorType::s_rgb());
        BenchOps ops(job);
        KEL_Nop* nop = KEL_Nop::create(job);
        KEL_Engine* last = ops.source(header, p.in.data(), size);
        // Each pass-through engine reads from the one before it; a null engine ends the building
        // early and is reported below.
        for (int i = 0; i < links && last != nullptr; ++i) {
            last = nop->engine(last->header(), last->src_buffer());
        }
        KEL_Engine* sinks[2] = {};
        if (last != nullptr && readers == 1) {
            sinks[0] = ops.sink(last, p.out[0].data());
        } else if (last != nullptr) {
            // With two readers the chain's end is split, and each branch gets its own sink and
            // output page.
            KEL_Vector<KEL_Engine*> branches = last->branch(2);
            for (unsigned i = 0; i < branches.size(); ++i) {
                sinks[i] = ops.sink(branches[i], p.out[i].data());
            }
        }
        // The nop object is needed only while building; it is destroyed before the check so that
        // the failure path releases it too.
        nop->destroy();
        if (sinks[readers - 1] == nullptr) {
            state.SkipWithError("chain could not be built");
            break;
        }
        state.ResumeTiming();
        // This separate clock covers only the run loop and feeds x_memcpy.
        const auto t0 = std::chrono::steady_clock::now();
        for (bool more = true; more;) {
            more = false;
            for (int i = 0; i < readers; ++i) {
                // execute stands left of the || so that each sink is called in every round; the
                // other way round, a true more would skip the second reader. The readers thus take
                // turns, and a finished sink may be called again until the other one ends too.
                more = sinks[i]->execute() || more;
            }
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        const bool ok =
            job.clear() && std::memcmp(p.out[readers - 1].data(), p.in.data(), size) == 0;
        state.counters["peak_bytes"] = static_cast<double>(Held::peak - before);
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("chain failed or lost bytes");
            break;
        }
    }
    // Each reader delivers the whole page, so two readers count the bytes twice.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size * readers));
    if (state.iterations() > 0) {
        // Mean run time over the time of one page copy: 0.2 s against 0.1 s gives 2. With two
        // readers the reference is still a single copy.
        state.counters["x_memcpy"] = total / static_cast<double>(state.iterations()) / reference;
    }
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
// The product gives six runs at full height. The seventh has one link, one reader and a tenth of
// the rows; its peak_bytes beside the full-height run shows whether memory grows with the page.
BENCHMARK(BM_Chain)
    ->ArgNames({"links", "readers", "rows"})
    ->ArgsProduct({{1, 4, 16}, {1, 2}, {static_cast<long>(kHeight)}})
    ->Args({1, 1, static_cast<long>(kHeight / 10)})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
