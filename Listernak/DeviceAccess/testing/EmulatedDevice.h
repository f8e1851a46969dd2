// The device emulator served on a loopback port, answering Inquiry with the 88 bytes the
// transport asks for unless the configuration says otherwise.
#pragma once

#include <cstdint>
#include <string>

#include "tools/device-emulator/DeviceEmulator.h"
#include "tools/device-emulator/HttpFrontEnd.h"

namespace lstktest {

struct EmulatedDevice {
    explicit EmulatedDevice(device_emulator::EmulatorConfig config = {}, bool fullInquiry = false)
        : device(WithInquiryLength(std::move(config), fullInquiry)),
          http(device),
          port(http.start(0, false, nullptr).value_or(0)) {}

    std::string Address() const { return "127.0.0.1:" + std::to_string(port); }

    device_emulator::DeviceEmulator device;
    device_emulator::HttpFrontEnd http;
    std::uint16_t port;

private:
    static device_emulator::EmulatorConfig WithInquiryLength(
        device_emulator::EmulatorConfig config, bool fullInquiry) {
        if (!fullInquiry) config.inquiryLength = 88;
        return config;
    }
};

}  // namespace lstktest
