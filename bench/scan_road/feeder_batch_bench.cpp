// Peak resident memory of a whole feeder batch through the device module: the emulator's
// feeder with 2 and with 200 sheets, each page of 2 x 2 inches in colour at 300 dpi through the
// page job into a JPEG file of its own. A long batch must run in the memory of a short one;
// the 200-sheet run reports its peak against the 2-sheet run's, and the program fails when a
// longer batch peaks more than 10 % above the shortest (or a batch fails). Each batch runs in
// a fresh process (this program again, see main) set up as the module's program sets up its
// own: a forked child would find no dispatch workers.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Vantriel/ImageCapture/MRVVirtualScanner/comKorvalenNdLoomfieldScannerMRVVirtualScanner.h"
#include "Vantriel/MRKMain/MRKPageBufferMemory.h"
#include "Vantriel/testing/VantrielTestBundle.h"
#include "bench/common/bench_size.h"
#include "platform/usb/testing/UsbDouble.h"
#include "tools/device-emulator/DeviceEmulator.h"
#include "tools/device-emulator/UsbFrontEnd.h"

namespace {

using platform::PlistValue;
using VirtualScanner = comKorvalenNdLoomfieldScannerMRVVirtualScanner;

constexpr std::uint32_t kLocation = 0x01100000;
constexpr int kFeederUnit = 3;
constexpr double kPeakBound = 1.10;  // a longer batch's peak against the shortest one's
// AddressSanitizer's quarantine keeps freed blocks on purpose: there the figures are only shown.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kBoundHeld = false;
#else
constexpr bool kBoundHeld = true;
#endif

// Answers waited notifications with 0 and counts the finished pages; keeps nothing else. The
// emulator's command log belongs to the test peer, not to the module: it is emptied at every
// page so that it does not grow the figure with the batch.
class PageCountingHost final : public platform::icahost::HostSide {
public:
    PageCountingHost() { platform::icahost::setHostSide(this); }
    ~PageCountingHost() override { platform::icahost::setHostSide(nullptr); }
    int run(int, char**) override { return 0; }
    OSErr connectUSBDevice(std::uint32_t) override { return 0; }
    OSErr newObjectInfoCreated(const ScannerObjectInfo*, std::uint32_t, ICAObject*) override {
        return -50;
    }
    OSErr sendNotification(ICD_ScannerSendNotificationPB& pb, bool wait) override {
        const auto* type = pb.notificationDictionary->find(kICANotificationTypeKey);
        if (type && type->asString() && *type->asString() == kICANotificationTypeScannerPageDone) {
            ++pages;
            if (emulator) emulator->clearCommands();
        }
        if (wait) pb.replyCode = 0;
        return 0;
    }
    std::uint32_t pages = 0;
    device_emulator::DeviceEmulator* emulator = nullptr;
};

PlistValue unitEntry(int number) {
    return dict(
        {{"unitNumber", num(number)},
         {"unitProperties", dict({{"ICAP_XRESOLUTION", rangeRecord(50, 600, 300)},
                                  {"ICAP_YRESOLUTION", rangeRecord(50, 600, 300)},
                                  {"ICAP_BITDEPTH", enumRecord({num(8)}, 8)},
                                  {"ICAP_PIXELTYPE", enumRecord({num(2)}, 2)},
                                  {"ICAP_UNITS", oneValue(num(0))},
                                  {"ICAP_PHYSICALWIDTH", oneValue(PlistValue::real(8.5))},
                                  {"ICAP_PHYSICALHEIGHT", oneValue(PlistValue::real(14.0))}})}});
}

OSErr setArea(VirtualScanner& scanner, PlistValue area) {
    PlistValue settings = dict({{"userScanArea", std::move(area)}});
    ICD_ScannerSetParametersPB pb;
    pb.theDict = &settings;
    return scanner.setSelectedFunctionalUnitParams(&pb);
}

// One batch of `sheets` pages into `folder`; the process's exit status.
int runBatch(std::uint32_t sheets, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    VantrielTestBundle bundle;
    const std::string model = device_emulator::emulatedModel().modelName;
    bundle.addPropertyList(
        "DeviceInfo",
        dict({{"Devices", array({dict({{"ModelName", str(model)}, {"DeviceInfo", dict({})}})})}}));
    bundle.addPropertyList(
        "ScannerProperties",
        dict({{"Scanners",
               array({dict(
                   {{"ModelName", str(model)},
                    {"Scanner Properties",
                     dict({{"deviceNativeDpiListADF", array({dict({{"nativedpi", num(300)}})})},
                           {"deviceNativeDpiListFlatbed", array({dict({{"nativedpi", num(300)}})})},
                           {"LimitSizeDefine", dict({{"MaxHorizontalPixels", num(10200)},
                                                     {"MaxVerticalPixels", num(16800)},
                                                     {"MaxPixelAmmount", num(171360000)}})},
                           {"functionalUnitProperties",
                            array({unitEntry(0), unitEntry(kFeederUnit)})}})}})})}}));
    PageCountingHost host;
    auto usb = std::make_shared<platform::usb::testing::FakeHost>();
    device_emulator::EmulatorConfig config;
    config.sheets = sheets;
    device_emulator::DeviceEmulator emulator(config);
    host.emulator = &emulator;
    device_emulator::UsbFrontEnd front(emulator);
    platform::usb::setHostForTesting(usb);
    front.attach(*usb, kLocation);
    ScannerObjectInfo record{};
    int status = 1;
    {
        auto scanner = VirtualScanner::initUSB_WithLocationID_withModelName(kLocation, model);
        if (scanner) {
            scanner->setDeviceObjectInfo(&record);
            PlistValue area = dict({{"ICAP_PIXELTYPE", dict({{"value", num(2)}})},
                                    {"ICAP_BITDEPTH", dict({{"value", num(8)}})},
                                    {"ICAP_XRESOLUTION", dict({{"value", num(300)}})},
                                    {"progressNotificationNoData", PlistValue::boolean(true)},
                                    {"document format", str("public.jpeg")},
                                    {"document extension", str("jpeg")},
                                    {"document folder", str(folder.string())},
                                    {"document name", str("page")},
                                    {"width", PlistValue::real(2.0)},
                                    {"height", PlistValue::real(2.0)}});
            if (setArea(*scanner, dict({{"selectedFunctionalUnitType", num(kFeederUnit)}})) == 0 &&
                setArea(*scanner, area) == 0 && scanner->startScanningWithParams(nullptr) == 0 &&
                host.pages == sheets)
                status = 0;
        }
    }
    platform::usb::setHostForTesting(nullptr);
    return status;
}

std::map<std::int64_t, long>& peaks() {
    static std::map<std::int64_t, long> byBatch;
    return byBatch;
}

// The batch's peak resident KiB from a fresh process; 0 when it did not deliver every page.
long batchPeakKiB(std::int64_t sheets, const std::filesystem::path& folder) {
    std::filesystem::remove_all(folder);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl("/proc/self/exe", "feeder_batch_bench", "--batch-child",
                std::to_string(sheets).c_str(), folder.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || status != 0) return 0;
    return usage.ru_maxrss;
}

void BM_FeederBatchPeakMemory(benchmark::State& state) {
    const std::int64_t sheets = bench::small_run() && state.range(0) > 2 ? 10 : state.range(0);
    // A peak depends on how the threads of a page happen to overlap: the median of a few
    // runs, for the short batch as for the long one.
    const std::size_t runs = bench::small_run() ? 1 : 3;
    const auto folder = std::filesystem::temp_directory_path() /
                        ("feeder_batch_bench_" + std::to_string(::getpid()));
    long peakKiB = 0;
    for (auto _ : state) {
        std::vector<long> runPeaks;
        for (std::size_t i = 0; i < runs; ++i) runPeaks.push_back(batchPeakKiB(sheets, folder));
        std::sort(runPeaks.begin(), runPeaks.end());
        if (runPeaks.front() == 0) {
            state.SkipWithError("the batch did not deliver every page");
            break;
        }
        peakKiB = runPeaks[runs / 2];
    }
    std::filesystem::remove_all(folder);
    peaks()[sheets] = peakKiB;
    state.counters["sheets"] = static_cast<double>(sheets);
    state.counters["peak_rss_KiB"] = static_cast<double>(peakKiB);
    const auto shortest = peaks().begin();
    if (shortest->second > 0)
        state.counters["peak_vs_shortest"] =
            static_cast<double>(peakKiB) / static_cast<double>(shortest->second);
}
BENCHMARK(BM_FeederBatchPeakMemory)
    ->Arg(2)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// False, with a line on stderr, when a longer batch peaked above the bound.
bool peaksWithinBound() {
    if (peaks().empty()) return true;
    const auto& [shortSheets, shortPeak] = *peaks().begin();
    bool within = true;
    for (const auto& [sheets, peak] : peaks()) {
        if (static_cast<double>(peak) <= kPeakBound * static_cast<double>(shortPeak)) continue;
        std::fprintf(stderr, "feeder_batch_bench: %lld sheets peaked at %ld KiB, %lld at %ld KiB\n",
                     static_cast<long long>(sheets), peak, static_cast<long long>(shortSheets),
                     shortPeak);
        within = false;
    }
    return within;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--batch-child") {
        MRKMapPageSizedBlocks();
        return runBatch(static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)), argv[3]);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const bool everyBatchWhole =
        std::none_of(peaks().begin(), peaks().end(), [](const auto& p) { return p.second == 0; });
    return everyBatchWhole && (!kBoundHeld || peaksWithinBound()) ? 0 : 1;
}
