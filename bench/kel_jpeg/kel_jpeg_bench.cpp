// The codec benchmark's pages through the library: memory source -> KEL_EncodeJPEG -> memory
// sink, memory source -> KEL_WriteJFIF -> byte-array storage, and a memory storage ->
// KEL_ReadJFIF (full size, 1/2, 1/4, 1/8) -> memory sink, beside the bare codec on the same data
// and libjpeg-turbo without SIMD (fast integer DCT, chroma by replication); the encodes also
// beside libjpeg-turbo with its SIMD code, run in a child process (libjpeg-turbo reads
// JSIMD_FORCENONE once, at its first use). Ends with a table of Mpixel/s and ratios, and the
// chains' peak memory for the page and for a tenth of it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/common/bench_chain.h"
#include "bench/common/bench_nosimd.h"
#include "bench/common/bench_ratereporter.h"
#include "bench/common/bench_size.h"
#include "bench/common/kel_peakmemory.h"
#include "kel/src/core/jfif/public/kel_readjfif.h"
#include "kel/src/core/jfif/public/kel_writejfif.h"
#include "kel/src/core/jpeg/public/kel_encodejpeg.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/qvjpeg/public/qvjpeg.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_decode_helper.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_encode_helper.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_libjpeg_oracle.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"
#include "kel/src/framework/io/public/kel_bytearrayoutputstorage.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Ratio = kel::KEL_DecodeJPEGOption::ScaleRatio;
constexpr int kQuality = 75;
// Elsewhere 256 / ratio serves as the scale denominator and as part of the benchmark name, so half
// has to be 128 to give 2 and "read_1_2".
constexpr Ratio kRatios[] = {Ratio::full, Ratio::half, Ratio::quarter, Ratio::eighth};
constexpr const char* kSimdChildFlag = "--turbo-simd-child";

struct Page {
    // Must not contain white space and must stay below 160 characters, because the SIMD child's
    // output is parsed as a word followed by a number.
    std::string name;
    std::uint32_t width, height, channels, sampling;
    // Rows follow each other without padding, width * channels bytes each, so the first rows of a
    // page are simply a prefix of this buffer.
    Bytes pixels;
    // The codec's own JFIF stream of the pixels, which every decoder reads, and of their first
    // tenth.
    Bytes stream;
    Bytes tenth_stream;
    // Counts pixels, not samples: 2480 x 3508 gives 8.70 whether the page has one channel or
    // three.
    double megapixels() const { return static_cast<double>(width) * height / 1e6; }
};

qvjpeg_testing::EncodeParams params_of(const Page& page, std::uint32_t height) {
    qvjpeg_testing::EncodeParams p;
    p.width = page.width;
    p.height = height;
    p.channels = page.channels;
    p.sampling = page.sampling;
    p.quality = kQuality;
    return p;
}

// A small run shrinks the A4 300 dpi pages to 62 x 16 and the 600 dpi page to 124 x 16. The names
// stay the same, so the tables and the child's lines still match.
std::vector<Page> make_pages(bool small) {
    struct Shape {
        const char* name;
        std::uint32_t width, height, channels, sampling;
    } const shapes[] = {{"ycc422_a4_300dpi", 2480, 3508, 3, 0x211111},
                        {"ycc420_a4_300dpi", 2480, 3508, 3, 0x221111},
                        {"gray_a4_600dpi", 4960, 7016, 1, 0x111111}};
    std::vector<Page> pages;
    for (const Shape& s : shapes) {
        Page p{s.name,
               small ? s.width / 40 : s.width,
               small ? 16 : s.height,
               s.channels,
               s.sampling,
               {},
               {},
               {}};
        p.pixels = qvjpeg_testing::photo_like(p.width, p.height, p.channels, 3);
        qvjpeg_testing::EncodeParams params = params_of(p, p.height);
        params.jfif_dpi = 300;
        p.stream = qvjpeg_testing::encode_image(p.pixels, params).bytes;
        // The same pixel buffer is encoded again with fewer rows: 3508 becomes 350. At the small
        // height of 16 the tenth is 1, and max() keeps lower heights from reaching 0.
        params.height = std::max(1u, p.height / 10);
        p.tenth_stream = qvjpeg_testing::encode_image(p.pixels, params).bytes;
        pages.push_back(std::move(p));
    }
    return pages;
}

using Scratch = bench::ScratchSink;

// Runs the chain ending in last into the scratch sink; the bytes written, 0 after an error.
unsigned long drain(kel::KEL_Manager& job, kel::KEL_Engine* last, Scratch& scratch) {
    const unsigned long written = bench::drain_to_scratch(job, last, scratch);
    // A chain that breaks off may have written some bytes already, so the count is dropped if the
    // job's status carries the error bits. Callers can then treat 0 as the one sign of failure.
    return (job.status().ext_code() & kel::KEL_ERROR) == 0 ? written : 0;
}

// The first `height` rows of the page as the library's raw source.
kel::KEL_Engine* page_source(kel::KEL_Manager& job, const Page& page, std::uint32_t height) {
    kel::KEL_Header header(job);
    header.width = page.width;
    header.height = height;
    header.bits = 8;
    header.channels = static_cast<std::uint16_t>(page.channels);
    // Three-channel pixels are declared as YCbCr, not RGB, and everything else as gray.
    header.color_type(page.channels == 3 ? kel::KEL_ColorType::ycbcr()
                                         : kel::KEL_ColorType::gray());
    // The braces widen the first factor so that the whole product is computed in 64 bits. A full
    // 2480 x 3508 page with three channels comes to 26,099,520 bytes.
    return kel::KEL_ReadByteArray(job).engine(
        header, page.pixels.data(), std::uint64_t{page.width} * page.channels * height, nullptr);
}

unsigned long encode_chain(const Page& page, std::uint32_t height, Scratch& scratch) {
    bench::Job job;
    kel::KEL_Engine* source = page_source(job, page, height);
    const kel::KEL_EncodeJPEGOption option(job, kQuality, page.sampling, 0, false);
    return drain(job, source == nullptr ? nullptr : kel::KEL_EncodeJPEG(job, option).engine(source),
                 scratch);
}

// The JFIF writer into a storage over out; the bytes it wrote, 0 after an error.
long long write_jfif_chain(const Page& page, std::uint32_t height, Bytes& out) {
    bench::Job job;
    kel::KEL_Engine* source = page_source(job, page, height);
    kel::KEL_ByteArrayOutputStorage* storage = kel::KEL_ByteArrayOutputStorage::create(
        job, out.data(), static_cast<long long>(out.size()));
    const kel::KEL_WriteJFIFOption option(kQuality, page.sampling, 300, 300);
    // If either end could not be created there is no writer: the loop below is skipped and the
    // function goes straight to cleanup and the status check.
    kel::KEL_Engine* writer = source == nullptr || storage == nullptr
                                  ? nullptr
                                  : kel::KEL_WriteJFIF(job).engine(source, storage, option);
    // Each execute() call advances the writer, and false ends the loop, after success as well as
    // after an error; the job's status tells the two apart below.
    while (writer != nullptr && writer->execute()) {
    }
    // The position is the number of bytes written and has to be read before the storage is
    // destroyed.
    const long long written = storage == nullptr ? 0 : storage->position();
    kel::kel_destroy(storage);
    return (job.status().ext_code() & kel::KEL_ERROR) == 0 ? written : 0;
}

unsigned long read_chain(const Bytes& stream, Ratio ratio, Scratch& scratch) {
    bench::Job job;
    kel::KEL_ByteArrayInputStorage* storage = kel::KEL_ByteArrayInputStorage::create(
        job, stream.data(), static_cast<long long>(stream.size()));
    kel::KEL_Engine* decoder =
        storage == nullptr ? nullptr : kel::KEL_ReadJFIF(job).engine(storage, ratio);
    // This happens before drain() runs the decoder, so the chain depends on the decoder keeping
    // hold of what it needs from the storage. The write chain, by contrast, destroys its storage
    // after the run.
    kel::kel_destroy(storage);
    return drain(job, decoder, scratch);
}

// out serves purely as a success signal. The rate is based on the full page even for reduced
// reads, so a 1/8 decode is credited with all source pixels. The counter multiplies by the
// iterations and divides by the time: 8.7 Mpixel over 10 iterations in 0.5 s gives 174.
void rate(benchmark::State& state, const Page& page, std::uint64_t out) {
    if (out == 0) state.SkipWithError("failed");
    state.counters["Mpix/s"] =
        benchmark::Counter(page.megapixels(), benchmark::Counter::kIsIterationInvariantRate);
}

void encode_library(benchmark::State& state, const Page* page) {
    Scratch scratch;
    std::uint64_t out = 0;
    // Restarts the high-water mark at what is held now; otherwise the peak of an earlier benchmark
    // would show up in this one.
    bench::Held::peak = bench::Held::bytes;
    for (auto _ : state) out = encode_chain(*page, page->height, scratch);
    rate(state, *page, out);
    // The run over a tenth of the rows comes after the timing loop and so does not affect the
    // rate. Comparing the two peaks shows whether memory grows with the page height.
    bench::report_peaks(state,
                        [&] { encode_chain(*page, std::max(1u, page->height / 10), scratch); });
}

void write_jfif_library(benchmark::State& state, const Page* page) {
    // Allocated once, outside the loop, to keep it out of the timing. The extra 1 MiB leaves room
    // for headers and for tiny pages, where the file can be larger than the 2976 bytes of a 62 x
    // 16 colour page.
    Bytes out(page->pixels.size() + (1 << 20));
    std::uint64_t written = 0;
    bench::Held::peak = bench::Held::bytes;
    for (auto _ : state)
        written = static_cast<std::uint64_t>(write_jfif_chain(*page, page->height, out));
    rate(state, *page, written);
    bench::report_peaks(state,
                        [&] { write_jfif_chain(*page, std::max(1u, page->height / 10), out); });
}

// No job or engines are involved, so the gap to encode_library shows what the chain costs. The
// helper's result is built anew in each iteration and is part of the time.
void encode_codec(benchmark::State& state, const Page* page) {
    std::uint64_t out = 0;
    for (auto _ : state)
        out =
            qvjpeg_testing::encode_image(page->pixels, params_of(*page, page->height)).bytes.size();
    rate(state, *page, out);
}

void encode_libjpeg(benchmark::State& state, const Page* page) {
    std::uint64_t out = 0;
    for (auto _ : state) {
        out = qvjpeg_testing::libjpeg_encode(page->pixels, page->width, page->height,
                                             page->channels, page->sampling, kQuality, true)
                  .size();
    }
    rate(state, *page, out);
}

void read_library(benchmark::State& state, const Page* page, Ratio ratio) {
    Scratch scratch;
    std::uint64_t out = 0;
    bench::Held::peak = bench::Held::bytes;
    for (auto _ : state) out = read_chain(page->stream, ratio, scratch);
    rate(state, *page, out);
    // A compressed stream cannot be cut at a row boundary the way raw pixels can, hence the
    // separately encoded tenth.
    bench::report_peaks(state, [&] { read_chain(page->tenth_stream, ratio, scratch); });
}

void read_codec(benchmark::State& state, const Page* page, Ratio ratio) {
    qvjpeg_testing::DecodeOptions options;
    options.scale_denom = 256 / ratio;
    std::uint64_t out = 0;
    for (auto _ : state) out = qvjpeg_testing::decode_image(page->stream, options).pixels.size();
    rate(state, *page, out);
}

void read_libjpeg(benchmark::State& state, const Page* page, Ratio ratio) {
    qvjpeg_testing::OracleOptions options;
    // Same denominator as in read_codec, so both decoders produce the same reduction.
    options.scale_denom = 256 / ratio;
    std::uint64_t out = 0;
    for (auto _ : state) out = qvjpeg_testing::libjpeg_decode(page->stream, options).pixels.size();
    rate(state, *page, out);
}

// Child mode: the best of a few libjpeg-turbo encodes per page with its SIMD code, as
// "name Mpix/s" lines.
int run_simd_child(const std::vector<Page>& pages, bool small) {
    for (const Page& page : pages) {
        // Taking the shortest of three runs filters out disturbances by other processes; a small
        // run settles for one.
        const double best = bench::best_seconds(small ? 1 : 3, [&] {
            qvjpeg_testing::libjpeg_encode(page.pixels, page.width, page.height, page.channels,
                                           page.sampling, kQuality, true);
        });
        std::printf("%s %.3f\n", page.name.c_str(), page.megapixels() / best);
    }
    return 0;
}

// The child's lines, by page name; none when it could not run.
std::map<std::string, double> rates_with_simd() {
    std::map<std::string, double> rates;
    // The shell started by popen inherits the JSIMD_FORCENONE that main has set, so env has to
    // remove it. The path uses this process's id because /proc/self/exe would be resolved in the
    // new process and name env instead of the benchmark.
    const std::string command = std::string("env -u JSIMD_FORCENONE /proc/") +
                                std::to_string(getpid()) + "/exe " + kSimdChildFlag;
    FILE* child = popen(command.c_str(), "r");
    if (child == nullptr) return rates;
    // Room for the 159 characters the scan accepts plus the terminating zero; change both
    // together.
    char name[160];
    double value = 0;
    while (std::fscanf(child, "%159s %lf", name, &value) == 2) rates[name] = value;
    // Waits for the child to exit.
    pclose(child);
    return rates;
}

class RatioReporter : public bench::RateReporter {
public:
    RatioReporter(const std::vector<Page>& pages, std::map<std::string, double> simd)
        : RateReporter("Mpix/s"), pages_(pages), simd_(std::move(simd)) {}
    // The first table compares library, codec and scalar libjpeg-turbo for the encode and each
    // read scale. The second sets the codec and the JFIF writer against the child's SIMD rates,
    // for encodes alone.
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-28s %9s %9s %9s %12s %12s\n", "page (Mpix/s)", "library", "codec", "turbo",
                    "lib/codec", "codec/turbo");
        for (const Page& page : pages_) {
            line("encode/" + page.name);
            for (const Ratio ratio : kRatios) {
                line("read_1_" + std::to_string(256 / ratio) + "/" + page.name);
            }
        }
        std::printf("\n%-28s %9s %9s %11s %11s %12s\n", "encode (Mpix/s)", "codec", "jfif writer",
                    "turbo simd", "codec/simd", "writer/simd");
        for (const Page& page : pages_) {
            const std::string e = "encode/" + page.name;
            const double codec = exact_rate(e + "/codec"), writer = exact_rate(e + "/jfif_writer");
            // A page the child did not report gets rate 0, and its ratios are then printed as 0.
            const auto it = simd_.find(page.name);
            const double simd = it == simd_.end() ? 0 : it->second;
            std::printf("%-28s %9.1f %11.1f %11.1f %11.3f %12.3f\n", e.c_str(), codec, writer, simd,
                        simd > 0 ? codec / simd : 0, simd > 0 ? writer / simd : 0);
        }
    }

private:
    // The rate of the run of that very name, 0 when it did not run.
    double exact_rate(const std::string& name) const {
        // Needs the complete name, so the suffixes used here and in main must stay identical. A
        // run excluded by a filter is simply absent from the map.
        const auto it = rates().find(name);
        return it != rates().end() ? it->second : 0;
    }
    void line(const std::string& name) const {
        const double lib = exact_rate(name + "/library"), codec = exact_rate(name + "/codec"),
                     turbo = exact_rate(name + "/turbo");
        std::printf("%-28s %9.1f %9.1f %9.1f %12.3f %12.3f\n", name.c_str(), lib, codec, turbo,
                    codec > 0 ? lib / codec : 0, turbo > 0 ? codec / turbo : 0);
    }
    // Held by reference, so the vector passed in has to outlive the reporter; in main it is
    // declared first and is therefore destroyed last.
    const std::vector<Page>& pages_;
    std::map<std::string, double> simd_;
};

}  // namespace

int main(int argc, char** argv) {
    // The flag is recognised as the first argument and nowhere else, which is where
    // rates_with_simd puts it.
    const bool simd_child = argc > 1 && std::strcmp(argv[1], kSimdChildFlag) == 0;
    // libjpeg-turbo reads this once, at its first use.
    if (!simd_child) setenv("JSIMD_FORCENONE", "1", 1);
    // The registered benchmarks keep pointers to these elements. The vector must therefore not be
    // resized or moved before the runs are over, and const enforces that.
    const std::vector<Page> pages = make_pages(bench::small_run());
    // Leaves before any benchmark is registered, so the child prints nothing but its rate lines
    // and never starts a child of its own.
    if (simd_child) return run_simd_child(pages, bench::small_run());
    qvjpeg_init(nullptr, nullptr);
    for (const Page& page : pages) {
        const std::string e = "encode/" + page.name;
        // Arguments after the function are stored and handed to it on each call. The page goes in
        // as a pointer, which avoids copying its pixels.
        benchmark::RegisterBenchmark((e + "/library").c_str(), encode_library, &page)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((e + "/jfif_writer").c_str(), write_jfif_library, &page)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((e + "/codec").c_str(), encode_codec, &page)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((e + "/turbo").c_str(), encode_libjpeg, &page)
            ->Unit(benchmark::kMillisecond);
        for (const Ratio ratio : kRatios) {
            const std::string r = "read_1_" + std::to_string(256 / ratio) + "/" + page.name;
            benchmark::RegisterBenchmark((r + "/library").c_str(), read_library, &page, ratio)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((r + "/codec").c_str(), read_codec, &page, ratio)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((r + "/turbo").c_str(), read_libjpeg, &page, ratio)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    // The child runs to its end here, before the first benchmark starts, so the two processes do
    // not compete for the processor while timing.
    RatioReporter reporter(pages, rates_with_simd());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    qvjpeg_end(nullptr, nullptr);
    return 0;
}
