// The scanner module's background image file writer on an A4 300 dpi RGB page fed in
// 0x80000-byte bands, beside the bare image-library chain on the same buffer and beside
// libjpeg-turbo at the same quality (75) and sampling (4:2:2); the same for PDF pages. The
// peak resident memory of a writer process for an A4 page and for a page twice as tall.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Vantriel/ImageCapture/MRVImageFileProvider/comKorvalenNdLoomfieldScannerMRVImageFileProvider.h"
#include "bench/common/bench_size.h"
#include "kel/src/core/colorspace/public/kel_colorspace.h"
#include "kel/src/core/jfif/public/kel_writejfif.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_fileoutputstorage.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_mallocmemorymanager.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"
#include "kel/src/qvextension/pdf/public/kel_writepdf.h"
#include "kel/src/qvextension/pdf/public/kel_writepdfstorage.h"

namespace {

using Provider = comKorvalenNdLoomfieldScannerMRVImageFileProvider;
using Job = kel::KEL_ManagerImpl<kel::KEL_MallocMemoryManager, kel::KEL_FirstErrorHandler,
                                 kel::KEL_BlockWorkflow>;
// A band does not end on a row boundary: a full-size row is 2480 * 3 = 7440 bytes, so 524288 bytes
// hold 70 whole rows and 3488 bytes of the next one. Code that makes or checks bands has to handle
// that split.
constexpr std::size_t kBand = 0x80000;
constexpr int kDpi = 300;

// A small run cuts both sides to a tenth, which makes the page 248 * 351 * 3 = 261144 bytes, less
// than one band. Even the page of double height (522288 bytes) then goes out in a single piece, so
// small runs do not exercise the splitting into bands.
std::size_t pageWidth() { return bench::small_run() ? 248 : 2480; }
std::size_t pageHeight() { return bench::small_run() ? 351 : 3508; }

// A scanned-looking page: smooth tones with some texture, built band by band.
void fillRows(std::uint8_t* out, std::size_t width, std::size_t firstRow, std::size_t rows) {
    for (std::size_t y = 0; y < rows; ++y) {
        // The pattern depends on the row's place in the page, not in the buffer, so rows generated
        // band by band equal those of a page built in one call.
        const std::size_t row = firstRow + y;
        for (std::size_t x = 0; x < width; ++x) {
            std::uint8_t* p = out + (y * width + x) * 3;
            const unsigned texture = static_cast<unsigned>((x * 31 + row * 17) % 23);
            // The mask lets the tone wrap instead of clamp: at x = 2479 the sum is 247 plus a
            // texture of at most 22, so 269 becomes 13.
            p[0] = static_cast<std::uint8_t>((x / 10 + texture) & 0xFF);
            p[1] = static_cast<std::uint8_t>((row / 14 + texture) & 0xFF);
            // The texture runs from 0 to 22, so this channel stays between 178 and 200 and needs
            // no mask.
            p[2] = static_cast<std::uint8_t>(200 - texture);
        }
    }
}

// Built once, on the first call, and kept until the program ends, so engines may read from it for
// as long as a chain runs. A full page takes 26099520 bytes; the memory measurement must therefore
// not call this in its child process.
const std::vector<std::uint8_t>& page() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> b(pageWidth() * pageHeight() * 3);
        fillRows(b.data(), pageWidth(), 0, pageHeight());
        return b;
    }();
    return bytes;
}

// The process id keeps runs that go on at the same time from writing to each other's files.
std::string outPath(const char* name) {
    return (std::filesystem::temp_directory_path() /
            (std::string("image_file_bench_") + std::to_string(::getpid()) + name))
        .string();
}

// The scanning side: bands while the queue has room, then the end of the page.
bool throughWriter(const std::string& type, const std::string& path, std::size_t height,
                   const std::vector<std::uint8_t>* whole) {
    const std::size_t width = pageWidth(), rowBytes = width * 3;
    auto writer = Provider::
        initWithImageInformation_with_documentUTI_with_scannedImageMetadata_with_width_with_height_with_bitsPerComponent_with_bitsPerPixel_with_bytesPerRow_with_space(
            path, type,
            platform::PlistValue::dictionary({{"DPIWidth", platform::PlistValue::integer(kDpi)},
                                              {"DPIHeight", platform::PlistValue::integer(kDpi)}}),
            width, height, 8, 24, rowBytes, platform::imageio::ColorSpace::rgb);
    writer->activateBackGround();
    std::vector<std::uint8_t> band;
    const std::size_t total = rowBytes * height;
    // A full page takes 50 bands: 49 full ones and a last one of 409408 bytes, which is why the
    // size is cut with std::min below.
    for (std::size_t at = 0; at < total; at += kBand) {
        // Each band waits for room in the writer's queue, so the time measured includes this back
        // pressure in steps of at least a millisecond.
        while (!writer->isAllowToAddToWaitingData()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const std::size_t n = std::min(kBand, total - at);
        if (whole != nullptr) {
            writer->sendDataInToProcess_ofSize(whole->data() + at, n);
        } else {
            // Generated rows (whole rows per band) so that only the writer's memory counts.
            const std::size_t rows = n / rowBytes + 2;
            // Two rows beyond n / rowBytes are always enough: one covers the partial row at the
            // end, the other the offset into the first row. For a full band that is 72 rows or
            // 535680 bytes, while at most 7439 + 524288 = 531727 are needed.
            band.resize(rows * rowBytes);
            fillRows(band.data(), width, at / rowBytes, rows);
            // Generation starts at a whole row, so the bytes already sent are skipped. The second
            // band begins at 524288: rows are generated from row 70 and sending starts 3488 bytes
            // into it.
            writer->sendDataInToProcess_ofSize(band.data() + at % rowBytes, n);
        }
    }
    while (!writer->saveImageDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Read before requestCancel(), so the result tells how the save went and cannot be changed by
    // the cancel.
    const bool ok = !writer->hasError();
    writer->requestCancel();
    return ok;
}

// Builds only the front of the chain, from RGB bytes to YCbCr; the caller adds a writer engine and
// run() pulls the data through.
kel::KEL_Engine* pageSource(Job& job, kel::KEL_Header& header) {
    header.width = pageWidth();
    header.height = pageHeight();
    header.bits = 8;
    header.channels = 3;
    header.color_type(kel::KEL_ColorType::s_rgb());
    kel::KEL_Engine* source =
        kel::KEL_ReadByteArray(job).engine(header, page().data(), page().size(), nullptr);
    return kel::KEL_ColorSpace(job).engine(source, kel::KEL_ColorType::ycbcr());
}

bool run(Job& job, kel::KEL_Engine* last) {
    // A chain that could not be built arrives here as null and counts as a failure.
    if (last == nullptr) return false;
    while (last->execute()) {
    }
    // The status has to be taken before job.clear(), while it still belongs to the chain that just
    // ran.
    const bool ok = (job.status().ext_code() & kel::KEL_ERROR) == 0;
    job.clear();
    return ok;
}

bool bareJFIF(const std::string& path) {
    Job job;
    kel::KEL_Header header(job);
    kel::KEL_Engine* source = pageSource(job, header);
    kel::KEL_FileOutputStorage* file = kel::KEL_FileOutputStorage::create(job, path.c_str());
    // Quality, sampling and resolution here must stay in step with the arguments of tjCompress2 in
    // turboJPEG(), or the two rows no longer compare like with like.
    const kel::KEL_WriteJFIFOption option(75, kel::KEL_JPEGTypes::sampling_422, kDpi, kDpi);
    kel::KEL_Engine* writer = kel::KEL_WriteJFIF(job).engine(source, file, option);
    // The pointer must not be used after this, although run() has yet to drive the writer.
    kel::kel_destroy(file);
    return run(job, writer);
}

bool barePDF(const std::string& path) {
    Job job;
    kel::KEL_Header header(job);
    kel::KEL_Engine* source = pageSource(job, header);
    kel::KEL_WritePDFStorage* storage = kel::KEL_WritePDFStorage::create(job, path.c_str());
    kel::KEL_WritePDFOption option;
    option.resolution(kDpi);
    kel::KEL_Engine* writer = kel::KEL_WritePDF(job).engine(source, storage, option);
    storage->destroy();
    return run(job, writer);
}

bool turboJPEG(const std::string& path) {
    tjhandle h = tjInitCompress();
    // A null buffer makes the library allocate the output itself, so it has to be released with
    // tjFree. The pitch of 0 in the call means tightly packed rows, as page() stores them.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const bool ok =
        tjCompress2(h, page().data(), static_cast<int>(pageWidth()), 0,
                    static_cast<int>(pageHeight()), TJPF_RGB, &out, &size, TJSAMP_422, 75, 0) == 0;
    if (ok) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f != nullptr) {
            std::fwrite(out, 1, size, f);
            std::fclose(f);
        }
    }
    tjFree(out);
    tjDestroy(h);
    return ok;
}

template <typename F>
void timed(benchmark::State& state, const char* name, F&& write) {
    const std::string path = outPath(name);
    // Builds the page before the loop, so that the first iteration does not pay for it.
    page();
    for (auto _ : state) {
        if (!write(path)) state.SkipWithError("the file was not written");
    }
    // Counts the raw RGB input, not the size of the file, so the rates of all formats share one
    // scale.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page().size()));
    std::filesystem::remove(path);
}

void BM_WriterJPEG(benchmark::State& state) {
    timed(state, ".jpg", [](const std::string& p) {
        return throughWriter("public.jpeg", p, pageHeight(), &page());
    });
}
void BM_BareJFIF(benchmark::State& state) { timed(state, "-bare.jpg", bareJFIF); }
void BM_TurboJPEG(benchmark::State& state) { timed(state, "-turbo.jpg", turboJPEG); }
void BM_WriterPDF(benchmark::State& state) {
    timed(state, ".pdf", [](const std::string& p) {
        return throughWriter("com.adobe.pdf", p, pageHeight(), &page());
    });
}
void BM_BarePDF(benchmark::State& state) { timed(state, "-bare.pdf", barePDF); }

// Peak resident memory of a fresh process (this program again, see main) that writes one
// generated page of `scale` A4 heights: a forked child would find no dispatch workers.
void BM_WriterPeakMemory(benchmark::State& state) {
    // The first argument chooses the format, 0 for JPEG and otherwise PDF; the second is the page
    // height in A4 pages.
    const std::string type = state.range(0) == 0 ? "public.jpeg" : "com.adobe.pdf";
    const std::string scale = std::to_string(state.range(1));
    const std::string path = outPath(state.range(0) == 0 ? "-peak.jpg" : "-peak.pdf");
    long peakKiB = 0;
    for (auto _ : state) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::execl("/proc/self/exe", "image_file_bench", "--peak-child", type.c_str(),
                    scale.c_str(), path.c_str(), static_cast<char*>(nullptr));
            // Reached only if execl failed. _exit skips the exit handlers and buffered output
            // copied from the parent, and 127 makes the status check below fail.
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        if (child < 0 || ::wait4(child, &status, 0, &usage) != child || status != 0) {
            state.SkipWithError("the writer process failed");
            break;
        }
        // Linux gives this value in KiB, hence the counter's name.
        peakKiB = usage.ru_maxrss;
    }
    state.counters["peak_rss_KiB"] = static_cast<double>(peakKiB);
    std::filesystem::remove(path);
}

// Wall time, because throughWriter sleeps while it waits for the writer, and CPU time would leave
// those waits out.
BENCHMARK(BM_WriterJPEG)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareJFIF)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TurboJPEG)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriterPDF)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BarePDF)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriterPeakMemory)
    ->Args({0, 1})
    ->Args({0, 2})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Handled before the benchmark library sees the arguments, so the child writes its one page
    // and runs no benchmarks. The five arguments are the program name, the flag, the type, the
    // scale and the path, in the order execl passes them.
    if (argc == 5 && std::string(argv[1]) == "--peak-child") {
        const std::size_t scale = std::strtoul(argv[3], nullptr, 10);
        // The null page makes throughWriter generate its rows, and the exit code carries the
        // result to wait4 in the parent.
        return throughWriter(argv[2], argv[4], pageHeight() * scale, nullptr) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
