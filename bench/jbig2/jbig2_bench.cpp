// The JBIG2 decoder's lower half (its upper half in jbig2_pages_bench.cpp): generic regions (A4
// text-like and dithered pages at 300 and 600 dpi, coded by the test encoder) of every template
// with its AT pixels at their nominal places and elsewhere, timed beside libjbig2dec in embedded
// mode on the same bytes in one row (ours_ms, jbig2dec_ms, ratio); MMR beside libtiff's G4
// decode; the combination copy beside a per-pixel loop; an allocate/free pair with 1,000 and
// 100,000 live blocks. MFP_BENCH_SMALL=1 cuts every page to 128 rows.

#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "bench/common/bench_paired.h"
#include "bench/common/bench_pixelrate.h"
#include "bench/common/bench_size.h"
#include "bench/jbig2/jbig2_pages_bench.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_generic.h"
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_memory.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_g4.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_reference_copy.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_test_encoder.h"

namespace {

using qvccitt_testing::BitPage;
using Bytes = std::vector<std::uint8_t>;

using bench::small_run;

BitPage a4_page(std::uint32_t dpi, bool dithered) {
    const std::uint32_t width = dpi == 300 ? 2480 : 4960;
    const std::uint32_t height = small_run() ? 128 : (dpi == 300 ? 3508 : 7016);
    return dithered ? qvccitt_testing::dithered_page(width, height)
                    : qvccitt_testing::text_page(width, height, dpi);
}

// How a region is coded: MMR, or arithmetic with a template, TPGDON and AT pixels.
struct Kind {
    const char* name;
    bool mmr;
    std::uint32_t gb_template;
    bool tpgdon;
    bool nominal;
};

// AT pixels away from the nominal places: the first one moved one column right.
Jbf2At other_at(std::uint32_t gb_template) {
    Jbf2At at = jbf2_nominal_at(gb_template);
    ++at[0];
    return at;
}

struct Coded {
    BitPage page;
    Bytes region;  // generic region segment data
    Bytes stream;  // the embedded page stream
};

Coded code(std::uint32_t dpi, bool dithered, const Kind& kind) {
    Coded c{a4_page(dpi, dithered), {}, {}};
    const std::uint32_t t = kind.gb_template;
    const Jbf2At at = kind.nominal ? jbf2_nominal_at(t) : other_at(t);
    const Bytes coded =
        kind.mmr ? jbf2_g4_strip(c.page) : jbf2_encode_generic(c.page, t, kind.tpgdon, at);
    c.region =
        jbf2_generic_region_data(c.page.width, c.page.height, t, kind.tpgdon, kind.mmr, at, coded);
    c.stream = jbf2_generic_page_stream(c.page.width, c.page.height, c.region);
    return c;
}

// A region coded at its row's first run and kept for the rest (a deque keeps its elements in
// place), so that only the rows asked for pay for their coding.
struct LazyRegion {
    std::uint32_t dpi;
    bool dithered;
    Kind kind;
    std::optional<Coded> coded;

    const Coded& get() {
        if (!coded) {
            coded = code(dpi, dithered, kind);
        }
        return *coded;
    }
};

bool decode_ours(const Coded& c) {
    JBF2Error error = 0;
    JBF2IoBuffer* source =
        jbf2_io_buffer_new(&error, c.region.data(), static_cast<std::uint32_t>(c.region.size()));
    JBF2Io* io = jbf2_io_new(&error);
    jbf2_io_set_read_callback(io, jbf2_io_read_buffer_callback, source);
    JBF2Generic* generic = jbf2_generic_new(&error);
    jbf2_generic_read_header(generic, io);
    jbf2_generic_read_data(generic, static_cast<std::uint32_t>(c.region.size()), io);
    benchmark::DoNotOptimize(jbf2_bitmap_line(jbf2_generic_get_bitmap(generic), 0));
    jbf2_generic_free(generic);
    jbf2_io_free(io);
    jbf2_io_buffer_free(source);
    return error == 0;
}

// Ours and libjbig2dec on the same region in every iteration, by thread CPU time.
void decode_paired(benchmark::State& state, LazyRegion& region) {
    const Coded& c = region.get();
    bench::PairedTimes times("ours", "jbig2dec");
    for (auto _ : state) {
        bool decoded = false;
        const double ours = bench::cpuSeconds([&] { decoded = decode_ours(c); });
        bool reference = false;
        const double theirs =
            bench::cpuSeconds([&] { reference = jbig2dec_decode_once({}, c.stream); });
        if (!decoded || !reference) {
            state.SkipWithError("decoding failed");
        }
        times.add(state, ours, theirs);
    }
    times.report(state);
    bench::count_pixels(state, c.page.width, c.page.height);
}

// libtiff's G4 decode of the same page from a TIFF file opened once.
void decode_libtiff(benchmark::State& state, LazyRegion& region) {
    const Coded& c = region.get();
    char path[] = "/tmp/jbig2_bench_XXXXXX";
    const int fd = mkstemp(path);
    close(fd);
    jbf2_write_g4_tiff(path, c.page, false);
    TIFF* tiff = TIFFOpen(path, "r");
    std::vector<std::uint8_t> rows(c.page.rows.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            TIFFReadEncodedStrip(tiff, 0, rows.data(), static_cast<tmsize_t>(rows.size())));
    }
    TIFFClose(tiff);
    unlink(path);
    bench::count_pixels(state, c.page.width, c.page.height);
}

void register_regions() {
    const Kind kinds[] = {
        {"t0_tpgdon", false, 0, true, true},     {"t0_nominal", false, 0, false, true},
        {"t0_other_at", false, 0, false, false}, {"t1_nominal", false, 1, false, true},
        {"t1_other_at", false, 1, false, false}, {"t2_nominal", false, 2, false, true},
        {"t2_other_at", false, 2, false, false}, {"t3_nominal", false, 3, false, true},
        {"t3_other_at", false, 3, false, false}, {"mmr", true, 0, false, true}};
    for (const std::uint32_t dpi : {300U, 600U}) {
        for (const bool dithered : {false, true}) {
            for (const Kind& k : kinds) {
                static std::deque<LazyRegion> kept;
                LazyRegion* region = &kept.emplace_back(LazyRegion{dpi, dithered, k, {}});
                const std::string name = std::string(k.name) + "/" + std::to_string(dpi) +
                                         (dithered ? "/dithered" : "/text");
                benchmark::RegisterBenchmark(
                    ("Generic/" + name).c_str(),
                    [region](benchmark::State& s) { decode_paired(s, *region); })
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
                if (k.mmr) {
                    benchmark::RegisterBenchmark(
                        ("Generic/libtiff/" + name).c_str(),
                        [region](benchmark::State& s) { decode_libtiff(s, *region); })
                        ->Unit(benchmark::kMillisecond);
                }
            }
        }
    }
}

// Copy: range(0) operator, range(1) width, range(2) 1 = unaligned.
template <bool Reference>
void copy_bench(benchmark::State& state) {
    JBF2Error error = 0;
    const auto width = static_cast<std::uint32_t>(state.range(1));
    JBF2Bitmap* source = jbf2_bitmap_new_with(&error, width, 16, 0, 0, 0);
    JBF2Bitmap* page = jbf2_bitmap_new_with(&error, width + 16, 16, 0, 0, 0);
    jbf2_bitmap_fill(source, 1);
    const std::int64_t dx = state.range(2) != 0 ? 3 : 8;
    const auto op = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        if (Reference) {
            jbf2_reference_copy(page, source, 0, 0, width, 16, dx, 0, op);
        } else {
            jbf2_bitmap_copy(page, source, 0, 0, width, 16, dx, 0, op);
        }
        benchmark::ClobberMemory();
    }
    jbf2_bitmap_free(source);
    jbf2_bitmap_free(page);
    bench::count_pixels(state, width, 16);
}

void copy_args(benchmark::internal::Benchmark* b) {
    for (int op = 0; op <= 4; ++op) {
        for (const int width : {8, 100, 4960}) {
            for (const int unaligned : {0, 1}) {
                b->Args({op, width, unaligned});
            }
        }
    }
}

BENCHMARK(copy_bench<false>)->Name("Copy/ours")->Apply(copy_args);
BENCHMARK(copy_bench<true>)->Name("Copy/pixel_loop")->Apply(copy_args);

// An allocate/free pair while range(0) blocks are live.
void accounting_bench(benchmark::State& state) {
    JBF2Error error = 0;
    std::vector<void*> live;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        live.push_back(jbf2_malloc(&error, 16 + i % 64));
    }
    for (auto _ : state) {
        void* block = jbf2_malloc(&error, 48);
        benchmark::DoNotOptimize(block);
        jbf2_free(block);
    }
    for (void* block : live) {
        jbf2_free(block);
    }
}

BENCHMARK(accounting_bench)->Name("Accounting/pair")->Arg(1000)->Arg(100000);

}  // namespace

int main(int argc, char** argv) {
    register_regions();
    register_jbig2_pages();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
