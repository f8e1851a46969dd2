// A device JPEG page of A4 at 600 dpi (4960 x 7016, colour, 4:2:2) decoded three ways on one
// thread: through the front end's decode wrapper (blocks of 256 KiB), through the bare image
// library chain (byte-array storage -> KEL_ReadJFIF -> sRGB -> memory sink) into one page
// buffer, and by libjpeg-turbo's tjDecompress2 (fast integer DCT, chroma by replication, as the
// library decodes). libjpeg-turbo's SIMD is on unless JSIMD_FORCENONE=1 is set: run the binary
// a second time with it for the figure without SIMD. Ends with the time ratios.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FWKImageProcess/MRVLIPManager.h"
#include "FWKImageProcess/MRVSIPJpegDecodeWrapper.h"
#include "bench/common/bench_size.h"
#include "bench/common/bench_timereporter.h"
#include "kel/src/core/colorspace/public/kel_colorspace.h"
#include "kel/src/core/jfif/public/kel_readjfif.h"
#include "kel/src/core/memory/public/kel_writememory.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_encode_helper.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"
#include "platform/syslog/SystemLog.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint16_t kDpi = 600;

struct Page {
    std::uint32_t width = 0, height = 0;
    Bytes jpeg;
    std::uint64_t bytes() const { return std::uint64_t{width} * height * 3; }
};

// Encodes the test page once. If compression fails the JPEG stays empty, which main tests before
// it registers anything.
const Page& page() {
    static const Page p = [] {
        Page page;
        page.width = bench::small_run() ? 496 : 4960;
        page.height = bench::small_run() ? 64 : 7016;
        const Bytes pixels = qvjpeg_testing::photo_like(page.width, page.height, 3, 7);
        tjhandle h = tjInitCompress();
        unsigned char* out = nullptr;
        unsigned long size = 0;
        // With out null and no flag against it, libjpeg-turbo allocates the buffer itself, so the
        // bytes are copied into the vector and the buffer goes back through tjFree.
        if (tjCompress2(h, pixels.data(), static_cast<int>(page.width), 0,
                        static_cast<int>(page.height), TJPF_RGB, &out, &size, TJSAMP_422, 75,
                        0) == 0) {
            page.jpeg.assign(out, out + size);
            // JFIF density: 600 dots per inch.
            page.jpeg[13] = 1;
            // Bytes 14 and 15 hold the horizontal density and 16 and 17 the vertical one, high
            // byte first: 600 is 0x0258, so 0x02 and 0x58. Byte 13 set to 1 makes the unit dots
            // per inch. The offsets hold because the JFIF segment directly follows the start
            // marker.
            page.jpeg[14] = page.jpeg[16] = kDpi >> 8;
            page.jpeg[15] = page.jpeg[17] = kDpi & 0xFF;
        }
        tjFree(out);
        tjDestroy(h);
        return page;
    }();
    return p;
}

// The count passed in is that of one pass, so it has to equal width x height x 3, which is
// 104398080 for the full page. A short page is reported as an error and not as a high speed.
void rate(benchmark::State& state, std::uint64_t decoded) {
    if (decoded != page().bytes()) state.SkipWithError("page not decoded whole");
    state.counters["Mpix/s"] = benchmark::Counter(double(page().width) * page().height / 1e6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

void wrapper(benchmark::State& state) {
    std::uint64_t decoded = 0;
    for (auto _ : state) {
        comKorvalenNdLoomfieldScannerMRVSIPJpegDecodeWrapper w;
        std::uint32_t width = 0, height = 0;
        // Restarts with each pass, or the count would run over several pages. A failed set-up
        // leaves it at 0, so rate() reports the error.
        decoded = 0;
        if (!w.setupWithJpegInputData_withSizeWidth_withSizeHeight_withScanResolution_outSizeWidth_outSizeHeight_withBytePerPixel(
                &page().jpeg, page().width, page().height, kDpi, &width, &height, 3)) {
            break;
        }
        // Stops at the expected size, so no block is asked for after the last one. An early null
        // block leaves a short count, which rate() turns into an error.
        while (decoded < page().bytes()) {
            auto block = w.getOutputBlockData();
            if (!block) break;
            decoded += block->size();
            benchmark::DoNotOptimize(block->data());
        }
    }
    rate(state, decoded);
}

void bareChain(benchmark::State& state) {
    Bytes out(page().bytes());
    unsigned long written = 0;
    for (auto _ : state) {
        MRVLIPManager job;
        kel::KEL_ByteArrayInputStorage* storage = kel::KEL_ByteArrayInputStorage::create(
            job, page().jpeg.data(), static_cast<long long>(page().jpeg.size()));
        kel::KEL_Engine* last =
            kel::KEL_ReadJFIF(job).engine(storage, kel::KEL_DecodeJPEGOption::full);
        // Each stage takes the last engine and gives back a new one; a null is carried through to
        // the end, where the execute loop then does not run.
        if (last != nullptr)
            last = kel::KEL_ColorSpace(job).engine(last, kel::KEL_ColorType::s_rgb());
        if (last != nullptr) {
            last = kel::KEL_WriteMemory(job).engine(last, out.data(), out.size(), &written, {},
                                                    nullptr);
        }
        while (last != nullptr && last->execute()) {
        }
        // The storage is destroyed by hand, and only after the last execute(), since the reader
        // takes its input from it; the job is cleared last.
        if (storage != nullptr) storage->destroy();
        job.clear();
    }
    rate(state, written);
}

void turbo(benchmark::State& state) {
    Bytes out(page().bytes());
    // One handle serves all passes, so its set-up is not timed, while the wrapper and the bare
    // chain build their state anew in each pass.
    tjhandle h = tjInitDecompress();
    std::uint64_t decoded = 0;
    for (auto _ : state) {
        // tjDecompress2 answers 0 for success and gives no byte count, so the whole buffer size
        // stands for a decoded page and 0 for a failure.
        decoded = tjDecompress2(h, page().jpeg.data(), page().jpeg.size(), out.data(),
                                static_cast<int>(page().width), 0, static_cast<int>(page().height),
                                TJPF_RGB, TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE) == 0
                      ? out.size()
                      : 0;
    }
    tjDestroy(h);
    rate(state, decoded);
}

class RatioReporter : public bench::TimeReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double w = time("jpeg_page/wrapper");
        std::printf("\nwrapper / bare chain: %.3f (goal <= 1.1)\n",
                    ratio(w, time("jpeg_page/bare_chain")));
        std::printf("wrapper / %s: %.3f (goal %s)\n", turboName(), ratio(w, time(turboName())),
                    simdOff() ? "<= 1.0" : "<= 2.0");
    }
    // Only picks the label and the goal here; libjpeg-turbo reads the variable itself. Anything
    // but exactly 1 is labelled as SIMD on.
    static bool simdOff() {
        const char* v = std::getenv("JSIMD_FORCENONE");
        return v != nullptr && std::string(v) == "1";
    }
    static const char* turboName() {
        return simdOff() ? "jpeg_page/turbo_nosimd" : "jpeg_page/turbo_simd";
    }
};

}  // namespace

int main(int argc, char** argv) {
    // The wrapper writes its lines as error lines; they are no part of the measure.
    platform::DiscardingSystemLog quiet;
    // The object has to outlive its use as the system log, so it is taken out again before main
    // returns.
    platform::setSystemLogForTesting(&quiet);
    // Coded before any timing starts.
    if (page().jpeg.empty()) return 1;
    benchmark::RegisterBenchmark("jpeg_page/wrapper", wrapper)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("jpeg_page/bare_chain", bareChain)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(RatioReporter::turboName(), turbo)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    platform::setSystemLogForTesting(nullptr);
    return 0;
}
