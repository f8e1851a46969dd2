// Model matching over a fixture model list and over the editor's own list against the
// emulator's model file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "Common/testing/TestPaths.h"
#include "Contavel/AddBookClass/MRVAddressDocument.h"
#include "Contavel/testing/MRVEditorTestBundle.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/plist/PlistValue.h"
#include "platform/text/Text.h"

namespace {

namespace fs = std::filesystem;
using platform::PlistValue;

// The key map comes by value and is moved on, so a braced list of pairs at the call site becomes
// one dictionary value.
PlistValue entry(PlistValue::Dictionary keys) { return PlistValue::dictionary(std::move(keys)); }
// Wraps each string as a plist value and keeps the order of the list, since a key such as
// "ICABonjourTXTRecordKey" holds several names for one model.
PlistValue texts(std::vector<std::string> items) {
    PlistValue::Array array;
    for (auto& item : items) array.push_back(PlistValue::string(std::move(item)));
    return PlistValue::array(std::move(array));
}

// Entries by their "backupSignatureFlag", so that a test names the one that matched.
PlistValue fixtureList() {
    // The first two entries share the product id 0x0100, so a lookup by 0x04F9 and 0x0100 answers
    // 2 only if the unreadable vendor "0xZZ" is passed over. The third has no USB ids and can be
    // reached by its names alone. Only the third states "PabVersion", which lets a test tell a
    // value read from the list from a default.
    return PlistValue::dictionary(
        {{"devices",
          PlistValue::array({
              entry({{"VendorID", PlistValue::string("0xZZ")},
                     {"ProductID", PlistValue::string("0x0100")},
                     {"backupSignatureFlag", PlistValue::integer(1)}}),
              entry({{"VendorID", PlistValue::string("0x04F9")},
                     {"ProductID", PlistValue::string("0x0100")},
                     {"ICABonjourTXTRecordKey", texts({"", "AB-700"})},
                     {"ProductNameIdentification", PlistValue::string("  Model AB-700 ")},
                     {"backupSignatureFlag", PlistValue::integer(2)},
                     {"isUseBF_K", PlistValue::boolean(true)}}),
              entry({{"ICABonjourTXTRecordKey", texts({"CD-9"})},
                     {"ProductNameIdentification", PlistValue::string("CD-9")},
                     {"PabVersion", PlistValue::integer(2)},
                     {"ServerAddrSmbAnsiOnly", PlistValue::boolean(true)},
                     {"backupSignatureFlag", PlistValue::integer(3)}}),
          })}});
}

class DeviceModel : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the folder name keeps test processes that run at the same time out of
        // each other's files.
        folder_ = fs::temp_directory_path() / ("device-model-" + std::to_string(::getpid()));
        fs::create_directories(folder_ / "Contents/Resources");
        ASSERT_TRUE(
            fixtureList().writeFile((folder_ / "Contents/Resources/DeviceMatching.plist").string(),
                                    platform::PlistFormat::Xml));
        // Runs for every test, so a test that does not call `useFixture` matches against the
        // editor's own list.
        installEditorTestBundle();
    }
    void TearDown() override { fs::remove_all(folder_); }
    // Keeps the editor's identifier and changes only the path, so the list is then looked up below
    // the temporary folder that SetUp filled. Call it before the first lookup.
    void useFixture() { platform::setMainBundle({kEditorBundleIdentifier, folder_.string()}); }

    // Built before SetUp runs, thus before the bundle is chosen: the tests rely on the model list
    // being looked up later than the document's construction.
    MRVAddressDocument document_;
    fs::path folder_;
};

TEST_F(DeviceModel, FirstMatchingEntryGivesItsPropertiesWithTheListDefaults) {
    useFixture();
    // Both USB ids together go before the names: 0x04F9 and 0x0100 with "CD-9" still give 2. With
    // the product id missing, "cd-9" decides and gives 3. A name matches when it ends with the
    // listed one in any case, so "KORVALEN model ab-700" gives 2 and "AB-700 plus" gives 0.
    const struct {
        const char* what;
        std::optional<std::uint32_t> vendor, product;
        std::optional<std::string> bonjour, productName;
        std::int32_t entry;  // 0: no match
    } cases[] = {
        // The non-hex vendor of the first entry is skipped (with its debug line).
        {"usb ids", 0x04F9, 0x0100, std::nullopt, std::nullopt, 2},
        {"usb ids win over names", 0x04F9, 0x0100, "CD-9", "CD-9", 2},
        {"usb ids unknown", 0x04F9, 0x0101, std::nullopt, std::nullopt, 0},
        {"one id only falls back to names", 0x04F9, std::nullopt, "cd-9", std::nullopt, 3},
        {"bonjour exact", {}, {}, "AB-700", std::nullopt, 2},
        {"bonjour suffix, any case", {}, {}, "KORVALEN model ab-700", std::nullopt, 2},
        {"bonjour not a suffix", {}, {}, "AB-700 plus", std::nullopt, 0},
        {"bonjour wins over product name", {}, {}, "CD-9", "Model AB-700", 3},
        {"product name trimmed", {}, {}, "", "\tModel AB-700  ", 2},
        {"product name suffix, any case", {}, {}, std::nullopt, "Maker MODEL AB-700", 2},
        {"product name unknown", {}, {}, std::nullopt, "EF-1", 0},
        {"nothing to match by", {}, {}, "", "", 0},
    };
    for (const auto& c : cases) {
        const auto info =
            document_
                .getServerSMBAndFTPInfoWithUsbVendorID_UsbProductId_withBonjourName_WithProductName(
                    c.vendor, c.product, c.bonjour, c.productName);
        // Zero can stand for no match because the fixture's flags run from 1 to 3.
        EXPECT_EQ(info ? info->backupSignatureFlag() : 0, c.entry) << c.what;
    }
    const auto second =
        document_
            .getServerSMBAndFTPInfoWithUsbVendorID_UsbProductId_withBonjourName_WithProductName(
                std::nullopt, std::nullopt, "AB-700", std::nullopt);
    ASSERT_TRUE(second);
    // Missing keys take the list's defaults, not those of a new information object.
    EXPECT_EQ(second->pabVersion(), 3u);
    // Entry 2 names neither of these two method keys, so false and true are the list's defaults. A
    // new information object answers true to the first, as the next test shows.
    EXPECT_FALSE(second->isUseMethod_NS_ZU());
    EXPECT_TRUE(second->isUseConnMthdZU());
    // This one is stated by the entry itself.
    EXPECT_TRUE(second->isUseBF_K());
    EXPECT_FALSE(second->serverAddrSmbAnsiOnly());
    const auto third =
        document_
            .getServerSMBAndFTPInfoWithUsbVendorID_UsbProductId_withBonjourName_WithProductName(
                std::nullopt, std::nullopt, std::nullopt, "CD-9");
    ASSERT_TRUE(third);
    // Entry 3 states both keys, and its 2 and true replace the defaults 3 and false seen above.
    EXPECT_EQ(third->pabVersion(), 2u);
    EXPECT_TRUE(third->serverAddrSmbAnsiOnly());
}

TEST_F(DeviceModel, NoMatchReturnsTheDocumentToTheNewObjectDefaults) {
    useFixture();
    // The values 2 and 3 differ from the 1 and 0 of a new object, so a reset shows.
    comKorvalenNdLoomfieldScannerMRVDeviceInformation matched;
    matched.setPabVersion(2);
    matched.setBackupSignatureFlag(3);
    document_.saveServerSmbAnsiFtpAnsiPabVersionInformation(&matched);
    // Offline: device data hidden answers 0 and changes nothing.
    EXPECT_EQ(document_.getDeviceAnsiFlagAndPabVersionInfo(), 0u);
    EXPECT_EQ(document_.connectingDeviceInfor().pabVersion(), 2u);

    // These defaults are shared by the whole process, which is why the three keys are removed
    // again at the end.
    auto& defaults = platform::defaults::UserDefaults::standardUserDefaults();
    defaults.setInteger_forKey(0, "ConnectPrinterKey");
    // No fixture entry has the pair 0x1234 and 0x5678, so the lookup finds nothing.
    defaults.setInteger_forKey(0x1234, "VendorID");
    defaults.setInteger_forKey(0x5678, "ProductID");
    document_.setDeviceDataShowing(true);
    // The return value is 0 here as in the hidden case above; only the document's device
    // information tells the two apart.
    EXPECT_EQ(document_.getDeviceAnsiFlagAndPabVersionInfo(), 0u);
    EXPECT_EQ(document_.connectingDeviceInfor().pabVersion(), 1u);
    EXPECT_EQ(document_.connectingDeviceInfor().backupSignatureFlag(), 0);
    EXPECT_TRUE(document_.connectingDeviceInfor().isUseMethod_NS_ZU());
    defaults.removeObjectForKey("VendorID");
    defaults.removeObjectForKey("ProductID");
    defaults.removeObjectForKey("ConnectPrinterKey");
}

TEST_F(DeviceModel, EditorListNamesTheEmulatedModelEveryWay) {
    const auto model =
        PlistValue::readFile(mfp::testing::SourcePath("testdata/emulator/model.plist"));
    ASSERT_TRUE(model);
    // Both results are dereferenced without a check, so each key asked for must be in the model
    // file as a string.
    const auto text = [&](const char* key) { return *model->find(key)->asString(); };
    const auto vendor = platform::text::scanHexInt(text("VendorID"));
    const auto product = platform::text::scanHexInt(text("ProductID"));
    // Each row gives one way only, so a way that fails cannot be covered by another.
    const struct {
        const char* what;
        std::optional<std::uint32_t> vendor, product;
        std::optional<std::string> bonjour, productName;
    } ways[] = {
        {"usb ids", vendor, product, std::nullopt, std::nullopt},
        {"bonjour service name", {}, {}, text("BonjourServiceName"), std::nullopt},
        {"inquiry product name", {}, {}, std::nullopt, text("USBProductName")},
    };
    for (const auto& way : ways) {
        const auto info =
            document_
                .getServerSMBAndFTPInfoWithUsbVendorID_UsbProductId_withBonjourName_WithProductName(
                    way.vendor, way.product, way.bonjour, way.productName);
        // Stops at the first way without a match, because the checks below dereference the result.
        ASSERT_TRUE(info) << way.what;
        // The emulator speaks the bulk transfer with the default method namespace.
        EXPECT_EQ(info->pabVersion(), 3u) << way.what;
        EXPECT_TRUE(info->isUseMethod_NS_ZU()) << way.what;
        EXPECT_FALSE(info->isUseBF_K() || info->isUseBF_I() || info->isUseH1Encd()) << way.what;
    }
}

}  // namespace
