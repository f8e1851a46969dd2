// The TIFF writer: 100 A4 pages at 300 dpi, 8-bit gray, uncompressed, into one multi-page file
// in a memory-backed folder (/dev/shm), beside libtiff (TIFFWriteEncodedStrip, one strip per
// page) writing the same pages into the same folder; then MMR and JPEG pages beside libtiff's
// G4 and JPEG. Reports MB/s of page data, the ratios, and the writer's peak memory for one page
// and for one of a tenth of its height. MFP_BENCH_SMALL=1 writes 2 pages of 128 lines.

#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/common/bench_size.h"
#include "bench/common/kel_peakmemory.h"
#include "kel/src/core/ccitt/public/kel_encodemmr.h"
#include "kel/src/core/jpeg/public/kel_encodejpeg.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/tiff/public/kel_writetiff.h"
#include "kel/src/core/tiff/public/kel_writetiffstorage.h"
#include "kel/src/framework/base/public/kel_colortype.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

enum class Kind { none, mmr, jpeg };

// One page's pixels and the number of times to write them: every page of a file repeats the same
// rows, so a 100-page run holds only one page of pixels. The rows lie end to end, each rounded up
// to whole bytes.
struct Pages {
    std::uint32_t width, height;
    std::uint16_t bits;
    unsigned int count;
    Bytes rows;
};

// Both writers get their folder from here, so they are compared on the same medium. /tmp is the
// fallback where /dev/shm is missing or not writable.
const char* folder() { return access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp"; }

// The process id keeps two runs at the same time from writing over each other's files. For process
// 4321 and the name ours.tif, the path ends in kel_tiff_bench_4321ours.tif.
std::string path_of(const char* name) {
    return std::string(folder()) + "/kel_tiff_bench_" + std::to_string(getpid()) + name;
}

Pages make_pages(Kind kind, unsigned int count, std::uint32_t height) {
    Pages p{2480, height, static_cast<std::uint16_t>(kind == Kind::mmr ? 1 : 8), count, {}};
    // A gray row takes 2480 bytes and a bilevel one (2480 + 7) / 8 = 310, so a page of 3508 lines
    // is 8,699,840 or 1,087,480 bytes.
    const std::size_t row = (std::size_t{p.width} * p.bits + 7) / 8;
    p.rows.resize(row * height);
    for (std::size_t y = 0; y < height; ++y) {
        // x counts bytes, not pixels. In the bilevel page, rows 0 to 23 of every 72 carry marks,
        // and there three bytes of every seven hold 0x3C, four set pixels in the middle of eight.
        // In the gray page, byte 400 of row 80 is 100 + 10 = 110, and sums above 255 wrap round.
        for (std::size_t x = 0; x < row; ++x) {
            // Text-like bands for the bilevel page, smooth shades for the gray one.
            p.rows[y * row + x] =
                kind == Kind::mmr
                    ? static_cast<std::uint8_t>((y / 24) % 3 == 0 && x % 7 < 3 ? 0x3C : 0)
                    : static_cast<std::uint8_t>((x / 4 + y / 8) & 0xFF);
        }
    }
    return p;
}

// One file of count pages written by the library's writer; its size.
long long write_ours(const Pages& pages, Kind kind, const std::string& path) {
    bench::Job job;
    kel::KEL_EncodeMMR mmr(job);
    kel::KEL_EncodeJPEG jpeg(job,
                             kel::KEL_EncodeJPEGOption(job, 85, kel::KEL_JPEGTypes::sampling_444));
    // Both encoders are built whatever the kind, and only this pointer picks one; null is the
    // uncompressed case. The cast gives the conditional a common base type, since the two encoder
    // pointers don't convert to each other.
    kel::KEL_Encode* encode = kind == Kind::mmr    ? static_cast<kel::KEL_Encode*>(&mmr)
                              : kind == Kind::jpeg ? &jpeg
                                                   : nullptr;
    const kel::KEL_WriteTIFFOption option(job, 300, 300, encode,
                                          kel::KEL_TIFFImageFileHeader::little_endian);
    // The storage is created once, outside the loop, because all the pages go into the same file.
    kel::KEL_WriteTIFFStorage* tiff = kel::KEL_WriteTIFFStorage::create(job, path.c_str());
    kel::KEL_Header header(job);
    header.width = pages.width;
    header.height = pages.height;
    header.bits = pages.bits;
    header.channels = 1;
    header.color_type(kel::KEL_ColorType::gray());
    for (unsigned int i = 0; i < pages.count && tiff != nullptr; ++i) {
        // Each page gets a source and a chain of its own over the same rows, and every chain ends
        // in the shared storage. If the storage could not be created, the loop condition skips the
        // pages altogether.
        kel::KEL_ReadByteArray source(job);
        kel::KEL_Engine* last = kel::KEL_WriteTIFF(job).engine(
            source.engine(header, pages.rows.data(), pages.rows.size(), nullptr), tiff, option);
        while (last != nullptr && last->execute()) {
        }
    }
    // The size has to be read before the storage is destroyed on the next line.
    const long long size = tiff != nullptr ? tiff->size() : 0;
    kel::kel_destroy(tiff);
    job.clear();
    return job.status().ext_code() == kel::KEL_SUCCESS ? size : -1;
}

long long write_libtiff(const Pages& pages, Kind kind, const std::string& path) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    for (unsigned int i = 0; i < pages.count; ++i) {
        // TIFFWriteDirectory at the end of each pass closes the page and starts an empty
        // directory, so every tag must be set again for the next one.
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, pages.width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, pages.height);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, pages.bits);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        // In the bilevel page a set bit is black; in the gray page 0 is black.
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                     kind == Kind::mmr ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
        // A strip as tall as the page makes strip 0 the whole image, which is why one write per
        // page is enough.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, pages.height);
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 300.0);
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 300.0);
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION,
                     kind == Kind::mmr    ? COMPRESSION_CCITTFAX4
                     : kind == Kind::jpeg ? COMPRESSION_JPEG
                                          : COMPRESSION_NONE);
        // libtiff knows the quality tag only once JPEG is the chosen compression, so this has to
        // stay after the compression tag.
        if (kind == Kind::jpeg) {
            TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 85);
        }
        // The cast is there because libtiff declares the data parameter as a pointer to non-const.
        TIFFWriteEncodedStrip(tiff, 0, const_cast<std::uint8_t*>(pages.rows.data()),
                              static_cast<tmsize_t>(pages.rows.size()));
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
    return static_cast<long long>(pages.count);
}

// The counter holds megabytes of uncompressed pixels, whatever the size of the file; kIsRate makes
// the library divide it by the elapsed time. One iteration of 100 full gray pages counts as about
// 870 MB.
void rate(benchmark::State& state, const Pages& pages) {
    state.counters["MB/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * pages.count * pages.rows.size() / 1e6,
        benchmark::Counter::kIsRate);
}

template <class Write>
void run(benchmark::State& state, const Pages& pages, Kind kind, const char* name, Write write) {
    const std::string path = path_of(name);
    // Starting from the bytes held now drops the high mark left by an earlier benchmark. The
    // library may call this function several times while it looks for an iteration count, and each
    // call starts afresh.
    bench::Held::peak = bench::Held::bytes;
    for (auto _ : state) {
        benchmark::DoNotOptimize(write(pages, kind, path));
    }
    rate(state, pages);
    state.counters["peak_kB"] = static_cast<double>(bench::Held::peak) / 1024.0;
    std::remove(path.c_str());
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const auto it = r.counters.find("MB/s");
            // With repetitions, the mean and deviation rows are passed over, and a median that
            // arrives after the single runs replaces their value under the same name.
            const bool single_or_median = r.aggregate_name.empty() || r.aggregate_name == "median";
            if (it != r.counters.end() && single_or_median) {
                rates[r.run_name.function_name] = it->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void print_ratios() const {
        std::printf("\nwriter / libtiff (MB/s of page data):\n");
        for (const char* kind : {"none", "mmr", "jpeg"}) {
            const auto ours = rates.find(std::string("kel_") + kind);
            const auto theirs = rates.find(std::string("libtiff_") + kind);
            // A benchmark filter can leave out either side, and then the kind is not printed.
            // These are speeds, so a ratio above 1 means that the KEL writer is the faster one.
            if (ours != rates.end() && theirs != rates.end() && theirs->second > 0) {
                std::printf("  %-5s %8.1f / %8.1f = %.2fx\n", kind, ours->second, theirs->second,
                            ours->second / theirs->second);
            }
        }
    }

private:
    std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const bool small = bench::small_run();
    const std::uint32_t height = small ? 128 : 3508;
    const Pages gray = make_pages(Kind::none, small ? 2 : 100, height);
    const Pages bilevel = make_pages(Kind::mmr, small ? 2 : 10, height);
    const Pages shades = make_pages(Kind::jpeg, small ? 2 : 10, height);
    // The writer's memory for one page of full height and one of a tenth of it.
    const Pages one = make_pages(Kind::none, 1, height);
    // Whole-number division gives 350 lines for a full run and 12 for a small one. If the peak
    // hardly differs between the two, the writer's memory does not grow with the page.
    const Pages tenth = make_pages(Kind::none, 1, height / 10);
    const struct {
        const char* name;
        const Pages* pages;
        Kind kind;
    } subjects[] = {
        {"none", &gray, Kind::none}, {"mmr", &bilevel, Kind::mmr}, {"jpeg", &shades, Kind::jpeg}};
    // The lambdas capture references to elements of subjects, and through them to the pages above,
    // so these locals must live until RunSpecifiedBenchmarks has returned.
    for (const auto& s : subjects) {
        benchmark::RegisterBenchmark(
            (std::string("kel_") + s.name).c_str(),
            [&s](benchmark::State& st) { run(st, *s.pages, s.kind, "ours.tif", write_ours); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(
            (std::string("libtiff_") + s.name).c_str(),
            [&s](benchmark::State& st) { run(st, *s.pages, s.kind, "libtiff.tif", write_libtiff); })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("kel_none_one_page", [&](benchmark::State& st) {
        run(st, one, Kind::none, "one.tif", write_ours);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("kel_none_one_page_tenth_height", [&](benchmark::State& st) {
        run(st, tenth, Kind::none, "tenth.tif", write_ours);
    })->Unit(benchmark::kMillisecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
