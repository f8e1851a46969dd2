// The channel steps of the TIFF road over A4 300 dpi pages (2480 x 3508): memory sources ->
// merge, selection or 4:2:0 upsampling -> memory sink, beside OpenCV on the same buffers (one
// thread, optimised and once more with setUseOptimized(false)) and a memcpy of the output.
// Counters: x_cv_opt and x_cv_scalar (OpenCV's time over ours: above 1 we are faster),
// x_memcpy (ours over the memcpy's: how many memcpys one run costs) and the job's peak memory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <opencv2/core.hpp>
#include <tuple>
#include <vector>

#include "bench/common/bench_timedchain.h"
#include "kel/src/core/channel/public/kel_mergechannel.h"
#include "kel/src/core/channel/public/kel_selectchannel.h"
#include "kel/src/core/memory/public/kel_readmemory.h"
#include "kel/src/core/memory/public/kel_writememory.h"
#include "kel/src/core/tiff/public/kel_upsamplechroma.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace {

using namespace kel;

using bench::Job;

// An input page with the values its header needs. The channels of a pixel lie side by side in
// bytes. source and mat hand out pointers into bytes, so a Plane has to outlive the chains and
// matrices made from it.
struct Plane {
    std::uint64_t width;
    std::uint64_t height;
    std::uint16_t bits;
    std::uint16_t channels;
    const KEL_EncodeType* code;
    std::vector<unsigned char> bytes;
};

// Both page sizes are even in width and height, which the two-by-two pixel blocks of 4:2:0 rely
// on.
std::uint64_t page_width() { return bench::small_run() ? 248 : 2480; }
std::uint64_t page_height() { return bench::small_run() ? 350 : 3508; }

Plane make_plane(std::uint16_t bits, std::uint16_t channels, unsigned seed,
                 const KEL_EncodeType* code = KEL_EncodeType::raw()) {
    Plane p{page_width(), page_height(), bits, channels, code, {}};
    // Raw rows are rounded up to whole bytes: 2480 pixels of one bit take 310 bytes, of three
    // 8-bit channels 7440. With any other code a block of two by two pixels takes 6 bytes, four of
    // luma and one for each chroma channel, so the full page has 13,049,760 bytes.
    const std::uint64_t size = code == KEL_EncodeType::raw()
                                   ? (p.width * bits * channels + 7) / 8 * p.height
                                   : p.width / 2 * p.height / 2 * 6;  // 4:2:0 data units
    p.bytes.resize(size);
    bench::fill_random(p.bytes, seed);
    return p;
}

// Each raw page made once, by layout and seed.
const Plane& plane(std::uint16_t bits, std::uint16_t channels, unsigned seed = 1) {
    // A std::map does not move its entries when it grows, so references and pointers to earlier
    // pages stay valid while a caller such as BM_Merge8 collects more of them.
    static std::map<std::tuple<unsigned, unsigned, unsigned>, Plane> made;
    const auto key = std::make_tuple(unsigned{bits}, unsigned{channels}, seed);
    auto it = made.find(key);
    if (it == made.end()) {
        it = made.emplace(key, make_plane(bits, channels, seed)).first;
    }
    return it->second;
}

KEL_Engine* source(Job& job, const Plane& p) {
    KEL_Header header(job);
    header.width = p.width;
    header.height = p.height;
    header.bits = p.bits;
    header.channels = p.channels;
    header.encode_type(p.code);
    // Raw planes carry no color meaning here; the merge and select steps name the color of their
    // result themselves. Data units are marked as YCbCr for the upsampling.
    header.color_type(p.code == KEL_EncodeType::raw() ? KEL_ColorType::none()
                                                      : KEL_ColorType::ycbcr());
    return KEL_ReadMemory(job).engine(header, p.bytes.data(), p.bytes.size(), nullptr, {}, nullptr);
}

using Build = std::function<KEL_Engine*(Job&, const std::vector<KEL_Engine*>&)>;

// sources -> build -> a memory sink into out.
bench::ChainRun run_chain(const std::vector<const Plane*>& inputs, const Build& build,
                          std::vector<unsigned char>& out) {
    // The job belongs to chain and every engine below is built in it, so chain has to stay alive
    // until run returns.
    bench::TimedChain chain;
    Job& job = chain.job();
    std::vector<KEL_Engine*> sources;
    for (const Plane* p : inputs) {
        sources.push_back(source(job, *p));
    }
    // When build gives null no sink is made and run receives the null; compare then goes by the ok
    // flag of the result.
    KEL_Engine* last = build(job, sources);
    KEL_Engine* sink = last != nullptr ? KEL_WriteMemory(job).engine(last, out.data(), out.size(),
                                                                     nullptr, {}, nullptr)
                                       : nullptr;
    return chain.run(sink);
}

using bench::wall_seconds;

// OpenCV's version of a case, run once optimised and once not.
using Reference = std::function<void()>;

// Times our chain and, in the same iterations, the reference and a memcpy of the output.
void compare(benchmark::State& state, const std::vector<const Plane*>& inputs, const Build& build,
             std::size_t out_bytes, const Reference& reference) {
    // Both buffers are allocated once, outside the measured calls. copy is only the target of the
    // memcpy.
    std::vector<unsigned char> out(out_bytes), copy(out_bytes);
    double ours = 0, cv_opt = 0, cv_scalar = 0, memcpy_total = 0;
    std::size_t peak = 0;
    cv::setNumThreads(1);
    for (auto _ : state) {
        const bench::ChainRun r = run_chain(inputs, build, out);
        if (!r.ok) {
            state.SkipWithError("chain failed");
            return;
        }
        // An iteration also runs the memcpy and OpenCV, so only the chain's own seconds are
        // reported. This needs UseManualTime on every benchmark that calls compare.
        state.SetIterationTime(r.seconds);
        ours += r.seconds;
        peak = r.peak;
        memcpy_total += wall_seconds([&] {
            std::memcpy(copy.data(), out.data(), out_bytes);
            // Nothing reads copy, so without this barrier the compiler could drop the memcpy.
            benchmark::ClobberMemory();
        });
        // Cases without an OpenCV counterpart pass {}, an empty function that tests false here,
        // and get no x_cv counters.
        if (reference) {
            cv::setUseOptimized(true);
            cv_opt += wall_seconds(reference);
            cv::setUseOptimized(false);
            cv_scalar += wall_seconds(reference);
            // The switch is global to OpenCV, so it is set back for the next iteration and the
            // next benchmark.
            cv::setUseOptimized(true);
        }
    }
    // Throughput counts output bytes: selecting one channel of an RGB page counts a third of what
    // is read.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out_bytes));
    state.counters["peak_bytes"] = static_cast<double>(peak);
    // The ratios are built from sums over the same iterations. With 20 ms for the chain, 5 ms for
    // memcpy and 30 ms for OpenCV, x_memcpy is 4 and x_cv_opt 1.5.
    state.counters["x_memcpy"] = ours / memcpy_total;
    if (reference) {
        state.counters["x_cv_opt"] = cv_opt / ours;
        state.counters["x_cv_scalar"] = cv_scalar / ours;
    }
}

// Wraps the bytes without copying them, for 8-bit raw planes without row padding. cv::Mat takes no
// const pointer, hence the cast; the matrices made here serve only as sources.
cv::Mat mat(const Plane& p) {
    return cv::Mat(static_cast<int>(p.height), static_cast<int>(p.width),
                   CV_MAKETYPE(CV_8U, p.channels), const_cast<unsigned char*>(p.bytes.data()));
}

const KEL_ColorType* color_of(unsigned channels) {
    return channels == 3 ? KEL_ColorType::s_rgb() : KEL_ColorType::cmyk();
}

// Argument: planes (3 or 4).
void BM_Merge8(benchmark::State& state) {
    const auto n = static_cast<unsigned>(state.range(0));
    std::vector<const Plane*> inputs;
    std::vector<cv::Mat> mats;
    for (unsigned j = 0; j < n; ++j) {
        // A seed per channel gives each its own content. The run with four planes finds the first
        // three already made if the run with three came before.
        inputs.push_back(&plane(8, 1, j + 1));
        mats.push_back(mat(*inputs.back()));
    }
    // Kept outside the reference so that cv::merge allocates it once and then writes into the same
    // matrix.
    cv::Mat merged;
    compare(
        state, inputs,
        [&](Job& job, const std::vector<KEL_Engine*>& in) {
            KEL_Vector<KEL_Engine*> v(job);
            for (KEL_Engine* e : in) {
                v.push_back(e);
            }
            return KEL_MergeChannel(job).engine(v, color_of(n));
        },
        page_width() * page_height() * n, [&] { cv::merge(mats, merged); });
}

void BM_Merge1bit3(benchmark::State& state) {
    const std::vector<const Plane*> inputs = {&plane(1, 1, 1), &plane(1, 1, 2), &plane(1, 1, 3)};
    // Three one-bit samples per pixel make 7440 bits, or 930 bytes, a row. There is no reference,
    // as OpenCV has no one-bit matrices.
    compare(state, inputs,
            [](Job& job, const std::vector<KEL_Engine*>& in) {
                KEL_Vector<KEL_Engine*> v(job);
                for (KEL_Engine* e : in) {
                    v.push_back(e);
                }
                return KEL_MergeChannel(job).engine(v, KEL_ColorType::s_rgb());
            },
            (page_width() * 3 + 7) / 8 * page_height(), {});
}

void BM_SelectRgbChannel1(benchmark::State& state) {
    const Plane& rgb = plane(8, 3);
    cv::Mat src = mat(rgb), dst;
    compare(
        state, {&rgb},
        [](Job& job, const std::vector<KEL_Engine*>& in) {
            return KEL_SelectChannel(job).engine(in[0], 1, KEL_ColorType::gray());
        },
        page_width() * page_height(), [&] { cv::extractChannel(src, dst, 1); });
}

void BM_SelectCmykChannels12(benchmark::State& state) {
    const Plane& cmyk = plane(8, 4);
    cv::Mat src = mat(cmyk);
    // cv::mixChannels does not allocate its destination, so it has to exist with two channels
    // before the call.
    cv::Mat dst(src.rows, src.cols, CV_8UC2);
    // Pairs of source and destination channel: 1 goes to 0 and 2 goes to 1.
    const int pairs[] = {1, 0, 2, 1};
    compare(
        state, {&cmyk},
        [](Job& job, const std::vector<KEL_Engine*>& in) {
            return KEL_SelectChannel(job).engine(in[0], 1, 2, nullptr);
        },
        page_width() * page_height() * 2, [&] { cv::mixChannels(&src, 1, &dst, 1, pairs, 2); });
}

void BM_Upsample420(benchmark::State& state) {
    // A code other than raw makes make_plane use the 4:2:0 size and source set YCbCr. Being
    // static, the page is filled once and outlives each run.
    static const Plane units = make_plane(8, 3, 7, KEL_EncodeType::unknown());
    // Three full bytes per pixel come out, 26,099,520 for the large page, twice the size of the
    // input.
    compare(state, {&units},
            [](Job& job, const std::vector<KEL_Engine*>& in) {
                return KEL_UpsampleChroma(job).engine(in[0], KEL_UpsampleChroma::subsample_420);
            },
            page_width() * page_height() * 3, {});
}

BENCHMARK(BM_Merge8)->ArgName("planes")->Arg(3)->Arg(4)->UseManualTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_Merge1bit3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectRgbChannel1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectCmykChannels12)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Upsample420)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
