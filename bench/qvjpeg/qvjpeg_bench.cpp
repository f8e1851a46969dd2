// Baseline JPEG encoding from memory to memory at quality 75, one thread: the codec beside
// libjpeg-turbo (fast integer DCT, same quality and sampling) with its SIMD code, and without
// it in a child process (libjpeg-turbo reads JSIMD_FORCENONE once per thread, at first use).
// Ends with a table of Mpixel/s and the ratios.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/bench_nosimd.h"
#include "bench/common/bench_ratereporter.h"
#include "bench/common/bench_size.h"
#include "bench/qvjpeg/qvjpeg_lossless_bench.h"
#include "kel/src/core/qvjpeg/public/qvjpeg.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_encode_helper.h"

namespace {

constexpr int kQuality = 75;
// Used at both ends: rates_without_simd gets it for the child process, and main looks for it in
// argv[1].
constexpr const char* kChildFlag = "--libjpeg-child";

using bench::small_run;

struct Page {
    std::string name;
    // sampling packs the factors into hex digits, with the luma's horizontal and vertical factors
    // on top: 0x221111 gives 2 and 2, 0x211111 gives 2 and 1.
    std::uint32_t width, height, channels, sampling;
    std::vector<std::uint8_t> pixels;
    // Counts pixels and not samples, so a three-channel page and a gray one of the same size give
    // the same figure: 2480 x 3508 is about 8.7.
    double megapixels() const { return static_cast<double>(width) * height / 1e6; }
};

std::vector<Page> make_pages(bool small) {
    struct Shape {
        const char* name;
        std::uint32_t width, height, channels, sampling;
    } const shapes[] = {{"ycc422_a4_300dpi", 2480, 3508, 3, 0x211111},
                        {"ycc420_a4_300dpi", 2480, 3508, 3, 0x221111},
                        {"gray_a4_600dpi", 4960, 7016, 1, 0x111111}};
    std::vector<Page> pages;
    for (const Shape& s : shapes) {
        Page p{
            s.name, small ? s.width / 40 : s.width, small ? 16 : s.height, s.channels, s.sampling,
            {}};
        p.pixels = qvjpeg_testing::photo_like(p.width, p.height, p.channels, 3);
        pages.push_back(std::move(p));
    }
    return pages;
}

// A held buffer written through plain functions, as the image library's storages do.
struct FixedSink {
    // The buffer keeps its size during encoding; position is both the write offset and, at the
    // end, the size of the stream.
    std::vector<std::uint8_t> buffer;
    std::uint64_t position = 0;
};

int sink_put(void* user, int byte) {
    auto* s = static_cast<FixedSink*>(user);
    // A full buffer is reported as 0 instead of growing, and the byte is dropped.
    if (s->position >= s->buffer.size()) return 0;
    s->buffer[s->position++] = static_cast<std::uint8_t>(byte);
    return 1;
}

std::int64_t sink_write(void* user, const void* data, std::uint64_t n) {
    auto* s = static_cast<FixedSink*>(user);
    // Writes what still fits and returns that count: with 8 of 10 bytes used, a request for 5
    // stores 2 and returns 2, from which the caller can tell that room ran out.
    const std::uint64_t count = std::min<std::uint64_t>(n, s->buffer.size() - s->position);
    std::memcpy(s->buffer.data() + s->position, data, count);
    s->position += count;
    return static_cast<std::int64_t>(count);
}

std::int64_t sink_tell(void* user) {
    return static_cast<std::int64_t>(static_cast<FixedSink*>(user)->position);
}

std::int64_t sink_seek(void* user, std::int64_t position) {
    static_cast<FixedSink*>(user)->position = static_cast<std::uint64_t>(position);
    return 0;
}

std::uint64_t encode_qvjpeg(const Page& page, FixedSink* sink) {
    // Rewinding lets every iteration reuse the same buffer, with no allocation in the measured
    // time.
    sink->position = 0;
    const qvjpeg_write_funcs funcs{sink_put, sink_write, sink_tell, sink_seek, nullptr};
    qvjpeg_info* info = qvjpegenc_create_for_writefuncs(&funcs, nullptr, sink, nullptr);
    // Bytes per row, worked out in 64 bits: 2480 x 3 = 7440.
    const std::uint64_t row = std::uint64_t{page.width} * page.channels;
    int r =
        qvjpegenc_init(info, page.width, page.height, page.channels, 8, page.sampling, kQuality);
    // Each step runs only if the one before returned 1, so the first failure also stops the row
    // loop.
    if (r == 1) r = qvjpegenc_start(info, nullptr, nullptr);
    for (std::uint32_t y = 0; r == 1 && y < page.height; ++y)
        r = qvjpegenc_process(info, page.pixels.data() + y * row, row);
    // Called whatever happened before, so info is ended on failure too. Size 0 tells the caller
    // that a step or the ending itself failed.
    const int ended = qvjpegenc_end(info);
    return r == 1 && ended == 1 ? sink->position : 0;
}

std::uint64_t encode_libjpeg(const Page& page, std::vector<std::uint8_t>* out) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = out->data();
    unsigned long size = out->size();
    // libjpeg writes into the caller's buffer and switches to one of its own only if that is too
    // small; buffer and size are updated through these pointers.
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = page.width;
    c.image_height = page.height;
    c.input_components = static_cast<int>(page.channels);
    // The pixels are taken as YCbCr already, so no colour conversion is timed.
    c.in_color_space = page.channels == 3 ? JCS_YCbCr : JCS_GRAYSCALE;
    // Needs in_color_space to be set, and resets quality, DCT method and sampling, so those have
    // to follow it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, kQuality, TRUE);
    c.dct_method = JDCT_IFAST;
    if (page.channels == 3) {
        // Only the luma factors are set; the defaults leave both chroma components at 1 x 1.
        c.comp_info[0].h_samp_factor = static_cast<int>((page.sampling >> 20) & 0xF);
        c.comp_info[0].v_samp_factor = static_cast<int>((page.sampling >> 16) & 0xF);
    }
    jpeg_start_compress(&c, TRUE);
    const std::size_t row = std::size_t{page.width} * page.channels;
    while (c.next_scanline < page.height) {
        JSAMPROW p = const_cast<JSAMPROW>(page.pixels.data() + row * c.next_scanline);
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    const std::uint64_t written = size;
    // Differs only if libjpeg had to allocate a larger buffer, which then belongs to the caller.
    if (buffer != out->data()) std::free(buffer);
    jpeg_destroy_compress(&c);
    return written;
}

// The raw size plus 1 MiB. The extra matters for small pages: 62 x 16 x 3 is just 2976 bytes, so
// headers and tables weigh heavily there.
std::size_t output_capacity(const Page& page) { return page.pixels.size() + (1 << 20); }

void bench_qvjpeg(benchmark::State& state, const Page* page) {
    FixedSink sink;
    sink.buffer.resize(output_capacity(*page));
    qvjpeg_init(nullptr, nullptr);
    std::uint64_t size = 0;
    for (auto _ : state) size = encode_qvjpeg(*page, &sink);
    qvjpeg_end(nullptr, nullptr);
    if (size == 0) state.SkipWithError("encoding failed");
    // The library multiplies the value by the iterations and divides by the time: 8.7 megapixels
    // encoded in 0.1 s give 87 Mpix/s.
    state.counters["Mpix/s"] =
        benchmark::Counter(page->megapixels(), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes"] = static_cast<double>(size);
}

void bench_libjpeg(benchmark::State& state, const Page* page) {
    std::vector<std::uint8_t> out(output_capacity(*page));
    std::uint64_t size = 0;
    // No failure check is needed: the standard libjpeg error handler ends the process on a fatal
    // error.
    for (auto _ : state) size = encode_libjpeg(*page, &out);
    state.counters["Mpix/s"] =
        benchmark::Counter(page->megapixels(), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes"] = static_cast<double>(size);
}

// Child mode: the best of a few libjpeg-turbo runs per page, as "name Mpix/s" lines.
int run_child(const std::vector<Page>& pages, bool small) {
    for (const Page& page : pages) {
        std::vector<std::uint8_t> out(output_capacity(page));
        const double best = bench::best_seconds(small ? 1 : 3, [&] { encode_libjpeg(page, &out); });
        std::printf("%s %.3f\n", page.name.c_str(), page.megapixels() / best);
    }
    return 0;
}

class RatioReporter : public bench::RateReporter {
public:
    // Keeps a reference to the pages, so they must outlive the reporter.
    RatioReporter(const std::vector<Page>& pages, std::map<std::string, double> no_simd)
        : RateReporter("Mpix/s"), pages_(pages), no_simd_(std::move(no_simd)) {}
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-18s %10s %12s %12s %9s %9s\n", "page (Mpix/s)", "qvjpeg", "turbo simd",
                    "turbo plain", "vs simd", "vs plain");
        for (const Page& page : pages_) {
            // The two names must match those registered in main, and the page name must match the
            // one the child prints.
            const double ours = rate("encode/qvjpeg/" + page.name);
            const double simd = rate("encode/libjpeg_turbo/" + page.name);
            const auto plain_it = no_simd_.find(page.name);
            // A page the child did not report gets 0, and its ratio is then printed as 0 instead
            // of dividing by zero.
            const double plain = plain_it == no_simd_.end() ? 0 : plain_it->second;
            std::printf("%-18s %10.1f %12.1f %12.1f %9.2f %9.2f\n", page.name.c_str(), ours, simd,
                        plain, simd > 0 ? ours / simd : 0, plain > 0 ? ours / plain : 0);
        }
    }

private:
    const std::vector<Page>& pages_;
    std::map<std::string, double> no_simd_;
};

}  // namespace

int main(int argc, char** argv) {
    const bool small = small_run();
    const std::vector<Page> pages = make_pages(small);
    // Tested before any benchmark is registered, so the child prints only its own lines and starts
    // no further child.
    if (argc > 1 && std::strcmp(argv[1], kChildFlag) == 0) return run_child(pages, small);
    for (const Page& page : pages) {
        // The benchmarks keep the address of the page; the vector is const and lives until the end
        // of main, so the address stays valid.
        benchmark::RegisterBenchmark(("encode/qvjpeg/" + page.name).c_str(), bench_qvjpeg, &page)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("encode/libjpeg_turbo/" + page.name).c_str(), bench_libjpeg,
                                     &page)
            ->Unit(benchmark::kMillisecond);
    }
    qvjpeg_lossless_bench::register_benchmarks(small);
    benchmark::Initialize(&argc, argv);
    // The child's rates are collected here, before the benchmarks start, so its work does not
    // compete with the measured runs.
    RatioReporter reporter(pages, bench::rates_without_simd(kChildFlag));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    qvjpeg_lossless_bench::print_table();
    benchmark::Shutdown();
    return 0;
}
