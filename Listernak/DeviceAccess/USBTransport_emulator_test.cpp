// The USB transport against the device emulator on the USB double.
#include <gtest/gtest.h>

#include "Listernak/DeviceAccess/USBTransport.h"
#include "Listernak/DeviceAccess/testing/UsbBench.h"
#include "tools/device-emulator/DeviceEmulator.h"
#include "tools/device-emulator/UsbFrontEnd.h"

namespace Scanner {
namespace {

constexpr std::uint32_t kLocation = 0x01400000;

// Runs one Inquiry through a real transport and returns 0 or the code of the exception it threw.
// The transport is declared after the bench, emulator and device, so it is destroyed while they
// still exist.
std::int64_t InquiryResult(device_emulator::EmulatorConfig config, InquiryData& inquiry,
                           std::vector<std::uint32_t>* reads = nullptr) {
    lstktest::UsbBench bench;
    device_emulator::DeviceEmulator emulator(std::move(config));
    device_emulator::UsbFrontEnd front(emulator);
    auto device = front.attach(bench.Host(), kLocation);
    auto transport = USBTransport::Create(kLocation, false);
    EXPECT_TRUE(transport->IsDeviceConfigured());
    std::int64_t result = 0;
    try {
        transport->Inquiry(inquiry);
    } catch (const MacUtilities::ErrorCodeException& e) {
        result = e.GetErrorCode();
    }
    if (reads != nullptr) *reads = device->readRequests();
    // Holds for refused inquiries too: the command reached the emulator once, without a retry.
    EXPECT_EQ(emulator.commandSequence(), "Inquiry");
    return result;
}

TEST(USBTransportEmulatorTest, InquiryOf88BytesIsTakenAndOf96Refused) {
    device_emulator::EmulatorConfig config;
    config.inquiryLength = 88;
    config.productName = "RK730 on USB";
    InquiryData inquiry;
    std::vector<std::uint32_t> reads;
    EXPECT_EQ(InquiryResult(config, inquiry, &reads), 0);
    // 8 bytes of header and 88 of data fill the 96 asked for exactly, so no second read follows.
    EXPECT_EQ(reads, std::vector<std::uint32_t>{96});
    EXPECT_STREQ(inquiry.vendorID, "KORVALEN");
    EXPECT_STREQ(inquiry.productID, "RK730 on USB");
    EXPECT_STREQ(inquiry.productRevision, "1.00");

    InquiryData refused;
    EXPECT_EQ(InquiryResult({}, refused), kResultInternalError);  // the emulator's default 96
}

TEST(USBTransportEmulatorTest, SenseDataComesWithTheHeaderInOneRead) {
    device_emulator::EmulatorConfig config;
    // The injected fault makes the Inquiry answer with sense data, expected to surface as 1030. A
    // separate fetch of that data would show as a second entry in the reads.
    config.faults.push_back(*device_emulator::parseFaultRule("Inquiry sense=3,0x60,0", nullptr));
    InquiryData inquiry;
    std::vector<std::uint32_t> reads;
    EXPECT_EQ(InquiryResult(config, inquiry, &reads), 1030);
    EXPECT_EQ(reads, std::vector<std::uint32_t>{96});
}

}  // namespace
}  // namespace Scanner
