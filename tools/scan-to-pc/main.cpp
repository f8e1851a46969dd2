// scan-to-pc: one scan-to-PC job of the device module, run in this process against the device
// emulator on the USB double: the module's virtual scanner watches the emulator's scan button,
// the button is pressed, and the module's window runs the job (offscreen without a display).
// The output folder and "open" come from the scan-button settings of the user's environment,
// as in the module. Prints the final paths, one a line; a failed job ends with status 1 and
// its result code.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FWKCommunication/Commands/comKorvalenNdLoomfieldScannerMRVReplyStatus.h"
#include "Vantriel/ScanToPC/MRVScanToPCController.h"
#include "Vantriel/testing/RecordingScanToPCController.h"
#include "platform/bundle/Bundle.h"
#include "platform/icahost/testing/ICAHostDouble.h"
#include "platform/ui/testing/UiProbe.h"
#include "platform/ui/window/Application.h"
#include "platform/usb/testing/UsbDouble.h"
#include "tools/device-emulator/DeviceEmulator.h"
#include "tools/device-emulator/FaultRules.h"
#include "tools/device-emulator/OptionValues.h"
#include "tools/device-emulator/UsbFrontEnd.h"
#include "tools/scan-to-pc/JobWatch.h"

namespace {

using VirtualScanner = comKorvalenNdLoomfieldScannerMRVVirtualScanner;

constexpr std::uint32_t kLocation = 0x01100000;
constexpr auto kJobLimit = std::chrono::minutes(5);

void usage() {
    std::fputs(
        "usage: scan-to-pc [options]\n"
        "  --sheets N          sheets in the emulator's feeder (default 1; 0: the flatbed)\n"
        "  --setting-page HEX  the device's scan-to-PC setting page, at least 32 bytes\n"
        "  --extended-page HEX its extended setting page (file-name type, adding text)\n"
        "  --fault RULE        an emulator fault rule (repeatable; tools/device-emulator)\n"
        "  --log FILE          the commands the emulator received, one a line\n"
        "The output folder and \"open\" are the scan-button settings of this user.\n",
        stderr);
}

// The emulator's settings from the options; none (with the reason) on a bad one.
std::optional<device_emulator::EmulatorConfig> parse(int argc, char** argv, std::string& log,
                                                     std::string& error) {
    device_emulator::EmulatorConfig config;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            error = "unknown option or missing value: " + arg;
            return std::nullopt;
        }
        const char* value = argv[++i];
        unsigned long long n = 0;
        if (arg == "--sheets") {
            if (!device_emulator::parseUnsignedValue(value, 100000, n)) {
                error = "bad --sheets";
                return std::nullopt;
            }
            config.sheets = static_cast<std::uint32_t>(n);
        } else if (arg == "--setting-page") {
            if (!device_emulator::parseHexBytes(value, config.settingPage) ||
                config.settingPage.size() < 32) {
                error = "--setting-page takes at least 32 bytes in hexadecimal";
                return std::nullopt;
            }
        } else if (arg == "--extended-page") {
            if (!device_emulator::parseHexBytes(value, config.extendedPage)) {
                error = "bad --extended-page";
                return std::nullopt;
            }
        } else if (arg == "--fault") {
            auto rule = device_emulator::parseFaultRule(value, &error);
            if (!rule) return std::nullopt;
            config.faults.push_back(std::move(*rule));
        } else if (arg == "--log") {
            log = value;
        } else {
            error = "unknown option: " + arg;
            return std::nullopt;
        }
    }
    return config;
}

int report(const scan_to_pc_driver::Outcome& outcome) {
    for (const auto& path : outcome.files)
        if (std::filesystem::is_regular_file(path)) std::printf("%s\n", path.c_str());
    if (outcome.result == 0) return 0;
    const char* name = comKorvalenNdLoomfieldScannerMRVReplyStatus::getErrorString(outcome.result);
    std::fprintf(stderr, "scan-to-pc: the job failed with result %d (%s)", outcome.result,
                 name ? name : "?");
    if (!outcome.alerts.empty()) std::fprintf(stderr, ": %s", outcome.alerts.front().c_str());
    std::fputs("\n", stderr);
    return 1;
}

// Presses the button of a watched scanner and serves the main loop until the press has been
// handled: the job's window has come and gone.
int pressAndRun(device_emulator::UsbFrontEnd& front, platform::usb::testing::FakeDevice& device) {
    scan_to_pc_driver::JobWatch watch;
    ScannerObjectInfo record{};
    auto scanner = VirtualScanner::initUSB_WithLocationID_withModelName(
        kLocation, device_emulator::emulatedModel().modelName);
    if (!scanner) {
        std::fputs("scan-to-pc: the module did not open the emulated scanner\n", stderr);
        return 1;
    }
    scanner->setDeviceObjectInfo(&record);
    if (!scanner->bScanToPCNotificationObserveIsActive() || !device.waitForInterruptRead(5000)) {
        std::fputs("scan-to-pc: the module does not watch the scan button\n", stderr);
        return 1;
    }
    front.pressScanButton();
    if (!runMainLoopUntil([&] { return watch.outcome().ended; }, kJobLimit)) {
        std::fputs("scan-to-pc: no job ended within 5 minutes of the press\n", stderr);
        return 1;
    }
    // The watch releases the controller once its window has gone.
    runMainLoopUntil([&] { return !scanner->scanBusyCommunication(); }, std::chrono::seconds(10));
    return report(watch.outcome());
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    std::string logPath;
    auto config = parse(argc, argv, logPath, error);
    if (!config) {
        usage();
        std::fprintf(stderr, "scan-to-pc: %s\n", error.c_str());
        return 2;
    }
    // The module's bundle as the build lays it out: its resources, windows and string tables.
    platform::setMainBundle({"com.korvalen.nd.loomfield.app.Vantriel", VANTRIEL_BUNDLE});
    platform::ui::Application::sharedApplication();
    // This driver serves the main loop itself, so the application's launch never starts it.
    platform::ui::testing::startProbeFromEnvironment();
    platform::icahost::testing::ICAHostDouble host;

    auto usb = std::make_shared<platform::usb::testing::FakeHost>();
    // Opened before the emulator, so that it outlives every command the emulator records.
    std::ofstream log;
    if (!logPath.empty()) {
        log.open(logPath);
        if (!log) {
            std::fprintf(stderr, "scan-to-pc: cannot write %s\n", logPath.c_str());
            return 2;
        }
    }
    device_emulator::DeviceEmulator emulator(std::move(*config));
    if (log.is_open()) {
        emulator.setCommandListener([&log](const device_emulator::CommandRecord& record) {
            log << record.line() << std::endl;
        });
    }
    device_emulator::UsbFrontEnd front(emulator);
    const auto device = front.attach(*usb, kLocation);
    platform::usb::setHostForTesting(usb);

    const int status = pressAndRun(front, *device);
    platform::usb::setHostForTesting(nullptr);
    std::fflush(stdout);
    platform::ui::Application::releaseSharedApplication();
    return status;
}
