/*
 * Measures what a thumbnail adds to writing one JPEG page as a KVD document, with a JFIF write of
 * the same picture beside it. The benchmarks share one lazily built page, and note_write_time
 * stores the two KVD times in globals. print_write_summary then runs the reference decode in a
 * child process and relates the difference of those times to it. The summary therefore has to come
 * after the runs have been noted, and the child has to enter through run_write_child.
 */
#include "bench/kvd/kvd_write_bench.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/common/bench_nosimd.h"
#include "bench/common/bench_size.h"
#include "kel/src/core/jfif/public/kel_writejfif.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/io/public/kel_memoryoutputstorage.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_mallocmemorymanager.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"
#include "kel/src/qvextension/kvd/public/kel_writekvdcode.h"
#include "kel/src/qvextension/kvd/public/kel_writekvdstorage.h"

namespace kvd_bench {

namespace {

using Job = kel::KEL_ManagerImpl<kel::KEL_MallocMemoryManager, kel::KEL_FirstErrorHandler,
                                 kel::KEL_BlockWorkflow>;
// Passed by reference_without_simd to the child and expected back by run_write_child as the first
// argument.
constexpr const char* kChildFlag = "--kvd-write-child";

struct Page {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;   // for the JFIF writer, as YCbCr-labelled samples
    std::vector<unsigned char> jpeg;  // 4:2:2, quality 75
};

// Built once, on first use, and shared by all the benchmarks here. If compression fails, jpeg
// stays empty while rgb is still filled.
const Page& page() {
    static const Page p = [] {
        Page page;
        page.width = bench::small_run() ? 248 : 2480;
        page.height = bench::small_run() ? 352 : 3508;
        page.rgb.resize(std::size_t(page.width) * page.height * 3);
        for (int y = 0; y < page.height; ++y) {
            for (int x = 0; x < page.width; ++x) {
                unsigned char* px = &page.rgb[(std::size_t(y) * page.width + x) * 3];
                // The first channel runs through the full 0 to 255, while the other two stay near
                // 128: 128 to 175 and 89 to 128. Read as YCbCr, that is varied brightness with
                // mild colour.
                px[0] = static_cast<unsigned char>((x / 3 + y / 5) % 256);
                px[1] = static_cast<unsigned char>(128 + ((x * 7) ^ y) % 48);
                px[2] = static_cast<unsigned char>(128 - (y * 3 + x) % 40);
            }
        }
        tjhandle h = tjInitCompress();
        unsigned char* out = nullptr;
        unsigned long size = 0;
        // With out null, TurboJPEG allocates the buffer itself, so the bytes are copied into the
        // vector before tjFree releases it. A pitch of 0 means tightly packed rows.
        if (tjCompress2(h, page.rgb.data(), page.width, 0, page.height, TJPF_RGB, &out, &size,
                        TJSAMP_422, 75, 0) == 0) {
            page.jpeg.assign(out, out + size);
        }
        tjFree(out);
        tjDestroy(h);
        return page;
    }();
    return p;
}

// Seconds per iteration, and 0 until a matching run has been noted; g_reference is filled by
// print_write_summary.
double g_with = 0, g_without = 0, g_reference = 0;

// One KVD document of the page; false when the library refused it.
bool write_kvd(bool thumbnail) {
    Job job;
    kel::KEL_MemoryOutputStorage* memory = kel::KEL_MemoryOutputStorage::create(job, 1 << 20);
    kel::KEL_WriteKVDStorage* kvd = kel::KEL_WriteKVDStorage::create(job, memory);
    kel::KEL_Header header(job);
    header.width = page().width;
    header.height = page().height;
    header.bits = 8;
    header.channels = 3;
    header.color_type(kel::KEL_ColorType::ycbcr());
    header.encode_type(kel::KEL_EncodeType::jpeg());
    // The cast only fits the parameter type. The buffer is the shared static page, which later
    // runs read again.
    kel::KEL_Engine* coded = kel::KEL_ReadByteArray(job).engine(
        header, const_cast<unsigned char*>(page().jpeg.data()), page().jpeg.size(), nullptr);
    kel::KEL_Engine* sink =
        kel::KEL_WriteKVDCode(job).engine(coded, kvd, kel::KEL_WriteKVDOption(), thumbnail);
    if (sink != nullptr) {
        while (sink->execute()) {
        }
        sink->destroy();
    }
    // kvd was created on memory, so it is destroyed first and memory last. The status is read in
    // between, after both the sink and kvd have finished but before job.clear().
    if (kvd != nullptr) kvd->destroy();
    const bool ok = sink != nullptr && (job.status().ext_code() & kel::KEL_ERROR) == 0;
    job.clear();
    if (memory != nullptr) memory->destroy();
    return ok;
}

bool write_jfif() {
    Job job;
    kel::KEL_MemoryOutputStorage* memory = kel::KEL_MemoryOutputStorage::create(job, 1 << 20);
    // Unlike in write_kvd, no encode type is set, because the input is plain samples that the
    // writer has to compress itself.
    kel::KEL_Header header(job);
    header.width = page().width;
    header.height = page().height;
    header.bits = 8;
    header.channels = 3;
    header.color_type(kel::KEL_ColorType::ycbcr());
    kel::KEL_Engine* raw = kel::KEL_ReadByteArray(job).engine(
        header, const_cast<unsigned char*>(page().rgb.data()), page().rgb.size(), nullptr);
    // Quality 75 and 4:2:2 are the same settings page() used for its JPEG.
    const kel::KEL_WriteJFIFOption option(75, kel::KEL_JPEGTypes::sampling_422, 300, 300);
    kel::KEL_Engine* writer = kel::KEL_WriteJFIF(job).engine(raw, memory, option);
    if (writer != nullptr) {
        while (writer->execute()) {
        }
    }
    const bool ok = writer != nullptr && (job.status().ext_code() & kel::KEL_ERROR) == 0;
    job.clear();
    if (memory != nullptr) memory->destroy();
    return ok;
}

double turbo_eighth_seconds(int runs) {
    // Each side is at least the rounded-up size passed to the decoder: 2480 by 3508 decodes to 310
    // by 439, and the buffer holds 311 by 439 pixels of 3 bytes.
    std::vector<unsigned char> out(std::size_t(page().width / 8 + 1) * (page().height / 8 + 1) * 3);
    tjhandle h = tjInitDecompress();
    const double best = bench::best_seconds(runs, [&] {
        tjDecompress2(h, page().jpeg.data(), page().jpeg.size(), out.data(), (page().width + 7) / 8,
                      0, (page().height + 7) / 8, TJPF_RGB, 0);
    });
    tjDestroy(h);
    return best;
}

void bm_kvd(benchmark::State& state, bool thumbnail) {
    bool ok = true;
    // The write stands before ok so that it still runs after an earlier failure; the other way
    // round, && would skip it and the remaining iterations would time nothing.
    for (auto _ : state) ok = write_kvd(thumbnail) && ok;
    if (!ok) state.SkipWithError("KVD page refused");
}

void bm_jfif(benchmark::State& state) {
    bool ok = true;
    for (auto _ : state) ok = write_jfif() && ok;
    if (!ok) state.SkipWithError("JFIF refused");
}

// The reference decode runs in a child: libjpeg-turbo reads JSIMD_FORCENONE once per thread.
double reference_without_simd() {
    FILE* child = bench::start_without_simd(kChildFlag);
    if (child == nullptr) return 0;
    double seconds = 0;
    // Zero stands for no measurement, whether the child did not start or printed no number; the
    // summary tests for it before dividing.
    if (std::fscanf(child, "%lf", &seconds) != 1) seconds = 0;
    pclose(child);
    return seconds;
}

}  // namespace

bool run_write_child(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], kChildFlag) != 0) return false;
    // The parent parses the first thing on this stream as a number, so nothing may be printed to
    // stdout ahead of it.
    std::printf("%.9f\n", turbo_eighth_seconds(bench::small_run() ? 1 : 5));
    return true;
}

void register_write_benchmarks() {
    benchmark::RegisterBenchmark("kvd_page/A4_jpeg/without_thumbnail", [](benchmark::State& s) {
        bm_kvd(s, false);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("kvd_page/A4_jpeg/with_thumbnail", [](benchmark::State& s) {
        bm_kvd(s, true);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("jfif_file/A4_ycbcr", bm_jfif)->Unit(benchmark::kMillisecond);
}

void note_write_time(const std::string& name, double seconds) {
    // A prefix test tolerates suffixes on the run's name. The two prefixes cannot match the same
    // name, as they part right after "with". When a run is noted repeatedly, the last time stays.
    if (name.rfind("kvd_page/A4_jpeg/without_thumbnail", 0) == 0) g_without = seconds;
    if (name.rfind("kvd_page/A4_jpeg/with_thumbnail", 0) == 0) g_with = seconds;
}

void print_write_summary() {
    g_reference = reference_without_simd();
    std::printf("\nKVD page %dx%d: without thumbnail %.2f ms, with %.2f ms; thumbnail %.2f ms\n",
                page().width, page().height, g_without * 1e3, g_with * 1e3,
                (g_with - g_without) * 1e3);
    // For example, 60 ms with and 50 ms without a thumbnail against a reference of 8 ms gives 10 /
    // 8 = 1.25, within the goal. Without a reference the ratio prints as 0.00, which is then no
    // result.
    std::printf(
        "libjpeg-turbo tjDecompress2 at 1/8, SIMD off: %.2f ms; thumbnail / that = %.2f"
        " (goal <= 1.5)\n",
        g_reference * 1e3, g_reference > 0 ? (g_with - g_without) / g_reference : 0.0);
}

}  // namespace kvd_bench
