/*
 * Checks PlistValue through its own writer and parser, through Python's plistlib in both
 * directions, and with input that must be refused. Several tests start from the one value that
 * sample() builds; the script in PythonReadsOurFiles repeats its values, so a change to one needs
 * the same change in the other. Tests that need files use the fixture, which makes a temporary
 * folder per test, hands it to the script as its first argument and removes it afterwards.
 */
#include "platform/plist/PlistValue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using platform::PlistDate;
using platform::PlistFormat;
using platform::PlistValue;

namespace {

// The entries are picked to be easy to lose on the way: 1234567890123 does not fit in 32 bits,
// "Text" needs XML escaping and multi-byte UTF-8, and "Data" starts with a zero byte. The inner
// dictionary stands both in an array and directly below the root, so nesting is covered through
// either container.
PlistValue sample() {
    PlistValue inner = PlistValue::dictionary();
    inner.set("Empty", PlistValue::string(""));
    inner.set("Text", PlistValue::string("Tessaline \u00e9\u20ac <&>"));
    PlistValue root = PlistValue::dictionary();
    root.set("Integer", PlistValue::integer(-42));
    root.set("Big", PlistValue::integer(1234567890123LL));
    root.set("Real", PlistValue::real(2.5));
    root.set("Yes", PlistValue::boolean(true));
    root.set("No", PlistValue::boolean(false));
    root.set("Data", PlistValue::data({0x00, 0xFF, 0x10, 0x80}));
    root.set("Date", PlistValue::date(PlistDate{1798761600, 0}));  // 2027-01-01T00:00:00Z
    root.set("Array",
             PlistValue::array({PlistValue::integer(1), PlistValue::string("two"), inner}));
    root.set("Nested", inner);
    return root;
}

class PlistFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the real name over the X's, so the pattern has to be a writable array. If
        // it fails, the fatal assertion keeps the test body from running.
        char pattern[] = "/tmp/plist-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // With an error code, a failed cleanup does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Runs python3 (Debian's, where plistlib lives) on a script; returns its exit status.
    int python(const std::string& script) {
        const char* py = std::getenv("MFP_PYTHON3");
        const fs::path file = dir_ / "check.py";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the script before Python starts.
        std::ofstream(file) << script;
        const std::string cmd = std::string(py != nullptr ? py : "/usr/bin/python3") + " " +
                                file.string() + " " + dir_.string();
        // On Linux this is the raw wait status, where an exit code of 1 reads as 256, so callers
        // compare it with 0 only.
        return std::system(cmd.c_str());
    }

    fs::path dir_;
};

TEST(PlistValue, RoundTripBothFormats) {
    for (PlistFormat format : {PlistFormat::Xml, PlistFormat::Binary}) {
        const std::vector<std::uint8_t> bytes = sample().serialize(format);
        ASSERT_FALSE(bytes.empty());
        // No format is passed in: parse has to tell XML from binary by the bytes.
        const std::optional<PlistValue> back = PlistValue::parse(bytes);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, sample()) << (format == PlistFormat::Xml ? "xml" : "binary");
    }
}

TEST(PlistValue, AccessorsAnswerOnlyForTheirType) {
    const PlistValue root = sample();
    EXPECT_EQ(root.type(), PlistValue::Type::Dictionary);
    EXPECT_EQ(root.find("Integer")->asInteger(), -42);
    // Numbers are not converted between types: the integer -42 has no real value.
    EXPECT_EQ(root.find("Integer")->asReal(), std::nullopt);
    EXPECT_EQ(root.find("Yes")->asBoolean(), true);
    EXPECT_EQ(root.find("Yes")->asString(), nullptr);
    EXPECT_EQ(root.find("Missing"), nullptr);
    EXPECT_EQ(root.find("Array")->find("Integer"), nullptr);
    PlistValue notDict = PlistValue::integer(1);
    // Setting a key on something other than a dictionary leaves the value as it was.
    notDict.set("k", PlistValue::integer(2));
    EXPECT_EQ(notDict, PlistValue::integer(1));
}

TEST(PlistValue, MalformedInputIsRefused) {
    // The last two cases are cut from this valid list: one keeps its first 20 bytes, the other
    // loses 10 bytes of the 32-byte trailer at the end. They are built from iterators, so zero
    // bytes do not end the string early.
    std::vector<std::uint8_t> binary = sample().serialize(PlistFormat::Binary);
    const std::string cases[] = {
        "",
        "not a plist",
        "<?xml version=\"1.0\"?><plist><dict><key>a</key>",
        std::string(binary.begin(), binary.begin() + 20),
        std::string(binary.begin(), binary.end() - 10),
    };
    for (const std::string& c : cases) {
        const std::vector<std::uint8_t> bytes(c.begin(), c.end());
        EXPECT_FALSE(PlistValue::parse(bytes).has_value()) << c.size();
    }
}

// libplist aborts on a dictionary key with a NUL inside; such lists are refused instead.
TEST(PlistValue, BinaryStringsWithNulAreRefused) {
    PlistValue dict;
    dict.set("abcd", PlistValue::string("wxyz"));
    dict.set("long key of more than fifteen bytes", PlistValue::string("v"));
    dict.set("\u00e4\u00f6", PlistValue::boolean(true));  // stored as UTF-16
    // The untouched list must parse first; otherwise a refusal below would say nothing about the
    // NUL.
    const std::vector<std::uint8_t> good = dict.serialize(PlistFormat::Binary);
    ASSERT_TRUE(PlistValue::parse(good).has_value());

    // Works on a copy, so the calls do not affect one another. For "abcd", 1, 1 the key becomes
    // 'a', 0, 'c', 'd'; the length stays the same, so the offset table still fits.
    const auto withNulIn = [&](std::string_view text, std::size_t at, std::size_t width) {
        std::vector<std::uint8_t> bytes = good;
        const auto found = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
        EXPECT_NE(found, bytes.end()) << text;
        for (std::size_t i = 0; i < width; ++i) *(found + static_cast<std::ptrdiff_t>(at + i)) = 0;
        return bytes;
    };
    EXPECT_FALSE(PlistValue::parse(withNulIn("abcd", 1, 1)));
    EXPECT_FALSE(PlistValue::parse(withNulIn("wxyz", 2, 1)));
    EXPECT_FALSE(PlistValue::parse(withNulIn("fifteen", 0, 1)));
    EXPECT_FALSE(PlistValue::parse(withNulIn("\x00\xe4\x00\xf6", 2, 2)));

    // Every object offset pointing at the same long string: refused, not scanned again and again.
    std::vector<std::uint8_t> overlapping = {'b', 'p', 'l',  'i',  's', 't',
                                             '0', '0', 0x5F, 0x10, 200};
    // The string object starts at byte 8: 0x5F announces an ASCII string with a separate length,
    // 0x10 a one-byte length, and 200 is that length. Header, these 3 bytes and the text put the
    // offset table at 8 + 3 + 200 = 211.
    overlapping.resize(overlapping.size() + 200, 'x');
    const std::size_t table = overlapping.size();
    const std::uint64_t count = 1000;
    // Scanning the string once per object would read 1000 * 200 = 200,000 bytes from a list of
    // only 1,243.
    for (std::uint64_t i = 0; i < count; ++i) overlapping.push_back(8);
    std::uint8_t trailer[32] = {};
    trailer[6] = 1;  // offset size
    trailer[7] = 1;  // reference size
    for (int i = 0; i < 8; ++i) {
        // Trailer numbers are eight bytes, highest first: 1000 is 0x3E8, so bytes 14 and 15 become
        // 0x03 and 0xE8, and the table offset 211 ends as 0xD3 in byte 31. Bytes 16 to 23 stay
        // zero, which makes object 0 the root.
        trailer[8 + i] = static_cast<std::uint8_t>(count >> (56 - 8 * i));
        trailer[24 + i] =
            static_cast<std::uint8_t>(static_cast<std::uint64_t>(table) >> (56 - 8 * i));
    }
    overlapping.insert(overlapping.end(), trailer, trailer + 32);
    EXPECT_FALSE(PlistValue::parse(overlapping));
}

TEST_F(PlistFileTest, ReadsFilesWrittenByPython) {
    // "When" is 12:30 on the day used in sample(), so the seconds expected below are 1798761600 +
    // 45000 = 1798806600.
    ASSERT_EQ(python(R"(
import datetime, plistlib, sys
d = {"LogFile": "/tmp/x.log", "LogLevel": "DEBUG", "LogTimeStamp": False, "Count": -7,
     "Ratio": 0.25, "Blob": bytes([0, 1, 254]), "List": ["a", 2, {"k": True}],
     "When": datetime.datetime(2027, 1, 1, 12, 30, 0)}
for name, fmt in (("x.plist", plistlib.FMT_XML), ("b.plist", plistlib.FMT_BINARY)):
    with open(sys.argv[1] + "/" + name, "wb") as f:
        plistlib.dump(d, f, fmt=fmt)
)"),
              0);
    for (const char* name : {"x.plist", "b.plist"}) {
        SCOPED_TRACE(name);
        const std::optional<PlistValue> v = PlistValue::readFile((dir_ / name).string());
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(*v->find("LogFile")->asString(), "/tmp/x.log");
        EXPECT_EQ(*v->find("LogLevel")->asString(), "DEBUG");
        EXPECT_EQ(v->find("LogTimeStamp")->asBoolean(), false);
        EXPECT_EQ(v->find("Count")->asInteger(), -7);
        EXPECT_EQ(v->find("Ratio")->asReal(), 0.25);
        // The outer parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(*v->find("Blob")->asData(), (PlistValue::Data{0, 1, 254}));
        const PlistValue::Array& list = *v->find("List")->asArray();
        // Fatal, because the lines below index into the list.
        ASSERT_EQ(list.size(), 3u);
        EXPECT_EQ(list[1].asInteger(), 2);
        EXPECT_EQ(list[2].find("k")->asBoolean(), true);
        // plistlib writes naive datetimes as UTC.
        EXPECT_EQ(v->find("When")->asDate(), (PlistDate{1798806600, 0}));
    }
}

TEST_F(PlistFileTest, PythonReadsOurFiles) {
    ASSERT_TRUE(sample().writeFile((dir_ / "x.plist").string(), PlistFormat::Xml));
    ASSERT_TRUE(sample().writeFile((dir_ / "b.plist").string(), PlistFormat::Binary));
    EXPECT_EQ(python(R"(
import datetime, plistlib, sys
for name in ("x.plist", "b.plist"):
    with open(sys.argv[1] + "/" + name, "rb") as f:
        d = plistlib.load(f)
    assert d["Integer"] == -42, d
    assert d["Big"] == 1234567890123, d
    assert d["Real"] == 2.5 and d["Yes"] is True and d["No"] is False, d
    assert d["Data"] == bytes([0, 255, 16, 128]), d
    assert d["Date"] == datetime.datetime(2027, 1, 1), d["Date"]
    assert d["Array"][0] == 1 and d["Array"][1] == "two", d
    assert d["Nested"]["Text"] == "Tessaline \u00e9\u20ac <&>", d
    assert d["Nested"]["Empty"] == "", d
)"),
              0);
}

TEST(PlistValue, UnrepresentableDateIsNotWritten) {
    PlistValue root = sample();
    // The date sits inside an array, so finding it takes a look below the top level. One such date
    // leaves the whole output empty; the entry is not silently dropped.
    root.set("Far", PlistValue::array({PlistValue::date(PlistDate{4102444800, 0})}));  // 2100
    EXPECT_TRUE(root.serialize(PlistFormat::Xml).empty());
    EXPECT_TRUE(root.serialize(PlistFormat::Binary).empty());
}

TEST_F(PlistFileTest, ReadFileFailures) {
    EXPECT_FALSE(PlistValue::readFile((dir_ / "missing.plist").string()).has_value());
    // A folder exists and can be opened for reading on Linux, but yields no bytes, so it fails at
    // another point than a missing file.
    EXPECT_FALSE(PlistValue::readFile(dir_.string()).has_value());
    std::ofstream(dir_ / "bad.plist") << "garbage";
    EXPECT_FALSE(PlistValue::readFile((dir_ / "bad.plist").string()).has_value());
    // Missing parent folders are not created; the write reports false.
    EXPECT_FALSE(sample().writeFile((dir_ / "no" / "such" / "x.plist").string(), PlistFormat::Xml));
}

}  // namespace
