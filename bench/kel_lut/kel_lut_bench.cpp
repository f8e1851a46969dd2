// The LUT step of the scan road: memory source -> KEL_Lut -> memory sink over an A4 300 dpi RGB
// page (shared and per-channel tables) and a 600 dpi 16-bit gray page (into 8 and 16 bits),
// beside cv::LUT on the same buffer (one thread), a pass-through chain and a memcpy of the
// output size. Reports the throughput ratio to cv::LUT and the most memory the job held.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <opencv2/core.hpp>
#include <vector>

#include "bench/common/bench_timedchain.h"
#include "kel/src/core/lut/public/kel_lut.h"
#include "kel/src/core/memory/public/kel_writememory.h"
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

Page make_page(std::uint64_t width, std::uint64_t height, std::uint16_t bits,
               std::uint16_t channels) {
    return bench::random_page(width, height, bits, channels, 22);
}

Page& rgb_page() {
    static Page page = make_page(2480, 3508, 8, 3);
    return page;
}

Page& gray16_page() {
    static Page page = make_page(4960, 7016, 16, 1);
    return page;
}

// A tone curve of 2^source_bits entries into out_bits, once per channel.
std::vector<unsigned char> tone_table(unsigned source_bits, unsigned out_bits, unsigned channels) {
    const std::size_t entries = std::size_t{1} << source_bits;
    const double top = std::ldexp(1.0, static_cast<int>(out_bits)) - 1;
    std::vector<unsigned char> bytes(entries * channels * out_bits / 8);
    for (unsigned c = 0; c < channels; ++c) {
        const double gamma = 0.45 + 0.1 * c;
        for (std::size_t k = 0; k < entries; ++k) {
            const double v = top * std::pow(static_cast<double>(k) / (entries - 1), gamma);
            const auto entry = static_cast<std::uint16_t>(v + 0.5);
            std::memcpy(bytes.data() + (c * entries + k) * out_bits / 8, &entry, out_bits / 8);
        }
    }
    return bytes;
}

// One run of source -> (LUT or pass-through) -> sink over the first rows of page.
bench::ChainRun run_chain(const Page& page, std::uint64_t rows,
                          const std::vector<unsigned char>* table, unsigned out_bits,
                          unsigned tables, std::vector<unsigned char>& out) {
    bench::TimedChain chain;
    Job& job = chain.job();
    KEL_Header header(job);
    KEL_Engine* last =
        bench::page_source(job, header, page, rows,
                           page.channels == 3 ? KEL_ColorType::s_rgb() : KEL_ColorType::gray());
    if (last != nullptr && table != nullptr) {
        KEL_LutData lut(job);
        lut.bits = static_cast<std::uint16_t>(out_bits);
        lut.channels = static_cast<std::uint16_t>(tables);
        lut.entries = 1u << page.bits;
        lut.value(table->data(), static_cast<unsigned>(table->size()));
        last = KEL_Lut(job).engine(last, lut, nullptr);
    } else if (last != nullptr) {
        last = KEL_Nop(job).engine(last->header(), last->src_buffer());
    }
    const std::uint64_t out_size = page.width * page.channels * out_bits / 8 * rows;
    KEL_Engine* sink = last != nullptr ? KEL_WriteMemory(job).engine(last, out.data(), out_size,
                                                                     nullptr, {}, nullptr)
                                       : nullptr;
    return chain.run(sink);
}

// cv::LUT over the RGB page, as the library's tables would be laid out for it.
cv::Mat cv_table(const std::vector<unsigned char>& table, unsigned tables) {
    cv::Mat lut(1, 256, CV_MAKETYPE(CV_8U, static_cast<int>(tables)));
    for (unsigned k = 0; k < 256; ++k) {
        for (unsigned c = 0; c < tables; ++c) {
            lut.data[k * tables + c] = table[c * 256 + k];
        }
    }
    return lut;
}

double cv_lut_seconds(unsigned tables, cv::Mat& dst) {
    const Page& page = rgb_page();
    cv::setNumThreads(1);
    cv::Mat src(static_cast<int>(page.height), static_cast<int>(page.width), CV_8UC3,
                const_cast<unsigned char*>(page.samples.data()));
    const cv::Mat lut = cv_table(tone_table(8, 8, tables), tables);
    return bench::wall_seconds([&] { cv::LUT(src, lut, dst); });
}

// One measured iteration of run_chain: its time (0 and the benchmark stopped on failure).
double measured_run(benchmark::State& state, const Page& page, std::uint64_t rows,
                    const std::vector<unsigned char>* table, unsigned out_bits, unsigned tables,
                    std::vector<unsigned char>& out) {
    const bench::ChainRun r = run_chain(page, rows, table, out_bits, tables, out);
    if (!r.ok) {
        state.SkipWithError("chain failed");
        return 0;
    }
    state.SetIterationTime(r.seconds);
    if (table != nullptr) {
        state.counters["peak_bytes"] = static_cast<double>(r.peak);
    }
    return r.seconds;
}

void BM_CvLutRgb8(benchmark::State& state) {
    const auto tables = static_cast<unsigned>(state.range(0));
    cv::Mat dst;
    for (auto _ : state) {
        state.SetIterationTime(cv_lut_seconds(tables, dst));
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * rgb_page().samples.size()));
}

// Arguments: tables (1 shared, 3 per channel), rows of the page.
void BM_LutRgb8(benchmark::State& state) {
    const auto tables = static_cast<unsigned>(state.range(0));
    const auto rows = static_cast<std::uint64_t>(state.range(1));
    const Page& page = rgb_page();
    const std::vector<unsigned char> table = tone_table(8, 8, tables);
    std::vector<unsigned char> out(page.samples.size());
    cv::Mat expected;
    double total = 0;
    double cv_total = 0;
    for (auto _ : state) {
        const double seconds = measured_run(state, page, rows, &table, 8, tables, out);
        if (seconds == 0) {
            break;
        }
        total += seconds;
        // cv::LUT under the same conditions, outside the measured time.
        cv_total += cv_lut_seconds(tables, expected);
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * page.row_bytes() * rows));
    if (state.iterations() > 0 && rows == page.height) {
        if (std::memcmp(expected.data, out.data(), out.size()) != 0) {
            state.SkipWithError("output differs from cv::LUT");
        }
        // Above 1: the chain moves more bytes per second than cv::LUT alone.
        state.counters["x_cv_lut"] = cv_total / total;
    }
}

// Arguments: output bits (8 or 16), rows of the page.
void BM_LutGray16(benchmark::State& state) {
    const auto out_bits = static_cast<unsigned>(state.range(0));
    const auto rows = static_cast<std::uint64_t>(state.range(1));
    const Page& page = gray16_page();
    const std::vector<unsigned char> table = tone_table(16, out_bits, 1);
    std::vector<unsigned char> out(page.width * page.height * out_bits / 8);
    for (auto _ : state) {
        if (measured_run(state, page, rows, &table, out_bits, 1, out) == 0) {
            break;
        }
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * page.row_bytes() * rows));
}

// The framework alone: the same chain with a pass-through engine. Argument: 0 RGB, 1 gray 16.
void BM_PassThrough(benchmark::State& state) {
    const Page& page = state.range(0) == 0 ? rgb_page() : gray16_page();
    std::vector<unsigned char> out(page.samples.size());
    for (auto _ : state) {
        if (measured_run(state, page, page.height, nullptr, page.bits, 0, out) == 0) {
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.samples.size()));
}

// A memcpy of the output size. Arguments: 0 RGB, 1 gray 16; output bytes per sample.
void BM_MemcpyOutput(benchmark::State& state) {
    const Page& page = state.range(0) == 0 ? rgb_page() : gray16_page();
    const std::size_t size = page.width * page.height * page.channels * state.range(1);
    std::vector<unsigned char> from(size, 1), to(size);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), size);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

const long rgb_rows = static_cast<long>(rgb_page().height);
const long gray_rows = static_cast<long>(gray16_page().height);

BENCHMARK(BM_LutRgb8)
    ->ArgNames({"tables", "rows"})
    ->Args({1, rgb_rows})
    ->Args({3, rgb_rows})
    ->Args({3, rgb_rows / 10})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CvLutRgb8)
    ->ArgName("tables")
    ->Arg(1)
    ->Arg(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LutGray16)
    ->ArgNames({"out_bits", "rows"})
    ->Args({8, gray_rows})
    ->Args({16, gray_rows})
    ->Args({16, gray_rows / 10})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassThrough)
    ->ArgName("gray16")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyOutput)
    ->ArgNames({"gray16", "bytes"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
