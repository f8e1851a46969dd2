// lstk usb-inquiry [--real] [--stall data] [--product NAME]
//
// Runs Inquiry through the USB transport against the device emulator on the in-process USB
// double and prints the vendor, product and revision. --stall data makes the device stall its
// bulk-in pipe in the data phase (prints the order of the halt clearings and the stall code);
// --real uses the system's USB stack and the emulated model's ids instead (prints the
// configuration status when no device could be configured).
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Listernak/Common/MacUtilities/Exceptions.h"
#include "Listernak/DeviceAccess/USBTransport.h"
#include "tools/device-emulator/DeviceEmulator.h"
#include "tools/device-emulator/UsbFrontEnd.h"
#include "tools/lstk/Commands.h"

namespace {

constexpr std::uint32_t kEmulatorLocation = 0x01200000;
constexpr std::size_t kInquiryLength = 88;
constexpr std::uint32_t kFullSpeedPacket = 64;

struct Options {
    bool real = false;
    bool stallData = false;
    std::string product;
};

// Prints the reply, or what went wrong; 0 when Inquiry went through.
int RunInquiry(Scanner::USBTransport& transport) {
    if (!transport.IsDeviceConfigured()) {
        std::printf("configuration status %d\n", transport.IsDeviceGrabbedByOthers() ? 4 : 3);
        return 1;
    }
    Scanner::InquiryData inquiry;
    try {
        transport.Inquiry(inquiry);
    } catch (const MacUtilities::ErrorCodeException& e) {
        std::printf("result 0x%08x\n", static_cast<unsigned>(e.GetErrorCode()));
        return 1;
    }
    std::printf("vendor %s\nproduct %s\nrevision %s\n", inquiry.vendorID, inquiry.productID,
                inquiry.productRevision);
    return 0;
}

int RunReal() {
    const device_emulator::EmulatorModel& model = device_emulator::emulatedModel();
    Scanner::USBDeviceID id;
    id.vendorID = model.vendorId;
    id.productID = model.productId;
    auto transport = Scanner::USBTransport::Create(std::vector{id}, false);
    return RunInquiry(*transport);
}

int RunEmulated(const Options& options) {
    device_emulator::EmulatorConfig config;
    config.inquiryLength = kInquiryLength;
    if (!options.product.empty()) config.productName = options.product;
    device_emulator::DeviceEmulator emulator(config);
    device_emulator::UsbFrontEnd front(emulator);
    auto host = std::make_shared<platform::usb::testing::FakeHost>();
    platform::usb::setHostForTesting(host);
    auto device = front.attach(*host, kEmulatorLocation);
    if (options.stallData) {
        // Full-speed packets, and a stall on the read after the first one: the data phase's.
        auto reads = std::make_shared<int>(0);
        device->onBulkIn = [&front, reads](std::uint32_t requested,
                                           std::vector<std::uint8_t>& out) {
            if (++*reads == 2) return platform::usb::kIOUSBPipeStalled;
            return front.bulkIn(std::min(requested, kFullSpeedPacket), out);
        };
    }
    int status = 0;
    {
        auto transport = Scanner::USBTransport::Create(kEmulatorLocation, false);
        const std::size_t setup = device->pipeLog().size();
        status = RunInquiry(*transport);
        const std::vector<std::string> log = device->pipeLog();
        for (std::size_t i = setup; options.stallData && i < log.size(); ++i) {
            if (log[i].rfind("clear-halt ", 0) == 0) std::printf("%s\n", log[i].c_str());
        }
    }
    platform::usb::setHostForTesting(nullptr);
    return status;
}

}  // namespace

namespace lstk_tool {

int UsbInquiry(int argc, char** argv) {
    Options options;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--real") {
            options.real = true;
        } else if (arg == "--stall" && i + 1 < argc && std::strcmp(argv[i + 1], "data") == 0) {
            options.stallData = true;
            ++i;
        } else if (arg == "--product" && i + 1 < argc) {
            options.product = argv[++i];
        } else {
            return Usage();
        }
    }
    try {
        return options.real ? RunReal() : RunEmulated(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lstk: %s\n", e.what());
        return 1;
    }
}

}  // namespace lstk_tool
