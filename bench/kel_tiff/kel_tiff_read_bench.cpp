// A4 pages (300-dpi gray and RGB, 600-dpi bilevel) read by the image library's TIFF reader
// from memory into a memory sink, beside libtiff's TIFFReadEncodedStrip of every strip of the
// same bytes in the same run: uncompressed with 1, 16 and all rows per strip (chunky and
// planar), PackBits, LZW and Deflate with the predictor, G4 and JPEG. The chain's peak memory
// is a counter of the reader's rows. Paired rows time both readers in every iteration by the
// thread's CPU time, the steadier figure on a shared machine. Ends with the ratios ours /
// libtiff. MFP_BENCH_SMALL=1 cuts the pages to 128 lines.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/common/bench_chain.h"
#include "bench/common/bench_paired.h"
#include "bench/common/bench_size.h"
#include "bench/common/bench_tiffmemory.h"
#include "kel/src/core/tiff/public/kel_readtiff.h"
#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The fields are filled by position in the table near the end of the file, so their order matters.
// A planar layout needs 8-bit samples, because write_page separates the planes byte by byte.
struct Layout {
    std::uint32_t width;
    std::uint16_t channels;
    std::uint16_t bits;
    std::uint16_t compression;
    std::uint32_t rows_per_strip;  // 0: the whole page
    bool planar;
    bool predictor;
};

// The height of A4 follows from the depth, as the bilevel pages are the 600-dpi ones. A small run
// uses 128 lines for both.
std::uint32_t page_height(const Layout& layout) {
    const std::uint32_t full = layout.bits == 1 ? 7016 : 3508;
    return bench::small_run() ? 128 : full;
}

// A scanned page: smooth ramps with a little noise; bilevel pages get text-like strokes.
Bytes samples(const Layout& layout, std::uint32_t height) {
    // This gives 2480 bytes for a gray row, 7440 for an RGB row and 4960 / 8 = 620 for a bilevel
    // one.
    const std::size_t row = (std::size_t{layout.width} * layout.channels * layout.bits + 7) / 8;
    Bytes bytes(row * height);
    // The fixed seed makes every call with the same layout return the same bytes, so the separate
    // and the paired rows read identical images.
    std::mt19937 rng(5);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* line = bytes.data() + row * y;
        for (std::size_t i = 0; i < row; ++i) {
            // i counts bytes. For a bilevel page, row 24 and byte 25 give 2 + 5 = 7, a multiple of
            // 7, so the byte gets a stroke. In the other pages, byte 90 of row 26 is 10 + 2 plus a
            // noise of 0 to 2, so 12 to 14; larger sums wrap at 256.
            line[i] = layout.bits == 1 ? ((y / 12 + i / 5) % 7 == 0 ? 0x3C : 0x00)
                                       : static_cast<std::uint8_t>(i / 9 + y / 13 + rng() % 3);
        }
    }
    return bytes;
}

// libtiff writes the test file for both readers, so neither is measured on a file made by the KEL
// writer. The callers do this before their timed loops.
bench::MemoryFile write_page(const Layout& layout) {
    const std::uint32_t height = page_height(layout);
    const Bytes image = samples(layout, height);
    bench::MemoryFile file;
    TIFF* tiff = file.open("w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, layout.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.channels);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG,
                 layout.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                 layout.channels == 3 ? PHOTOMETRIC_RGB
                 : layout.bits == 1   ? PHOTOMETRIC_MINISWHITE
                                      : PHOTOMETRIC_MINISBLACK);
    // The compression comes before the next two tags because the predictor and the JPEG quality
    // belong to the codec, and libtiff accepts them only after that codec is chosen.
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
    if (layout.predictor) TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (layout.compression == COMPRESSION_JPEG) TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 85);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, layout.bits == 1 ? 600.0 : 300.0);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, layout.bits == 1 ? 600.0 : 300.0);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // From here on rows is never 0, which the strip loop needs in order to advance.
    const std::uint32_t rows = layout.rows_per_strip == 0 ? height : layout.rows_per_strip;
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rows);
    const std::uint16_t planes = layout.planar ? layout.channels : 1;
    // A planar RGB row holds one channel, 2480 bytes, while a chunky one holds all three, 7440
    // bytes.
    const std::size_t plane_row =
        (std::size_t{layout.width} * (layout.planar ? 1 : layout.channels) * layout.bits + 7) / 8;
    Bytes plane(plane_row * height);
    for (std::uint16_t p = 0; p < planes; ++p) {
        for (std::size_t i = 0; i < plane.size(); ++i) {
            // Picks every channels-th byte for a plane: with three channels, byte 2 of plane 1
            // comes from image byte 2 * 3 + 1 = 7, the second sample of the third pixel. Chunky
            // data is copied as it is.
            plane[i] = layout.planar ? image[i * layout.channels + p] : image[i];
        }
        for (std::uint32_t y = 0, s = 0; y < height; y += rows, ++s) {
            // The last strip may be short: 3508 lines in strips of 16 make 220 strips, and the
            // last has only 4 lines.
            const std::uint32_t n = std::min(rows, height - y);
            TIFFWriteEncodedStrip(tiff, TIFFComputeStrip(tiff, y, p),
                                  plane.data() + plane_row * y,
                                  static_cast<tmsize_t>(plane_row * n));
        }
    }
    // Closing writes the directory, so the file can be read only after this call.
    TIFFClose(tiff);
    return file;
}

// Builds the job, the storage and the reader chain anew on each call, so their setup is part of
// the measured time. The storage is destroyed last, after the chain that reads from it has been
// drained and the job cleared. The result is the number of bytes that reached the sink; the
// callers take 0 for a failure.
std::uint64_t read_with_kel(const Bytes& file, bench::ScratchSink& sink) {
    bench::Job job;
    kel::KEL_ByteArrayInputStorage* storage = kel::KEL_ByteArrayInputStorage::create(
        job, file.data(), static_cast<long long>(file.size()));
    kel::KEL_Engine* last = kel::KEL_ReadTIFF(job).engine(storage, 0u, false);
    const unsigned long written = bench::drain_to_scratch(job, last, sink);
    job.clear();
    storage->destroy();
    return written;
}

std::uint64_t read_with_libtiff(bench::MemoryFile& file, Bytes& strip) {
    TIFF* tiff = file.open("r");
    std::uint64_t total = 0;
    // The size of a full strip is enough for the short last one too. The caller keeps the buffer
    // between iterations, so later calls for the same file need no new allocation.
    strip.resize(static_cast<std::size_t>(TIFFStripSize(tiff)));
    for (tstrip_t s = 0; s < TIFFNumberOfStrips(tiff); ++s) {
        const tmsize_t n = TIFFReadEncodedStrip(tiff, s, strip.data(),
                                                static_cast<tmsize_t>(strip.size()));
        // libtiff returns -1 for a strip it can't decode. Such a strip adds nothing, so the total
        // comes out too small, and paired_readers notices the difference.
        total += n > 0 ? static_cast<std::uint64_t>(n) : 0;
    }
    TIFFClose(tiff);
    return total;
}

void kel_reader(benchmark::State& state, Layout layout) {
    const bench::MemoryFile file = write_page(layout);
    bench::ScratchSink sink;
    std::uint64_t bytes = 0;
    // The reset comes after write_page, so the peak covers the reading and not the making of the
    // file.
    bench::Held::peak = 0;
    for (auto _ : state) {
        bytes = read_with_kel(file.bytes, sink);
        benchmark::DoNotOptimize(bytes);
    }
    if (bytes == 0) state.SkipWithError("the reader failed");
    // bytes is the decoded size, so the speed is in bytes of pixels and can be compared between
    // compressions.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["peak_KiB"] = static_cast<double>(bench::Held::peak) / 1024.0;
}

void libtiff_reader(benchmark::State& state, Layout layout) {
    bench::MemoryFile file = write_page(layout);
    Bytes strip;
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        bytes = read_with_libtiff(file, strip);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// Each reader has a file of its own, as in the separate rows.
void paired_readers(benchmark::State& state, Layout layout) {
    const bench::MemoryFile ours_file = write_page(layout);
    bench::MemoryFile libtiff_file = write_page(layout);
    bench::ScratchSink sink;
    Bytes strip;
    // The labels have to match the kel_ms and libtiff_ms counters that RatioReporter looks up.
    bench::PairedTimes times("kel", "libtiff");
    for (auto _ : state) {
        std::uint64_t ours = 0;
        std::uint64_t theirs = 0;
        // The two readers run back to back within one iteration, so a slow spell of the machine
        // tends to touch both and disturbs their ratio less than it would in separate rows.
        const double ours_time =
            bench::cpuSeconds([&] { ours = read_with_kel(ours_file.bytes, sink); });
        const double libtiff_time =
            bench::cpuSeconds([&] { theirs = read_with_libtiff(libtiff_file, strip); });
        // The test for 0 is needed because two readers that both gave nothing would agree. Leaving
        // here skips the report, so a failed row does not reach the paired table.
        if (ours == 0 || ours != theirs) {
            state.SkipWithError("the reader failed or gave another size than libtiff");
            return;
        }
        times.add(state, ours_time, libtiff_time);
    }
    times.report(state);
}

// Registers three rows for a layout. The prefixes kel/, libtiff/ and paired/ are part of the
// contract with print_ratios, which cuts them off by length. UseManualTime makes the library count
// the time handed to it for each iteration, not its own measurement of the loop body.
void both(const char* name, Layout layout) {
    benchmark::RegisterBenchmark((std::string("kel/") + name).c_str(), kel_reader, layout)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("libtiff/") + name).c_str(), libtiff_reader, layout)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("paired/") + name).c_str(), paired_readers, layout)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

// Keeps each row's time (the median of repetitions) to print ours / libtiff after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const bool single_or_median = r.aggregate_name.empty() || r.aggregate_name == "median";
            if (r.error_occurred || !single_or_median) {
                continue;
            }
            // The adjusted time is per iteration and in the row's unit, which both() sets to
            // milliseconds. function_name leaves out suffixes such as /manual_time, so it equals
            // the registered name.
            times_[r.run_name.function_name] = r.GetAdjustedCPUTime();
            const auto ratio = r.counters.find("ratio");
            // Only the paired rows carry this counter. Their times also land in times_, where
            // print_ratios passes over them because of their prefix.
            if (ratio != r.counters.end()) {
                paired_[r.run_name.function_name] = {r.counters.at("kel_ms"),
                                                     r.counters.at("libtiff_ms"), ratio->second};
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void print_ratios() const {
        std::printf("\nreader / libtiff (CPU time per page):\n");
        for (const auto& [name, ours] : times_) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. From kel/gray_none_rps1 the next line makes libtiff/gray_none_rps1. These are
            // times, so a ratio below 1 means that the KEL reader is the faster one.
            if (name.rfind("kel/", 0) != 0) continue;
            const auto theirs = times_.find("libtiff/" + name.substr(4));
            if (theirs != times_.end() && theirs->second > 0) {
                std::printf("  %-26s %9.3f ms / %9.3f ms = %.2fx\n", name.substr(4).c_str(),
                            ours, theirs->second, ours / theirs->second);
            }
        }
        std::printf("\npaired, reader / libtiff (thread CPU time per page, same iterations):\n");
        for (const auto& [name, p] : paired_) {
            std::printf("  %-26s %9.3f ms / %9.3f ms = %.2fx\n", name.substr(7).c_str(), p.ours,
                        p.theirs, p.ratio);
        }
    }

private:
    struct Paired {
        double ours, theirs, ratio;
    };
    // A map sorts by name, so the tables come out in alphabetical order and not in the order of
    // registration.
    std::map<std::string, double> times_;
    std::map<std::string, Paired> paired_;
};

// The initializer runs before main, so all rows are registered by the time the library parses its
// flags and starts. The value itself serves no purpose beyond that.
const int registered = [] {
    both("gray_none_rps1", {2480, 1, 8, COMPRESSION_NONE, 1, false, false});
    both("gray_none_rps16", {2480, 1, 8, COMPRESSION_NONE, 16, false, false});
    both("gray_none_one_strip", {2480, 1, 8, COMPRESSION_NONE, 0, false, false});
    both("rgb_none_rps16", {2480, 3, 8, COMPRESSION_NONE, 16, false, false});
    // Each channel has strips of its own here, so a full page has 3 * 220 = 660 strips where the
    // chunky row above has 220.
    both("rgb_none_planar_rps16", {2480, 3, 8, COMPRESSION_NONE, 16, true, false});
    both("gray_packbits_rps16", {2480, 1, 8, COMPRESSION_PACKBITS, 16, false, false});
    both("rgb_lzw_pred2_rps16", {2480, 3, 8, COMPRESSION_LZW, 16, false, true});
    both("rgb_deflate_pred2_rps16", {2480, 3, 8, COMPRESSION_ADOBE_DEFLATE, 16, false, true});
    both("bilevel_g4_rps64", {4960, 1, 1, COMPRESSION_CCITTFAX4, 64, false, false});
    // Strips in JPEG need a height that is a multiple of the 8-line block, except for the last; 16
    // keeps to that.
    both("gray_jpeg_rps16", {2480, 1, 8, COMPRESSION_JPEG, 16, false, false});
    return 0;
}();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
