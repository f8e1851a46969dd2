// Backup files: the layout of an empty backup, a full round trip, a python3 reader with
// libcrypto's Blowfish as the independent check, the restore's checks one by one, and the
// cipher operations on the published vectors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "Common/testing/TestPaths.h"
#include "FWKCTVCommon/Classes/PABParser/MRVPABRecordMapping.h"
#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine.h"
#include "FWKCTVCommon/Classes/testing/MRVFileTestSupport.h"
#include "FWKCTVCommon/Controller/MRVFacadeTarget.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"
#include "Logger/testing/LoggerTesting.h"
#include "platform/bundle/Bundle.h"
#include "platform/plist/PlistValue.h"
#include "tools/abook/AbookListing.h"

namespace {

using namespace mrv_files_test;
using Facade = comKorvalenNdLoomfieldScannerMRVAddressBookCommon;
using Datas = comKorvalenNdLoomfieldScannerMRVRecordDatas;
namespace fs = std::filesystem;

// Fourteen hex digits, so a key of 7 bytes, inside the 4 to 16 bytes that the cipher's key
// schedule takes. The python reader gets it as this text, the cipher test as decoded bytes.
constexpr const char* kBackupKey = "6f0b93c2d7e415";

// Writes the high half of each byte first, so 0x1b becomes "1b". Lowercase digits matter, because
// the results are compared as text with the script's output and the vector table.
std::string hexOf(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const auto b : bytes) out += {digits[b >> 4], digits[b & 15]};
    return out;
}

// What check_backup.py printed after `key ` ("" when the script failed).
std::string scriptValue(const std::string& output, const std::string& key) {
    // Takes the first match anywhere in the output. For "blocks 8\n" the key ends at 6 and the
    // newline is at 8, so the length is 8 - 0 - 6 - 1 = 1 and the value is "8". Without a final
    // newline the length becomes huge and substr stops at the end of the text.
    const auto at = output.find(key + " ");
    if (at == std::string::npos) return {};
    const auto end = output.find('\n', at);
    return output.substr(at + key.size() + 1, end - at - key.size() - 1);
}

// Lets code that shares nothing with the facade decrypt the file, so a mistake made alike in
// backup and restore still shows up. MFP_SOURCE_DIR has to be set in the environment, since a
// std::string cannot be built from a null pointer.
std::string checkWithPython(const std::string& path, int* status) {
    const std::string script = readText(std::string(std::getenv("MFP_SOURCE_DIR")) +
                                        "/FWKCTVCommon/Controller/testing/check_backup.py");
    return runPython(script, {path, kBackupKey}, status);
}

// Builds a book with every kind of row the tests compare. The groups name their members by record
// number, and the numbers have gaps (1 and 3, 7 and 9), so code that mixed up numbers and list
// positions would lose members in the round trip.
Datas fullDataSet() {
    std::string listing =
        "email\t1\tAnn\tann@example.com\n"
        "email\t3\tBob\tbob@example.com\n"
        "email-group\t2\tFriends\t1,3\n"
        "server\t4\tScans\t1\tfiles.example.com\t445\tscanner\tincoming\tdocs\n"
        "fax\t7\tOffice\t0301-555\t0\t0\n"
        "fax\t9\tHome\t0301-777\t0\t0\n"
        "fax-group\t1\tAll\t7,9\n"
        "subject\tScan from the device\n"
        "body\tSee the attachment.\n";
    std::string error;
    auto data = datasOfListing(listing, &error);
    EXPECT_TRUE(data) << error;
    // The record holds its password in encrypted form, so it is set here through encryptedData and
    // read back with plainServerPassword.
    data->deviceServerAddrs()[0]->setPassword(
        comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine::encryptedData("s3cret"));
    return std::move(*data);
}

// Gives each test its own scratch folder, log file and main bundle. Bundles, logger and facade
// target are shared by the whole process, so they are reset both before and after a test.
class BackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Logging at the trace level into a file of the scratch folder.
        fs::create_directories(folder.file("Apps/Editor.app"));
        auto settings = platform::PlistValue::dictionary();
        settings.set("LogFile", platform::PlistValue::string(folder.file("logs/abook.log")));
        settings.set("LogLevel", platform::PlistValue::string("TRACE"));
        // The settings have to be on disk before the bundle beside them becomes the main one and
        // the logger is reset, so that logging starts with this file and level.
        ASSERT_TRUE(
            settings.writeFile(folder.file("Apps/Editor.plist"), platform::PlistFormat::Xml));
        platform::resetBundlesForTesting();
        platform::setMainBundle(
            {"com.korvalen.nd.loomfield.app.ContavelZU", folder.file("Apps/Editor.app")});
        resetLoggerForTesting();
        // With no device information the signature flag counts as 0, which the empty backup test
        // relies on for its default product name.
        mrvFacadeTarget().information.reset();
    }
    // The fixture's members are destroyed only after TearDown, so the logger is reset while the
    // folder with its log file still exists.
    void TearDown() override {
        resetLoggerForTesting();
        platform::resetBundlesForTesting();
        mrvFacadeTarget().information.reset();
    }
    // Replaces the whole device information by a fresh one in which only the flag is set. The
    // tests see flag 1 as TORVE-AIO-WQS and flag 3 as MIRELT-AIO-WQS.
    void setSignatureFlag(std::int32_t flag) {
        comKorvalenNdLoomfieldScannerMRVDeviceInformation information;
        information.setBackupSignatureFlag(flag);
        mrvFacadeTarget().information = std::move(information);
    }
    // Joins the text of all files in the log folder. The error code keeps a folder that does not
    // exist yet from throwing; the result is then empty and a search for an expected line fails
    // normally.
    std::string log() const {
        std::string text;
        std::error_code ignored;
        for (const auto& e : fs::directory_iterator(folder.file("logs"), ignored))
            text += readText(e.path().string());
        return text;
    }
    // Passes the password as a pointer because null is a case of its own: for an existing file it
    // gives 0x20000006.
    std::uint32_t restore(const std::string& file, Datas& data, const std::string* password) {
        return facade.Lstk_Restore_outRecordData_withFlag_inPassword_connectingDeviceInfo(
            file, &data, 0, password, nullptr);
    }

    // Has to stay declared before path, whose initializer calls it; members are initialized in the
    // order of their declaration.
    ScratchFolder folder;
    std::string path = folder.file("saved/book.ndk");
    std::string password;
    Facade facade;
};

// Pins the byte offsets of the layout: 120 bytes of PJL text, a binary header of 64, the encrypted
// body, and 9 bytes of closing UEL. For an empty book that leaves 1377 - 120 - 64 - 9 = 1184 bytes
// of body, or 148 cipher blocks.
TEST_F(BackupTest, EmptyDataSetGives1377BytesThatPythonReads) {
    Datas empty;
    ASSERT_EQ(facade.Lstk_Backup_inRecordData_withFlag_inPassword(path, &empty, 0, &password), 0u);
    const Bytes file = readBytes(path);
    ASSERT_EQ(file.size(), 1377u);
    const std::string text(file.begin(), file.end());
    // The UEL is 9 characters and "@PJL\r\n" is 6, so the next line starts at 15. The later
    // offsets follow in the same way; the last PJL line runs from 90 to 119.
    EXPECT_EQ(text.substr(0, 15), "\x1b%-12345X@PJL\r\n");
    EXPECT_EQ(text.substr(15, 19), "@PJL COMMENT BUILD=");
    EXPECT_EQ(text.substr(48, 28), "@PJL COMMENT VERSION:BACKUP=");
    EXPECT_EQ(text.substr(90, 30), "@PJL ENTER LANGUAGE=DOWNLOAD\r\n");
    // The name field is 16 bytes wide and padded with zeros. The zeros are added as a counted
    // string because a plain literal would end at the first of them.
    EXPECT_EQ(text.substr(120, 16), std::string("PLOV-WQS") + std::string(8, '\0'));
    EXPECT_EQ(text.substr(1368), "\x1b%-12345X");
    EXPECT_NE(log().find("mDeviceInformation.backupSignatureFlag invalid: 0"), std::string::npos);

    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries. Only the owner may read or
    // write the file, which can hold server passwords.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Starts at -1 so that a run which never sets the status cannot pass for a success.
    int status = -1;
    const std::string out = checkWithPython(path, &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(scriptValue(out, "product"), "PLOV-WQS");
    EXPECT_EQ(scriptValue(out, "blocks"), "8");
    // The fixture holds the plain body, so this compares what python decrypted with fixed bytes
    // and not with the output of the code under test.
    EXPECT_EQ(scriptValue(out, "body"),
              hexOf(readBytes(mfp::testing::SourcePath(MFP_ABOOK_FIXTURES "/backup_empty.bin"))));
    // The calendar year, never the week-based one.
    EXPECT_EQ(scriptValue(out, "stamp").substr(0, 4),
              platform::text::DateFormatter::withPattern("yyyy")->stringFromDate(
                  platform::text::Date::now()));
}

// A group with more members than the device's record holds would be cut short in the file,
// and the file could then never be restored: no file is written.
TEST_F(BackupTest, GroupsBeyondTheRecordsCapacityAreRefusedBeforeAnythingIsWritten) {
    // Each kind is tried at its capacity and one above it: 10 members for an e-mail group, 200 for
    // a fax group.
    const struct {
        const char* what;
        bool fax;
        std::size_t members;
        std::uint32_t status;
    } cases[] = {
        {"e-mail group of 10", false, 10, 0},
        {"e-mail group of 11", false, 11, 0x20000002},
        {"fax group of 200", true, 200, 0},
        {"fax group of 201", true, 201, 0x20000002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the file of the case before; otherwise a refused backup would still find one at
        // this path and the existence check below would fail.
        fs::remove(path);
        Datas data = fullDataSet();
        MRVRecordSet members;
        for (std::size_t i = 0; i < c.members; ++i) {
            // Numbers start at 100 to stay clear of the book's own records. The largest case, 201
            // members, uses 100 to 300.
            const auto number = static_cast<std::int32_t>(100 + i);
            if (c.fax) {
                auto fax = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::create();
                fax->setNumber(number);
                fax->setName("F");
                fax->setFaxNumber("1");
                members.insert(fax);
            } else {
                auto email = comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress::create();
                email->setNumber(number);
                email->setName("E");
                email->setMailAddress("e@example.com");
                members.insert(email);
            }
        }
        // The new set replaces the members the listing gave the group, so the group's size is
        // exactly the case's count.
        if (c.fax) {
            data.deviceFaxGroups()[0]->setMembers(members);
        } else {
            data.deviceEmailGroups()[0]->setMembers(members);
        }
        EXPECT_EQ(facade.Lstk_Backup_inRecordData_withFlag_inPassword(path, &data, 0, &password),
                  c.status);
        EXPECT_EQ(fs::exists(path), c.status == 0);
        if (c.status != 0) {
            // The log has to name the kind and the group, as that is how a user can find which one
            // to shorten.
            EXPECT_NE(log().find(c.fax ? "fax group \"All\"" : "e-mail group \"Friends\""),
                      std::string::npos);
        }
    }
}

// Checks the full book in both directions: the python reader must find the body the PAB generator
// makes from the same data, and the facade's own restore must give back an equal book.
TEST_F(BackupTest, FullDataSetRoundTripsAndMatchesTheBody) {
    setSignatureFlag(1);
    const Datas data = fullDataSet();
    ASSERT_EQ(facade.Lstk_Backup_inRecordData_withFlag_inPassword(path, &data, 0, &password), 0u);

    int status = -1;
    const std::string out = checkWithPython(path, &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(scriptValue(out, "product"), "TORVE-AIO-WQS");
    // Generates the body a second time from the unchanged data. The comparison therefore also
    // needs the generator to give the same bytes for the same book.
    const auto body =
        comKorvalenNdLoomfieldScannerMRVAddressBookPAB().pab_Gen_BackUpdata_WithPABCommandFormat(
            &data);
    ASSERT_TRUE(body);
    EXPECT_EQ(scriptValue(out, "body"), hexOf(*body));

    Datas back;
    ASSERT_EQ(restore(path, back, &password), 0u);
    // Compares the books as listings; the group sizes and the server password are then checked on
    // the records themselves.
    EXPECT_EQ(listingOf(back), listingOf(data));
    ASSERT_EQ(back.deviceFaxGroups().size(), 1u);
    EXPECT_EQ(back.deviceFaxGroups()[0]->members().size(), 2u);
    EXPECT_EQ(back.deviceEmailGroups()[0]->members().size(), 2u);
    EXPECT_EQ(mrv_pab::plainServerPassword(back.deviceServerAddrs()[0]->password()), "s3cret");
    // The plain body, with its password, never reaches the log.
    const std::string logged = log();
    // Shows first that the decode step did write to the log. Without this, the search for the
    // password below would also pass on an empty log.
    EXPECT_NE(logged.find("Encrypt data after decode:"), std::string::npos);
    EXPECT_EQ(logged.find("s3cret"), std::string::npos);
    // Has to come before the restore with flag 3, which writes this very line.
    EXPECT_EQ(logged.find("WARNING: input backup signature"), std::string::npos);

    // Another model's signature restores with the two debug lines.
    setSignatureFlag(3);
    Datas other;
    ASSERT_EQ(restore(path, other, &password), 0u);
    EXPECT_NE(log().find("WARNING: input backup signature:TORVE-AIO-WQS"), std::string::npos);
    EXPECT_NE(log().find("         expect backup signature:MIRELT-AIO-WQS"), std::string::npos);
}

// Takes one good backup and damages a fresh copy of it for each case, expecting both a status and
// the log line of the check that stopped it. The calls after the table cover bad arguments and
// files that cannot be opened.
TEST_F(BackupTest, RestoreChecksInOrder) {
    const Datas data = fullDataSet();
    ASSERT_EQ(facade.Lstk_Backup_inRecordData_withFlag_inPassword(path, &data, 0, &password), 0u);
    const Bytes good = readBytes(path);
    // The binary header starts right after the 120 bytes of PJL text. Within it the cases use the
    // size field at 44 and the checksum at 60.
    const std::size_t header = 120, body = header + 64;
    // Stores the highest byte first: 40 is written as 00 00 00 28.
    const auto putBig32 = [](Bytes& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    // The header checksum of a changed header, made right again.
    const auto fixHeader = [&](Bytes& b) {
        // The checksum is the sum of the header's sixteen big-endian words, modulo 2^32, taken
        // while its own field is zero. A stale value left there would be added in.
        putBig32(b, header + 60, 0);
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < 64; i += 4)
            sum += (std::uint32_t{b[header + i]} << 24) | (b[header + i + 1] << 16) |
                   (b[header + i + 2] << 8) | b[header + i + 3];
        putBig32(b, header + 60, sum);
    };
    const struct {
        const char* what;
        // Cases that alter the size field also call fixHeader, or the restore would stop at the
        // header checksum and never reach the size check. The reserved byte case leaves the
        // checksum stale on purpose.
        std::function<void(Bytes&)> change;
        std::uint32_t status;
        const char* line;
    } cases[] = {
        {"a body byte", [&](Bytes& b) { b[body + 100] ^= 1; }, 0x20000008,
         "bodyEncryptedData checksum fail"},
        {"a reserved header byte", [&](Bytes& b) { b[header + 38] = 1; }, 0x20000008,
         "binHeader checksum fail"},
        {"the footer cut", [](Bytes& b) { b.resize(b.size() - 3); }, 0x20000008, "fileFooter fail"},
        {"the opening UEL", [](Bytes& b) { b[1] = 'X'; }, 0x20000008, "fileHeader wrong"},
        {"no PJL between UEL and download",
         [](Bytes& b) { b.erase(b.begin() + 9, b.begin() + 90); }, 0x20000008,
         "@PJL ENTER LANGUAGE=DOWNLOAD not found"},
        {"binarysize below 48", [&](Bytes& b) { putBig32(b, header + 44, 40), fixHeader(b); },
         0x20000008, "binHeader.binarysize = 0x28"},
        {"binarysize not whole blocks",
         [&](Bytes& b) {
             // The body runs from the end of the header to the 9 bytes of closing UEL; taking 4
             // off its length leaves half a cipher block.
             putBig32(b, header + 44, static_cast<std::uint32_t>(good.size() - body - 9 - 4));
             fixHeader(b);
         },
         0x20000008, "bodyEncryptedData.length wrong"},
        {"binarysize past the end",
         [&](Bytes& b) { putBig32(b, header + 44, 1u << 30), fixHeader(b); }, 0x20000008,
         "bodyEncryptedData.length wrong"},
        {"bytes after the closing UEL", [](Bytes& b) { b.push_back('x'); }, 0, "End"},
    };
    const std::string tampered = folder.file("tampered.ndk");
    for (const auto& c : cases) {
        Bytes bytes = good;
        c.change(bytes);
        writeBytes(tampered, bytes);
        Datas back;
        EXPECT_EQ(restore(tampered, back, &password), c.status) << c.what;
        EXPECT_NE(log().find(c.line), std::string::npos) << c.what;
    }
    Datas back;
    // An empty file exists but has no header, so it gets the status of a malformed file,
    // 0x20000008, while a missing one gets 0x20000102.
    writeBytes(tampered, "");
    EXPECT_EQ(restore(tampered, back, &password), 0x20000008u);
    EXPECT_EQ(restore(folder.file("missing.ndk"), back, &password), 0x20000102u);
    // With both faults present the missing file wins, so opening the file comes before the
    // password check.
    EXPECT_EQ(restore(folder.file("missing.ndk"), back, nullptr), 0x20000102u);
    EXPECT_EQ(restore(path, back, nullptr), 0x20000006u);
    EXPECT_EQ(restore("", back, &password), 0x20000006u);
    EXPECT_EQ(facade.Lstk_Restore_outRecordData_withFlag_inPassword_connectingDeviceInfo(
                  path, nullptr, 0, &password, nullptr),
              0x2000000au);
    EXPECT_EQ(facade.Lstk_Backup_inRecordData_withFlag_inPassword(path, nullptr, 0, &password),
              0x2000000au);
    // The path is a folder, so the backup cannot be written there and reports the same status as a
    // missing file does on restore.
    EXPECT_EQ(
        facade.Lstk_Backup_inRecordData_withFlag_inPassword(folder.path(), &data, 0, &password),
        0x20000102u);
}

// A well-formed file whose book the device would refuse: restoring it would only fail at the
// next upload, after the user's own records were replaced.
TEST_F(BackupTest, BooksTheDeviceRefusesAreRefusedWithTheirReason) {
    // Makes one row for each number, so {1, 5, 5} gives rows named N1, N5 and N5 and the repeated
    // number is the only thing wrong with the book.
    const auto faxes = [](std::initializer_list<int> numbers) {
        std::string listing;
        for (const int n : numbers)
            listing += "fax\t" + std::to_string(n) + "\tN" + std::to_string(n) + "\t0311\t0\t0\n";
        return listing;
    };
    // The numbers 1 to 300 are all different, which leaves the count as the only reason to refuse.
    std::string threeHundred;
    for (int n = 1; n <= 300; ++n)
        threeHundred += "fax\t" + std::to_string(n) + "\tN\t0311\t0\t0\n";
    const struct {
        const char* what;
        std::string listing;
        const char* reason;
    } cases[] = {
        {"300 fax records", threeHundred, "300 fax records; the device holds 200"},
        {"two records with one number", faxes({1, 5, 5}), "two fax records with number 5"},
        {"number 0", faxes({0, 1}), "fax record with number 0"},
        {"number 65535", "email\t65535\tAnn\tann@example.com\n", "e-mail record with number 65535"},
        {"a group number twice", "fax-group\t3\tA\t\nfax-group\t3\tB\t\n",
         "two fax group records with number 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto data = datasOfListing(c.listing, &error);
        ASSERT_TRUE(data) << error;
        // The backup must accept these books; the refusal under test belongs to the restore alone.
        ASSERT_EQ(facade.Lstk_Backup_inRecordData_withFlag_inPassword(path, &*data, 0, &password),
                  0u);
        Datas back;
        EXPECT_EQ(restore(path, back, &password), 0x20000008u);
        EXPECT_NE(log().find(c.reason), std::string::npos);
    }
    // The counterpart to the refusals: a valid book written to the same path must still restore.
    const Datas data = fullDataSet();
    ASSERT_EQ(facade.Lstk_Backup_inRecordData_withFlag_inPassword(path, &data, 0, &password), 0u);
    Datas back;
    EXPECT_EQ(restore(path, back, &password), 0u) << "a book the device takes";
}

// Checks the block cipher against known results first, then the rules for sizes, padding and bad
// arguments with the backup key.
TEST(BackupCipherTest, PublishedVectorsAndSizes) {
    const Facade facade;
    const struct {
        const char* key;
        const char* plain;
        const char* cipher;
    } vectors[] = {
        {"0000000000000000", "0000000000000000", "4ef997456198dd78"},
        {"ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
        {"3000000000000000", "1000000000000001", "7d856f9a613063f2"},
        {"0123456789abcdef", "1111111111111111", "61f9c3802281b096"},
        {"fedcba9876543210", "0123456789abcdef", "0aceab0fc6a0a28d"},
    };
    // Reads two digits at a time, so the text needs an even number of them.
    const auto bytes = [](const std::string& hex) {
        Bytes out;
        for (std::size_t i = 0; i < hex.size(); i += 2)
            out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        return out;
    };
    for (const auto& v : vectors) {
        const Bytes key = bytes(v.key), plain = bytes(v.plain);
        Bytes out(8);
        EXPECT_EQ(facade.Lstk_Encode_inKeyLen_outByte_inByte_inSize(key.data(), 8, out.data(),
                                                                    plain.data(), 8),
                  8u);
        EXPECT_EQ(hexOf(out), v.cipher) << v.key;
    }
    const Bytes key = bytes(kBackupKey);
    const auto keyLength = static_cast<std::uint32_t>(key.size());
    // The 0xEE filling is a marker: if a call with size 0 wrote anything, the comparison below
    // would see it.
    Bytes in(16, 0x61), out(16, 0xEE);
    EXPECT_EQ(facade.Lstk_Encode_inKeyLen_outByte_inByte_inSize(key.data(), keyLength, out.data(),
                                                                in.data(), 0),
              0u);
    EXPECT_EQ(out, Bytes(16, 0xEE));
    // One byte of input still fills a whole block, so 8 bytes are reported.
    EXPECT_EQ(facade.Lstk_Encode_inKeyLen_outByte_inByte_inSize(key.data(), keyLength, out.data(),
                                                                in.data(), 1),
              8u);
    Bytes back(8, 0xEE);
    facade.Lstk_Decode_inKeyLen_outByte_inByte_inSize(key.data(), keyLength, back.data(),
                                                      out.data(), 8);
    // Decoding the full block brings back the byte and the seven zeros it was padded with.
    EXPECT_EQ(back, (Bytes{0x61, 0, 0, 0, 0, 0, 0, 0}));
    // A size that is already a multiple of 8 gets no extra block: 16 bytes in, 16 out.
    EXPECT_EQ(facade.Lstk_Encode_inKeyLen_outByte_inByte_inSize(key.data(), keyLength, out.data(),
                                                                in.data(), 16),
              16u);
    EXPECT_EQ(facade.Lstk_Encode_inKeyLen_outByte_inByte_inSize(nullptr, keyLength, out.data(),
                                                                in.data(), 16),
              0u);
    // Three bytes is one below the shortest key the schedule takes.
    EXPECT_EQ(
        facade.Lstk_Encode_inKeyLen_outByte_inByte_inSize(key.data(), 3, out.data(), in.data(), 16),
        0u);
}

}  // namespace
