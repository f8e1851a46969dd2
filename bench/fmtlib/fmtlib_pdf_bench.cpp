// The plain PDF writer driven through its public calls as the PDF write storage drives it,
// writing into memory: 100 A4 300-dpi colour JPEG pages and 100 G4 pages; beside libhpdf writing
// the same JPEG pages (one image loaded from memory a page) and a memcpy of the image bytes.
// Ends with a table of MB/s of image data, the ratios and the output bytes per input byte.
#include <benchmark/benchmark.h>
#include <hpdf.h>
#include <jpeglib.h>
#include <tiffio.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/common/bench_hpdf.h"
#include "bench/common/bench_scanned_jpeg.h"
#include "bench/common/bench_size.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_pdf_call_driver.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One coded page of each kind is enough, since the writers are timed on moving coded bytes and not
// on coding them.
struct Pages {
    int width = 0, height = 0, count = 0;
    Bytes jpeg;  // one colour page, used for every page
    Bytes g4;    // one bilevel page, used for every page
};

// A text-like bilevel page coded by libtiff's G4 encoder; the raw strip.
Bytes g4_page(int w, int h) {
    char path[] = "/tmp/fmtlib_pdf_bench_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return {};
    // Only the name is needed: libtiff opens the path itself.
    close(fd);
    TIFF* t = TIFFOpen(path, "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    // Puts the whole page in a single strip, so that strip 0, read back below, is the complete G4
    // data.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    std::vector<std::uint8_t> row(static_cast<std::size_t>((w + 7) / 8));
    for (int y = 0; y < h; ++y) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            // Lines of 12 rows in every 48, with each fifth byte left white as a gap.
            const bool line = (y / 12) % 4 == 0 && (i % 5) != 0;
            // The mask makes neighbouring rows differ a little: row 0 gives 0x3C, row 1 0x3D, row
            // 48 0x2C. Zero bits are white under MINISWHITE.
            row[i] = line ? static_cast<std::uint8_t>(0x3C ^ (y & 0x11)) : 0;
        }
        TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), 0);
    }
    TIFFClose(t);
    // The file is closed first so that the strip and directory are written out, then reopened to
    // fetch the coded bytes without decoding them.
    t = TIFFOpen(path, "r");
    Bytes strip(static_cast<std::size_t>(TIFFRawStripSize(t, 0)));
    TIFFReadRawStrip(t, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
    TIFFClose(t);
    std::remove(path);
    return strip;
}

// Coded once, on the first call. Each benchmark calls this before its loop, so the coding is not
// timed; main calls it too, which builds the pages there if no benchmark ran.
const Pages& pages() {
    static const Pages p = [] {
        Pages q;
        const bool small = bench::small_run();
        // A4 at 300 dpi, or a quarter of each side in the small run.
        q.width = small ? 620 : 2480;
        q.height = small ? 877 : 3508;
        q.count = small ? 3 : 100;
        q.jpeg = bench::scanned_colour_jpeg(q.width, q.height);
        q.g4 = g4_page(q.width, q.height);
        return q;
    }();
    return p;
}

// Describes the coded page to the writer, so it must agree with the bytes passed beside it: three
// 8-bit channels for the JPEG, one 1-bit channel for the G4 page.
FMTLIBPdfPageParam page_param(bool colour) {
    const Pages& p = pages();
    FMTLIBPdfPageParam g{};
    g.width = p.width;
    g.height = p.height;
    g.channels = colour ? 3 : 1;
    g.bits = colour ? 8 : 1;
    g.color = colour ? 2 : 0;
    g.comp = colour ? 7 : 4;
    g.x_resolution = g.y_resolution = 300;
    return g;
}

// Sums over a writer's iterations, added to by its benchmark and read by main after the runs. They
// stay 0 for a row that was filtered out.
struct Totals {
    double seconds = 0;
    double input = 0, output = 0;
};
Totals g_ours_jpeg, g_ours_g4, g_hpdf, g_memcpy;

// One document through the public calls into one growing memory buffer.
void ours(benchmark::State& state, bool colour, Totals& totals) {
    const Pages& p = pages();
    const Bytes& page = colour ? p.jpeg : p.g4;
    // An array, not a pointer to a literal, because mkdtemp writes the chosen name over the X's.
    char dir[] = "/tmp/fmtlib_pdf_bench_dir_XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        state.SkipWithError("no work directory");
        return;
    }
    // The caller's memory is touched beforehand, as memcpy's is: the writer's time is measured.
    Bytes out(page.size() * static_cast<std::size_t>(p.count) + (1u << 20));
    std::size_t used = 0;
    for (auto _ : state) {
        // Each iteration writes its document over the last one, so out holds a single document.
        used = 0;
        const auto start = std::chrono::steady_clock::now();
        // Copies a chunk only if it fits but counts it either way, so a document too large for out
        // shows up as used > out.size() after the run instead of overrunning the buffer.
        fmtlib_testing::PdfCallDriver d(dir, [&](const std::uint8_t* b, std::uint32_t n) {
            if (used + n <= out.size()) std::memcpy(out.data() + used, b, n);
            used += n;
        });
        std::uint32_t r = d.start_file("bench");
        // Results below FMTLIB_PDF_RESULT_ERROR let the work go on; the first one at or above it
        // stops the pages, skips end_file and is reported below.
        for (int i = 0; i < p.count && r < FMTLIB_PDF_RESULT_ERROR; ++i)
            r = d.add_page(page_param(colour), page);
        if (r < FMTLIB_PDF_RESULT_ERROR) r = d.end_file();
        if (r >= FMTLIB_PDF_RESULT_ERROR) state.SkipWithError("writer failed");
        // Read before the driver goes out of scope, so its destruction is not in this sum.
        totals.seconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        totals.input += static_cast<double>(page.size()) * p.count;
        if (used > out.size()) state.SkipWithError("output larger than expected");
        totals.output += static_cast<double>(used);
        benchmark::DoNotOptimize(out.data());
    }
    // rmdir takes only an empty directory, so it succeeds only if no work file is left there.
    rmdir(dir);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(page.size()) * p.count);
}

void BM_Ours_ColourJpeg(benchmark::State& state) { ours(state, true, g_ours_jpeg); }
void BM_Ours_G4(benchmark::State& state) { ours(state, false, g_ours_g4); }

void BM_Hpdf_ColourJpeg(benchmark::State& state) {
    const Pages& p = pages();
    Bytes out;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        HPDF_Doc pdf = HPDF_New(nullptr, nullptr);
        bench::hpdf_jpeg_pages(pdf, p.jpeg, p.count, p.width, p.height);
        // The document is first saved into libhpdf's own stream; its size is known only then, so
        // out is sized next and filled from that stream.
        HPDF_SaveToStream(pdf);
        out.resize(HPDF_GetStreamSize(pdf));
        // Passed in as the room in out; libhpdf sets it to the number of bytes it read, which is
        // what the output sum takes.
        HPDF_UINT32 n = static_cast<HPDF_UINT32>(out.size());
        HPDF_ReadFromStream(pdf, out.data(), &n);
        HPDF_Free(pdf);
        g_hpdf.seconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        g_hpdf.input += static_cast<double>(p.jpeg.size()) * p.count;
        g_hpdf.output += n;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(p.jpeg.size()) * p.count);
}

// The lower bound for any writer: the page's bytes copied count times, end to end, with no PDF
// structure around them.
void BM_Memcpy_ColourJpeg(benchmark::State& state) {
    const Pages& p = pages();
    Bytes out(p.jpeg.size() * static_cast<std::size_t>(p.count));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < p.count; ++i)
            std::memcpy(out.data() + p.jpeg.size() * static_cast<std::size_t>(i), p.jpeg.data(),
                        p.jpeg.size());
        benchmark::ClobberMemory();
        g_memcpy.seconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Input and output are the same size here, so the table shows a ratio of 1.0000.
        g_memcpy.input += static_cast<double>(out.size());
        g_memcpy.output += static_cast<double>(out.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(out.size()));
}

// One iteration is already a whole document; without the fixed count the library would repeat it
// until its minimum time was reached.
BENCHMARK(BM_Ours_ColourJpeg)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Ours_G4)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Hpdf_ColourJpeg)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Memcpy_ColourJpeg)->Unit(benchmark::kMillisecond)->Iterations(1);

// MB/s of image data put in, not of PDF written: 600,000,000 bytes in 0.5 s give 1200. The 0 for
// an untimed row also tells main to leave out a ratio.
double mbps(const Totals& t) { return t.seconds > 0 ? t.input / t.seconds / 1e6 : 0; }

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Fetched after the runs for the table's heading; normally the pages exist by then.
    const Pages& p = pages();
    std::printf("\n%d pages of %d x %d: colour JPEG %zu bytes, G4 %zu bytes a page\n", p.count,
                p.width, p.height, p.jpeg.size(), p.g4.size());
    std::printf("%-22s %10s %14s\n", "writer", "MB/s", "out/in bytes");
    const std::pair<const char*, const Totals*> rows[] = {{"ours, colour JPEG", &g_ours_jpeg},
                                                          {"ours, G4", &g_ours_g4},
                                                          {"libhpdf, colour JPEG", &g_hpdf},
                                                          {"memcpy", &g_memcpy}};
    for (const auto& [name, t] : rows) {
        // Output over input shows what the PDF structure adds: 1.0100 would be one percent on top
        // of the image bytes.
        std::printf("%-22s %10.1f %14.4f\n", name, mbps(*t),
                    t->input > 0 ? t->output / t->input : 0.0);
    }
    if (mbps(g_hpdf) > 0)
        std::printf("ours / libhpdf throughput: %.2f\n", mbps(g_ours_jpeg) / mbps(g_hpdf));
    // Both rows copy the same image bytes, so the time ratio is the speed ratio turned over:
    // memcpy at 5000 MB/s and ours at 2500 print 2.00.
    if (mbps(g_memcpy) > 0)
        std::printf("ours time / memcpy time: %.2f\n", mbps(g_memcpy) / mbps(g_ours_jpeg));
    benchmark::Shutdown();
    return 0;
}
