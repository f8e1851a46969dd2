// The colour-space engines over an A4 300 dpi page: s_rgb to cmyk through the 33-point grid
// table at 8 and 16 bits beside LittleCMS 2's cmsDoTransform over a device link made of the
// same table (one thread); cmyk to s_rgb (4-D simplex); gray to s_rgb beside a memcpy of the
// output size; s_rgb to ycbcr through KEL_ColorSpace (libjpeg-turbo's tjEncodeYUV3 at 4:4:4 is
// BM_TjEncodeYUV3 of the same binary). The grid benchmarks report the most manager memory the
// job held beside the table copy.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/common/kel_peakmemory.h"
#include "bench/kel_color/kel_colorpage.h"
#include "kel/src/core/colorspace/public/kel_colorspace.h"
#include "kel/src/core/colorspace/public/kel_colorspacegraytorgb.h"
#include "kel/src/core/colorspace/public/kel_csutilitymaker.h"
#include "kel/src/core/dlut/public/kel_dlut.h"

namespace {

using namespace kel;
using bench::Page;

// The first call builds all four pages, and they then live until the process ends, so every
// benchmark reads the same buffers. Channels are tested before bits: a request for 4 or 1 channels
// gets the 8-bit page whatever the width asked for, and only the RGB page exists at 16 bits.
const Page& page_of(int bits, int channels) {
    static const Page rgb8 = bench::make_page(8, 3), rgb16 = bench::make_page(16, 3),
                      cmyk8 = bench::make_page(8, 4), gray8 = bench::make_page(8, 1);
    if (channels == 4) {
        return cmyk8;
    }
    if (channels == 1) {
        return gray8;
    }
    return bits == 16 ? rgb16 : rgb8;
}

// The plan's grid table of the pair, as samples of the plan's width.
struct GridTable {
    // Sample width in bits, 8 or 16. It also picks the page the table is run on, so page and table
    // always have equal sample widths.
    unsigned short bits;
    unsigned short inputs;
    unsigned short outputs;
    std::vector<unsigned char> bytes;
};

// T sets the sample width of the table. The job and the planner end with this function, so the
// table is copied into the result. When planning fails, or settles on a method other than dlut,
// bytes stays empty, which kel_grid reports as an error.
template <class T>
GridTable plan_table(const KEL_ColorType* from, const KEL_ColorType* to) {
    bench::Job job;
    const unsigned short bits = sizeof(T) * 8;
    // The last argument is the largest value T can hold: 255 for one byte, 65535 for two.
    KEL_CsUtilityMaker<T> planner(job, from, to, bits, 0.03125, sizeof(T) == 1 ? 255 : 65535);
    GridTable table{bits, from->channels(), to->channels(), {}};
    // set_converter has to run first; the && keeps the plan from being read when it fails.
    if (planner.set_converter() && planner.utility().method_ == KEL_CsUtility::dlut) {
        const KEL_CsUtility& plan = planner.utility();
        table.bytes.assign(plan.dlut_, plan.dlut_ + plan.dlut_size_);
    }
    return table;
}

// The chain is built anew in each iteration, so the time includes setting up the engines as well
// as converting the page. The table is planned by the caller, before the loop.
void kel_grid(benchmark::State& state, const GridTable& table, const KEL_ColorType* from,
              const KEL_ColorType* to) {
    const Page& page = page_of(table.bits, table.inputs);
    // Input and output share one sample width, so only the channel count changes the size: 300
    // bytes of RGB need 300 / 3 * 4 = 400 bytes of CMYK.
    std::vector<unsigned char> out(page.bytes() / table.inputs * table.outputs);
    // The peak is shared by all jobs of the process; without this reset the counter could show the
    // peak of an earlier benchmark.
    bench::Held::peak = 0;
    for (auto _ : state) {
        const bool ok = bench::run_chain<bench::Job>(
            page, from, out, [&](bench::Job& job, KEL_Engine* previous) {
                // 33 is the number of grid points per input and has to agree with the table: RGB
                // to CMYK takes 33 * 33 * 33 * 4 = 143748 samples.
                return KEL_DLutTetrahedron(job).engine(previous, table.bits, table.outputs, 33,
                                                       true, table.bytes.data(), to);
            });
        if (!ok || table.bytes.empty()) {
            state.SkipWithError("chain not built");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["peak_KiB"] = double(bench::Held::peak) / 1024;
    state.counters["table_KiB"] = double(table.bytes.size()) / 1024;
    // An item is a pixel, here and in lcms_transform, so the two rates compare directly.
    state.SetItemsProcessed(std::int64_t(state.iterations()) * page.width * page.height);
}

// Planned on first use and kept. BM_KelDLutRgbToCmyk8 and BM_LcmsRgbToCmyk8 both take it, so the
// two engines interpolate the same table.
const GridTable& rgb2cmyk8() {
    static const GridTable t =
        plan_table<unsigned char>(KEL_ColorType::s_rgb(), KEL_ColorType::cmyk());
    return t;
}
// Planned separately with 16-bit samples, not widened from the 8-bit table.
const GridTable& rgb2cmyk16() {
    static const GridTable t =
        plan_table<unsigned short>(KEL_ColorType::s_rgb(), KEL_ColorType::cmyk());
    return t;
}

void BM_KelDLutRgbToCmyk8(benchmark::State& state) {
    kel_grid(state, rgb2cmyk8(), KEL_ColorType::s_rgb(), KEL_ColorType::cmyk());
}
void BM_KelDLutRgbToCmyk16(benchmark::State& state) {
    kel_grid(state, rgb2cmyk16(), KEL_ColorType::s_rgb(), KEL_ColorType::cmyk());
}
// The static table is planned once, although the library may call this function several times to
// settle the iteration count. Four inputs make it far larger than the RGB one: 33 to the fourth
// power, times 3, is 3557763 samples.
void BM_KelDLutCmykToRgb8(benchmark::State& state) {
    static const GridTable t =
        plan_table<unsigned char>(KEL_ColorType::cmyk(), KEL_ColorType::s_rgb());
    kel_grid(state, t, KEL_ColorType::cmyk(), KEL_ColorType::s_rgb());
}

// A device link whose only stage is the table, as 16-bit samples.
cmsHTRANSFORM lcms_link(const GridTable& table, cmsUInt32Number in_format,
                        cmsUInt32Number out_format) {
    // Count of samples, not bytes: an RGB to CMYK table gives 143748 at either width, as many as
    // the 33-point stage with 3 inputs and 4 outputs reads.
    std::vector<cmsUInt16Number> samples(table.bytes.size() / (table.bits / 8));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (table.bits == 16) {
            std::memcpy(&samples[i], &table.bytes[2 * i], 2);
        } else {
            // 257 stretches 0 .. 255 exactly onto 0 .. 65535: 128 becomes 32896 and 255 becomes
            // 65535.
            samples[i] = static_cast<cmsUInt16Number>(table.bytes[i] * 257);
        }
    }
    cmsHPROFILE link = cmsCreateProfilePlaceholder(nullptr);
    // In a device link the colour space field names the input and the PCS field the output, hence
    // CMYK as the PCS.
    cmsSetDeviceClass(link, cmsSigLinkClass);
    cmsSetColorSpace(link, cmsSigRgbData);
    cmsSetPCS(link, cmsSigCmykData);
    cmsSetProfileVersion(link, 4.3);
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 3, 4);
    // The pipeline takes over the stage, and the stage keeps its own copy of the samples, so the
    // local vector may go at return.
    cmsPipelineInsertStage(pipeline, cmsAT_END,
                           cmsStageAllocCLut16bit(nullptr, 33, 3, 4, samples.data()));
    // The profile stores a copy of the pipeline, so ours is freed right after the write.
    cmsWriteTag(link, cmsSigAToB0Tag, pipeline);
    cmsPipelineFree(pipeline);
    // The link describes both ends, so there is no output profile. NOCACHE turns off the one-pixel
    // cache, so a pixel equal to the one before it is still computed.
    cmsHTRANSFORM transform = cmsCreateTransform(link, in_format, nullptr, out_format,
                                                 INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    // The transform no longer needs the profile once created. The caller owns the transform and
    // has to delete it.
    cmsCloseProfile(link);
    return transform;
}

// Only cmsDoTransform is timed; the link and the transform are made before the loop. The page
// follows the table's width, so both formats must have that same width.
void lcms_transform(benchmark::State& state, const GridTable& table, cmsUInt32Number in_format,
                    cmsUInt32Number out_format) {
    const Page& page = page_of(table.bits, 3);
    std::vector<unsigned char> out(page.bytes() / 3 * 4);
    cmsHTRANSFORM transform = lcms_link(table, in_format, out_format);
    if (transform == nullptr) {
        state.SkipWithError("no transform");
        return;
    }
    // cmsDoTransform counts pixels, not bytes, and the whole page goes through in one call.
    const cmsUInt32Number pixels = cmsUInt32Number(page.width) * page.height;
    for (auto _ : state) {
        cmsDoTransform(transform, page.samples.data(), out.data(), pixels);
        benchmark::DoNotOptimize(out.data());
    }
    cmsDeleteTransform(transform);
    state.SetItemsProcessed(std::int64_t(state.iterations()) * pixels);
}

void BM_LcmsRgbToCmyk8(benchmark::State& state) {
    lcms_transform(state, rgb2cmyk8(), TYPE_RGB_8, TYPE_CMYK_8);
}
void BM_LcmsRgbToCmyk16(benchmark::State& state) {
    lcms_transform(state, rgb2cmyk16(), TYPE_RGB_16, TYPE_CMYK_16);
}

void BM_KelGrayToRgb8(benchmark::State& state) {
    const Page& page = page_of(8, 1);
    std::vector<unsigned char> out(page.bytes() * 3);
    for (auto _ : state) {
        if (!bench::run_chain<bench::Job>(page, KEL_ColorType::gray(), out,
                                          [](bench::Job& job, KEL_Engine* previous) {
                                              return KEL_ColorSpaceGrayToRGB(job).engine(previous);
                                          })) {
            // SkipWithError only marks the run as failed; the break is what leaves the loop.
            state.SkipWithError("chain not built");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    // Counts output bytes, as BM_MemcpyGrayToRgbSize does, so the two rates compare directly.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(out.size()));
}

void BM_MemcpyGrayToRgbSize(benchmark::State& state) {
    const Page& page = page_of(8, 1);
    // Both vectors are written when constructed, so the loop does not pay for the first touch of
    // their memory.
    std::vector<unsigned char> from(page.bytes() * 3, 1), out(page.bytes() * 3);
    for (auto _ : state) {
        std::memcpy(out.data(), from.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(out.size()));
}

void BM_KelColorSpaceRgbToYcbcr8(benchmark::State& state) {
    const Page& page = page_of(8, 3);
    // Three channels in and three out at 8 bits, so the output is as large as the page.
    std::vector<unsigned char> out(page.bytes());
    for (auto _ : state) {
        if (!bench::run_chain<bench::Job>(
                page, KEL_ColorType::s_rgb(), out, [](bench::Job& job, KEL_Engine* previous) {
                    return KEL_ColorSpace(job).engine(previous, KEL_ColorType::ycbcr());
                })) {
            state.SkipWithError("chain not built");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(page.bytes()));
}

// Benchmarks run in the order registered, which puts each LittleCMS run right after the engine it
// is compared with.
BENCHMARK(BM_KelDLutRgbToCmyk8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LcmsRgbToCmyk8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KelDLutRgbToCmyk16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LcmsRgbToCmyk16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KelDLutCmykToRgb8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KelGrayToRgb8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyGrayToRgbSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KelColorSpaceRgbToYcbcr8)->Unit(benchmark::kMillisecond);

}  // namespace
