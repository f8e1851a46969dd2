/*
 * Checks the helpers that read attributes, options and titles from a PPD and those that store
 * values in print settings and sessions. The PPDs are composed as text and opened through
 * PPDFixture, which has to outlive the pointers taken from it. Tests of the Helpers class use the
 * same text but a new fixture each, so a choice marked in one does not carry over to the next.
 * Title decoding is compared with the output of the iconv command, so that test needs a shell with
 * printf and iconv.
 */
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <cups/ppd.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <cstring>

#include "VRT-CocoaPDE/TRAVFramework/ConstraintMultimap.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDAttributes.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDConstraints.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDOptions.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDTextEncoding.h"
#include "VRT-CocoaPDE/TRAVFramework/PrintSettingsHelpers.h"
#include "VRT-CocoaPDE/TRAVFramework/testing/PPDFixture.h"
#include "platform/testing/ShellCommand.h"

namespace trav {
namespace {

using testing::PPDFixture;

// The attribute values are uneven so that number parsing meets text before, after and instead of
// digits. The order of the options in group G matters too: ChoicesIndicesDefaultsAndLists
// addresses ZRPWMin by position.
std::string helpersPPD() {
    return testing::PPDHeader() +
           "*ZRXCDFSetting: \"/tmp/x.cdf\"\n"
           "*ZRPWMinWord: \"Length 4\"\n*ZRPWMinZero: \"0\"\n*ZRPWMinNone: \"none\"\n"
           "*ZRPWMinSigned: \"x -12y\"\n*ZRMBMax: \"1000\"\n"
           "*ZRXImageOptionsSettings: \"Default00-Graphics\"\n"
           "*OpenGroup: G/G\n"
           "*OpenUI *ZRPWMin: PickOne\n*DefaultZRPWMin: 4ab\n*ZRPWMin 4ab: \"\"\n"
           "*ZRPWMin 6cd: \"\"\n*CloseUI: *ZRPWMin\n"
           "*OpenUI *ZRLetters/Letters: PickOne\n*DefaultZRLetters: abc\n"
           "*ZRLetters abc/First: \"\"\n*ZRLetters def/Second: \"\"\n*CloseUI: *ZRLetters\n"
           "*CloseGroup: G\n";
}

class Helpers : public ::testing::Test {
protected:
    PPDFixture fixture{helpersPPD()};
    ppd_file_s* ppd() { return fixture.ppd(); }
};

TEST_F(Helpers, AttributesByNamePrefix) {
    ASSERT_NE(ppd(), nullptr);
    // "ZRXCDF" is only the beginning of the attribute's name, and the third argument matches
    // nothing in the PPD, yet the attribute must be found.
    const ppd_attr_t* found = ppdFindAttr_ALT(ppd(), "ZRXCDF", "ignored");
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->name, "ZRXCDFSetting");
    EXPECT_EQ(ppdFindAttr_ALT(ppd(), "ZRNothing", nullptr), nullptr);
    EXPECT_EQ(ppdFindAttr_ALT(nullptr, "ZR", nullptr), nullptr);
    // The attribute's value is "Default00-Graphics": text at its start is accepted, text further
    // in is not.
    EXPECT_TRUE(CheckIfPPDKeywordSupported(ppd(), "ZRXImage", "Default"));
    EXPECT_FALSE(CheckIfPPDKeywordSupported(ppd(), "ZRXImage", "Graphics"));

    // Digits are found behind other text and keep their sign: "x -12y" gives -12. A value without
    // digits and a missing attribute both give -1, which keeps them apart from a real 0.
    struct {
        const char* name;
        int expected;
    } const numbers[] = {{"ZRPWMinWord", 4},
                         {"ZRPWMinZero", 0},
                         {"ZRPWMinNone", -1},
                         {"ZRPWMinSigned", -12},
                         {"ZRMissing", -1}};
    for (const auto& c : numbers) {
        EXPECT_EQ(GetSelvanePWMiniIntValueFromPPD(ppd(), c.name), c.expected) << c.name;
    }
    // The attribute's 1000 comes back as 100, and a missing attribute gives 0 here, not -1.
    EXPECT_EQ(GetMBMaxNumberFromPPD(ppd(), "ZRMBMax"), 100);
    EXPECT_EQ(GetMBMaxNumberFromPPD(ppd(), "ZRMissing"), 0);
    // This reads an option's default: 4ab gives 4, abc without digits gives 0, and only a missing
    // option gives -1.
    EXPECT_EQ(GetPWMiniIntValueFromPPD(ppd(), "ZRPWMin"), 4);
    EXPECT_EQ(GetPWMiniIntValueFromPPD(ppd(), "ZRLetters"), 0);
    EXPECT_EQ(GetPWMiniIntValueFromPPD(ppd(), "ZRMissing"), -1);
    // Digits are collected across the letters between them. The limit of 5 leaves out the 3 and
    // the 4, which stand at offsets 5 and 7.
    EXPECT_EQ(getIntFromString("a1b2c3d4", 5), 12);
}

TEST_F(Helpers, VendorKeywordsAreBoundedByTheBuffer) {
    ASSERT_NE(ppd(), nullptr);
    char out[12];
    // Filled with x so that a missing terminator would show up in the comparison. "ZRColorMode"
    // has 11 characters and so just fits the 12 bytes with its terminator; the longer keyword
    // below is cut to 11.
    std::memset(out, 'x', sizeof out);
    FixPPDKeywordAccordingToType(ppd(), "zrColorMode", out, sizeof out);
    EXPECT_STREQ(out, "ZRColorMode");
    FixPPDKeywordAccordingToType(ppd(), "zRVeryLongKeywordIndeed", out, sizeof out);
    EXPECT_STREQ(out, "ZRVeryLongK");
    FixPPDKeywordAccordingToType(ppd(), "Zebra", out, sizeof out);
    EXPECT_STREQ(out, "Zebra");
    std::string header = testing::PPDHeader();
    // The same keyword under another maker's name must keep its small z, which shows that the
    // change depends on the PPD and not on the keyword alone.
    header.replace(header.find("\"ZR\""), 4, "\"Other\"");
    PPDFixture otherMaker(header);
    ASSERT_NE(otherMaker.ppd(), nullptr);
    FixPPDKeywordAccordingToType(otherMaker.ppd(), "zrColorMode", out, sizeof out);
    EXPECT_STREQ(out, "zrColorMode");
}

TEST_F(Helpers, ChoicesIndicesDefaultsAndLists) {
    ASSERT_NE(ppd(), nullptr);
    ppd_option_t* letters = ppdFindOption(ppd(), "ZRLetters");
    EXPECT_EQ(GetChoiceIndex(ppd(), "ZRLetters", "def"), 1);
    // The two lookups answer differently for an unknown choice: GetChoiceIndex gives the number of
    // choices, here 2 and so no valid index, while GetIndexFromPPDByKeyword gives 0, the same as
    // for the first choice.
    EXPECT_EQ(GetChoiceIndex(ppd(), "ZRLetters", "xyz"), 2);
    EXPECT_EQ(GetIndexFromPPDByKeyword(letters, "xyz"), 0);
    EXPECT_EQ(GetIndexFromPPDByKeyword(letters, "def"), 1);
    EXPECT_EQ(GetChoiceIndex(ppd(), "ZRMissing", "def"), 0);
    EXPECT_EQ(GetPPDKeyOptionCount(ppd(), "ZRLetters"), 2);
    EXPECT_EQ(GetUIDefaultValueFromPPD(ppd(), "ZRLetters"), 0);
    // The result is a position in the caller's list, not in the PPD: abc is choice 0 of the option
    // but stands at 1 here.
    const std::string texts[] = {"x", "abc"};
    EXPECT_EQ(GetValueFromPPD(ppd(), "ZRLetters", texts), 1);
    EXPECT_EQ(GetIndexOfMarkedOptionWithKey(letters, ppd(), "ZRLetters"), 0);
    ppdMarkOption(ppd(), "ZRLetters", "def");
    EXPECT_EQ(GetIndexOfMarkedOptionWithKey(letters, ppd(), "ZRLetters"), 1);

    // Three bytes hold "de" and the terminator. Index 2 is past the last choice and must leave the
    // earlier text in place.
    char value[3] = {'x', 'x', 'x'};
    GetValueFromPPDByIndex(ppd(), "ZRLetters", value, sizeof value, 1);
    EXPECT_STREQ(value, "de");
    GetValueFromPPDByIndex(ppd(), "ZRLetters", value, sizeof value, 2);
    EXPECT_STREQ(value, "de");

    ConstraintMultimap table;
    // The numbers are group, option and choice, so this entry holds only while one group comes
    // before G and ZRPWMin is the first option in G.
    table.insert("ZRLetters:def", {1, 0, 1});  // forbidden while ZRPWMin 6cd is marked
    ppdMarkOption(ppd(), "ZRPWMin", "6cd");
    PPDChoiceList list;
    int count = 0;
    EXPECT_EQ(GetUIListFromPPD(ppd(), &table, "ZRLetters", &list, &count), 0);
    EXPECT_EQ(count, 2);
    // Each row holds option, choice, display text and conflict state. Only def is in conflict,
    // since the table has no entry for abc.
    EXPECT_EQ(list, (PPDChoiceList{{"ZRLetters", "abc", "First", "ConflictFalse"},
                                   {"ZRLetters", "def", "Second", "ConflictTrue"}}));
    const auto wrapped = ArrayFromPPDOption(letters);
    ASSERT_TRUE(wrapped.has_value());
    ASSERT_EQ(wrapped->size(), 2u);
    EXPECT_EQ((*wrapped)[1].ppdTitle(), "def");
    EXPECT_EQ((*wrapped)[1].userTitle(), "Second");
    EXPECT_FALSE(ArrayFromPPDOption(nullptr).has_value());
}

TEST(ResourceNames, SplitAtTheFirstHyphen) {
    EXPECT_EQ(GetAppResourceName("Default00-Graphics", 0), "Default00");
    EXPECT_EQ(GetAppResourceName("Default00-Graphics", 1), "Graphics");
    EXPECT_EQ(GetAppResourceName("Default00-Graphics", 2), "");
    EXPECT_EQ(GetAppResourceName("Plain", 0), "Plain");
    EXPECT_EQ(GetAppResourceName("Plain", 1), "");
    // The part before the hyphen is cut to 254 bytes, even though the hyphen itself comes only
    // after 300.
    EXPECT_EQ(GetAppResourceName(std::string(300, 'a') + "-b", 0).size(), 254u);
    // Index 1 puts the second prefix in front of the name; index 5 stands for neither prefix and
    // returns the name unchanged.
    EXPECT_EQ(GetAppFullResourceName("Graphics", 1, "ZRImageOptions_", "Graphics_"),
              "Graphics_Graphics");
    EXPECT_EQ(GetAppFullResourceName("x", 5, "a", "b"), "x");
}

// Each LanguageEncoding decoded as the table says, beside iconv(1) reading the same bytes.
TEST(TextEncoding, TitlesDecodeAsIconvReadsThem) {
    // The byte 80 separates ISO-8859-1 from CP1252, where the other bytes read alike. ISOLatin2
    // and an empty name are both expected to read as Mac Roman, the fallback.
    struct Case {
        const char* languageEncoding;
        const char* charset;
        const char* bytes;
    } const cases[] = {
        {"ISOLatin1", "ISO-8859-1", "Gr\xfc\xdf\x80"},
        {"WindowsANSI", "CP1252", "Gr\xfc\xdf\x80"},
        {"JIS83-RKSJ", "SHIFT_JIS", "\x93\xfa\x96\x7b\x8c\xea"},
        {"UTF-8", "UTF-8", "Gr\xc3\xbc\xc3\x9f"},
        {"UTF8", "UTF-8", "Gr\xc3\xbc\xc3\x9f"},
        {"MacStandard", "MACINTOSH", "Gr\x9f\xa7\x80"},
        {"ISOLatin2", "MACINTOSH", "Gr\x9f\xa7\x80"},
        {"", "MACINTOSH", "Gr\x9f\xa7\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.languageEncoding);
        // The same bytes serve as the option's title and as its choice's text, so both ways of
        // decoding are covered by one PPD.
        PPDFixture fixture(testing::PPDHeader(c.languageEncoding) + "*OpenUI *ZRT/" + c.bytes +
                           ": PickOne\n*DefaultZRT: A\n*ZRT A/" + c.bytes +
                           ": \"\"\n*CloseUI: *ZRT\n");
        ASSERT_NE(fixture.ppd(), nullptr);
        std::string escaped;
        // The bytes must be unsigned, or values above 7F would be widened as negative numbers and
        // print too many octal digits. FC becomes \374, which keeps the shell command in plain
        // ASCII.
        for (unsigned char b : std::string(c.bytes)) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", b);
            escaped += octal;
        }
        const std::string command =
            "printf '" + escaped + "' | iconv -f " + c.charset + " -t UTF-8";
        const auto converted = shell_test::runCommand(command);
        // An iconv that does not know the charset stops the test here, not as a wrong title
        // further down.
        ASSERT_EQ(converted.status, 0) << command;
        const std::string& expected = converted.output;
        std::optional<std::string> title;
        GetUITitleFromPPD(fixture.ppd(), "ZRT", &title);
        EXPECT_EQ(title, expected);
        PPDChoiceList list;
        int count = 0;
        ConstraintMultimap table;
        GetUIListFromPPD(fixture.ppd(), &table, "ZRT", &list, &count);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0][2], expected);
    }
    // Set to UTF8 first, so that MacRoman can only have come from the call, which must store it
    // even for a null PPD.
    PPDTextEncoding encoding = PPDTextEncoding::UTF8;
    GetCFStringEncodingFromPPD(nullptr, &encoding);
    EXPECT_EQ(encoding, PPDTextEncoding::MacRoman);
}

TEST(PrintSettings, ValuesKeysAndSession) {
    platform::print::PrintSettings settings;
    // The three bytes are U+FFE4 in UTF-8, and each occurrence is stored as a plain bar. The
    // literal is split because the b would otherwise be read as another hex digit of the escape
    // before it.
    EXPECT_EQ(SetValueToSettingsWithTicketKeyAndLock("a\xef\xbf\xa4"
                                                     "b\xef\xbf\xa4",
                                                     &settings, "K", false),
              0);
    EXPECT_EQ(*settings.find("K"), "a|b|");
    // A missing value, settings object or key gives -50 in each case; text that is not valid
    // UTF-8, such as a lone FF byte, gives -108.
    EXPECT_EQ(SetValueToSettingsWithTicketKeyAndLock(nullptr, &settings, "K", false), -50);
    EXPECT_EQ(SetValueToSettingsWithTicketKeyAndLock("x", nullptr, "K", false), -50);
    EXPECT_EQ(SetValueToSettingsWithTicketKeyAndLock("x", &settings, std::nullopt, false), -50);
    EXPECT_EQ(SetValueToSettingsWithTicketKeyAndLock("\xff", &settings, "K", false), -108);
    EXPECT_EQ(SetValueToSettingsWithTicketKeyAndLock(std::string(300, 'z').c_str(), &settings,
                                                     "Long", false),
              0);
    // A long value is not refused but cut to 255 bytes.
    EXPECT_EQ(settings.find("Long")->size(), 255u);
    // This write locks the key, so the next one must be refused, although it asks for no lock
    // itself.
    EXPECT_EQ(SetIntegerValueToSettings(-42, &settings, "N", true), 0);
    EXPECT_EQ(*settings.find("N"), "-42");
    EXPECT_EQ(SetIntegerValueToSettings(1, &settings, "N", false), platform::print::kPMKeyLocked);

    platform::print::PrintSession session;
    std::string key;
    // Without a current printer the call reports 1; once one is set, it gives 0 and fills the key.
    EXPECT_EQ(SetPrinterString(&session, &key), 1);
    session.setCurrentPrinter({"Tessaline", ""});
    EXPECT_EQ(SetPrinterString(&session, &key), 0);
    // The same string is passed as input and as output, and the result must still contain its
    // earlier text.
    EXPECT_TRUE(CreateKeyWithCurrentPrinter("Key", key, &key));
    EXPECT_EQ(key, "TessalineTessalineKey");
    EXPECT_FALSE(CreateKeyWithCurrentPrinter(std::nullopt, "P", &key));

    std::int32_t number = 7;
    EXPECT_EQ(GetTicketFromSession(&session, "n", &number), -30891);
    session.setData("n", std::int32_t{5});
    EXPECT_EQ(GetTicketFromSession(&session, "n", &number), 0);
    EXPECT_EQ(number, 5);
    // Starts as a non-null pointer that is never followed, so the null below proves that a failed
    // lookup clears the handle.
    ppd_file_s* handle = reinterpret_cast<ppd_file_s*>(&number);
    EXPECT_EQ(GetPPDRefFromSession(&session, &handle), -30891);
    EXPECT_EQ(handle, nullptr);
    PPDFixture fixture(testing::PPDHeader());
    // The session is given the fixture's own pointer under the PPD key, and the very same pointer
    // must come back.
    session.setData(std::string(platform::print::kPMPPDReference), fixture.ppd());
    EXPECT_EQ(GetPPDRefFromSession(&session, &handle), 0);
    EXPECT_EQ(handle, fixture.ppd());
}

}  // namespace
}  // namespace trav
