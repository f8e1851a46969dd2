// Without the image-processing library the module still starts and every open answers -43.
#include <gtest/gtest.h>

#include <string>

#include "Common/testing/TestPaths.h"
#include "Vantriel/ImageCapture/MRKEntryPoints/MRKEntryPoints.h"
#include "Vantriel/MRKMain/MRKMain.h"
#include "Vantriel/testing/VantrielTestInstall.h"
#include "platform/icahost/testing/ICAHostDouble.h"
#include "platform/syslog/SystemLog.h"
#include "platform/usb/testing/UsbDouble.h"

namespace {

bool logged(const platform::RecordingSystemLog& log, const std::string& text) {
    for (const auto& entry : log.entries())
        if (entry.text.find(text) != std::string::npos) return true;
    return false;
}

// Opens a USB and a network device while MRKMain is running, through the callback table a host
// would use. -43 is the classic Mac OS code for file not found; MRKMain itself must still return
// 0, so a failed open does not end the module with an error.
TEST(WeakLinks, MissingLibraryGivesFileNotFound) {
    platform::RecordingSystemLog log;
    platform::setSystemLogForTesting(&log);
    platform::usb::setHostForTesting(std::make_shared<platform::usb::testing::FakeHost>());
    VantrielTestInstall install("", mfp::testing::BuildPath(TELVARIN_PATH),
                                mfp::testing::BuildPath(CORE_PATH));
    ASSERT_TRUE(install.addModuleResource("ScannerProperties"));
    ASSERT_TRUE(install.addModuleResource("DeviceMatchingInfo"));

    platform::icahost::testing::ICAHostDouble host;
    // Both start at 0, so the checks for -43 also fail when the loop is never run.
    OSErr usb = 0, network = 0;
    host.loop = [&](int, char**) {
        ScannerObjectInfo record;
        usb = gICDScannerCallbackFunctions.scannerOpenUSBDevice(0x01100000, &record);
        const std::string product = "(RK730 tq)";
        auto params = platform::PlistValue::dictionary(
            {{kICABonjourServiceNameKey, platform::PlistValue::string("Bench RK730")},
             {kICABonjourTXTRecordKey,
              platform::PlistValue::dictionary(
                  {{"product", platform::PlistValue::data({product.begin(), product.end()})}})}});
        network = gICDScannerCallbackFunctions.scannerOpenTCPIPDevice(&params, &record);
        return 0;
    };
    // argv needs writable characters, hence a string and not a literal; the array ends in null as
    // main's does.
    std::string program = "Vantriel";
    char* argv[] = {program.data(), nullptr};
    EXPECT_EQ(MRKMain(1, argv), 0);
    EXPECT_EQ(usb, -43);
    EXPECT_EQ(network, -43);
    // Only a part of the entry is compared; the prefix shows that it was logged as fatal.
    EXPECT_TRUE(logged(log, "[LMFD_FATAL] ERROR: can not load KEL VORPELIX.framework"));
    // Both settings outlive the test unless reset, and the log is a local object that must not be
    // used after it.
    platform::usb::setHostForTesting(nullptr);
    platform::setSystemLogForTesting(nullptr);
}

}  // namespace
