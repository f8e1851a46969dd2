// The colour steps of the scan road over an A4 300 dpi page: memory source -> KEL_ColorMatrix
// (s_rgb to ycbcr, 8-bit fixed point and 16-bit double) -> memory sink beside cv::transform
// (one thread) and libjpeg-turbo's tjEncodeYUV3 at 4:4:4, with and without its SIMD code (the
// latter in a child process, as the library reads JSIMD_FORCENONE once per thread); and
// KEL_ErrorDiffusion's three kernels on a gray page beside MagickCore's Floyd-Steinberg remap to
// two gray levels. Every reference runs on the same buffer in the same run; the matrix rows
// "BesideTransform" time ours and cv::transform in turn and print their ratio.
#include <benchmark/benchmark.h>
#include <magick/MagickCore.h>
#include <spawn.h>
#include <sys/wait.h>
#include <turbojpeg.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "bench/kel_color/kel_colorpage.h"
#include "kel/src/core/colormatrix/public/kel_colormatrix.h"
#include "kel/src/core/errordiffusion/public/kel_errordiffusion.h"
#include "kel/src/core/memory/public/kel_readmemory.h"
#include "kel/src/core/memory/public/kel_writememory.h"
#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_mallocmemorymanager.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"

// Runs each colour step and its reference over shared pages that are built on first use, with
// output buffers allocated once per benchmark, so neither cost falls in a timed loop. The KEL rows
// build, run and destroy a whole chain in every iteration, while the cv::transform and
// libjpeg-turbo rows set up once and time only the call. After the registered benchmarks main
// starts the same executable again with JSIMD_FORCENONE in its environment; finding that variable
// set is also what stops the child from starting another. The environment list declared here is
// copied for that child.
extern char** environ;

namespace {

using namespace kel;
using Job = KEL_ManagerImpl<KEL_MallocMemoryManager, KEL_FirstErrorHandler, KEL_BlockWorkflow>;

// Row-major, one row per output channel. The first row sums to 1 and the other two to 0, so a gray
// pixel (v, v, v) gives v in the first channel and just the added offset in the other two.
const double rgb2ycbcr[9] = {0.298992944, 0.587015974, 0.113991082,  -0.16873191, -0.331273123,
                             0.500005033, 0.500005033, -0.418698983, -0.08130605};

using bench::make_page;
using bench::Page;

// Built on the first call and then shared by reference among the benchmarks that ask for it, so
// none may change the samples. The call sits outside the timed loops.
const Page& rgb8() {
    static const Page page = make_page(8, 3);
    return page;
}
const Page& rgb16() {
    static const Page page = make_page(16, 3);
    return page;
}
const Page& gray8() {
    static const Page page = make_page(8, 1);
    return page;
}

// The page through KEL_ColorMatrix (s_rgb to ycbcr) into out; false when the chain was not built.
bool color_matrix_once(const Page& page, bool fixed, std::vector<unsigned char>& out) {
    const double scale = page.bits == 16 ? 257.0 : 1.0;
    return bench::run_chain<Job>(
        page, KEL_ColorType::s_rgb(), out, [&](Job& job, KEL_Engine* previous) {
            // m and post live only until this lambda returns, which is before run_chain starts to
            // execute the chain.
            KEL_Matrix<double> m(job, 3, 3);
            // k / 3 is the row and k % 3 the column: k = 5 sets row 1, column 2 to 0.500005033.
            for (std::uint32_t k = 0; k < 9; ++k) {
                m.set(k / 3, k % 3, rgb2ycbcr[k]);
            }
            KEL_Vector<double> post(job);
            for (double v : {0.0, 128.0 * scale, 128.0 * scale}) {
                post.push_back(v);
            }
            // The returned engine becomes the one the memory sink reads from; a null here makes
            // run_chain return false without executing.
            return KEL_ColorMatrix(job).engine(previous, m, nullptr, &post,
                                               KEL_ColorType::ycbcr(), fixed);
        });
}

void color_matrix(benchmark::State& state, const Page& page, bool fixed) {
    // Three channels go in and three come out at the same depth, so the result takes exactly
    // page.bytes(): 2480 * 3508 * 3 = 26,099,520 bytes for the full 8-bit page.
    std::vector<unsigned char> out(page.bytes());
    for (auto _ : state) {
        if (!color_matrix_once(page, fixed, out)) {
            state.SkipWithError("chain not built");
            // SkipWithError only marks the run as failed; the loop has to be left explicitly.
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    // Throughput counts the input bytes once, not input plus output; the other rows that report
    // bytes do the same, so their rates compare.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(page.bytes()));
}

void BM_KelColorMatrix8Fixed(benchmark::State& state) { color_matrix(state, rgb8(), true); }
void BM_KelColorMatrix16Double(benchmark::State& state) { color_matrix(state, rgb16(), false); }

// cv::transform with the same matrix and offsets over the page, one thread; its output is
// zeroed first, as ours is, so that no timed run maps its pages.
class CvTransform {
public:
    // src_ wraps the page's samples without copying them, so the page must outlive this object and
    // src_ may serve only as input; the cast is there because cv::Mat takes a non-const pointer.
    // The fourth column of the 3x4 matrix is the constant added to each output channel.
    explicit CvTransform(const Page& page)
        : src_(page.height, page.width, type(page), const_cast<unsigned char*>(page.samples.data())),
          dst_(page.height, page.width, type(page), cv::Scalar::all(0)),
          m_((cv::Mat_<double>(3, 4) << rgb2ycbcr[0], rgb2ycbcr[1], rgb2ycbcr[2], 0, rgb2ycbcr[3],
              rgb2ycbcr[4], rgb2ycbcr[5], half(page), rgb2ycbcr[6], rgb2ycbcr[7], rgb2ycbcr[8],
              half(page))) {
        // This setting is process-wide, so it stays in force after the object is gone.
        cv::setNumThreads(1);
    }

    void run() {
        cv::transform(src_, dst_, m_);
        benchmark::DoNotOptimize(dst_.data);
    }

private:
    // Both types have three channels, so the one-channel page does not fit this class.
    static int type(const Page& page) { return page.bits == 16 ? CV_16UC3 : CV_8UC3; }
    static double half(const Page& page) { return page.bits == 16 ? 32768.0 : 128.0; }

    cv::Mat src_;
    cv::Mat dst_;
    cv::Mat m_;
};

void cv_transform(benchmark::State& state, const Page& page) {
    CvTransform transform(page);
    for (auto _ : state) {
        transform.run();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(page.bytes()));
}

void BM_CvTransform8(benchmark::State& state) { cv_transform(state, rgb8()); }
void BM_CvTransform16(benchmark::State& state) { cv_transform(state, rgb16()); }

// Wall time of one call, on a clock that never steps backwards. The result of work is dropped, so
// callers pass it out through a captured variable.
template <class Work>
double seconds(Work&& work) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Ours and cv::transform on the same page in turn, each iteration: the time is ours, the
// counters give both and the time ratio (above 1: slower than cv::transform).
void matrix_beside_transform(benchmark::State& state, const Page& page, bool fixed) {
    std::vector<unsigned char> out(page.bytes());
    CvTransform transform(page);
    double ours = 0, reference = 0;
    for (auto _ : state) {
        bool ok = false;
        const double t = seconds([&] { ok = color_matrix_once(page, fixed, out); });
        if (!ok) {
            state.SkipWithError("chain not built");
            return;
        }
        // The library uses this time only because the benchmark is registered with UseManualTime.
        // The cv::transform run below therefore adds to the counters but not to the reported time.
        state.SetIterationTime(t);
        ours += t;
        reference += seconds([&] { transform.run(); });
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / n * 1e3;
    state.counters["transform_ms"] = reference / n * 1e3;
    // A ratio of the totals, not a mean of per-iteration ratios: 60 ms against 40 ms gives 1.5.
    state.counters["ratio"] = ours / reference;
}

void BM_ColorMatrix8FixedBesideTransform(benchmark::State& state) {
    matrix_beside_transform(state, rgb8(), true);
}
void BM_ColorMatrix16DoubleBesideTransform(benchmark::State& state) {
    matrix_beside_transform(state, rgb16(), false);
}

void BM_TjEncodeYUV3(benchmark::State& state) {
    const Page& page = rgb8();
    // At 4:4:4 with a row alignment of 1 the three planes are full size and unpadded, width *
    // height * 3 bytes, which equals the size of the RGB page.
    std::vector<unsigned char> planes(page.bytes());
    tjhandle handle = tjInitCompress();
    for (auto _ : state) {
        if (tjEncodeYUV3(handle, page.samples.data(), page.width, 0, page.height, TJPF_RGB,
                         planes.data(), 1, TJSAMP_444, 0) != 0) {
            state.SkipWithError(tjGetErrorStr2(handle));
            // Breaking rather than returning lets the handle still be destroyed below.
            break;
        }
        benchmark::DoNotOptimize(planes.data());
    }
    tjDestroy(handle);
    state.SetLabel(std::getenv("JSIMD_FORCENONE") != nullptr ? "no SIMD" : "SIMD");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(page.bytes()));
}

void BM_KelErrorDiffusion(benchmark::State& state) {
    const Page& page = gray8();
    // The output holds one bit per pixel with each row rounded up to whole bytes: 2480 pixels take
    // 310 bytes, and a width of 9 would take 2.
    std::vector<unsigned char> out(std::size_t((page.width + 7) / 8) * page.height);
    // The argument is cast straight to the enum, so the range given at registration must stay
    // within its values. The label adds one: argument 0 shows as kernel type 1.
    const auto kind = static_cast<KEL_ErrorDiffusion::EDType>(state.range(0));
    for (auto _ : state) {
        if (!bench::run_chain<Job>(page, KEL_ColorType::gray(), out,
                                   [&](Job& job, KEL_Engine* previous) {
                                       return KEL_ErrorDiffusion(job).engine(previous, kind);
                                   })) {
            state.SkipWithError("chain not built");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel("kernel type " + std::to_string(state.range(0) + 1));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(page.bytes()));
}

void BM_MagickRemapFloydSteinberg(benchmark::State& state) {
    const Page& page = gray8();
    ExceptionInfo* exception = AcquireExceptionInfo();
    Image* gray =
        ConstituteImage(page.width, page.height, "I", CharPixel, page.samples.data(), exception);
    const unsigned char levels[2] = {0, 255};
    // A two-pixel image, one black and one white, acts as the palette; RemapImage takes its target
    // colours from it.
    Image* map = ConstituteImage(2, 1, "I", CharPixel, levels, exception);
    QuantizeInfo* quantize = AcquireQuantizeInfo(nullptr);
    quantize->dither_method = FloydSteinbergDitherMethod;
    for (auto _ : state) {
        // RemapImage changes its image in place, so each iteration needs a fresh clone of the gray
        // page. Cloning and destroying happen while the timer is paused.
        state.PauseTiming();
        Image* copy = CloneImage(gray, 0, 0, MagickTrue, exception);
        state.ResumeTiming();
        RemapImage(quantize, copy, map);
        benchmark::DoNotOptimize(copy);
        state.PauseTiming();
        DestroyImage(copy);
        state.ResumeTiming();
    }
    DestroyQuantizeInfo(quantize);
    DestroyImage(map);
    DestroyImage(gray);
    DestroyExceptionInfo(exception);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(page.bytes()));
}

BENCHMARK(BM_KelColorMatrix8Fixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CvTransform8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TjEncodeYUV3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KelColorMatrix16Double)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CvTransform16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorMatrix8FixedBesideTransform)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorMatrix16DoubleBesideTransform)->UseManualTime()->Unit(benchmark::kMillisecond);
// Runs three times, with arguments 0, 1 and 2.
BENCHMARK(BM_KelErrorDiffusion)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MagickRemapFloydSteinberg)->Unit(benchmark::kMillisecond);

// The encoder without SIMD: this binary again, with the variable set before the library reads
// it.
int run_without_simd(const char* self, int argc, char** argv) {
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e) {
        env_text.emplace_back(*e);
    }
    env_text.emplace_back("JSIMD_FORCENONE=1");
    // Pointers are taken only once env_text is complete, because a later insertion could move the
    // strings and leave them dangling. env_text must also stay alive until the spawn.
    std::vector<char*> env;
    for (std::string& e : env_text) {
        env.push_back(e.data());
    }
    env.push_back(nullptr);
    std::string filter = "--benchmark_filter=BM_TjEncodeYUV3";
    std::vector<char*> args = {const_cast<char*>(self)};
    for (int i = 1; i < argc; ++i) {
        // 18 is the length of the compared text, so any filter argument is left out whatever its
        // value, and the one added below is the only one passed on.
        if (std::strncmp(argv[i], "--benchmark_filter", 18) != 0) {
            args.push_back(argv[i]);
        }
    }
    args.push_back(filter.data());
    // posix_spawn takes no counts; both lists must end in a null pointer.
    args.push_back(nullptr);
    pid_t pid = 0;
    // The Linux link to the running program finds this binary even if argv[0] is a bare name or
    // the working directory has changed. Failure is reported by the return value.
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, args.data(), env.data()) != 0) {
        return 1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A normal exit hands on the child's code; a child ended by a signal counts as 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // MagickCore has to be set up before the first benchmark uses it, and is shut down only after
    // the last one has finished.
    MagickCoreGenesis(argv[0], MagickFalse);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    MagickCoreTerminus();
    if (std::getenv("JSIMD_FORCENONE") == nullptr) {
        return run_without_simd(argv[0], argc, argv);
    }
    return 0;
}
