// LZW strips of an A4 300-dpi RGB page with the horizontal-difference predictor: the image
// library's strip decoding (the read engine and the predictor engine into a memory sink) beside
// libtiff's TIFFReadEncodedStrip of the same strips in the same run, with the ratio and the
// chain's peak memory for the page and for a tenth of it. MFP_BENCH_SMALL=1 cuts the page to
// 128 lines.

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/common/bench_chain.h"
#include "bench/common/bench_pixelrate.h"
#include "bench/common/bench_size.h"
#include "bench/common/bench_tiffmemory.h"
#include "kel/src/core/lzw/testing/kel_lzwtesting.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One row is 2480 * 3 = 7440 bytes and a full strip 16 * 7440 = 119040 bytes. The 3508-row page
// makes 220 strips, the last holding only 4 rows.
constexpr std::uint32_t width = 2480;
constexpr std::uint32_t rows_per_strip = 16;

// The same page in three forms: raw samples, the TIFF that libtiff reads, and the compressed
// strips laid end to end. Strip i starts in strips at the sum of the counts before it, so strips
// and counts must grow together.
struct Page {
    std::uint32_t height = 0;
    Bytes samples;
    bench::MemoryFile tiff;
    Bytes strips;
    std::vector<unsigned int> counts;
};

// Smooth colour ramps with sensor-like noise: what a scanned photo gives the predictor.
Bytes photo(std::uint32_t height) {
    Bytes samples(std::size_t{width} * height * 3);
    // The fixed seed gives the same page, and so the same compressed size, in every run.
    std::mt19937 rng(7);
    std::size_t i = 0;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // The cast wraps modulo 256: at x = 2479, y = 0 the ramp is 275 and is stored as 19
            // before noise.
            samples[i++] = static_cast<std::uint8_t>((x / 9 + y / 13) + rng() % 3);
            samples[i++] = static_cast<std::uint8_t>((y / 11) + rng() % 3);
            // This channel has no noise and holds its value for seven pixels at a time, so most of
            // its horizontal differences are zero.
            samples[i++] = static_cast<std::uint8_t>((x / 7) ^ (y / 64));
        }
    }
    return samples;
}

void write_strips(Page& page) {
    TIFF* tiff = page.tiff.open("w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, page.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rows_per_strip);
    const std::size_t strip_bytes = std::size_t{width} * 3 * rows_per_strip;
    for (std::uint32_t s = 0; s * rows_per_strip < page.height; ++s) {
        const std::size_t at = s * strip_bytes;
        // The last strip may be short: at 3508 rows strip 219 starts at row 3504 and takes 4 *
        // 7440 = 29760 bytes instead of 119040.
        const std::size_t n = std::min(strip_bytes, page.samples.size() - at);
        TIFFWriteEncodedStrip(tiff, s, page.samples.data() + at, static_cast<tmsize_t>(n));
    }
    // Closing writes the directory out, which the reopening for reading depends on.
    TIFFClose(tiff);
    tiff = page.tiff.open("r");
    for (tstrip_t s = 0; s < TIFFNumberOfStrips(tiff); ++s) {
        Bytes raw(static_cast<std::size_t>(TIFFRawStripSize(tiff, s)));
        // The raw read skips LZW and predictor, so the image library gets exactly the bytes
        // libtiff decodes in the other benchmark.
        TIFFReadRawStrip(tiff, s, raw.data(), static_cast<tmsize_t>(raw.size()));
        page.strips.insert(page.strips.end(), raw.begin(), raw.end());
        page.counts.push_back(static_cast<unsigned int>(raw.size()));
    }
    TIFFClose(tiff);
}

// The strips of the first height rows through the image library, into the sink.
std::uint64_t ours(const Page& page, std::uint32_t height, bench::ScratchSink& sink) {
    // The job lives for one call, so building and tearing down the chain is part of the time
    // measured for this side.
    bench::Job job;
    kel::KEL_Header header(job);
    header.width = width;
    header.height = height;
    header.bits = 8;
    header.channels = 3;
    header.color_type(kel::KEL_ColorType::s_rgb());
    // All counts and strips are handed over even for a smaller height; only header.height changes.
    // The option takes the address of counts, which stays alive until the drain is over.
    kel::KEL_Vector<unsigned int> counts(job);
    for (unsigned int count : page.counts) {
        counts.push_back(count);
    }
    const kel::KEL_DecodeLZWOption option(job, 8, true, kel::KEL_Endian::big, true, rows_per_strip,
                                          &counts);
    kel::KEL_Engine* last =
        kel::lzw_testing::decode_lzw(job, page.strips.data(), page.strips.size(), header, option);
    const unsigned long written = bench::drain_to_scratch(job, last, sink);
    // Zero stands for failure; it can't be mistaken for success because the caller compares with
    // the size of a non-empty page.
    return job.status().ext_code() == 0 ? written : 0;
}

void count(benchmark::State& state, const Page& page) {
    bench::count_pixels(state, width, page.height);
}

void decode_ours(benchmark::State& state, const Page& page) {
    bench::ScratchSink sink;
    // The peak is shared by all jobs, so it restarts from what is held now and an earlier high
    // mark doesn't carry over.
    bench::Held::peak = bench::Held::bytes;
    for (auto _ : state) {
        if (ours(page, page.height, sink) != page.samples.size()) {
            state.SkipWithError("the chain failed");
            return;
        }
    }
    count(state, page);
    // A tenth of the page is 350 rows, or 12 in the small run. This happens after the timed loop
    // and doesn't affect the rate.
    bench::report_peaks(state, [&] { ours(page, page.height / 10, sink); });
}

void decode_libtiff(benchmark::State& state, Page& page) {
    // The output buffer and the open file are set up once, outside the loop, so only strip
    // decoding is timed here.
    Bytes rows(page.samples.size());
    TIFF* tiff = page.tiff.open("r");
    const std::size_t strip_bytes = std::size_t{width} * 3 * rows_per_strip;
    for (auto _ : state) {
        for (tstrip_t s = 0; s < TIFFNumberOfStrips(tiff); ++s) {
            const std::size_t at = s * strip_bytes;
            TIFFReadEncodedStrip(tiff, s, rows.data() + at,
                                 static_cast<tmsize_t>(std::min(strip_bytes, rows.size() - at)));
        }
    }
    TIFFClose(tiff);
    // LZW and the predictor are lossless, so the decoded rows must equal the original samples byte
    // for byte.
    if (rows != page.samples) {
        state.SkipWithError("libtiff's rows differ from the page");
    }
    count(state, page);
}

// Keeps the two rates and prints ours / libtiff after the run.
class RatioReporter : public bench::PixelRateReporter {
public:
    void print_ratio() const {
        const double ours = rate(ours_name);
        const double libtiff = rate(libtiff_name);
        // libtiff's rate is the divisor, so nothing is printed without a positive one. These are
        // rates, so above 1 means ours is faster: 200 against 100 prints 2.00x.
        if (libtiff > 0) {
            std::printf("\nratio ours / libtiff (Mpixel/s): %.1f vs %.1f  %.2fx\n", ours, libtiff,
                        ours / libtiff);
        }
    }

    // main registers the benchmarks under these names and print_ratio looks the rates up by them,
    // so both must use the same constants.
    static constexpr const char* ours_name = "LZW/rgb/300dpi/ours_decode";
    static constexpr const char* libtiff_name = "LZW/rgb/300dpi/libtiff_decode";
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The registered lambdas hold this page by reference, so it has to outlive
    // RunSpecifiedBenchmarks.
    Page page;
    page.height = bench::small_run() ? 128 : 3508;
    page.samples = photo(page.height);
    write_strips(page);
    auto* a = benchmark::RegisterBenchmark(
        RatioReporter::ours_name, [&page](benchmark::State& st) { decode_ours(st, page); });
    auto* b = benchmark::RegisterBenchmark(
        RatioReporter::libtiff_name, [&page](benchmark::State& st) { decode_libtiff(st, page); });
    for (auto* bm : {a, b}) {
        bm->Unit(benchmark::kMillisecond);
        if (bench::small_run()) {
            bm->Iterations(1);
        }
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratio();
    benchmark::Shutdown();
    return 0;
}
