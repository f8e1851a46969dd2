// The fax plug-in's plain functions and its checker, as tables; scrambled passcodes are read
// back by Python's base64 and the XOR key, addresses compared with getent.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include "VRT-CocoaPDE/common/FaxUtilities.h"

#include <cups/ppd.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "VRT-CocoaPDE/common/InputStringChecker.h"
#include "VRT-CocoaPDE/common/UtilityService.h"
#include "platform/identity/testing/FakeGroupDatabase.h"
#include "platform/spawn/ChildProcess.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {
namespace {

constexpr char kQtrKey[] = "Fx9#";

std::string fixture(const std::string& name) {
    return std::string(std::getenv("MFP_SOURCE_DIR")) + "/testdata/fax/" + name;
}

std::string run(const std::string& program, const std::vector<std::string>& args) {
    const auto ran =
        platform::spawn::runCapturingOutput(program, args, std::chrono::seconds(30), 1 << 20);
    EXPECT_EQ(ran.exitStatus, 0) << program;
    return ran.output;
}

struct EscapeCase {
    std::string text;
    TextEncoding encoding;
    std::string escaped;
};

TEST(FaxEscapeForm, SeparatorsTurnTextIntoSignedByteValuesAndBack) {
    const EscapeCase cases[] = {
        {"a/b", kTextEncodingUTF8, "/97/47/98"},
        {"a,b", kTextEncodingUTF8, "/97/44/98"},
        {"O'K\\", kTextEncodingUTF8, "/79/39/75/92"},
        {"plain text", kTextEncodingUTF8, "plain text"},
        {"", kTextEncodingUTF8, ""},
        {"\xC3\xA9/", kTextEncodingISOLatin1, "/-23/47"},
        {"\xE3\x81\x82/", kTextEncodingShiftJIS_X0213, "/-126/-96/47"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CopyEncodedString(c.text, c.encoding), c.escaped) << c.text;
        EXPECT_EQ(CopyDecodedString(c.escaped, c.encoding), c.text) << c.escaped;
    }
    EXPECT_EQ(CopyEncodedString(std::nullopt, kTextEncodingUTF8), std::nullopt);
    // Too long for the 255-byte string.
    EXPECT_EQ(CopyEncodedString(std::string(256, 'x'), kTextEncodingUTF8), std::nullopt);
}

TEST(FaxEscapeForm, DecodingClampsFieldsAndStopsAtAZeroField) {
    const std::pair<std::string, std::string> cases[] = {
        {"/97/0/98", "a"},
        {"/300", "\xC3\xBF"},  // 255 in ISO Latin 1
        {"/", "/"},
        {"not escaped", "not escaped"},
    };
    for (const auto& [escaped, text] : cases) {
        EXPECT_EQ(CopyDecodedString(escaped, kTextEncodingISOLatin1), text) << escaped;
    }
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(CopyDecodedString(std::nullopt, kTextEncodingUTF8), std::nullopt);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "CopyDecodedString : an argument is NULL.\n");
}

TEST(FaxPasscode, ScrambledFormIsBase64OfTheXorAndComesBack) {
    ::setenv("MFP_QTR_KEY", kQtrKey, 1);
    const char* decode =
        "import base64,sys\n"
        "key=sys.argv[1].encode()\n"
        "data=base64.b64decode(sys.argv[2],validate=True)\n"
        "sys.stdout.write(bytes(b^key[i%4] for i,b in enumerate(data)).decode(sys.argv[3]))\n";
    const struct {
        std::string passcode;
        TextEncoding encoding;
        const char* python;
    } cases[] = {
        {"1234", kTextEncodingUTF8, "utf-8"},
        {"\xE3\x81\x82\xE3\x81\x84"
         "12",
         kTextEncodingShiftJIS_X0213, "shift_jisx0213"},
        {"caf\xC3\xA9", kTextEncodingISOLatin1, "latin-1"},
    };
    for (const auto& c : cases) {
        const auto scrambled = CreateEncryptedString(c.passcode, c.encoding);
        ASSERT_TRUE(scrambled) << c.passcode;
        EXPECT_EQ(run(std::getenv("MFP_PYTHON3"), {"-c", decode, kQtrKey, *scrambled, c.python}),
                  c.passcode);
        EXPECT_EQ(CreateDecryptedString(scrambled, c.encoding), c.passcode);
    }
    EXPECT_EQ(CreateEncryptedString(std::string("1234"), kTextEncodingUTF8)->size(), 8u);
    EXPECT_EQ(CreateEncryptedString(std::string(), kTextEncodingUTF8), std::nullopt);
    EXPECT_EQ(CreateEncryptedString(std::nullopt, kTextEncodingUTF8), std::nullopt);
    // More than 189 bytes do not fit 255 Base64 characters.
    EXPECT_EQ(CreateEncryptedString(std::string(190, '1'), kTextEncodingUTF8), std::nullopt);
    EXPECT_EQ(CreateDecryptedString(std::string("not base64!"), kTextEncodingUTF8), std::nullopt);
    ::unsetenv("MFP_QTR_KEY");
}

TEST(FaxUnicodeFields, LengthAndTextStopAtTheFirstZeroUnit) {
    std::vector<std::uint16_t> full(33, u'A');
    EXPECT_EQ(unicharLength(full.data(), 66), -1);
    EXPECT_EQ(UtilityService::stringFromUnicodeBuf_ofLength(full.data(), 66), std::nullopt);
    full[32] = 0;
    EXPECT_EQ(unicharLength(full.data(), 66), 32);
    EXPECT_EQ(UtilityService::stringFromUnicodeBuf_ofLength(full.data(), 66), std::string(32, 'A'));
    full[0] = 0;
    EXPECT_EQ(unicharLength(full.data(), 66), 0);
    EXPECT_EQ(UtilityService::stringFromUnicodeBuf_ofLength(full.data(), 66), std::nullopt);
    const std::uint16_t name[] = {0x3042, 0xD83D, 0xDE00, 0};  // a kana and an emoji
    EXPECT_EQ(UtilityService::stringFromUnicodeBuf_ofLength(name, 8),
              "\xE3\x81\x82\xF0\x9F\x98\x80");
    // An odd size counts whole units only.
    EXPECT_EQ(unicharLength(name, 7), -1);
    EXPECT_EQ(unicharLength(nullptr, 66), -1);
    EXPECT_EQ(unicharLength(name, 1), -1);
}

// The sender name's rule: printable Latin-1 characters of the current locale.
TEST(FaxInputStringChecker, TheSenderNameTakesPrintableLatin1InAUtf8Locale) {
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    InputStringChecker checker;
    checker.setMaxLength(30);
    checker.setAcceptableCodeRange(kSenderNameAcceptableRange);
    checker.setAcceptsPrintableLatin1(true);
    const std::string accented = "Zo\xC3\xAB \xC2\xA0\xC3\xBF";  // e diaeresis, U+00A0, U+00FF
    for (const auto& [locale, utf8] : {std::pair{"C.UTF-8", true}, std::pair{"C", false}}) {
        ASSERT_NE(std::setlocale(LC_CTYPE, locale), nullptr) << locale;
        EXPECT_EQ(checker.accepts(accented), utf8) << locale;
        EXPECT_TRUE(checker.accepts("ACME ~")) << locale;
        for (const char* refused : {"\xC5\x81", "\xC2\x85", "tab\t", "\x7F"}) {
            EXPECT_FALSE(checker.accepts(refused)) << locale << ": " << refused;
        }
        std::string longName;
        for (int i = 0; i < 31; ++i) longName += "\xC3\xAB";
        EXPECT_FALSE(checker.accepts(longName)) << "31 characters";
    }
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(FaxInputStringChecker, EachRangeListWithItsLength) {
    const struct {
        const std::uint16_t* ranges;
        std::uint64_t maxLength;
        std::vector<std::string> accepted, refused;
    } cases[] = {
        {kSenderNameAcceptableRange,
         30,
         {"", "ACME Ltd.", std::string(30, '~')},
         {std::string(31, 'a'), "caf\xC3\xA9", "tab\t"}},
        {kAddressNameAcceptableRange,
         32,
         {" ", std::string(32, 'x')},
         {std::string(33, 'x'), "\xE3\x81\x82"}},
        {kPhoneNumberAcceptableRange,
         50,
         {"0123456789#*-:=", std::string(50, '9')},
         {"+81", "12a", std::string(51, '1')}},
        {kPasswordAcceptableRange, 4, {"1234", ""}, {"12345", "12a"}},
    };
    for (const auto& c : cases) {
        InputStringChecker checker;
        checker.setMaxLength(c.maxLength);
        checker.setAcceptableCodeRange(c.ranges);
        for (const auto& text : c.accepted) EXPECT_TRUE(checker.accepts(text)) << text;
        for (const auto& text : c.refused) EXPECT_FALSE(checker.accepts(text)) << text;
    }
    InputStringChecker none;
    const std::uint16_t empty[] = {0, 0x7E};
    none.setAcceptableCodeRange(empty);
    EXPECT_TRUE(none.accepts(""));
    EXPECT_FALSE(none.accepts("a"));
    InputStringChecker unlimited;
    unlimited.setMaxLength(2);
    EXPECT_TRUE(unlimited.accepts("\xE3\x81\x82\xE3\x81\x84"));
    // A character beyond the BMP is two units, both counted.
    EXPECT_FALSE(unlimited.accepts("\xF0\x9F\x98\x80!"));
}

TEST(FaxPpdHelpers, TheFixturesPassCupstestppd) {
    // -I filters: the fixtures name the test filter of the print tests, not an installed one.
    for (const char* name : {"fax.ppd", "fax-no-sender-mode.ppd"}) {
        const std::string verdict = run("/usr/bin/cupstestppd", {"-I", "filters", fixture(name)});
        EXPECT_NE(verdict.find(": PASS"), std::string::npos) << verdict;
    }
}

TEST(FaxPpdHelpers, AttributesByPrefixAndTheExactEncodingName) {
    ppd_file_t* fax = ppdOpenFile(fixture("fax.ppd").c_str());
    ppd_file_t* lower = ppdOpenFile(fixture("fax-no-sender-mode.ppd").c_str());
    ASSERT_NE(fax, nullptr);
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(ppdFindAttr_ALT(fax, ""), nullptr);
    EXPECT_EQ(ppdFindAttr_ALT(nullptr, "ZR"), nullptr);
    ASSERT_NE(ppdFindAttr_ALT(fax, "ZRLocal"), nullptr);
    EXPECT_STREQ(ppdFindAttr_ALT(fax, "ZRLocal")->name, "ZRLocalizableFileIndex");
    EXPECT_EQ(CopyPPDAttribute(fax, "ZRLocalizableFileIndex"), "Office");
    EXPECT_EQ(CopyPPDAttribute(fax, "ZRNoSuchAttribute"), std::nullopt);
    EXPECT_EQ(GetEncodingInfoFromPPD(lower), kTextEncodingShiftJIS_X0213);  // "utf-8"
    EXPECT_EQ(GetEncodingInfoFromPPD(fax), kTextEncodingShiftJIS_X0213);
    EXPECT_EQ(GetEncodingInfoFromPPD(nullptr), kTextEncodingShiftJIS_X0213);
    ppdClose(fax);
    ppdClose(lower);
}

TEST(FaxResolvedAddress, NumericHostsUnchangedNamesAsGetentSeesThem) {
    char buffer[64];
    for (const char* numeric : {"192.168.0.5", "fe80::1", "::1"}) {
        EXPECT_EQ(CopyResolvedIPAddress(numeric, buffer, sizeof buffer), 0);
        EXPECT_STREQ(buffer, numeric);
    }
    char small[8];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(CopyResolvedIPAddress("192.168.0.5", small, sizeof small), 0);
    EXPECT_STREQ(small, "192.168");

    // The first address of each /etc/hosts name, as the system's resolver orders them.
    std::ifstream hosts("/etc/hosts");
    std::vector<std::string> names;
    for (std::string line; std::getline(hosts, line);) {
        std::istringstream fields(line.substr(0, line.find('#')));
        std::string address, name;
        if (fields >> address >> name) names.push_back(name);
    }
    ASSERT_FALSE(names.empty());
    for (const auto& name : names) {
        const std::string listed = run("/usr/bin/getent", {"ahosts", name});
        const std::string first = listed.substr(0, listed.find_first_of(" \t"));
        ASSERT_EQ(CopyResolvedIPAddress(name.c_str(), buffer, sizeof buffer), 0) << name;
        EXPECT_EQ(std::string(buffer).substr(0, std::string(buffer).find('%')), first) << name;
    }
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(CopyResolvedIPAddress("no-such-host.invalid", buffer, sizeof buffer), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "CopyResolvedIPAddress - getaddrinfo failed.\n");
}

TEST(FaxUserGroups, PrimaryGroupCountsWithoutMembers) {
    platform::identity::testing::FakeGroupDatabase database;
    database.users["ann"] = {"ann", 20};
    database.users["bob"] = {"bob", 30};
    database.groups["staff"] = {"staff", 20, {}};
    database.groups["fax"] = {"fax", 40, {"bob"}};
    platform::identity::testing::ScopedGroupDatabase installed(database);
    EXPECT_TRUE(CheckUserGroups("ann", "staff"));
    EXPECT_FALSE(CheckUserGroups("bob", "staff"));
    EXPECT_TRUE(CheckUserGroups("bob", "fax"));
    EXPECT_FALSE(CheckUserGroups("carl", "fax"));
    EXPECT_FALSE(CheckUserGroups("ann", "nogroup"));
}

TEST(FaxSystemVersion, MinorVersionOfTheReleaseSetting) {
    // The test runs with the release setting at 11.4.2.
    EXPECT_EQ(getOSMinorVersion(), 7);
}

class FaxHelpRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/mfp-fax-help-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        ::setenv("XDG_DATA_HOME", folder_.c_str(), 1);
        std::filesystem::create_directories(folder_ + "/Preferences");
        registry_ = folder_ + "/Preferences/com.apple.help.plist";
    }
    void TearDown() override {
        ::unsetenv("XDG_DATA_HOME");
        std::filesystem::remove_all(folder_);
    }
    void writeRegistry(const std::string& url) {
        std::ofstream(registry_)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>RegisteredBooks</key><dict><key>com.korvalen.fax</key><array><dict>"
               "<key>url</key><string>"
            << url
            << "</string></dict></array>"
               "<key>other.book</key><array/></dict>"
               "<key>RegistrationOrder</key><array><string>other.book</string>"
               "<string>com.korvalen.fax</string></array></dict></plist>\n";
    }
    std::string xml() {
        return run("/usr/bin/plistutil", {"-i", registry_, "-f", "xml", "-o", "-"});
    }
    std::string folder_, registry_;
};

TEST_F(FaxHelpRegistry, ALocalisedRegistrationGoesAndAnotherStays) {
    writeRegistry("file:///opt/fax.plugin/Contents/Resources/en.lproj/FaxHelp");
    UtilityService::removeHelpCacheForBundleID(std::string("com.korvalen.fax"));
    const std::string after = xml();
    EXPECT_EQ(after.find("com.korvalen.fax"), std::string::npos) << after;
    EXPECT_NE(after.find("other.book"), std::string::npos) << after;

    writeRegistry("file:///opt/fax.plugin/Contents/Resources/FaxHelp");
    struct stat before {};
    ::stat(registry_.c_str(), &before);
    const std::string kept = xml();
    UtilityService::removeHelpCacheForBundleID(std::string("com.korvalen.fax"));
    EXPECT_EQ(xml(), kept);
    struct stat now {};
    ::stat(registry_.c_str(), &now);
    EXPECT_EQ(now.st_ino, before.st_ino);  // not rewritten
}

}  // namespace
}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
