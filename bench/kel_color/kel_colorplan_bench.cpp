// Building colour-conversion plans, which the layered-image code does for every layer: the
// 33-point grid tables through CIE XYZ (s_rgb to icc_lab, 3-D; cmyk to icc_lab, 4-D) and the
// integer grid of s_rgb to cmyk, beside LittleCMS 2 creating an sRGB to L*a*b* transform with
// its own 33-point precalculation, in the same run.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <chrono>

#include "bench/common/bench_size.h"
#include "kel/src/core/colorspace/public/kel_csutilitymaker.h"
#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_mallocmemorymanager.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"

namespace {

using namespace kel;
using Job = KEL_ManagerImpl<KEL_MallocMemoryManager, KEL_FirstErrorHandler, KEL_BlockWorkflow>;
using Clock = std::chrono::steady_clock;

// One LittleCMS transform build with a 33-point grid; false when it failed.
bool lcms_grid_transform(cmsHPROFILE srgb, cmsHPROFILE lab) {
    cmsHTRANSFORM transform = cmsCreateTransform(srgb, TYPE_RGB_8, lab, TYPE_Lab_8,
                                                 INTENT_PERCEPTUAL, cmsFLAGS_GRIDPOINTS(33));
    if (transform == nullptr) {
        return false;
    }
    cmsDeleteTransform(transform);
    return true;
}

// Mean seconds of one LittleCMS build, measured beside each of our benchmarks.
double lcms_grid_seconds() {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    const int reps = bench::small_run() ? 2 : 20;
    lcms_grid_transform(srgb, lab);
    const auto start = Clock::now();
    for (int i = 0; i < reps; ++i) {
        lcms_grid_transform(srgb, lab);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count() / reps;
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    return seconds;
}

template <class T>
void plan(benchmark::State& state, const KEL_ColorType* from, const KEL_ColorType* to) {
    Job job;
    const unsigned long bits = sizeof(T) * 8;
    double ours = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        {
            KEL_CsUtilityMaker<T> maker(job, from, to, bits, 0.03125, bits == 16 ? 65535 : 255);
            if (!maker.set_converter()) {
                state.SkipWithError("not planned");
                return;
            }
            benchmark::DoNotOptimize(maker.utility().dlut_);
        }
        ours += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["time_vs_lcms_33grid"] =
        ours / static_cast<double>(state.iterations()) / lcms_grid_seconds();
}

void BM_KelPlanSrgbToIccLab8(benchmark::State& state) {
    plan<unsigned char>(state, KEL_ColorType::s_rgb(), KEL_ColorType::icc_lab());
}
void BM_KelPlanCmykToIccLab8(benchmark::State& state) {
    plan<unsigned char>(state, KEL_ColorType::cmyk(), KEL_ColorType::icc_lab());
}
void BM_KelPlanSrgbToCmyk8(benchmark::State& state) {
    plan<unsigned char>(state, KEL_ColorType::s_rgb(), KEL_ColorType::cmyk());
}

void BM_LcmsSrgbToLabGrid33(benchmark::State& state) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    for (auto _ : state) {
        if (!lcms_grid_transform(srgb, lab)) {
            state.SkipWithError("no transform");
            break;
        }
    }
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
}

BENCHMARK(BM_KelPlanSrgbToIccLab8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LcmsSrgbToLabGrid33)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KelPlanCmykToIccLab8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KelPlanSrgbToCmyk8)->Unit(benchmark::kMillisecond);

}  // namespace
