// An A4 300 dpi colour page along the device module's page road: device data in 0x40000-byte
// pieces through ReadOutputImageData (transfer area 16 pixels wider than the image area), the
// cut to the image area, the page job (no actions) and band delivery to a host that discards
// the notifications; beside a memcpy of the page in the same run. The geometry comes from one
// real scan of the emulator before the runs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "Vantriel/ImageCapture/MRVVirtualScanner/comKorvalenNdLoomfieldScannerMRVVirtualScanner.h"
#include "Vantriel/testing/VantrielTestBundle.h"
#include "bench/common/bench_size.h"
#include "platform/usb/testing/UsbDouble.h"
#include "tools/device-emulator/DeviceEmulator.h"
#include "tools/device-emulator/UsbFrontEnd.h"

namespace {

using platform::PlistValue;
using VirtualScanner = comKorvalenNdLoomfieldScannerMRVVirtualScanner;

constexpr std::uint32_t kLocation = 0x01100000;
// The piece size does not divide into whole rows. With transfer rows of 2496 pixels, 7488 bytes,
// one piece holds 35 rows and 64 bytes of the next, so a row can be split between two calls.
constexpr std::size_t kPiece = 0x40000;

// Answers waited notifications with 0 and keeps only the number of band bytes.
class DiscardingHost final : public platform::icahost::HostSide {
public:
    DiscardingHost() { platform::icahost::setHostSide(this); }
    ~DiscardingHost() override { platform::icahost::setHostSide(nullptr); }
    int run(int, char**) override { return 0; }
    OSErr connectUSBDevice(std::uint32_t) override { return 0; }
    OSErr newObjectInfoCreated(const ScannerObjectInfo*, std::uint32_t, ICAObject*) override {
        return -50;
    }
    OSErr sendNotification(ICD_ScannerSendNotificationPB& pb, bool wait) override {
        if (const auto* data = pb.notificationDictionary->find("ICAImageData"))
            bandBytes += data->asData()->size();
        if (wait) pb.replyCode = 0;
        return 0;
    }
    std::size_t bandBytes = 0;
};

PlistValue unit() {
    return dict({{"unitNumber", num(0)},
                 {"unitProperties",
                  dict({{"ICAP_XRESOLUTION", rangeRecord(50, 600, 300)},
                        {"ICAP_YRESOLUTION", rangeRecord(50, 600, 300)},
                        {"ICAP_BITDEPTH", enumRecord({num(8)}, 8)},
                        {"ICAP_PIXELTYPE", enumRecord({num(2)}, 2)},
                        {"ICAP_UNITS", oneValue(num(0))},
                        {"ICAP_PHYSICALWIDTH", oneValue(PlistValue::real(8.5))},
                        {"ICAP_PHYSICALHEIGHT", oneValue(PlistValue::real(11.69))}})}});
}

// The module with the emulator on the USB double, after one scan of the page's area.
struct Road {
    Road() {
        const auto library = root / "System/Library/Frameworks/ICADevices.framework/ICADevices";
        std::filesystem::create_directories(library.parent_path());
        std::filesystem::create_symlink(ICADEVICES_PATH, library);
        setenv("MFP_INSTALL_ROOT", root.c_str(), 1);
        const std::string model = device_emulator::emulatedModel().modelName;
        bundle.addPropertyList(
            "DeviceInfo",
            dict({{"Devices",
                   array({dict({{"ModelName", str(model)}, {"DeviceInfo", dict({})}})})}}));
        // MaxPixelAmmount is the product of the two limits above it, 10200 x 14040 = 143208000, so
        // a change to either limit has to change it as well.
        bundle.addPropertyList(
            "ScannerProperties",
            dict({{"Scanners",
                   array({dict({{"ModelName", str(model)},
                                {"Scanner Properties",
                                 dict({{"deviceNativeDpiListFlatbed",
                                        array({dict({{"nativedpi", num(300)}})})},
                                       {"LimitSizeDefine",
                                        dict({{"MaxHorizontalPixels", num(10200)},
                                              {"MaxVerticalPixels", num(14040)},
                                              {"MaxPixelAmmount", num(143208000)}})},
                                       {"functionalUnitProperties", array({unit()})}})}})})}}));
        // The double goes in and the emulator is attached at kLocation before the scanner is
        // opened, since the scanner is opened at that same location.
        platform::usb::setHostForTesting(usb);
        front.attach(*usb, kLocation);
        scanner = VirtualScanner::initUSB_WithLocationID_withModelName(kLocation, model);
        if (!scanner) return;
        scanner->setDeviceObjectInfo(&record);
        // Inches at 300 dpi: 2480 / 300 and 3508 / 300 for the full page, and 1.6 by 1.0, which is
        // 480 by 300 pixels, for the small run.
        const double width = bench::small_run() ? 1.6 : 2480 / 300.0;
        const double height = bench::small_run() ? 1.0 : 3508 / 300.0;
        PlistValue area = dict({{"ICAP_PIXELTYPE", dict({{"value", num(2)}})},
                                {"ICAP_BITDEPTH", dict({{"value", num(8)}})},
                                {"ICAP_XRESOLUTION", dict({{"value", num(300)}})},
                                {"progressNotificationWithScanData", PlistValue::boolean(true)},
                                {"width", PlistValue::real(width + 0.0001)},
                                {"height", PlistValue::real(height + 0.0001)}});
        PlistValue settings = dict({{"userScanArea", area}});
        ICD_ScannerSetParametersPB pb;
        pb.theDict = &settings;
        // The scan starts only if its parameters were accepted. A failure of either call drops the
        // scanner, and the null pointer is what tells BM_PageRoad to skip.
        if (scanner->setSelectedFunctionalUnitParams(&pb) != 0 ||
            scanner->startScanningWithParams(nullptr) != 0) {
            scanner.reset();
            return;
        }
        // Read after the scan, which settles the geometry. The page is rendered at the transfer
        // size, while imageBytes below counts the image area alone. For 2480 x 3508 pixels at 3
        // bytes that is 26099520 bytes, against 26267904 with 16 more pixels in each row.
        const auto& info = scanner->scannerOutputImageInfor();
        device_emulator::PageGeometry geometry{info.tran_bitmapPixelWidth,
                                               info.tran_bitmapPixelHeight, 3, 0, 0, false};
        page = device_emulator::ImageSource().render(geometry, 1);
        imageBytes = std::size_t{info.imageArea_bitmapBytesPerRow} *
                     info.imageArea_bitmapPixelHeight;
    }
    ~Road() {
        // The scanner goes first, while the USB double, the host and the install root are still in
        // place; the member destructors run only after this body.
        scanner.reset();
        platform::usb::setHostForTesting(nullptr);
        unsetenv("MFP_INSTALL_ROOT");
        std::filesystem::remove_all(root);
    }

    // The process id keeps two runs at the same time apart. create_symlink throws if its link
    // already exists, so a shared folder would make the second run fail.
    std::filesystem::path root = std::filesystem::temp_directory_path() /
                                 ("scan_road_bench_" + std::to_string(::getpid()));
    VantrielTestBundle bundle;
    DiscardingHost host;
    std::shared_ptr<platform::usb::testing::FakeHost> usb =
        std::make_shared<platform::usb::testing::FakeHost>();
    device_emulator::DeviceEmulator emulator{device_emulator::EmulatorConfig{}};
    device_emulator::UsbFrontEnd front{emulator};
    ScannerObjectInfo record{};
    std::unique_ptr<VirtualScanner> scanner;
    std::vector<std::uint8_t> page;  // transfer rows as the device sends them
    std::size_t imageBytes = 0;
};

Road& road() {
    // Built on first use and then shared, so the set-up scan runs once per process and outside the
    // timed loops, whichever benchmark comes first.
    static Road r;
    return r;
}

void BM_PageRoad(benchmark::State& state) {
    Road& r = road();
    if (!r.scanner) {
        state.SkipWithError("the set-up scan failed");
        return;
    }
    const auto settings = r.scanner->GetCurrentScanParams();
    for (auto _ : state) {
        r.scanner->prepareForPageDataForTesting();
        r.host.bandBytes = 0;
        bool cancel = false;
        // The flags come from the position: the first piece has at == 0, the last one ends at the
        // page's end, and a page of one piece has both. A page of 446400 bytes goes as 262144 and
        // then 184256. A cancel stops the feeding, and the check below reports it.
        for (std::size_t at = 0; at < r.page.size() && !cancel; at += kPiece) {
            const std::size_t n = std::min(kPiece, r.page.size() - at);
            r.scanner->ReadOutputImageData_withSettings_isPageFirstData_isPageFinish_outNeedCancel(
                {r.page.data() + at, n}, settings, at == 0, at + n == r.page.size(), &cancel);
        }
        // Compares with the image area and not with the page sent, because the extra pixels of
        // each transfer row are cut off on the way.
        if (cancel || r.host.bandBytes != r.imageBytes) {
            state.SkipWithError("the page did not reach the host whole");
            return;
        }
    }
    // Counts image bytes, while BM_PageMemcpy counts the wider transfer page, so the two byte
    // rates have slightly different bases. The times per page compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * r.imageBytes));
    state.counters["transfer_width"] = r.scanner->scannerOutputImageInfor().tran_bitmapPixelWidth;
    state.counters["image_width"] = r.scanner->scannerOutputImageInfor().imageArea_bitmapPixelWidth;
}
// Wall-clock time, so waiting for work on other threads counts; the default CPU time would cover
// the calling thread alone.
BENCHMARK(BM_PageRoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PageMemcpy(benchmark::State& state) {
    Road& r = road();
    std::vector<std::uint8_t> copy(r.page.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), r.page.data(), r.page.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * r.page.size()));
}
BENCHMARK(BM_PageMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
