// Whole scan requests against the device emulator on the USB double, with the in-process host:
// the model's lists in a test bundle, a flatbed and a feeder unit, and a colour area.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Common/testing/TestPaths.h"
#include "Vantriel/ImageCapture/MRVVirtualScanner/comKorvalenNdLoomfieldScannerMRVVirtualScanner.h"
#include "Vantriel/testing/VantrielTestBundle.h"
#include "platform/icahost/testing/ICAHostDouble.h"
#include "platform/usb/testing/UsbDouble.h"
#include "tools/device-emulator/DeviceEmulator.h"
#include "tools/device-emulator/UsbFrontEnd.h"

namespace scan_request_testing {

using platform::PlistValue;
using VirtualScanner = comKorvalenNdLoomfieldScannerMRVVirtualScanner;
using Sent = platform::icahost::testing::ICAHostDouble::Sent;

// The emulator is attached at this location and scanner() opens the same one, so the two must stay
// equal.
inline constexpr std::uint32_t kLocation = 0x01100000;
// Ties the parts together: the property lists are entered under this name and the scanner is
// opened with it.
inline const std::string kModel = device_emulator::emulatedModel().modelName;

// What the model's "Scanner Properties" say.
struct ModelOptions {
    // The default limits lie above the largest page of the units below: 8.5 x 14 inches at 600 dpi
    // is 5100 x 8400 pixels. A test of the limits has to lower them.
    std::int64_t maxWidth = 20000;
    bool imageTypes = false;
    bool acceptSizeDifference = false;
    bool backSideDirection = false;
    std::int64_t maxHeight = 20000;
    // A scan-to-PC paper table whose size code 4 is this many inches (none when 0).
    double scanToPCPaperWidth = 0, scanToPCPaperHeight = 0;
    // The model's scan button is watched (USB only).
    bool supportScanToPC = false;
};

// A unit of the functional-unit list: 8.5 inches wide, as the emulator's glass and feeder.
inline PlistValue unitEntry(std::int64_t number, double height) {
    // The keys are TWAIN capabilities. ICAP_UNITS 0 means inches, so `height` is given in inches,
    // and the pixel types 0, 1 and 2 are black and white, grey and colour.
    return dict({{"unitNumber", num(number)},
                 {"unitProperties", dict({
                                        {"ICAP_XRESOLUTION", rangeRecord(50, 600, 300)},
                                        {"ICAP_YRESOLUTION", rangeRecord(50, 600, 300)},
                                        {"ICAP_BITDEPTH", enumRecord({num(1), num(8)}, 1)},
                                        {"ICAP_PIXELTYPE", enumRecord({num(0), num(1), num(2)}, 2)},
                                        {"ICAP_UNITS", oneValue(num(0))},
                                        {"ICAP_PHYSICALWIDTH", oneValue(PlistValue::real(8.5))},
                                        {"ICAP_PHYSICALHEIGHT", oneValue(PlistValue::real(height))},
                                    })}});
}

inline PlistValue scannerProperties(const ModelOptions& o) {
    // Both units list 300 dpi as their only native resolution, the same one that area() asks for.
    PlistValue::Dictionary props{
        {"deviceNativeDpiListFlatbed", array({dict({{"nativedpi", num(300)}})})},
        {"deviceNativeDpiListADF", array({dict({{"nativedpi", num(300)}})})},
        {"supportDeviceSupportImageType", PlistValue::boolean(o.imageTypes)},
        {"driverAcceptSizeDifferenceFromDevice", PlistValue::boolean(o.acceptSizeDifference)},
        {"supportBackSideDirection", PlistValue::boolean(o.backSideDirection)},
        {"LimitSizeDefine", dict({{"MaxHorizontalPixels", num(o.maxWidth)},
                                  {"MaxVerticalPixels", num(o.maxHeight)},
                                  {"MaxPixelAmmount", num(100000000)}})},
        // The feeder is unit 3: without it the feeder's maximum width is 0.
        {"functionalUnitProperties", array({unitEntry(0, 11.69), unitEntry(3, 14.0)})}};
    // The key is left out altogether when the option is off, unlike the boolean options above,
    // which are written as false.
    if (o.supportScanToPC) props["supportScanToPC"] = PlistValue::boolean(true);
    // The width alone decides whether there is a paper table, so a test that sets it must set the
    // height as well.
    if (o.scanToPCPaperWidth > 0)
        props["scanToPCPaperInfor"] =
            array({dict({{"sizecode", num(4)},
                         {"widthIn", PlistValue::real(o.scanToPCPaperWidth)},
                         {"heightIn", PlistValue::real(o.scanToPCPaperHeight)}})});
    return dict({{"Scanners", array({dict({{"ModelName", str(kModel)},
                                           {"Scanner Properties", dict(std::move(props))}})})}});
}
// Notification types other than progress and status information.
inline std::vector<std::string> types(const std::vector<Sent>& sent) {
    std::vector<std::string> out;
    for (const auto& s : sent) {
        // Dereferenced without a check: every notification passed in must carry its type as a
        // string.
        std::string type = *s.dictionary.find(kICANotificationTypeKey)->asString();
        // Progress and status notices are dropped, so that a test can compare the exact order of
        // the remaining ones.
        if (type == kICANotificationTypeScanProgressStatus ||
            type == kICANotificationTypeDeviceStatusInfo)
            continue;
        out.push_back(type);
    }
    return out;
}

// Band data of the progress notifications, put together.
inline std::vector<std::uint8_t> bandBytes(const std::vector<Sent>& sent) {
    std::vector<std::uint8_t> out;
    // Bands are joined in the order they were sent, without looking at their position in the page.
    // Notices without image data add nothing.
    for (const auto& s : sent)
        if (const auto* data = s.dictionary.find("ICAImageData"))
            out.insert(out.end(), data->asData()->begin(), data->asData()->end());
    return out;
}

// The emulator's page of a transfer area, each row cut to the image width.
inline std::vector<std::uint8_t> sourcePage(std::uint32_t transferWidth, std::uint32_t width,
                                            std::uint32_t height, std::uint32_t channels,
                                            std::uint32_t page = 1) {
    // `width` must not exceed `transferWidth`, as rows are cut and never padded. The page is
    // rendered at the full transfer width first, because the device sends it that way.
    device_emulator::PageGeometry transfer{transferWidth, height, channels, 0, 0, false};
    const auto rows = device_emulator::ImageSource().render(transfer, page);
    std::vector<std::uint8_t> out;
    for (std::size_t r = 0; r < height; ++r) {
        // With a transfer width of 304, a width of 300 and 3 channels, row 2 starts at byte 1824;
        // 900 bytes are kept and the last 12 of the 912 are dropped.
        const auto row = rows.begin() + static_cast<std::ptrdiff_t>(r * transferWidth * channels);
        out.insert(out.end(), row, row + static_cast<std::ptrdiff_t>(width * channels));
    }
    return out;
}

#ifdef ICADEVICES_PATH
// The host framework's band function under a private install root, for band-mode scans.
class BandLibraryRoot {
public:
    // The process id in the folder name keeps test programs running at the same time apart.
    BandLibraryRoot()
        : root_(std::filesystem::temp_directory_path() /
                ("scan-bands-" + std::to_string(getpid()))) {
        const auto library = root_ / "System/Library/Frameworks/ICADevices.framework/ICADevices";
        std::filesystem::create_directories(library.parent_path());
        // Throws if the link exists already, so only one such root can live in a process at a
        // time.
        std::filesystem::create_symlink(mfp::testing::BuildPath(ICADEVICES_PATH), library);
        // Set last, when the library can already be found below the root.
        setenv("MFP_INSTALL_ROOT", root_.c_str(), 1);
    }
    ~BandLibraryRoot() {
        unsetenv("MFP_INSTALL_ROOT");
        // Removes the link but not the built library it points to, since remove_all does not
        // follow symbolic links.
        std::filesystem::remove_all(root_);
    }
    // Not copyable, as each copy's destructor would remove the same folder and variable.
    BandLibraryRoot(const BandLibraryRoot&) = delete;
    BandLibraryRoot& operator=(const BandLibraryRoot&) = delete;

private:
    std::filesystem::path root_;
};
#endif

// Gives each test its own USB double, emulator, host and bundle. A test may replace the device
// with useEmulator(), then calls scanner() to open it, and sends settings through setArea().
class ScanRequestFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::usb::setHostForTesting(usb_);
        emulatorUsb_->attach(*usb_, kLocation);
        // The model is listed with an empty device entry; its scanner properties follow in
        // scanner(), when the options are known.
        ASSERT_TRUE(bundle_.addPropertyList(
            "DeviceInfo",
            dict({{"Devices",
                   array({dict({{"ModelName", str(kModel)}, {"DeviceInfo", dict({})}})})}})));
    }
    // Takes the double out of the process-wide slot before the members are destroyed.
    void TearDown() override { platform::usb::setHostForTesting(nullptr); }

    // A fresh emulator with this configuration on a fresh USB double.
    void useEmulator(const device_emulator::EmulatorConfig& config) {
        // The front end refers to the old emulator, so it has to go before the next line destroys
        // that one.
        emulatorUsb_.reset();
        emulator_ = std::make_unique<device_emulator::DeviceEmulator>(config);
        emulatorUsb_ = std::make_unique<device_emulator::UsbFrontEnd>(*emulator_);
        usb_ = std::make_shared<platform::usb::testing::FakeHost>();
        emulatorUsb_->attach(*usb_, kLocation);
        // Installed only after the emulator is attached, so the new host already has its device
        // when it comes into use. A scanner has to be made after this to reach the new device.
        platform::usb::setHostForTesting(usb_);
    }

    std::unique_ptr<VirtualScanner> scanner(const ModelOptions& options) {
        // Written before the scanner is made, so that it finds the options of this call. EXPECT is
        // used because ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(bundle_.addPropertyList("ScannerProperties", scannerProperties(options)));
        // May give null, which is passed on to the caller; the device record is set only on a
        // scanner that exists.
        auto s = VirtualScanner::initUSB_WithLocationID_withModelName(kLocation, kModel);
        // The scanner is given the address of a fixture member, so it must not outlive the
        // fixture.
        if (s) s->setDeviceObjectInfo(&record_);
        return s;
    }
    std::unique_ptr<VirtualScanner> scanner(std::int64_t maxWidth = 20000,
                                            bool imageTypes = false) {
        ModelOptions options;
        options.maxWidth = maxWidth;
        options.imageTypes = imageTypes;
        return scanner(options);
    }
    // A colour area of 1 x 0.5 inch at 300 dpi from the top left, bands in the notices.
    static PlistValue area(std::int64_t pixelType = 2) {
        // At 300 dpi the area is 300 x 150 pixels; in colour with 8 bits per channel that makes
        // 900 bytes a row and 135000 in all.
        return dict({{"ICAP_PIXELTYPE", dict({{"value", num(pixelType)}})},
                     {"ICAP_BITDEPTH", dict({{"value", num(8)}})},
                     {"ICAP_XRESOLUTION", dict({{"value", num(300)}})},
                     {"progressNotificationWithData", PlistValue::boolean(false)},
                     {"width", PlistValue::real(1.0)},
                     {"height", PlistValue::real(0.5)},
                     {"offsetX", num(0)},
                     {"offsetY", num(0)}});
    }
    static OSErr setArea(VirtualScanner& s, PlistValue area) {
        // The parameter block only points to the settings, so they are kept in a local that lives
        // until the call has returned.
        PlistValue settings = dict({{"userScanArea", std::move(area)}});
        ICD_ScannerSetParametersPB pb;
        pb.theDict = &settings;
        return s.setSelectedFunctionalUnitParams(&pb);
    }
    static void selectUnit(VirtualScanner& s, std::int64_t unit) {
        // Sends nothing but the unit number, 0 or 3 as listed in scannerProperties(). A test
        // therefore selects the unit and sets the area in separate calls.
        ASSERT_EQ(setArea(s, dict({{"selectedFunctionalUnitType", num(unit)}})), 0);
    }

    std::shared_ptr<platform::usb::testing::FakeHost> usb_ =
        std::make_shared<platform::usb::testing::FakeHost>();
    std::unique_ptr<device_emulator::DeviceEmulator> emulator_ =
        std::make_unique<device_emulator::DeviceEmulator>(device_emulator::EmulatorConfig{});
    // Declared after the emulator it refers to, so it is destroyed first.
    std::unique_ptr<device_emulator::UsbFrontEnd> emulatorUsb_ =
        std::make_unique<device_emulator::UsbFrontEnd>(*emulator_);
    platform::icahost::testing::ICAHostDouble host_;
    VantrielTestBundle bundle_;
    ScannerObjectInfo record_{};
};

}  // namespace scan_request_testing
