// Pixel operations beside OpenCV on the same buffers, in the same run (one thread): inversion
// of an A4 300 dpi RGB page and a 600 dpi 1-bit page against cv::bitwise_not; 16 -> 8-bit
// right shifts by 8 (wrapping and clipping), the clipping s16 -> s8 by -8 and the wrapping
// u8 -> u16 by +8 against Mat::convertTo; run-length inversion of a 600 dpi text page in lines
// per second. Pixel operators: a half-size operand at (101, 37) on the RGB page under Add,
// normalised Multiply and Overwrite (unmasked and masked) against base.copyTo then cv::add,
// cv::multiply with scale 1/255 and copyTo(out(roi), mask), optimised and scalar OpenCV; Or of
// a 1-bit half page at x 3 and 8 on the 600 dpi page against a memcpy of the base. Every chain
// is memory sources -> engine -> memory sink; time_vs_opencv is our time over OpenCV's
// (below 1 is faster), peak_bytes what the job's manager held at most.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <opencv2/core.hpp>
#include <vector>

#include "bench/common/bench_chain.h"
#include "bench/common/bench_size.h"
#include "bench/common/kel_peakmemory.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/operation/public/kel_not.h"
#include "kel/src/core/operation/public/kel_oppixels_templ.h"
#include "kel/src/core/operation/public/kel_overwrite.h"
#include "kel/src/core/shiftdata/public/kel_shiftdata.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace {

using namespace kel;
using Bytes = std::vector<std::uint8_t>;
using bench::Held;
using bench::Job;

using bench::small_run;

struct Page {
    std::uint64_t width;
    std::uint64_t height;
    std::uint16_t bits;
    std::uint16_t channels;
    const KEL_DataType* type;
    Bytes bytes;

    std::uint64_t row_bytes() const { return (width * bits * channels + 7) / 8; }
};

// Deterministic content: smooth areas, edges and noise in every byte.
Page make_page(std::uint64_t width, std::uint64_t full_height, std::uint16_t bits,
               std::uint16_t channels, const KEL_DataType* type) {
    Page page{width, small_run() ? 64 : full_height, bits, channels, type, {}};
    page.bytes.resize(page.row_bytes() * page.height);
    std::uint32_t s = 11;
    for (std::size_t i = 0; i < page.bytes.size(); ++i) {
        s = s * 1664525u + 1013904223u;
        page.bytes[i] = static_cast<std::uint8_t>((i / 97) + (s >> 29));
    }
    return page;
}

enum class Sheet {
    rgb300,
    bilevel600,
    u16_600,
    s16_600,
    u8_600,
    rgb300_half,
    bilevel600_half,
    mask300_half
};

// Each page made once, on first use: A4 at 300 dpi in RGB, or at 600 dpi.
const Page& page_of(Sheet sheet) {
    static std::map<Sheet, Page> made;
    const auto it = made.find(sheet);
    if (it != made.end()) {
        return it->second;
    }
    const KEL_DataType* u = KEL_DataType::u_integer_id;
    switch (sheet) {
        case Sheet::rgb300:
            return made[sheet] = make_page(2480, 3508, 8, 3, u);
        case Sheet::bilevel600:
            return made[sheet] = make_page(4960, 7016, 1, 1, u);
        case Sheet::u16_600:
            return made[sheet] = make_page(4960, 7016, 16, 1, u);
        case Sheet::s16_600:
            return made[sheet] = make_page(4960, 7016, 16, 1, KEL_DataType::s_integer_id);
        case Sheet::rgb300_half:
            return made[sheet] = make_page(1240, 1754, 8, 3, u);
        case Sheet::bilevel600_half:
            return made[sheet] = make_page(2480, 3508, 1, 1, u);
        case Sheet::mask300_half:
            return made[sheet] = make_page(1240, 1754, 1, 1, u);
        case Sheet::u8_600:
            break;
    }
    return made[sheet] = make_page(4960, 7016, 8, 1, u);
}

// A raw header of the page.
void describe(const Page& page, KEL_Header& header) {
    header.width = page.width;
    header.height = page.height;
    header.bits = page.bits;
    header.channels = page.channels;
    header.data_type(page.type);
    header.color_type(page.channels == 3 ? KEL_ColorType::s_rgb() : KEL_ColorType::gray());
    header.encode_type(KEL_EncodeType::raw());
}

using Append = std::function<KEL_Engine*(KEL_Manager&, KEL_Engine*)>;

// source -> append -> sink into out; the manager's peak memory in peak.
bool run_chain(const Page& page, const KEL_EncodeType* code, const Bytes& input,
               const Append& append, Bytes& out, unsigned long& peak) {
    Job job;
    KEL_Header header(job);
    describe(page, header);
    header.encode_type(code);
    const unsigned long before = Held::bytes;
    Held::peak = before;
    KEL_Engine* last = KEL_ReadByteArray(job).engine(header, input.data(), input.size(), nullptr);
    if (last != nullptr) {
        last = append(job, last);
    }
    unsigned long written = 0;
    const bool ran = bench::drain_into(job, last, out, written);
    peak = Held::peak - before;
    return ran;
}

// Mean seconds of one call of fn.
double seconds_of(const std::function<void()>& fn) {
    const int reps = small_run() ? 1 : 5;
    fn();  // warm
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i) {
        fn();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / reps;
}

// Our chain over page against reference on the same buffers.
void compare(benchmark::State& state, const Page& page, std::uint64_t out_bytes,
             const Append& append, const std::function<void(Bytes&)>& reference) {
    cv::setNumThreads(1);
    Bytes out(out_bytes);
    unsigned long peak = 0;
    double ours = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!run_chain(page, KEL_EncodeType::raw(), page.bytes, append, out, peak)) {
            state.SkipWithError("chain failed");
            return;
        }
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double theirs = seconds_of([&] { reference(out); });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.bytes.size()));
    state.counters["time_vs_opencv"] = ours / static_cast<double>(state.iterations()) / theirs;
    state.counters["peak_bytes"] = static_cast<double>(peak);
}

cv::Mat mat_of(const Page& page, int type, std::uint64_t columns) {
    return cv::Mat(static_cast<int>(page.height), static_cast<int>(columns), type,
                   const_cast<std::uint8_t*>(page.bytes.data()));
}

// An inversion chain and cv::bitwise_not over the page's row bytes.
void not_vs_bitwise_not(benchmark::State& state, const Page& page) {
    compare(
        state, page, page.bytes.size(),
        [](KEL_Manager& m, KEL_Engine* p) { return KEL_Not(m).engine(p); },
        [&](Bytes& out) {
            cv::Mat dst(static_cast<int>(page.height), static_cast<int>(page.row_bytes()), CV_8U,
                        out.data());
            cv::bitwise_not(mat_of(page, CV_8U, page.row_bytes()), dst);
        });
}

void BM_NotRgb300(benchmark::State& state) { not_vs_bitwise_not(state, page_of(Sheet::rgb300)); }
void BM_NotBilevel600(benchmark::State& state) {
    not_vs_bitwise_not(state, page_of(Sheet::bilevel600));
}

// A shift chain and convertTo with the same scale on the same page.
void shift_vs_convert(benchmark::State& state, const Page& page, const KEL_DataType* type,
                      unsigned short bits, short shift, bool limit, int cv_source, int cv_target) {
    const std::uint64_t out_bytes = page.width * page.height * page.channels * bits / 8;
    compare(
        state, page, out_bytes,
        [=](KEL_Manager& m, KEL_Engine* p) {
            return KEL_ShiftData(m).engine(p, type, bits, shift, limit);
        },
        [&](Bytes& out) {
            cv::Mat dst(static_cast<int>(page.height), static_cast<int>(page.width * page.channels),
                        cv_target, out.data());
            mat_of(page, cv_source, page.width * page.channels)
                .convertTo(dst, cv_target, shift < 0 ? 1.0 / (1 << -shift) : 1 << shift);
        });
}

void BM_Shift16To8Wrapping(benchmark::State& state) {
    shift_vs_convert(state, page_of(Sheet::u16_600), KEL_DataType::u_integer_id, 8, -8, false,
                     CV_16U, CV_8U);
}
void BM_Shift16To8Clipping(benchmark::State& state) {
    shift_vs_convert(state, page_of(Sheet::u16_600), KEL_DataType::u_integer_id, 8, -8, true,
                     CV_16U, CV_8U);
}
void BM_ShiftS16ToS8Clipping(benchmark::State& state) {
    shift_vs_convert(state, page_of(Sheet::s16_600), KEL_DataType::s_integer_id, 8, -8, true,
                     CV_16S, CV_8S);
}
void BM_Shift8To16Wrapping(benchmark::State& state) {
    shift_vs_convert(state, page_of(Sheet::u8_600), KEL_DataType::u_integer_id, 16, 8, false, CV_8U,
                     CV_16U);
}

// qv_rle lines of a 600 dpi text page: glyph-sized runs in text bands, white margins.
Bytes text_lines(const Page& page) {
    Bytes bytes;
    const auto put = [&bytes](std::uint32_t v) {
        const std::size_t at = bytes.size();
        bytes.resize(at + 4);
        std::memcpy(bytes.data() + at, &v, 4);
    };
    std::uint32_t s = 5;
    for (std::uint64_t y = 0; y < page.height; ++y) {
        if (y % 100 < 60) {
            for (std::uint32_t x = 300; x + 300 < page.width; x += 4 + (s >> 29)) {
                s = s * 1664525u + 1013904223u;
                const std::uint32_t length = 1 + (s >> 30);
                put(x);
                put(x + length - 1);
                x += length;
            }
        }
        put(0xFFFFFFFFu);
        put(0xFFFFFFFFu);
    }
    return bytes;
}

void BM_NotRunLengthText600(benchmark::State& state) {
    Page page = page_of(Sheet::bilevel600);
    page.bytes.clear();
    const Bytes lines = text_lines(page);
    Bytes out(lines.size() + page.height * 16);
    unsigned long peak = 0;
    for (auto _ : state) {
        if (!run_chain(
                page, KEL_EncodeType::qv_rle(), lines,
                [](KEL_Manager& m, KEL_Engine* p) { return KEL_Not(m).engine(p); }, out, peak)) {
            state.SkipWithError("chain failed");
            return;
        }
    }
    state.counters["lines_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations() * page.height), benchmark::Counter::kIsRate);
    state.counters["peak_bytes"] = static_cast<double>(peak);
}

KEL_Engine* source_of(Job& job, const Page& page) {
    KEL_Header header(job);
    describe(page, header);
    return KEL_ReadByteArray(job).engine(header, page.bytes.data(), page.bytes.size(), nullptr);
}

using Lay = std::function<KEL_Engine*(KEL_Manager&, KEL_Engine*, KEL_Engine*, KEL_Engine*)>;

// base, operand (and mask) -> lay -> sink into out; the manager's peak memory in peak.
bool run_layers(const Page& base, const Page& operand, const Page* mask, const Lay& lay, Bytes& out,
                unsigned long& peak) {
    Job job;
    const unsigned long before = Held::bytes;
    Held::peak = before;
    KEL_Engine* b = source_of(job, base);
    KEL_Engine* o = source_of(job, operand);
    KEL_Engine* m = mask != nullptr ? source_of(job, *mask) : nullptr;
    KEL_Engine* last = b != nullptr && o != nullptr ? lay(job, b, o, m) : nullptr;
    unsigned long written = 0;
    const bool ran = bench::drain_into(job, last, out, written);
    peak = Held::peak - before;
    return ran;
}

// Our layering against reference, timed with OpenCV optimised and (where scalar is given)
// once more without its optimised paths.
void compare_layers(benchmark::State& state, const Page& base, const Page& operand,
                    const Page* mask, const Lay& lay, const std::function<void(Bytes&)>& reference,
                    bool scalar_too) {
    cv::setNumThreads(1);
    Bytes out(base.bytes.size());
    unsigned long peak = 0;
    double ours = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!run_layers(base, operand, mask, lay, out, peak)) {
            state.SkipWithError("chain failed");
            return;
        }
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    ours /= static_cast<double>(state.iterations());
    const double theirs = seconds_of([&] { reference(out); });
    state.counters["time_vs_opencv"] = ours / theirs;
    if (scalar_too) {
        cv::setUseOptimized(false);
        state.counters["time_vs_scalar_opencv"] = ours / seconds_of([&] { reference(out); });
        cv::setUseOptimized(true);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * base.bytes.size()));
    state.counters["peak_bytes"] = static_cast<double>(peak);
}

constexpr std::int64_t at_x = 101;
constexpr std::int64_t at_y = 37;

// The RGB page with the half-size operand under op; OpenCV copies the base and runs cv_op on
// the operand's rectangle.
void rgb_layers(benchmark::State& state, const Lay& lay,
                const std::function<void(const cv::Mat&, const cv::Mat&, cv::Mat&)>& cv_op,
                bool masked) {
    const Page& base = page_of(Sheet::rgb300);
    const Page& operand = page_of(Sheet::rgb300_half);
    const Page& mask = page_of(Sheet::mask300_half);
    const cv::Mat b = mat_of(base, CV_8UC3, base.width);
    const cv::Mat o = mat_of(operand, CV_8UC3, operand.width);
    const cv::Rect roi(at_x, at_y, static_cast<int>(operand.width),
                       std::min<int>(static_cast<int>(operand.height),
                                     static_cast<int>(base.height) - static_cast<int>(at_y)));
    compare_layers(
        state, base, operand, masked ? &mask : nullptr, lay,
        [&](Bytes& out) {
            cv::Mat d(static_cast<int>(base.height), static_cast<int>(base.width), CV_8UC3,
                      out.data());
            b.copyTo(d);
            cv::Mat region = d(roi);
            cv_op(b(roi), o(cv::Rect(0, 0, roi.width, roi.height)), region);
        },
        true);
}

template <class Op>
Lay unmasked_lay() {
    return [](KEL_Manager& m, KEL_Engine* b, KEL_Engine* o, KEL_Engine*) {
        return KEL_OpPixelsUnMasked<Op>(m).engine(b, o, at_x, at_y);
    };
}

void BM_AddRgb300(benchmark::State& state) {
    rgb_layers(
        state, unmasked_lay<KEL_PixelOperator::Add>(),
        [](const cv::Mat& a, const cv::Mat& b, cv::Mat& d) { cv::add(a, b, d); }, false);
}

void BM_MultiplyNormalisedRgb300(benchmark::State& state) {
    rgb_layers(
        state, unmasked_lay<KEL_PixelOperator::MultiplyWithNormalization>(),
        [](const cv::Mat& a, const cv::Mat& b, cv::Mat& d) { cv::multiply(a, b, d, 1.0 / 255); },
        false);
}

void BM_OverwriteRgb300(benchmark::State& state) {
    rgb_layers(
        state, unmasked_lay<KEL_PixelOperator::Overwrite>(),
        [](const cv::Mat&, const cv::Mat& b, cv::Mat& d) { b.copyTo(d); }, false);
}

void BM_MaskedOverwriteRgb300(benchmark::State& state) {
    // OpenCV's mask: one byte per pixel, 255 where the 1-bit mask is set.
    const Page& mask = page_of(Sheet::mask300_half);
    cv::Mat wide(static_cast<int>(mask.height), static_cast<int>(mask.width), CV_8U);
    for (std::uint64_t y = 0; y < mask.height; ++y) {
        for (std::uint64_t x = 0; x < mask.width; ++x) {
            const std::uint8_t byte = mask.bytes[y * mask.row_bytes() + x / 8];
            wide.at<std::uint8_t>(static_cast<int>(y), static_cast<int>(x)) =
                (byte >> (7 - x % 8)) & 1 ? 255 : 0;
        }
    }
    rgb_layers(
        state,
        [](KEL_Manager& m, KEL_Engine* b, KEL_Engine* o, KEL_Engine* k) {
            return KEL_Overwrite(m).engine(b, o, k, at_x, at_y);
        },
        [&](const cv::Mat&, const cv::Mat& b, cv::Mat& d) {
            b.copyTo(d, wide(cv::Rect(0, 0, d.cols, d.rows)));
        },
        true);
}

// Or of the 1-bit half page at (x, 37) against a memcpy of the base.
void or_bilevel(benchmark::State& state, std::int64_t x) {
    const Page& base = page_of(Sheet::bilevel600);
    const Page& operand = page_of(Sheet::bilevel600_half);
    compare_layers(
        state, base, operand, nullptr,
        [x](KEL_Manager& m, KEL_Engine* b, KEL_Engine* o, KEL_Engine*) {
            return KEL_OpPixelsUnMasked<KEL_PixelOperator::Or>(m).engine(b, o, x, at_y);
        },
        [&](Bytes& out) { std::memcpy(out.data(), base.bytes.data(), base.bytes.size()); }, false);
    state.counters["time_vs_memcpy"] = state.counters["time_vs_opencv"];
    state.counters.erase("time_vs_opencv");
}

void BM_OrBilevel600AtX3(benchmark::State& state) { or_bilevel(state, 3); }
void BM_OrBilevel600AtX8(benchmark::State& state) { or_bilevel(state, 8); }

BENCHMARK(BM_NotRgb300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotBilevel600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Shift16To8Wrapping)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Shift16To8Clipping)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShiftS16ToS8Clipping)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Shift8To16Wrapping)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotRunLengthText600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddRgb300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiplyNormalisedRgb300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverwriteRgb300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaskedOverwriteRgb300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrBilevel600AtX3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrBilevel600AtX8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
