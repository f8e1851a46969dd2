// File delivery of whole scans against the device emulator: raw document files, names,
// black-and-white packing and the scanned-image objects the host reads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Vantriel/ImageCapture/MRVVirtualScanner/comKorvalenNdLoomfieldScannerMRVVirtualScanner.h"
#include "Vantriel/testing/VantrielTestBundle.h"
#include "platform/icahost/testing/ICAHostDouble.h"
#include "platform/usb/testing/UsbDouble.h"
#include "tools/device-emulator/DeviceEmulator.h"
#include "tools/device-emulator/UsbFrontEnd.h"

namespace fs = std::filesystem;
using platform::PlistValue;
using VirtualScanner = comKorvalenNdLoomfieldScannerMRVVirtualScanner;

namespace {

// The emulator is attached and the scanner opened at this same location; with different values the
// scanner would not find its device.
constexpr std::uint32_t kLocation = 0x01100000;
const std::string kModel = device_emulator::emulatedModel().modelName;

// Describes one functional unit, number 0, that offers depths 1 and 8 and pixel types 0 to 2,
// which covers both kinds of scan below. The 300 x 150 pixel pages stay far under the size limits.
PlistValue scannerProperties() {
    PlistValue unit = dict({
        {"ICAP_XRESOLUTION", rangeRecord(50, 600, 300)},
        {"ICAP_YRESOLUTION", rangeRecord(50, 600, 300)},
        {"ICAP_BITDEPTH", enumRecord({num(1), num(8)}, 1)},
        {"ICAP_PIXELTYPE", enumRecord({num(0), num(1), num(2)}, 2)},
        {"ICAP_UNITS", oneValue(num(0))},
        {"ICAP_PHYSICALWIDTH", oneValue(PlistValue::real(8.5))},
        {"ICAP_PHYSICALHEIGHT", oneValue(PlistValue::real(11.69))},
    });
    return dict(
        {{"Scanners",
          array({dict(
              {{"ModelName", str(kModel)},
               {"Scanner Properties",
                dict({{"deviceNativeDpiListFlatbed", array({dict({{"nativedpi", num(300)}})})},
                      {"LimitSizeDefine", dict({{"MaxHorizontalPixels", num(20000)},
                                                {"MaxVerticalPixels", num(20000)},
                                                {"MaxPixelAmmount", num(100000000)}})},
                      {"functionalUnitProperties",
                       array({dict({{"unitNumber", num(0)}, {"unitProperties", unit}})})}})}})})}});
}

// A file that cannot be opened gives an empty vector, so the size assertions in the tests fail
// before any byte is indexed.
std::vector<std::uint8_t> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads in the machine's own byte order; memcpy avoids any alignment demand on the offset. There
// is no bounds check, so callers assert the file size first.
std::uint32_t word(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

// The emulator's first page of a 1 x 0.5 inch area at 300 dpi, cut to 300 pixels per row.
std::vector<std::uint8_t> expectedRows(std::uint32_t channels) {
    device_emulator::PageGeometry transfer{320, 150, channels, 0, 0, false};
    const auto page = device_emulator::ImageSource().render(transfer, 1);
    std::vector<std::uint8_t> rows;
    // Row r starts at r * 320 * channels and only its first 300 pixels are kept. With 3 channels
    // that is 900 bytes out of each 960, for 150 rows.
    for (std::size_t r = 0; r < 150; ++r)
        rows.insert(rows.end(), page.begin() + r * 320 * channels,
                    page.begin() + r * 320 * channels + 300 * channels);
    return rows;
}

// Runs each test with a fresh emulated scanner, host double and working folder. Members are
// destroyed in reverse order, so the scanner goes before the doubles it uses, and emulator_ must
// stay declared ahead of emulatorUsb_, which is built from it.
class DocumentTest : public ::testing::Test {
protected:
    // The USB double, the property lists and TMPDIR are all in place before the scanner is
    // created, so that its set-up already sees them.
    void SetUp() override {
        platform::usb::setHostForTesting(usb_);
        emulatorUsb_.attach(*usb_, kLocation);
        ASSERT_TRUE(bundle_.addPropertyList(
            "DeviceInfo", dict({{"Devices", array({dict({{"ModelName", str(kModel)},
                                                         {"DeviceInfo", dict({})}})})}})));
        ASSERT_TRUE(bundle_.addPropertyList("ScannerProperties", scannerProperties()));
        fs::create_directories(work_);
        setenv("TMPDIR", work_.c_str(), 1);
        scanner_ = VirtualScanner::initUSB_WithLocationID_withModelName(kLocation, kModel);
        ASSERT_TRUE(scanner_);
        // This id shows up as eight hex digits in the default file name, 0000002a_scan.
        record_.icaObject = 0x2a;
        scanner_->setDeviceObjectInfo(&record_);
    }
    void TearDown() override {
        // The scanner closes first, while its USB host is still installed and its files still
        // exist.
        scanner_.reset();
        platform::usb::setHostForTesting(nullptr);
        unsetenv("TMPDIR");
        fs::remove_all(work_);
    }

    // Sets the parameters and runs a whole scan, returning the scan's status. The default area of
    // 1.0 x 0.5 inch at 300 dpi gives 300 x 150 pixels, in colour at 8 bits.
    OSErr scan(PlistValue::Dictionary extra, std::int64_t pixelType = 2, std::int64_t depth = 8) {
        PlistValue area = dict({{"ICAP_PIXELTYPE", dict({{"value", num(pixelType)}})},
                                {"ICAP_BITDEPTH", dict({{"value", num(depth)}})},
                                {"ICAP_XRESOLUTION", dict({{"value", num(300)}})},
                                {"progressNotificationNoData", PlistValue::boolean(true)},
                                {"document format", str(kICUTTypeRaw)},
                                {"document extension", str("raw")},
                                {"width", PlistValue::real(1.0)},
                                {"height", PlistValue::real(0.5)}});
        // Applied after the defaults, so a test's entry replaces the default with the same key.
        for (auto& [key, value] : extra) area.set(key, value);
        PlistValue settings = dict({{"userScanArea", area}});
        ICD_ScannerSetParametersPB pb;
        pb.theDict = &settings;
        EXPECT_EQ(scanner_->setSelectedFunctionalUnitParams(&pb), 0);
        return scanner_->startScanningWithParams(nullptr);
    }
    // Picks the object-added notices out of everything the host double recorded, in sending order.
    // The record is not cleared between scans, so the ids of a test's earlier scans are included.
    std::vector<ICAObject> addedObjects() const {
        std::vector<ICAObject> out;
        for (const auto& sent : host_.notifications())
            if (*sent.dictionary.find(kICANotificationTypeKey)->asString() ==
                kICANotificationTypeObjectAdded)
                out.push_back(static_cast<ICAObject>(
                    *sent.dictionary.find(kICANotificationICAObjectKey)->asInteger()));
        return out;
    }

    // The process id keeps test processes running at the same time out of each other's folder. The
    // path is worked out before SetUp changes TMPDIR, so it does not nest in itself.
    const fs::path work_ = fs::temp_directory_path() / ("scan-doc-" + std::to_string(getpid()));
    std::shared_ptr<platform::usb::testing::FakeHost> usb_ =
        std::make_shared<platform::usb::testing::FakeHost>();
    device_emulator::DeviceEmulator emulator_{device_emulator::EmulatorConfig{}};
    device_emulator::UsbFrontEnd emulatorUsb_{emulator_};
    platform::icahost::testing::ICAHostDouble host_;
    VantrielTestBundle bundle_;
    ScannerObjectInfo record_{};
    std::unique_ptr<VirtualScanner> scanner_;
};

TEST_F(DocumentTest, RawDocumentInThePrivateFolderBecomesAnObjectTheHostReads) {
    ASSERT_EQ(scan({}), 0);
    const fs::path path = scanner_->documentFilePath();
    EXPECT_EQ(path.filename(), "0000002a_scan.raw");
    // Equality after masking with all means that group and others have no rights at all on the
    // private folder.
    EXPECT_EQ(fs::status(path.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    const auto bytes = fileBytes(path);
    // 300 pixels of 3 bytes make 900 bytes per row, so the file holds 112 + 135000 = 135112 bytes.
    ASSERT_EQ(bytes.size(), 112u + 150 * 900);
    // Words 2 to 7 are the values startDocumentFile passes on: width, height, bytes per row,
    // channels, bits per component and bits per pixel. Only the first 48 of the 112 header bytes
    // are compared.
    const std::uint32_t header[] = {112, 1, 300, 150, 900, 3, 8, 24, 1, 0, 1, 300};
    for (std::size_t i = 0; i < std::size(header); ++i)
        EXPECT_EQ(word(bytes, i * 4), header[i]) << "header word " << i;
    // Compared inside EXPECT_TRUE so that a mismatch does not print both 135000-byte vectors.
    EXPECT_TRUE(std::vector<std::uint8_t>(bytes.begin() + 112, bytes.end()) == expectedRows(3));

    // The object: its record, its bytes through read-file-data, -50 for another id.
    ASSERT_EQ(addedObjects().size(), 1u);
    ScannerObjectInfo info{};
    ASSERT_EQ(scanner_->updateObjectInfo_forScannedImageAtIndex(&info, 0), 0);
    EXPECT_EQ(info.icaObject, addedObjects()[0]);
    EXPECT_EQ(info.dataSize, bytes.size());
    EXPECT_STREQ(info.name, "0000002a_scan.raw");
    EXPECT_EQ(scanner_->updateObjectInfo_forScannedImageAtIndex(&info, 1), -50);
    // The buffer is 10 bytes longer than the file. The length goes in as the room available and
    // must come back as the bytes actually read, 135112 and not 135122.
    std::vector<char> buffer(bytes.size() + 10, 'x');
    std::uint32_t length = static_cast<std::uint32_t>(buffer.size());
    ASSERT_EQ(scanner_->readFileDataWithObjectInfo_intoBuffer_withOffset_andLength(
                  &info, buffer.data(), 0, &length),
              0);
    EXPECT_EQ(length, bytes.size());  // the bytes really read
    EXPECT_EQ(std::memcmp(buffer.data(), bytes.data(), bytes.size()), 0);
    length = 4;
    buffer[0] = 'x';
    // An offset 5 bytes past the end is no error: the call succeeds, reports 0 bytes and leaves
    // the marker in the buffer untouched.
    EXPECT_EQ(scanner_->readFileDataWithObjectInfo_intoBuffer_withOffset_andLength(
                  &info, buffer.data(), static_cast<std::uint32_t>(bytes.size() + 5), &length),
              0);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(buffer[0], 'x');
    ScannerObjectInfo other = info;
    // The test's only object has the original id, so this one matches no record.
    other.icaObject += 100;
    EXPECT_EQ(scanner_->readFileDataWithObjectInfo_intoBuffer_withOffset_andLength(
                  &other, buffer.data(), 0, &length),
              -50);

    // A second page is announced at its own index and named " 1"; a refusal leaves the list.
    ASSERT_EQ(scan({}), 0);
    EXPECT_EQ(fs::path(scanner_->documentFilePath()).filename(), "0000002a_scan 1.raw");
    EXPECT_EQ(host_.announcedIndexes(), (std::vector<std::uint32_t>{0, 1}));
    // With the host refusing new objects the scan itself still succeeds, but its record is
    // withdrawn and no notice is sent: both counts stay at 2.
    host_.newObjectStatus = -9906;
    ASSERT_EQ(scan({}), 0);
    EXPECT_EQ(scanner_->numberOfScannedImages(), 2u);
    EXPECT_EQ(addedObjects().size(), 2u);
    // Removing an object deletes its file as well as its record, which takes the list from 2 to 1.
    EXPECT_EQ(scanner_->removeObject(&info), 0);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(scanner_->numberOfScannedImages(), 1u);
}

TEST_F(DocumentTest, BlackAndWhiteRowsArePackedAgainstTheThreshold) {
    ASSERT_EQ(scan({{"ICAP_THRESHOLD", dict({{"value", num(128)}})}}, 0, 1), 0);
    const auto bytes = fileBytes(scanner_->documentFilePath());
    // 300 one-bit pixels need 37.5 bytes, rounded up to 38 per row.
    ASSERT_EQ(bytes.size(), 112u + 150 * 38);
    EXPECT_EQ(word(bytes, 16), 38u);  // bytes per row
    EXPECT_EQ(word(bytes, 24), 1u);   // bits per component
    EXPECT_EQ(word(bytes, 28), 1u);   // bits per pixel
    const auto gray = expectedRows(1);
    // Taken from the scanner rather than repeated as 128, so the expected rows use the threshold
    // the scanner really holds.
    const std::int32_t threshold = scanner_->bwThreshold();
    std::vector<std::uint8_t> packed(150 * 38, 0);
    // A bit is set only for a pixel brighter than the threshold; an equal one stays 0. The
    // leftmost pixel is the highest bit: x = 10 lands in byte 1 with mask 0x20. The last 4 bits of
    // each row are padding and must be 0.
    for (std::size_t r = 0; r < 150; ++r)
        for (std::size_t x = 0; x < 300; ++x)
            if (gray[r * 300 + x] > threshold) packed[r * 38 + x / 8] |= 0x80 >> (x % 8);
    EXPECT_TRUE(std::vector<std::uint8_t>(bytes.begin() + 112, bytes.end()) == packed);
}

TEST_F(DocumentTest, ClientNamesStayInsideTheFolder) {
    const fs::path folder = work_ / "out";
    fs::create_directories(folder);
    ASSERT_EQ(scan({{"document folder", str(folder.string())},
                    {"document name", str("../a/b\x01")}}),
              0);
    // Both slashes and the control character turn into underscores. The leading dots may stay,
    // because without a slash they are just part of a file name.
    EXPECT_EQ(scanner_->documentFilePath(), (folder / ".._a_b_.raw").string());
    EXPECT_TRUE(fs::exists(folder / ".._a_b_.raw"));
    EXPECT_TRUE(addedObjects().empty());  // a file with a folder is only named

    // The names "." and ".." denote folders and contain nothing to replace, so they are refused
    // outright. A missing folder is refused too, not created.
    struct Case {
        const char* name;
        std::string folder;
    } refused[] = {{"..", folder.string()},
                   {".", folder.string()},
                   {"page", (work_ / "missing").string()}};
    // The temporary stream closes at the end of this statement, so the plain file exists by the
    // time a scan below names it as its folder.
    std::ofstream(work_ / "plain") << "x";
    for (const auto& c : refused)
        EXPECT_EQ(scan({{"document folder", str(c.folder)}, {"document name", str(c.name)}}), -9903)
            << c.name << " in " << c.folder;
    EXPECT_EQ(scan({{"document folder", str((work_ / "plain").string())},
                    {"document name", str("page")}}),
              -9903);
}

}  // namespace
