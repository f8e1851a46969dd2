/*
 * Drives the scanner callbacks through the host's function table, as the host would, with test
 * doubles for the host and the USB bus and an emulator behind the supported device. The fixture
 * plugs in one supported and one unlisted device, installs the property lists, fills the callback
 * table and creates an empty scanner table. The tests then follow a record through open, use and
 * close, checking status codes, record fields and the number of open scanners. Two of them go
 * further: one runs a scan to a file, another goes through the program's start-up.
 */
#include "Vantriel/ImageCapture/MRKEntryPoints/MRKEntryPoints.h"

#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>

#include "Common/testing/TestPaths.h"
#include "Vantriel/ImageCapture/MRKEntryPoints/MRKModelLookup.h"
#include "Vantriel/MRKMain/MRKMain.h"
#include "Vantriel/testing/VantrielTestInstall.h"
#include "platform/icahost/testing/ICAHostDouble.h"
#include "platform/notification/NotificationCenter.h"
#include "platform/usb/testing/UsbDouble.h"
#include "tools/device-emulator/DeviceEmulator.h"
#include "tools/device-emulator/UsbFrontEnd.h"

using platform::PlistValue;
namespace usbt = platform::usb::testing;

namespace {

// The location at which the emulator is plugged in, so opens there reach a device that answers.
constexpr std::uint32_t kSupported = 0x01100000;
constexpr std::uint32_t kOther = 0x01200000;
const char* const kModel = "Tessaline RK730 tq";

// Has a scanner interface but ids that are not in the matching list, so it shows that the lookup
// goes by ids and not by the kind of interface.
std::shared_ptr<usbt::FakeDevice> otherDevice() {
    platform::usb::DeviceProperties props;
    props.idVendor = 0x1234;
    props.idProduct = 0x5678;
    props.locationID = kOther;
    props.registryName = "Other Scanner";
    props.vendorName = "Someone";
    return std::make_shared<usbt::FakeDevice>(props, std::vector{usbt::scannerInterface()});
}

// A global, because the completion is a plain function pointer and cannot capture the fixture.
int completions = 0;
void countCompletion(ICDHeader*) { ++completions; }

class EntryPointsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fake bus must be in place before devices are attached and before a callback lists
        // them.
        platform::usb::setHostForTesting(usb_);
        emulatorUsb_.attach(*usb_, kSupported);
        usb_->plug(otherDevice());
        // Model lookup reads its lists from module resources: DeviceMatchingInfo for USB devices
        // and ScannerProperties for network ones.
        for (const char* name : {"DeviceMatchingInfo", "ScannerProperties", "DeviceInfo"})
            ASSERT_TRUE(install_.addModuleResource(name));
        MRKFillCallbackTable();
        std::lock_guard lock(_gScannersMutex);
        // Without a dictionary each open would be refused, so every test starts with an empty one.
        _gScannersDictionary = std::make_unique<MRKScannersDictionary>();
        platform::notification::NotificationCenter::defaultCenter().addObserver(
            this, "deviceClosed", [this](const auto&) { ++closedPosts_; });
        completions = 0;
    }
    void TearDown() override {
        // The observer captures this, so it has to go before the fixture does.
        platform::notification::NotificationCenter::defaultCenter().removeObserver(this);
        // Destroys scanners that a test left open while the fake USB host is still installed.
        MRKDropAllScanners();
        platform::usb::setHostForTesting(nullptr);
    }
    // Counts a missing table as zero, so it can also be called after the scanners have been
    // dropped.
    std::size_t openCount() {
        std::lock_guard lock(_gScannersMutex);
        return _gScannersDictionary ? _gScannersDictionary->size() : 0;
    }
    // Builds the parameters of a network open. The product goes in as raw bytes inside the TXT
    // record, so the lookup takes its data branch and not the string one.
    static PlistValue bonjour(const std::string& service, const std::string& product) {
        return PlistValue::dictionary(
            {{kICABonjourServiceNameKey, PlistValue::string(service)},
             {"ipAddress", PlistValue::string("127.0.0.1:1")},
             {kICABonjourTXTRecordKey,
              PlistValue::dictionary({{"product", PlistValue::data(PlistValue::Data(
                                                      product.begin(), product.end()))}})}});
    }

    const ScannerCallbackFunctions& table = gICDScannerCallbackFunctions;
    platform::icahost::testing::ICAHostDouble host_;
    std::shared_ptr<usbt::FakeHost> usb_ = std::make_shared<usbt::FakeHost>();
    // Declared before its USB front end, which is constructed from it and is destroyed first.
    device_emulator::DeviceEmulator emulator_{device_emulator::EmulatorConfig{}};
    device_emulator::UsbFrontEnd emulatorUsb_{emulator_};
    VantrielTestInstall install_{mfp::testing::BuildPath(VORPELIX_PATH),
                                 mfp::testing::BuildPath(TELVARIN_PATH),
                                 mfp::testing::BuildPath(CORE_PATH)};
    int closedPosts_ = 0;
};

TEST_F(EntryPointsTest, CallbackTableSlots) {
    // Reads the table as an array of pointers to pin the position of each entry, since the host
    // relies on the layout.
    const auto* slots = reinterpret_cast<void* const*>(&table);
    // These are the slots for reading and writing property data, writing file data, initializing
    // and opening mass storage. Slots 1, 12 and 21 appear in neither list.
    for (int slot : {6, 7, 9, 16, 23}) EXPECT_EQ(slots[slot], nullptr) << slot;
    for (int slot : {0, 2, 3, 4, 5, 8, 10, 11, 13, 14, 15, 17, 18, 19, 20, 22})
        EXPECT_NE(slots[slot], nullptr) << slot;
}

TEST_F(EntryPointsTest, OpenByLocationFillsTheRecordOnce) {
    ScannerObjectInfo record, again;
    ASSERT_EQ(table.scannerOpenUSBDevice(kSupported, &record), 0);
    EXPECT_EQ(record.icaObjectInfo.objectType, kICADevice);
    EXPECT_EQ(record.icaObjectInfo.objectSubtype, kICADeviceScanner);
    EXPECT_EQ(record.thumbnailSize, 1u);
    EXPECT_EQ(record.dataSize, 0u);
    EXPECT_EQ(record.flags, 0u);
    // Vendor name, a space and the device's registry name: 27 bytes, so it fits the field uncut.
    EXPECT_STREQ(record.name, "KORVALEN Tessaline RK730 tq");
    EXPECT_TRUE(
        std::regex_match(record.creationDate, std::regex(R"(\d{4}:\d\d:\d\d \d\d:\d\d:\d\d)")));
    ASSERT_NE(record.privateData, nullptr);

    // The second open stops at the table check, before the record is touched, so privateData is
    // still null and the count stays at one.
    EXPECT_EQ(table.scannerOpenUSBDevice(kSupported, &again), -50);
    EXPECT_EQ(again.privateData, nullptr);
    EXPECT_EQ(openCount(), 1u);
    // A device the matching list does not name has no model.
    EXPECT_EQ(table.scannerOpenUSBDevice(kOther, &again), -43);

    PlistValue props;
    EXPECT_EQ(table.scannerAddPropertiesToCFDictionary(&record, &props), 0);
    EXPECT_EQ(props.find("supportsICARawFileFormat")->asInteger(), 1);
    // The full display name handed to the scanner comes back here. It equals the record's name
    // because this one needed no cut.
    EXPECT_EQ(*props.find(kICAUserAssignedDeviceNameKey)->asString(), record.name);
    ASSERT_TRUE(props.find("Buttons"));
}

TEST_F(EntryPointsTest, LocationZeroAsksTheHostToConnect) {
    // An arbitrary value, so that a 7 coming back can be the host's own status and not one made up
    // by the callback.
    host_.connectStatus = 7;
    ScannerObjectInfo record;
    EXPECT_EQ(table.scannerOpenUSBDevice(0, &record), 7);
    // The unlisted device is on the bus too; the request shows that the matching one was picked.
    EXPECT_EQ(host_.connectRequests(), std::vector<std::uint32_t>{kSupported});
    EXPECT_EQ(record.privateData, nullptr);
    EXPECT_EQ(openCount(), 0u);

    // With no listed device on the bus the search gives 0, so the open fails with -50 and the host
    // gets no second connect request.
    usb_ = std::make_shared<usbt::FakeHost>();
    usb_->plug(otherDevice());
    platform::usb::setHostForTesting(usb_);
    EXPECT_EQ(table.scannerOpenUSBDevice(0, &record), -50);
    EXPECT_EQ(host_.connectRequests().size(), 1u);
    EXPECT_EQ(openCount(), 0u);
}

TEST_F(EntryPointsTest, CloseClearsTheRecord) {
    // Fails for want of a record, yet the notification is posted, because the post comes before
    // the check.
    EXPECT_EQ(table.scannerCloseDevice(nullptr), -50);
    EXPECT_EQ(closedPosts_, 1);
    ScannerObjectInfo record;
    ASSERT_EQ(table.scannerOpenUSBDevice(kSupported, &record), 0);
    EXPECT_EQ(table.scannerCloseDevice(&record), 0);
    EXPECT_EQ(closedPosts_, 2);
    EXPECT_EQ(record.privateData, nullptr);
    EXPECT_EQ(openCount(), 0u);
    // A stray call on the closed record finds no scanner.
    EXPECT_EQ(table.scannerPeriodicTask(&record), -50);
    ICD_ScannerOpenSessionPB session;
    EXPECT_EQ(table.scannerOpenSession(&record, &session), -50);
    // Opened again: a new scanner.
    EXPECT_EQ(table.scannerOpenUSBDevice(kSupported, &record), 0);
}

TEST_F(EntryPointsTest, LongDisplayNameIsCutOnACharacterBoundary) {
    // "KORVALEN " + 31 bytes of two- and three-byte characters = 40 bytes.
    const std::string product =
        "\xC3\xA9\xE2\x82\xAC\xC3\xA9\xE2\x82\xAC\xC3\xA9\xE2\x82\xAC"
        "\xC3\xA9\xE2\x82\xAC\xC3\xA9\xE2\x82\xAC\xC3\xA9\xE2\x82\xAC";
    platform::usb::DeviceProperties props;
    // These ids have to be in the matching list, or the open would end in -43 before a name is
    // made.
    props.idVendor = 0x0B6E;
    props.idProduct = 0x0730;
    props.locationID = 0x01300000;
    props.registryName = product + "x";
    props.vendorName = "KORVALEN";
    auto silent = std::make_shared<usbt::FakeDevice>(props, std::vector{usbt::scannerInterface()});
    // No scanner answers behind this device: each read ends in the time-out at once instead of
    // after its 60 s of real time.
    silent->onBulkIn = [](std::uint32_t, std::vector<std::uint8_t>&) -> platform::usb::IOReturn {
        return platform::usb::kIOUSBTransactionTimeout;
    };
    usb_->plug(silent);
    const std::string full = "KORVALEN " + product + "x";
    ASSERT_EQ(full.size(), 40u);

    ScannerObjectInfo record;
    ASSERT_EQ(table.scannerOpenUSBDevice(0x01300000, &record), 0);
    const std::string cut = record.name;
    // The field holds 31 bytes and a terminator. The longest character here takes 3 bytes, so a
    // cut at a boundary leaves at most 2 bytes unused: 31 - 2 = 29.
    EXPECT_LE(cut.size(), 31u);
    EXPECT_GE(cut.size(), 29u);
    // The name must be an exact byte prefix of the full one, with nothing replaced or added.
    EXPECT_EQ(full.compare(0, cut.size(), cut), 0);

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    ASSERT_TRUE(U_SUCCESS(status));
    // Boundaries are looked up in the full text, at an offset in UTF-16 units, so the prefix is
    // converted as well and its length used.
    const auto text = icu::UnicodeString::fromUTF8(full);
    characters->setText(text);
    const auto prefix = icu::UnicodeString::fromUTF8(cut);
    EXPECT_TRUE(characters->isBoundary(prefix.length()));

    // The network path is cut the same way.
    ScannerObjectInfo network;
    // The service name becomes the display name here, so the same 40 bytes go through the same
    // cut.
    const PlistValue params = bonjour(full, "(RK730 tq)");
    ASSERT_EQ(table.scannerOpenTCPIPDevice(&params, &network), 0);
    EXPECT_STREQ(network.name, cut.c_str());
}

TEST_F(EntryPointsTest, NetworkOpenByServiceName) {
    ScannerObjectInfo record, again;
    const PlistValue params = bonjour("Bench RK730", "(Tessaline RK730 tq)");
    ASSERT_EQ(table.scannerOpenTCPIPDevice(&params, &record), 0);
    EXPECT_STREQ(record.name, "Bench RK730");
    // The table key is the service name, so the same parameters are refused while the first
    // scanner is open.
    EXPECT_EQ(table.scannerOpenTCPIPDevice(&params, &again), -50);
    EXPECT_EQ(openCount(), 1u);
    // Null parameters count as a missing device, -43, and not as a bad argument.
    EXPECT_EQ(table.scannerOpenTCPIPDevice(nullptr, &again), -43);
    const PlistValue unknown = bonjour("Elsewhere", "(Nothing Known)");
    EXPECT_EQ(table.scannerOpenTCPIPDevice(&unknown, &again), -43);
    EXPECT_EQ(table.scannerCloseDevice(&record), 0);
    EXPECT_EQ(openCount(), 0u);
}

TEST_F(EntryPointsTest, Messages) {
    ScannerObjectInfo record;
    ASSERT_EQ(table.scannerOpenUSBDevice(kSupported, &record), 0);
    // Each row gives a message type, the data size passed with it, the expected status and how
    // many times the completion must run. A two-byte buffer is refused because the button number
    // takes four bytes.
    struct Case {
        OSType type;
        std::uint32_t size;
        OSErr expected;
        int completions;
    } cases[] = {{kICAMessageGetEventData, 4, 0, 1},
                 {kICAMessageGetEventData, 2, -50, 0},
                 {kICAMessageScannerOverviewSelected, 0, 0, 1},
                 {icaFourCC("what"), 4, -50, 0}};
    for (const auto& c : cases) {
        completions = 0;
        // Starts with all bits set, so the zero checked below must have been written by the
        // callback. The data type is preset for the same reason.
        std::uint32_t buffer = 0xFFFFFFFF;
        ICD_ObjectSendMessagePB pb;
        pb.message.messageType = c.type;
        pb.message.dataPtr = &buffer;
        pb.message.dataSize = c.size;
        pb.message.dataType = 0xAAAA;
        EXPECT_EQ(table.scannerSendMessage(&record, &pb, countCompletion), c.expected) << c.type;
        EXPECT_EQ(completions, c.completions) << c.type;
        if (c.type == kICAMessageGetEventData && c.expected == 0) {
            EXPECT_EQ(buffer, 0u);
            EXPECT_EQ(pb.message.dataType, 0u);
        }
        if (c.type == icaFourCC("what")) {
            // The result field is unsigned, so it is cast back before being compared with -50.
            EXPECT_EQ(static_cast<std::int32_t>(pb.result), -50);
            EXPECT_EQ(pb.header.err, -50);
        }
    }
    // A missing block and a missing record are refused separately, each before the completion
    // could run.
    ICD_ObjectSendMessagePB pb;
    EXPECT_EQ(table.scannerSendMessage(&record, nullptr, countCompletion), -50);
    EXPECT_EQ(table.scannerSendMessage(nullptr, &pb, countCompletion), -50);
}

TEST_F(EntryPointsTest, ForwardedCallsAndTheirErrors) {
    ScannerObjectInfo record, image;
    ASSERT_EQ(table.scannerOpenUSBDevice(kSupported, &record), 0);
    // Nothing has been scanned yet, so even index 0 is out of range.
    EXPECT_EQ(table.scannerGetObjectInfo(&record, 0, &image), -9907);
    EXPECT_EQ(table.scannerGetParameters(&record, nullptr), -9906);
    // The null block is noticed before the null record, hence -9906 and not -50.
    EXPECT_EQ(table.scannerGetParameters(nullptr, nullptr), -9906);
    PlistValue out;
    ICD_ScannerGetParametersPB get;
    get.theDict = &out;
    EXPECT_EQ(table.scannerGetParameters(&record, &get), 0);
    ASSERT_TRUE(out.find("device"));
    EXPECT_TRUE(out.find("device")->find("ICAP_XRESOLUTION"));
    ICD_ScannerSetParametersPB set;
    // No dictionary was set in the block; the core's own -1 comes back through the callback
    // unchanged.
    EXPECT_EQ(table.scannerSetParameters(&record, &set), -1);
    ICD_ScannerOpenSessionPB session;
    EXPECT_EQ(table.scannerOpenSession(&record, &session), 0);
    // A second session on the same scanner is refused by the core, and its status too is passed on
    // as it is.
    EXPECT_EQ(table.scannerOpenSession(&record, &session), -9921);
    EXPECT_EQ(table.scannerCloseSession(&record, &session), 0);
    EXPECT_EQ(table.scannerCleanup(&record), 0);
    EXPECT_EQ(table.scannerStatus(nullptr), 0);
    // The copy holds the same valid scanner pointer, so the -50 comes from the object type alone.
    ScannerObjectInfo notDevice = record;
    notDevice.icaObjectInfo.objectType = icaFourCC("file");
    EXPECT_EQ(table.scannerGetObjectInfo(&notDevice, 0, &image), -50);
}

TEST_F(EntryPointsTest, StartScansARawFileTheHostReadsAsAnObject) {
    // The process id keeps parallel runs out of each other's folder.
    const std::string folder = ::testing::TempDir() + "entry-scan-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    // Set before the scanner is opened, so that temporary files made during the scan land in the
    // test's folder.
    setenv("TMPDIR", folder.c_str(), 1);
    ScannerObjectInfo record, image;
    ASSERT_EQ(table.scannerOpenUSBDevice(kSupported, &record), 0);
    PlistValue settings = PlistValue::dictionary(
        {{"userScanArea",
          PlistValue::dictionary(
              {{"ICAP_XRESOLUTION", PlistValue::dictionary({{"value", PlistValue::integer(300)}})},
               {"progressNotificationNoData", PlistValue::boolean(true)},
               {"document format", PlistValue::string(kICUTTypeRaw)},
               {"document extension", PlistValue::string("raw")},
               {"width", PlistValue::real(0.5)},
               {"height", PlistValue::real(0.25)}})}});
    // Unlike the empty block in the test above, this one carries a dictionary and is accepted.
    ICD_ScannerSetParametersPB set;
    set.theDict = &settings;
    ASSERT_EQ(table.scannerSetParameters(&record, &set), 0);
    ICD_ScannerStartPB start;
    EXPECT_EQ(table.scannerStart(&record, &start), 0);

    // Finished images become child objects of the device, with type "file" in place of the device
    // type.
    ASSERT_EQ(table.scannerGetObjectInfo(&record, 0, &image), 0);
    EXPECT_EQ(image.icaObjectInfo.objectType, icaFourCC("file"));
    // One scan gives one image, so index 1 is past the end.
    EXPECT_EQ(table.scannerGetObjectInfo(&record, 1, &image), -9907);
    std::vector<char> bytes(image.dataSize);
    std::uint32_t length = image.dataSize;
    // The image's own record is passed: its private data is the scanner, and the buffer is sized
    // from the dataSize it reported.
    ASSERT_EQ(table.scannerReadFileData(&image, 0, bytes.data(), 0, &length), 0);
    EXPECT_EQ(length, image.dataSize);
    std::uint32_t header[4];
    std::memcpy(header, bytes.data(), sizeof(header));
    EXPECT_EQ(header[0], 112u);
    // The file is a 112-byte header followed by three bytes for each of header[2] times header[3]
    // elements. Values of 10 and 20, for example, would give 112 + 600 = 712.
    EXPECT_EQ(length, 112 + header[3] * std::uint32_t{header[2]} * 3);
    // Closes the scanner before its folder is deleted.
    EXPECT_EQ(table.scannerCloseDevice(&record), 0);
    unsetenv("TMPDIR");
    std::filesystem::remove_all(folder);
}

TEST_F(EntryPointsTest, FireWireOpensWithoutModel) {
    ScannerObjectInfo record, again;
    ASSERT_EQ(table.scannerOpenFireWireDevice(0x1122334455667788ULL, "path", &record), 0);
    // There is no model or display name lookup for FireWire, so this is the name the scanner
    // itself reports.
    EXPECT_STREQ(record.name, "Unknown Scanner");
    EXPECT_EQ(table.scannerOpenFireWireDevice(0x1122334455667788ULL, "path", &again), -50);
    EXPECT_EQ(table.scannerCloseDevice(&record), 0);
}

TEST_F(EntryPointsTest, StartUpShortensTheHostArgument) {
    std::string seen;
    int seenCount = 0;
    // Stands in for the host's event loop. It returns 5 only if the open works, so the 5 expected
    // from MRKMain shows both that the callback table was ready and that the loop's result is
    // passed through.
    host_.loop = [&](int, char**) {
        seenCount = gArgc;
        seen = gArgv ? gArgv[1] : "";
        ScannerObjectInfo record;
        return gICDScannerCallbackFunctions.scannerOpenUSBDevice(kSupported, &record) == 0 ? 5 : 1;
    };
    // Kept as strings because argv needs writable character buffers.
    std::string program = "Vantriel", option = "-d",
                value = "0123456789012345678901234567890123456789";
    char* argv[] = {program.data(), option.data(), value.data(), nullptr};
    EXPECT_EQ(MRKMain(3, argv), 5);
    // Three arguments go in and the loop sees two: the option is gone and the 40-character value
    // follows the program name, cut to 30.
    EXPECT_EQ(seenCount, 2);
    EXPECT_EQ(seen, value.substr(0, 30));
    // The open device went with the teardown.
    EXPECT_EQ(openCount(), 0u);
}

}  // namespace
