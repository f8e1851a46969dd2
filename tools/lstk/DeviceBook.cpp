// lstk read (--net ADDR | --usb LOC [--emulate BOOK]) [--password P]
// lstk backup FILE --net ADDR [--password P]
// lstk restore FILE
//
// The device operations' read of the whole address book over the network or USB (by location
// id; with --emulate the device emulator holding the address-book file BOOK is plugged in at
// that location of the in-process USB double), the backup of what was read, and the restore of
// a backup file. Each prints the listing `abook dump` prints; the library's log lines go to the
// standard error stream.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "Listernak/DeviceAccess/LogUtils.h"
#include "Listernak/DeviceAccess/LstkDevice.h"
#include "Listernak/DeviceAccess/LstkFrame.h"
#include "platform/cf/testing/CFTestSupport.h"
#include "platform/ui/window/Application.h"
#include "platform/usb/testing/UsbDouble.h"
#include "tools/device-emulator/DeviceEmulator.h"
#include "tools/device-emulator/UsbFrontEnd.h"
#include "tools/lstk/Commands.h"
#include "tools/lstk/LstkListing.h"

namespace {

struct Source {
    std::string net;
    std::optional<std::uint32_t> usb;
    std::string emulatedBook;
    std::string password;
};

// Options after the fixed arguments; false for anything else.
bool ParseSource(int argc, char** argv, int first, Source& source) {
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return false;
        const char* value = argv[++i];
        if (arg == "--net") {
            source.net = value;
        } else if (arg == "--usb") {
            char* end = nullptr;
            source.usb = static_cast<std::uint32_t>(std::strtoul(value, &end, 0));
            if (end == value || *end != '\0') return false;
        } else if (arg == "--emulate") {
            source.emulatedBook = value;
        } else if (arg == "--password") {
            source.password = value;
        } else {
            return false;
        }
    }
    return source.net.empty() != !source.usb.has_value() &&
           (source.emulatedBook.empty() || source.usb.has_value());
}

// The windows of the device operations need an application; none is shown.
class Session {
public:
    Session() {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        LogUtils::InitInfrastructure();
    }
    ~Session() {
        if (platform::ui::Application::exists())
            platform::ui::Application::releaseSharedApplication();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

std::unique_ptr<Scanner::TransportParameter> ParameterOf(const Source& source) {
    if (!source.net.empty())
        return std::make_unique<Scanner::IPTransportParameter>(source.net, true, false);
    return std::make_unique<Scanner::USBTransportLocationParameter>(*source.usb, false);
}

std::uint32_t ReadBook(const Source& source, LSTKDATA& data) {
    std::unique_ptr<device_emulator::DeviceEmulator> emulator;
    std::unique_ptr<device_emulator::UsbFrontEnd> front;
    std::shared_ptr<platform::usb::testing::FakeHost> host;
    if (!source.emulatedBook.empty()) {
        device_emulator::EmulatorConfig config;
        config.abookFile = source.emulatedBook;
        emulator = std::make_unique<device_emulator::DeviceEmulator>(config);
        front = std::make_unique<device_emulator::UsbFrontEnd>(*emulator);
        host = std::make_shared<platform::usb::testing::FakeHost>();
        platform::usb::setHostForTesting(host);
        front->attach(*host, *source.usb);
    }
    const std::uint32_t status = Lstk::RunInFrame([&] {
        PAB::Accessor accessor(*ParameterOf(source));
        return Lstk::ReadDeviceData(accessor, data, Lstk::kFlagNoProgress,
                                    cftest::str(source.password).get(), false);
    });
    if (host) platform::usb::setHostForTesting(nullptr);
    return status;
}

int Failed(const char* what, std::uint32_t status) {
    std::fprintf(stderr, "lstk: %s failed: %08x\n", what, status);
    return 1;
}

}  // namespace

namespace lstk_tool {

int ReadCommand(int argc, char** argv) {
    Source source;
    if (!ParseSource(argc, argv, 2, source)) return Usage();
    Session session;
    LSTKDATA data;
    if (const std::uint32_t status = ReadBook(source, data)) return Failed("read", status);
    std::cout << ListingOf(data);
    return 0;
}

int BackupCommand(int argc, char** argv) {
    Source source;
    if (argc < 3 || !ParseSource(argc, argv, 3, source) || source.net.empty()) return Usage();
    Session session;
    LSTKDATA data;
    if (const std::uint32_t status = ReadBook(source, data)) return Failed("read", status);
    if (const std::uint32_t status = Lstk_Backup(cftest::str(argv[2]).get(), &data))
        return Failed("backup", status);
    std::cout << ListingOf(data);
    return 0;
}

int RestoreCommand(int argc, char** argv) {
    if (argc != 3) return Usage();
    LogUtils::InitInfrastructure();
    LSTKDATA data;
    if (const std::uint32_t status = Lstk_Restore(cftest::str(argv[2]).get(), &data))
        return Failed("restore", status);
    std::cout << ListingOf(data);
    return 0;
}

}  // namespace lstk_tool
