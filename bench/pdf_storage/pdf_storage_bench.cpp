// The PDF storage with its sink writing 20 A4 300-dpi pages (colour JPEG and bilevel MMR, coded
// once beforehand) into a file on tmpfs, plain and linearized; beside one write(2) per page of
// the same coded bytes and beside libhpdf writing the JPEG pages from memory. Ends with the
// time ratios, pages per second and the job's peak memory for 5 and 20 pages.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <hpdf.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/common/bench_hpdf.h"
#include "bench/common/bench_scanned_jpeg.h"
#include "bench/common/bench_size.h"
#include "bench/common/kel_peakmemory.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/storage/public/kel_writestorage.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/io/public/kel_memoryoutputstorage.h"
#include "kel/src/qvextension/pdf/public/kel_writepdfcode.h"
#include "kel/src/qvextension/pdf/public/kel_writepdfstorage.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One coded JPEG page and one coded MMR page stand for the whole job: count says how often they
// are written, so memory held for input does not grow with the number of pages.
struct Pages {
    int width = 0, height = 0, count = 0;
    Bytes jpeg;
    Bytes mmr;
};

// A text-like bilevel page (1 is black) coded by the library's MMR encoder.
Bytes mmr_page(int w, int h) {
    bench::Job job;
    kel::KEL_Header header(job);
    header.width = static_cast<std::uint64_t>(w);
    header.height = static_cast<std::uint64_t>(h);
    header.bits = 1;
    header.channels = 1;
    header.color_type(kel::KEL_ColorType::gray_reverse());
    // Rows are padded to whole bytes: 2480 pixels give 310 bytes, and 620 pixels give (620 + 7) /
    // 8 = 78 bytes, or 624 bits.
    const std::size_t row = static_cast<std::size_t>((w + 7) / 8);
    Bytes rows(row * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        for (std::size_t i = 0; i < row; ++i) {
            // Bands of 12 inked rows alternate with 36 blank ones, and in an inked row each fifth
            // byte stays blank like a gap between words. The exclusive or varies the strokes from
            // row to row: row 0 holds 0x3C, row 1 holds 0x3D and row 48 holds 0x2C.
            const bool line = (y / 12) % 4 == 0 && (i % 5) != 0;
            rows[static_cast<std::size_t>(y) * row + i] =
                line ? static_cast<std::uint8_t>(0x3C ^ (y & 0x11)) : 0;
        }
    }
    kel::KEL_WritePDFOption::EncodeMMR mmr(job);
    kel::KEL_MemoryOutputStorage* memory = kel::KEL_MemoryOutputStorage::create(job, 1 << 16);
    // The engines form a chain: the byte array feeds the MMR coder, whose output the writer below
    // puts into the memory storage. Nothing is read back until the writer has been run to its end.
    kel::KEL_Engine* coded =
        mmr.engine(kel::KEL_ReadByteArray(job).engine(header, rows.data(), rows.size(), nullptr));
    kel::KEL_Engine* writer =
        kel::KEL_WriteStorage(job).engine(coded, memory, 0, 0, 0, kel::KEL_Endian::little);
    Bytes out;
    if (writer != nullptr) {
        // Each execute() does a part of the work and the loop ends when it returns false, so the
        // body is empty on purpose.
        while (writer->execute()) {
        }
        // The memory storage is read after this call, so it has to outlive the clearing of the
        // job; it is released by its own destroy() further down.
        job.clear();
        kel::KEL_InputStorage* in = memory->create_input();
        // The vector gets its full size before read() fills it. If no writer could be made, this
        // block is skipped and the function returns an empty vector.
        out.resize(static_cast<std::size_t>(in->size()));
        in->read(out.data(), static_cast<long>(out.size()));
        in->destroy();
    }
    memory->destroy();
    return out;
}

const Pages& pages() {
    // Built once, on the first call. The benchmarks call pages() before their timed loop, so
    // coding the two pages is not counted in any writer's time.
    static const Pages p = [] {
        Pages q;
        const bool small = bench::small_run();
        q.width = small ? 620 : 2480;
        q.height = small ? 877 : 3508;
        q.count = small ? 4 : 20;
        q.jpeg = bench::scanned_colour_jpeg(q.width, q.height);
        q.mmr = mmr_page(q.width, q.height);
        return q;
    }();
    return p;
}

std::string out_path(const char* name) {
    // Falls back to /tmp where /dev/shm is not writable. The process id goes after the extension,
    // as in pdf_storage_bench.pdf_1234, and keeps two runs at the same time from using one file.
    const bool shm = access("/dev/shm", W_OK) == 0;
    return std::string(shm ? "/dev/shm/" : "/tmp/") + name + "_" + std::to_string(getpid());
}

// Totals of one table row. seconds and pages add up over the iterations, while peak is overwritten
// by each write_storage call and so shows the last one. The write(2) and libhpdf rows never set
// peak and print 0.
struct Result {
    double seconds = 0;
    int pages = 0;
    unsigned long peak = 0;
    double bytes = 0;
};
Result g_plain, g_linear, g_write, g_jpeg_ours, g_hpdf, g_peak_small;

// Runs body once per iteration and adds its time and page count to r, beside the library's own
// timing, so that main can work out ratios between rows. Whatever body does is timed, including
// the removal of the output file.
template <class Body>
void timed(benchmark::State& state, Result& r, int count, Body&& body) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!body()) state.SkipWithError("write failed");
        r.seconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        r.pages += count;
    }
}

// The pages through the storage's sink; odd pages JPEG unless jpeg_only, even ones MMR.
bool write_storage(bool linearized, bool jpeg_only, int count, Result& r) {
    // Fetched before the peak is reset, so that a first call, which codes the pages, does not
    // raise the peak measured below.
    const Pages& p = pages();
    // Restarts the high-water mark at what is held now. Subtracting base at the end leaves only
    // what this job added: with 10 MB held before and a peak of 14 MB, the result is 4 MB.
    bench::Held::peak = bench::Held::bytes;
    const unsigned long base = bench::Held::bytes;
    const std::string path = out_path("pdf_storage_bench.pdf");
    bool ok = true;
    {
        bench::Job job;
        // The options are complete before create() receives them; the page total equals the number
        // of passes the loop below makes.
        kel::KEL_WritePDFStorage::Option option(job);
        kel::KEL_BasicString<char> dir(job);
        dir.assign(bench::small_run() ? "/tmp" : "/dev/shm");
        option.temp_dir(dir);
        option.is_linearized(linearized);
        option.total_page_num(static_cast<std::uint32_t>(count));
        kel::KEL_WritePDFStorage* pdf = kel::KEL_WritePDFStorage::create(job, path.c_str(), option);
        ok = pdf != nullptr;
        for (int i = 0; ok && i < count; ++i) {
            // i counts from 0, so the first, third and fifth pages are JPEG. The header has to
            // describe the coded bytes chosen here: 8 bits and 3 channels for the JPEG, 1 bit and
            // 1 channel for the MMR page, in the same colour type mmr_page coded it with.
            const bool jpeg = jpeg_only || i % 2 == 0;
            const Bytes& data = jpeg ? p.jpeg : p.mmr;
            kel::KEL_Header header(job);
            header.width = static_cast<std::uint64_t>(p.width);
            header.height = static_cast<std::uint64_t>(p.height);
            header.bits = jpeg ? 8 : 1;
            header.channels = jpeg ? 3 : 1;
            header.color_type(jpeg ? kel::KEL_ColorType::ycbcr()
                                   : kel::KEL_ColorType::gray_reverse());
            header.encode_type(jpeg ? kel::KEL_EncodeType::jpeg() : kel::KEL_EncodeType::mmr());
            kel::KEL_Engine* source =
                kel::KEL_ReadByteArray(job).engine(header, data.data(), data.size(), nullptr);
            kel::KEL_Engine* sink =
                kel::KEL_WritePDFCode(job).engine(source, pdf, kel::KEL_PDFAttributes());
            ok = sink != nullptr;
            while (ok && sink->execute()) {
            }
            if (ok) sink->destroy();
            // Cleared after every page, so what the job gathers for one page does not add up over
            // the pages. pdf is still used by the next page and must survive this.
            job.clear();
        }
        // destroy() stands on the left of && so that it runs even when a page has failed; its own
        // result still counts.
        if (pdf != nullptr) ok = pdf->destroy() && ok;
        // An error recorded in the job's status fails the run even if each call above reported
        // success.
        ok = ok && (job.status().ext_code() & kel::KEL_ERROR) == 0;
    }
    // Read after the job's scope has closed, so memory needed while finishing and tearing down is
    // included.
    r.peak = bench::Held::peak - base;
    std::remove(path.c_str());
    return ok;
}

void BM_Storage(benchmark::State& state, bool linearized, Result* r) {
    const int count = pages().count;
    timed(state, *r, count, [&] { return write_storage(linearized, false, count, *r); });
}

void BM_WritePerPage(benchmark::State& state) {
    const Pages& p = pages();
    const std::string path = out_path("pdf_storage_bench.raw");
    // The lower bound for the storage: the same alternating bytes with one system call per page
    // and no PDF structure around them. A short write counts as a failure.
    timed(state, g_write, p.count, [&] {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        bool ok = fd >= 0;
        for (int i = 0; ok && i < p.count; ++i) {
            const Bytes& data = i % 2 == 0 ? p.jpeg : p.mmr;
            ok = write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
        }
        if (fd >= 0) close(fd);
        std::remove(path.c_str());
        return ok;
    });
}

void BM_StorageJpeg(benchmark::State& state) {
    const int count = pages().count;
    // JPEG pages only, so that this row and the libhpdf row write the same images.
    timed(state, g_jpeg_ours, count,
          [&] { return write_storage(false, true, count, g_jpeg_ours); });
}

void BM_HpdfJpeg(benchmark::State& state) {
    const Pages& p = pages();
    const std::string path = out_path("pdf_storage_bench_hpdf.pdf");
    timed(state, g_hpdf, p.count, [&] {
        // Creating, filling, saving and freeing the document are all inside the timed body, as the
        // storage's creation and destruction are in write_storage.
        HPDF_Doc pdf = HPDF_New(nullptr, nullptr);
        bench::hpdf_jpeg_pages(pdf, p.jpeg, p.count, p.width, p.height);
        const bool ok = HPDF_SaveToFile(pdf, path.c_str()) == HPDF_OK;
        HPDF_Free(pdf);
        std::remove(path.c_str());
        return ok;
    });
}

void BM_PeakFewPages(benchmark::State& state) {
    // A quarter of the pages, 5 instead of 20 or 1 instead of 4 in a small run. Comparing its peak
    // with that of the plain row shows whether memory grows with the page count.
    const int count = pages().count / 4;
    timed(state, g_peak_small, count,
          [&] { return write_storage(false, false, count, g_peak_small); });
}

// Both helpers give 0 for a row that did not run, for instance one left out by a filter, so
// nothing divides by zero.
double per_page(const Result& r) { return r.pages > 0 ? r.seconds / r.pages : 0; }
double pages_per_second(const Result& r) { return r.seconds > 0 ? r.pages / r.seconds : 0; }

}  // namespace

// With the iteration count fixed at 3, the totals cover 3 x 20 = 60 pages in a full run. The last
// argument names the Result that the table reads.
BENCHMARK_CAPTURE(BM_Storage, plain, false, &g_plain)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Storage, linearized, true, &g_linear)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_WritePerPage)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StorageJpeg)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HpdfJpeg)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PeakFewPages)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // If a filter left out every benchmark, the pages are built here for the first time.
    const Pages& p = pages();
    std::printf("\n%d pages of %d x %d: JPEG %zu bytes, MMR %zu bytes\n", p.count, p.width,
                p.height, p.jpeg.size(), p.mmr.size());
    std::printf("%-28s %12s %10s %12s\n", "writer", "ms a page", "pages/s", "peak bytes");
    const std::pair<const char*, const Result*> rows[] = {
        {"storage, plain", &g_plain},    {"storage, linearized", &g_linear},
        {"write(2) per page", &g_write}, {"storage, plain, JPEG only", &g_jpeg_ours},
        {"libhpdf, JPEG only", &g_hpdf}, {"storage, plain, 1/4 pages", &g_peak_small}};
    for (const auto& [name, r] : rows) {
        std::printf("%-28s %12.3f %10.1f %12lu\n", name, per_page(*r) * 1e3, pages_per_second(*r),
                    r->peak);
    }
    // The time ratios are printed only if the write(2) row ran, since its time is the divisor; the
    // libhpdf ratio below is guarded in the same way.
    if (per_page(g_write) > 0) {
        std::printf("plain storage time / write time: %.2f\n",
                    per_page(g_plain) / per_page(g_write));
        std::printf("linearized storage time / write time: %.2f\n",
                    per_page(g_linear) / per_page(g_write));
    }
    if (pages_per_second(g_hpdf) > 0) {
        std::printf("storage pages/s / libhpdf pages/s (JPEG): %.2f\n",
                    pages_per_second(g_jpeg_ours) / pages_per_second(g_hpdf));
    }
    benchmark::Shutdown();
    return 0;
}
