// The page job on an A4 300 dpi RGB page (2480 x 3508): rows in to rows out through an empty
// action list on the global queue beside a memcpy of the page, and the page turned by 90 degrees
// beside cv::rotate on the same buffer. Reports the time ratios and the most input the job held
// queued (the 6 MiB bound plus one push, whatever the page height).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <opencv2/core.hpp>
#include <thread>
#include <vector>

#include "FWKImageProcess/MRVSIPWrapper.h"

namespace {

using Job = comKorvalenNdLoomfieldScannerMRVSIPWrapper;
using Params = comKorvalenNdLoomfieldScannerMRVSIPParams;

bool smallRun() {
    const char* v = std::getenv("MFP_BENCH_SMALL");
    return v != nullptr && std::strcmp(v, "1") == 0;
}

struct Page {
    std::uint64_t width;
    std::uint64_t height;
    std::vector<std::uint8_t> samples;
};

const Page& a4Page() {
    static const Page page = [] {
        const std::uint64_t scale = smallRun() ? 10 : 1;
        Page p{2480 / scale, 3508 / scale, {}};
        p.samples.resize(p.width * p.height * 3);
        std::uint32_t s = 41;
        for (auto& b : p.samples) {
            s = s * 1664525u + 1013904223u;
            b = static_cast<std::uint8_t>(s >> 24);
        }
        return p;
    }();
    return page;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One page job on the global queue: a pusher thread sends device bands of 64 rows while this
// thread takes the output. Answers the seconds it took.
double runJob(const Page& page, std::int32_t angle, std::vector<std::uint8_t>& out,
              std::uint64_t& queuePeak) {
    auto params = std::make_shared<Params>();
    const bool quarter = angle == 90 || angle == 270;
    params->setInWidth(quarter ? page.height : page.width);
    params->setInHeight(quarter ? page.width : page.height);
    params->setOutWidth(params->inWidth());
    params->setOutHeight(params->inHeight());
    params->setBitsPerChannel(8);
    params->setChannelNumber(3);
    params->setColorType(4);
    params->setRotateAngle(angle);
    // Touched before the run, like the memcpy's destination, so that neither pays for first use.
    out.resize(page.samples.size());
    out.clear();
    const auto start = std::chrono::steady_clock::now();
    double elapsed = 0;
    {
        Job job(params, {});
        job.activateSIP_BackGround();
        const std::uint64_t band = page.width * 3 * 64;
        std::thread pusher([&] {
            for (std::uint64_t at = 0; at < page.samples.size(); at += band) {
                job.sendDataInToSIP_ofSize(page.samples.data() + at,
                                           std::min(band, page.samples.size() - at));
                queuePeak = std::max(queuePeak, job.waitingForSipProcessDataSize());
            }
        });
        // As the device module takes them: appended to the rows it gathers.
        while (!job.isSIPProcessDone()) {
            if (!job.appendDataOutFromSIP(out)) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        }
        elapsed = seconds(start);
        pusher.join();
    }
    return elapsed;
}

double timeMemcpy(const Page& page, std::vector<std::uint8_t>& out) {
    out.resize(page.samples.size());
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(out.data(), page.samples.data(), page.samples.size());
    benchmark::ClobberMemory();
    return seconds(start);
}

double timeCvRotate(const Page& page, cv::Mat& out) {
    // The device page as it is stored: page.height rows of page.width pixels.
    const cv::Mat in(static_cast<int>(page.height), static_cast<int>(page.width), CV_8UC3,
                     const_cast<std::uint8_t*>(page.samples.data()));
    const auto start = std::chrono::steady_clock::now();
    cv::rotate(in, out, cv::ROTATE_90_COUNTERCLOCKWISE);
    benchmark::ClobberMemory();
    return seconds(start);
}

void BM_PageJob_Identity(benchmark::State& state) {
    const Page& page = a4Page();
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> copy;
    double job = 0;
    double reference = 0;
    std::uint64_t queuePeak = 0;
    for (auto _ : state) {
        const double run = runJob(page, 0, out, queuePeak);
        state.SetIterationTime(run);
        job += run;
        reference += timeMemcpy(page, copy);
    }
    if (out != page.samples) state.SkipWithError("output differs from input");
    state.counters["x_memcpy"] = job / reference;
    state.counters["memcpy_ms"] = 1e3 * reference / static_cast<double>(state.iterations());
    state.counters["queue_peak_MiB"] = static_cast<double>(queuePeak) / (1 << 20);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.samples.size()));
}

void BM_PageJob_Rotate90(benchmark::State& state) {
    const Page& page = a4Page();
    std::vector<std::uint8_t> out;
    cv::Mat turned;
    double job = 0;
    double reference = 0;
    std::uint64_t queuePeak = 0;
    for (auto _ : state) {
        const double run = runJob(page, 90, out, queuePeak);
        state.SetIterationTime(run);
        job += run;
        reference += timeCvRotate(page, turned);
    }
    if (out.size() != turned.total() * 3 || std::memcmp(out.data(), turned.data, out.size()) != 0) {
        state.SkipWithError("output differs from cv::rotate");
    }
    state.counters["x_cv_rotate"] = job / reference;
    state.counters["cv_rotate_ms"] = 1e3 * reference / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.samples.size()));
}

// Manual time: the job's run from activation to the last row taken, without its disposal.
BENCHMARK(BM_PageJob_Identity)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(smallRun() ? 1 : 10);
BENCHMARK(BM_PageJob_Rotate90)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(smallRun() ? 1 : 5);

}  // namespace

BENCHMARK_MAIN();
