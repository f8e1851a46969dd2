// Sample data-type conversion over A4 300 dpi pages: memory source -> conversion -> memory sink,
// one thread, beside the reference on the same buffer in the same run: cv::LUT or
// cv::Mat::convertTo (alpha = scale, beta = offset) for the table and general routes, a memcpy
// of the output bytes for the 1-bit expansion, the palette expansion and the byte order.
// Reports the reference's time over ours (above 1: faster than the reference) and the most
// memory the job held.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <opencv2/core.hpp>
#include <vector>

#include "bench/common/bench_timedchain.h"
#include "kel/src/core/applypalette/public/kel_applypalette.h"
#include "kel/src/core/convertdatatype/public/kel_convertdatatype.h"
#include "kel/src/core/convertdatatype/public/kel_convertdatatype8xnbits.h"
#include "kel/src/core/convertendian/public/kel_convertendian.h"
#include "kel/src/core/memory/public/kel_readmemory.h"
#include "kel/src/core/memory/public/kel_writememory.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace {

using namespace kel;
using bench::Job;

// Being at namespace scope, these can be named by the lambdas in cases, which capture nothing.
const KEL_DataType* const u = KEL_DataType::u_integer_id;
const KEL_DataType* const f = KEL_DataType::floating_id;

struct Page {
    std::uint64_t width;
    std::uint64_t height;
    std::uint16_t bits;
    const KEL_DataType* type;
    std::vector<unsigned char> samples;

    // Rounds up to whole bytes, which matters for the 1-bit page: 10 pixels take (10 + 7) / 8 = 2
    // bytes.
    std::uint64_t row_bytes() const { return (width * bits + 7) / 8; }
};

// An A4 300 dpi gray page of random samples (floats in 0 .. 1).
Page make_page(std::uint16_t bits, const KEL_DataType* type) {
    // A small run divides both sides by 10, giving 248 x 350 pixels.
    const std::uint64_t scale = bench::small_run() ? 10 : 1;
    Page page{2480 / scale, 3508 / scale, bits, type, {}};
    page.samples.resize(page.row_bytes() * page.height);
    bench::fill_random(page.samples, 33);
    // Random bytes read as floats could be NaN or far outside 0 .. 1, so a repeating ramp replaces
    // them: sample 0 is 0, sample 999 is 1 and sample 1000 is 0 again.
    if (type == f) {
        float* v = reinterpret_cast<float*>(page.samples.data());
        for (std::size_t i = 0; i < page.samples.size() / 4; ++i) {
            v[i] = static_cast<float>(i % 1000) / 999.0f;
        }
    }
    return page;
}

// 32 bits: the floating page.
const Page& page_of(std::uint16_t bits) {
    static const Page mask = make_page(1, u), gray8 = make_page(8, u), gray16 = make_page(16, u),
                      gray_float = make_page(32, f);
    // Any width other than 1, 8 or 16 falls through to the floating page.
    return bits == 1 ? mask : bits == 8 ? gray8 : bits == 16 ? gray16 : gray_float;
}

// One row of the comparison: bits picks the source page, append builds our conversion on it, and
// reference times the other library or a memcpy on the same page.
struct Case {
    const char* name;
    std::uint16_t bits;
    // Bits per output pixel, not per sample: the palette case has 24 for its three 8-bit channels.
    // It sizes the output buffer.
    std::uint16_t out_bits;
    // Appends the conversion under test.
    std::function<KEL_Engine*(KEL_Manager&, KEL_Engine*)> append;
    // The reference on the same page; its time.
    std::function<double(const Page&)> reference;
    // An 8-bit RGB palette on the source.
    bool indexed = false;
};

// Wraps the samples without copying, so the page must outlive the result and the result must only
// be read; the const_cast is there because the constructor takes a non-const pointer. No row step
// is given, so rows are taken as unpadded, and cv_type has to match the page's sample width.
cv::Mat mat_of(const Page& page, int cv_type) {
    return cv::Mat(static_cast<int>(page.height), static_cast<int>(page.width), cv_type,
                   const_cast<unsigned char*>(page.samples.data()));
}

// The returned function is stored in cases and outlives this call, so it captures its settings by
// value.
std::function<double(const Page&)> convert_to(int src_type, int dst_type, double alpha) {
    return [=](const Page& page) {
        cv::setNumThreads(1);
        cv::Mat dst;
        const cv::Mat src = mat_of(page, src_type);
        // dst is still empty here, so the reference time includes allocating the output.
        return bench::wall_seconds([&] { src.convertTo(dst, dst_type, alpha, 0); });
    };
}

double lut_u8_to_u16(const Page& page) {
    cv::setNumThreads(1);
    cv::Mat lut(1, 256, CV_16U);
    for (int i = 0; i < 256; ++i) {
        // The same scale as the first case: 1 becomes 257 and 255 becomes 65535. The table is
        // filled before the clock starts.
        lut.at<unsigned short>(i) = static_cast<unsigned short>(i * 257);
    }
    cv::Mat dst;
    const cv::Mat src = mat_of(page, CV_8U);
    return bench::wall_seconds([&] { cv::LUT(src, lut, dst); });
}

// The argument is in bits per pixel: 24 gives 3 bytes for each pixel, or 26099520 bytes for the
// 2480 x 3508 page.
std::function<double(const Page&)> memcpy_of(unsigned out_bytes_per_pixel_x8) {
    return [=](const Page& page) {
        const std::size_t size = page.width * page.height * out_bytes_per_pixel_x8 / 8;
        // The functions returned for different cases share these two buffers, so each call sizes
        // them again, before the timing starts.
        static std::vector<unsigned char> from, to;
        from.assign(size, 1);
        to.resize(size);
        return bench::wall_seconds([&] {
            std::memcpy(to.data(), from.data(), size);
            // Makes the compiler treat the copied bytes as read, so the memcpy cannot be dropped.
            benchmark::ClobberMemory();
        });
    };
}

// Gives null when the palette is refused, so the caller has to check before appending to it.
KEL_Engine* source(Job& job, const Page& page, bool indexed) {
    KEL_Header header(job);
    header.width = page.width;
    header.height = page.height;
    header.bits = page.bits;
    header.channels = 1;
    header.data_type(page.type);
    // An indexed page keeps one channel, the index; the colour type is that of the palette's
    // entries.
    header.color_type(indexed ? KEL_ColorType::s_rgb() : KEL_ColorType::gray());
    if (indexed) {
        KEL_Header::KEL_Palette palette(job);
        palette.bits = 8;
        palette.channels = 3;
        palette.entries = 256;
        std::vector<unsigned char> values(768);
        for (std::size_t i = 0; i < values.size(); ++i) {
            // 768 values are 256 entries of 3 one-byte channels. The cast wraps at 256: value 37
            // is 259, stored as 3.
            values[i] = static_cast<unsigned char>(i * 7);
        }
        if (!palette.value(values.data(), 768) || !header.palette(palette)) {
            return nullptr;
        }
    }
    return KEL_ReadMemory(job).engine(header, page.samples.data(), page.samples.size(), nullptr, {},
                                      nullptr);
}

// A row's position is its benchmark argument, and the registered range follows the array's size.
// The scale in append must equal the one in reference, or the two sides would do different work.
const Case cases[] = {
    {"u8 to u16 x257 (table) vs cv::LUT", 8, 16,
     [](KEL_Manager& j, KEL_Engine* p) { return KEL_ConvertDataType(j).engine(p, u, 16, 257, 0); },
     lut_u8_to_u16},
    {"u16 to u8 x1/257 (table) vs convertTo", 16, 8,
     [](KEL_Manager& j, KEL_Engine* p) {
         return KEL_ConvertDataType(j).engine(p, u, 8, 1.0 / 257, 0);
     },
     convert_to(CV_16U, CV_8U, 1.0 / 257)},
    {"float32 to u8 x255 (general) vs convertTo", 32, 8,
     [](KEL_Manager& j, KEL_Engine* p) { return KEL_ConvertDataType(j).engine(p, u, 8, 255, 0); },
     convert_to(CV_32F, CV_8U, 255)},
    {"u8 to float32 x1/255 (general) vs convertTo", 8, 32,
     [](KEL_Manager& j, KEL_Engine* p) {
         // Calls the 8-bit engine directly; the next case asks KEL_ConvertDataType for the same
         // conversion against the same reference, so the two rows compare the two routes.
         return KEL_ConvertDataType8xNbits(j).engine(p, f, 32, 1.0 / 255, 0);
     },
     convert_to(CV_8U, CV_32F, 1.0 / 255)},
    {"u8 to float32 x1/255 (front: table) vs convertTo", 8, 32,
     [](KEL_Manager& j, KEL_Engine* p) {
         return KEL_ConvertDataType(j).engine(p, f, 32, 1.0 / 255, 0);
     },
     convert_to(CV_8U, CV_32F, 1.0 / 255)},
    {"1 bit to u8 x255 (expansion) vs memcpy", 1, 8,
     [](KEL_Manager& j, KEL_Engine* p) { return KEL_ConvertDataType(j).engine(p, u, 8, 255, 0); },
     memcpy_of(8)},
    {"8-bit index, RGB palette vs memcpy", 8, 24,
     [](KEL_Manager& j, KEL_Engine* p) { return KEL_ApplyPalette(j).engine(p); }, memcpy_of(24),
     true},
    {"16-bit byte order vs memcpy", 16, 16,
     [](KEL_Manager& j, KEL_Engine* p) { return KEL_ConvertEndian(j).engine(p, KEL_Endian::big); },
     memcpy_of(16)},
};

// Argument: the case. Counters: x_reference (the reference's time over ours), peak_bytes.
void BM_Convert(benchmark::State& state) {
    const Case& c = cases[state.range(0)];
    const Page& page = page_of(c.bits);
    state.SetLabel(c.name);
    std::vector<unsigned char> out(page.width * page.height * c.out_bits / 8);
    // Both times are summed over the iterations, so x_reference is a ratio of totals, not an
    // average of ratios.
    double ours = 0;
    double reference = 0;
    for (auto _ : state) {
        // Each iteration gets its own chain and job. A null from any step skips the later ones and
        // reaches run as a null sink.
        bench::TimedChain chain;
        Job& job = chain.job();
        KEL_Engine* last = source(job, page, c.indexed);
        last = last != nullptr ? c.append(job, last) : nullptr;
        KEL_Engine* sink = last != nullptr ? KEL_WriteMemory(job).engine(
                                                 last, out.data(), out.size(), nullptr, {}, nullptr)
                                           : nullptr;
        const bench::ChainRun r = chain.run(sink);
        if (!r.built) {
            state.SkipWithError("chain not built");
            break;
        }
        if (!r.ok) {
            state.SkipWithError("chain failed");
            break;
        }
        // With manual time only this value counts, so the reference run further down stays out of
        // the reported time.
        state.SetIterationTime(r.seconds);
        // Overwritten each time, so the counter shows the last iteration's peak.
        state.counters["peak_bytes"] = static_cast<double>(r.peak);
        ours += r.seconds;
        // Runs right after our chain in the same iteration, so both sides meet similar machine
        // load.
        reference += c.reference(page);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
    // ours is still 0 when the first iteration was skipped; the ratio is then left out instead of
    // dividing by zero.
    if (ours > 0) {
        state.counters["x_reference"] = reference / ours;
    }
}

BENCHMARK(BM_Convert)
    ->ArgName("case")
    ->DenseRange(0, static_cast<int>(std::size(cases)) - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
