// The printer font table, the printer's text forms, the per-printer store of the eighteen
// arrays and the picture's BMP copy.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "VRT-CocoaPDE/WatermarkPDE/PrinterFontTable.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkArrays.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkPicture.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkText.h"
#include "VRT-CocoaPDE/WatermarkPDE/testing/BmpCheck.h"
#include "platform/defaults/CFPreferences.h"
#include "platform/spawn/ChildProcess.h"

namespace trav::watermark {
namespace {

// Runs a program and returns what it printed. A non-zero exit status is recorded as a failure
// together with the output, yet the output is still returned, so the caller's own comparison runs
// as well.
std::string run(const std::string& program, const std::vector<std::string>& args) {
    const auto ran =
        platform::spawn::runCapturingOutput(program, args, std::chrono::seconds(60), 1 << 20);
    EXPECT_EQ(ran.exitStatus, 0) << program << " " << ran.output;
    return ran.output;
}

// The script and its -c go in front of the arguments, so the script finds the first one as
// sys.argv[1]. MFP_PYTHON3 has to be set, since its value goes straight into a string.
std::string python(const std::string& script, std::vector<std::string> args = {}) {
    args.insert(args.begin(), {"-c", script});
    return run(std::getenv("MFP_PYTHON3"), args);
}

TEST(PrinterFontTable, PPDFontsBecomeOfferedNames) {
    struct Case {
        std::vector<std::string> ppdFonts;
        std::vector<std::string> offered;
    };
    // Styles of one family collapse into a single offer, so Times-Bold adds nothing beside
    // Times-Roman. Foo-Oblique, a font without a table row, is offered under its stem Foo, and an
    // empty list still offers Courier.
    const Case cases[] = {
        {{"Times-Roman", "Times-Bold", "Helvetica"}, {"Times-Roman", "Helvetica"}},
        {{"Foo-Oblique"}, {"Foo"}},
        {{}, {"Courier"}},
        {{"ITCBookman-Light", "Bookman-Demi"}, {"Bookman-Demi"}},
        {{"HeiseiMin-W3-78-RKSJ-H"}, {"HeiseiMin-W3-78-RKSJ-H"}},
    };
    for (const Case& c : cases) EXPECT_EQ(fontNamesForPPDFonts(c.ppdFonts), c.offered);
    EXPECT_EQ(printerFontTable().size(), 64u);
}

TEST(PrinterFontTable, DefaultPositionAndRows) {
    const std::vector<std::string> names = {"Courier", "Helvetica"};
    // Positions count from 1, so the second name gives 2.
    EXPECT_EQ(defaultFontPosition(names, "Helvetica"), 2);
    // A default the list lacks starts on the first item, never on no item.
    EXPECT_EQ(defaultFontPosition(names, "Palatino-Roman"), 1);

    const PrinterFontRow* heisei = fontRowForDisplayName("HeiseiMin-W3-78-RKSJ-H");
    ASSERT_NE(heisei, nullptr);
    EXPECT_STREQ(heisei->printName, "HeiseiMin-W3-78-RKSJ-H");
    EXPECT_STREQ(heisei->measuringName, "HeiseiMaruGo-W4-80-RKSJ-H");
    EXPECT_STREQ(heisei->fontType, "1");
    // Repeated display names resolve to their first row.
    EXPECT_STREQ(fontRowForDisplayName("ArialMT")->ppdName, "Arial");
    // A PPD font the table lacks prints with Courier.
    EXPECT_EQ(fontRowForDisplayName("Foo"), nullptr);
    // The display-name lookup reports a miss as null and needs a check; this one substitutes a
    // row, so its result can be used directly.
    EXPECT_STREQ(fontRowForStoredName("Foo").printName, "Courier");
}

TEST(WatermarkText, TextForms) {
    struct Case {
        std::string bytes, fontType, wrapped;
    };
    // Font type "0" gives a string in parentheses, with a backslash before each parenthesis and
    // backslash. Type "1" gives lower-case hexadecimal in angle brackets, two digits a byte: 0x93
    // 0xfa becomes 93fa.
    const Case cases[] = {
        {"It's", "0", "(It's)"},   {"(A)", "0", "(\\(A\\))"},
        {"a\\b", "0", "(a\\\\b)"}, {"\x93\xfa\x96\x7b", "1", "<93fa967b>"},
        {"", "0", "()"},
    };
    for (const Case& c : cases) EXPECT_EQ(wrapPrinterText(c.bytes, c.fontType), c.wrapped);
    // Both forms stop at 254 characters. Less the two delimiters that leaves 252, room for 126
    // escaped parentheses here and for 126 bytes as digit pairs in the next line.
    EXPECT_EQ(wrapPrinterText(std::string(400, '('), "0").size(), 254u);
    EXPECT_EQ(wrapPrinterText(std::string(400, 'a'), "1").size(), 254u);
}

TEST(WatermarkText, PrinterBytesAreShiftJisX0213ButBackslashAndTilde) {
    const std::string text = "\xE6\x97\xA5\xE6\x9C\xAC-\\~A\xE2\x80\x94";  // 日本-\~A—
    // iconv turns "\" and "~" into the yen sign and the overline; the printer wants the bytes.
    const std::string script =
        "import subprocess,sys\n"
        "t=sys.argv[1]\n"
        "out=b''\n"
        "for ch in t:\n"
        "    if ch in '\\\\~': out+=ch.encode(); continue\n"
        "    r=subprocess.run(['iconv','-f','UTF-8','-t','SHIFT_JISX0213'],input=ch.encode(),"
        "capture_output=True)\n"
        "    out+=r.stdout if r.returncode==0 else b''\n"
        "sys.stdout.write(out.hex())\n";
    // Each character is converted by its own iconv call, so one that fails drops out without
    // losing the rest. Hexadecimal keeps the raw bytes intact on their way through the output.
    const std::string expected = python(script, {text});
    const std::string bytes = printerTextBytes(text);
    std::ostringstream hex;
    for (const unsigned char c : bytes) {
        // High half first, then low, in lower case to match Python's hex(). The unsigned loop
        // variable keeps bytes from 0x80 up from becoming negative indexes.
        hex << "0123456789abcdef"[c >> 4] << "0123456789abcdef"[c & 15];
    }
    EXPECT_EQ(hex.str(), expected);
    EXPECT_NE(bytes.find("\\~"), std::string::npos);
    // A character without a Shift_JIS X0213 form is left out.
    EXPECT_EQ(printerTextBytes("A\xF0\x9F\x98\x80"
                               "B"),
              "AB");
    // Longer text is cut: 600 one-byte characters leave 511 bytes.
    EXPECT_EQ(printerTextBytes(std::string(600, 'a')).size(), 511u);
}

TEST(WatermarkText, PositionsStayOnThePaper) {
    struct Case {
        float points, half;
        const char* text;
    };
    // The limit lies one point inside half the paper, on both sides of the centre. Sixty tenths of
    // an inch are 432 points, beyond 306, and become 305; exactly -306 becomes -305. Ten
    // millimetres are 28.346 points, stay within the limit and are only rounded.
    const Case cases[] = {
        {tenthsOfInchToPoints(15), 306, "108.00"},   {tenthsOfInchToPoints(60), 306, "305.00"},
        {millimetresToPoints(-500), 396, "-395.00"}, {-306, 306, "-305.00"},
        {millimetresToPoints(10), 396, "28.35"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatTwoDecimals(clampToPaper(c.points, c.half)), c.text);
}

TEST(WatermarkText, PaperSizes) {
    // The sides are limited separately, not scaled together: 1400 to 1000 is a ratio of 1.4, the
    // result about 1.48.
    const PaperSize big = clampPaper({1400, 1000});
    EXPECT_DOUBLE_EQ(big.height, 1383.3);
    EXPECT_DOUBLE_EQ(big.width, 935.44);
    // The width comes first in the name. Fractions and a capital X are accepted too, as in the
    // 10.5X20 case.
    const auto a4 = customPaperSize("Custom.595x842");
    ASSERT_TRUE(a4);
    EXPECT_DOUBLE_EQ(a4->width, 595);
    EXPECT_DOUBLE_EQ(a4->height, 842);
    EXPECT_DOUBLE_EQ(customPaperSize("Custom.10.5X20")->width, 10.5);
    // Both numbers must be present and above zero, and the prefix must match; otherwise there is
    // no size at all rather than half of one.
    for (const char* bad : {"Custom.x5", "Custom.12", "Custom.", "Custom.0x5", "Custom.5x-3",
                            "Custom.5x", "Custom.axb", "Cx.5x5"}) {
        EXPECT_FALSE(customPaperSize(bad)) << bad;
    }
}

class WatermarkStore : public ::testing::Test {
protected:
    // mkdtemp writes the final name into its argument, hence the local array. The reset comes
    // after the variable is set, so that preferences start afresh from the new folder.
    void SetUp() override {
        char pattern[] = "/tmp/mfp-wmstore-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        ::setenv("XDG_DATA_HOME", folder_.c_str(), 1);
        platform::CFPreferencesResetForTesting();
    }
    void TearDown() override {
        platform::CFPreferencesResetForTesting();
        std::filesystem::remove_all(folder_);
    }

    // The offset is the caller's number, so a record's name and offset can be checked against each
    // other after records have moved.
    static WatermarkRecord record(const std::string& name, int h) {
        WatermarkRecord r;
        r.name = name;
        r.text = name + " text";
        r.red = 1.0;
        r.fontName = "Courier";
        r.fontSize = 36;
        r.angle = 45;
        r.hOffset = h;
        return r;
    }

    std::string hostFile() const {
        return *platform::CFPreferencesDomainPath(platform::kCFPreferencesAnyApplication,
                                                  platform::kCFPreferencesCurrentUser,
                                                  platform::kCFPreferencesCurrentHost);
    }

    std::string folder_;
};

TEST_F(WatermarkStore, ArraysRoundTripAndAreReadByPlistutil) {
    WatermarkArrays arrays;
    // Each call appends one record across all the arrays; the shared index is what ties a record's
    // fields together.
    for (int i = 0; i < 3; ++i) setWMArrayFromData(arrays, record("W" + std::to_string(i), i));
    ASSERT_TRUE(SetWMArrayValue(arrays, std::string("T")));
    EXPECT_FALSE(SetWMArrayValue(arrays, std::nullopt));
    EXPECT_NE(hostFile().find("/ByHost/.GlobalPreferences."), std::string::npos);

    // A separate tool reads the file, so the stored format itself is checked: numbers are kept as
    // strings with six decimals.
    const std::string xml = run("/usr/bin/plistutil", {"-i", hostFile(), "-f", "xml", "-o", "-"});
    EXPECT_NE(xml.find("<key>TWMARKREDARRAYReference</key>\n\t<array>\n\t\t<string>1.000000"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<key>TWMARKSIZEARRAYReference</key>\n\t<array>\n\t\t<string>36.000000"),
              std::string::npos);

    // Drops what is held in memory, so the following reads have to come from the file. An unknown
    // printer and no printer both read as empty arrays.
    platform::CFPreferencesResetForTesting();
    EXPECT_EQ(GetWMArrayValue(std::string("T")), arrays);
    EXPECT_EQ(GetWMArrayValue(std::string("U"))[kNameArray].size(), 0u);
    EXPECT_EQ(GetWMArrayValue(std::nullopt)[kNameArray].size(), 0u);

    // Removal takes the same index out of every array. W1 therefore moves to index 0 along with
    // its offset 1; missing one array would pair names with another record's values.
    removeWMRecord(arrays, 0);
    for (const StringArray& array : arrays) ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(arrays[kNameArray], (StringArray{"W1", "W2"}));
    EXPECT_EQ(arrays[kHOffsetArray], (StringArray{"1", "2"}));
    updateWMArrayFromData(arrays, record("X", 9), 1);
    EXPECT_EQ(arrays[kNameArray], (StringArray{"W1", "X"}));
    removeWMRecord(arrays, 7);  // outside: nothing changes
    EXPECT_EQ(arrays[kNameArray].size(), 2u);
}

TEST_F(WatermarkStore, UnequalOrForeignStoredArraysAreCut) {
    WatermarkArrays arrays;
    for (int i = 0; i < 3; ++i) setWMArrayFromData(arrays, record("W" + std::to_string(i), i));
    ASSERT_TRUE(SetWMArrayValue(arrays, std::string("T")));
    // Another program left one array short and one holding a number.
    const std::string script =
        "import plistlib,sys\n"
        "p=sys.argv[1]\n"
        "d=plistlib.load(open(p,'rb'))\n"
        "d['TWMARKANGELARRAYReference']=['1','2']\n"
        "d['TWMARKTEXTARRAYReference']=['a','b',3]\n"
        "plistlib.dump(d,open(p,'wb'))\n";
    python(script, {hostFile()});
    platform::CFPreferencesResetForTesting();
    // The shortest usable array sets the length for all. The angle array has two entries, and the
    // text array counts two before its number, so the third record is dropped everywhere.
    const WatermarkArrays read = GetWMArrayValue(std::string("T"));
    for (const StringArray& array : read) EXPECT_EQ(array.size(), 2u);
    EXPECT_EQ(read[kNameArray], (StringArray{"W0", "W1"}));

    python(
        "import plistlib,sys\np=sys.argv[1]\nd=plistlib.load(open(p,'rb'))\n"
        "d['TWMARKTYPEARRAYReference']='0'\nplistlib.dump(d,open(p,'wb'))\n",
        {hostFile()});
    platform::CFPreferencesResetForTesting();
    // A plain string where an array belongs counts as no entries, which cuts every array to
    // nothing.
    for (const StringArray& array : GetWMArrayValue(std::string("T"))) EXPECT_TRUE(array.empty());
}

TEST(WatermarkPicture, BmpCopyIsReadableByOthersAndSizedInPoints) {
    char pattern[] = "/tmp/mfp-wmpic-XXXXXX";
    // mkdtemp creates the folder with mode 0700, which would send the copy to /tmp instead; mode
    // 01777 makes the folder acceptable.
    const std::string folder = ::mkdtemp(pattern);
    ::chmod(folder.c_str(), 01777);
    ::setenv("TMPDIR", folder.c_str(), 1);
    const std::string photo =
        std::string(std::getenv("MFP_SOURCE_DIR")) + "/testdata/watermark/photo.jpg";
    const auto size = pictureSizeInPoints(photo);
    ASSERT_TRUE(size);
    // 90 x 60 pixels at 144 dots an inch.
    EXPECT_DOUBLE_EQ(size->width, 45);
    // A point is 1/72 inch: 60 / 144 * 72 = 30, and likewise 90 pixels give 45.
    EXPECT_DOUBLE_EQ(size->height, 30);

    const auto copy = writePictureBmpCopy(photo);
    ASSERT_TRUE(copy);
    EXPECT_EQ(std::filesystem::path(*copy).parent_path(), folder);
    EXPECT_EQ(std::filesystem::path(*copy).filename().string().size(), 12u);
    // Owner writes, everybody reads: the copy must be open to processes of other users.
    EXPECT_EQ(run("/usr/bin/stat", {"-c", "%a", *copy}), "644\n");
    EXPECT_EQ(python(testing::kBmpCheckScript, {*copy}), testing::kPhotoBmpCheck);

    // A missing source gives an empty result. The folder count below is 1 because of the earlier,
    // successful copy.
    EXPECT_FALSE(writePictureBmpCopy(folder + "/missing.jpg"));
    EXPECT_FALSE(pictureSizeInPoints(folder + "/missing.jpg"));
    // Nothing is left behind by the failed copy.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    std::filesystem::remove_all(folder);
    ::unsetenv("TMPDIR");
}

TEST(WatermarkPicture, PrivateTemporaryFolderIsNotUsed) {
    char pattern[] = "/tmp/mfp-wmprivate-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);  // 0700
    ::setenv("TMPDIR", folder.c_str(), 1);
    EXPECT_EQ(pictureTemporaryFolder(), "/tmp");
    ::chmod(folder.c_str(), 01777);
    // The same path is accepted once its mode changes, so the folder is judged on each call and
    // not remembered.
    EXPECT_EQ(pictureTemporaryFolder(), folder);
    ::unsetenv("TMPDIR");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace trav::watermark
