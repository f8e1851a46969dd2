/*
 * Tests the text conversions against Python's codecs and against fixed byte sequences. For the
 * comparison, a Python script prints input and expected output as hex, and the helpers turn the
 * input into bytes, run FmtLibStr_CvtStr2Ucs and turn the result back into hex. The remaining
 * tests pin down the edges: room for the closing zeros, the 1024-character area, measuring,
 * surrogate pairs, refused codes and independence from the locale.
 */
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_str.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Converter {
    const char* python_codec;
    int code;
};

// A codec added here also needs an entry in the script's samples, and the expected total in
// MatchPythonCodecs has to grow by 129.
constexpr Converter kConverters[] = {
    {"cp1250", FMTLIB_CHARSET_CP1250}, {"cp1251", FMTLIB_CHARSET_CP1251},
    {"cp1252", FMTLIB_CHARSET_CP1252}, {"cp1253", FMTLIB_CHARSET_CP1253},
    {"cp1254", FMTLIB_CHARSET_CP1254}, {"shift_jis", FMTLIB_CHARSET_SJIS},
    {"euc_kr", FMTLIB_CHARSET_EUCKR},  {"gb18030", FMTLIB_CHARSET_GB18030},
    {"big5", FMTLIB_CHARSET_BIG5},     {"utf-8", FMTLIB_CHARSET_UTF8}};

// Converts bytes with the library; "ERR" when it refuses.
std::string to_utf16_hex(int code, const Bytes& input) {
    std::string text(input.begin(), input.end());
    char out[4096];
    // The capacity counts the zero that std::string keeps behind its text, so the terminator lies
    // within the bounds of the search.
    FmtLibStr in{text.data(), static_cast<std::uint16_t>(text.size()),
                 static_cast<std::uint16_t>(text.size() + 1)};
    FmtLibStr o{out, 0, sizeof out};
    if (FmtLibStr_CvtStr2Ucs(code, &in, &o) != 0) return "ERR";
    EXPECT_EQ(out[o.length], 0);
    EXPECT_EQ(out[o.length + 1], 0);
    std::string hex;
    char two[3];
    for (int i = 0; i < o.length; ++i) {
        // Without the cast a negative char would be widened to something like ffffffe9, and the
        // two-digit buffer would keep only "ff".
        std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(out[i]));
        hex += two;
    }
    return hex;
}

Bytes from_hex(const std::string& hex) {
    Bytes b;
    // Two digits make a byte; a single digit left at the end is ignored.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        b.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return b;
}

// For each codec: every byte 0x80-0xFF alone, then multibyte samples, as
// "<codec> <input hex> <UTF-16BE hex or ERR>".
constexpr const char* kCodecsPy = R"PY(
import sys
samples = {
    'cp1250': 'Zażółć gęślą jaźń', 'cp1251': 'Привет, мир', 'cp1252': 'été «déjà» €',
    'cp1253': 'Καλημέρα', 'cp1254': 'Türkçe ığüşöç', 'shift_jis': '日本語のテキスト、ｶﾀｶﾅ',
    'euc_kr': '한국어 텍스트', 'gb18030': '中文字符\U00020000\U0001F600', 'big5': '繁體中文字',
    'utf-8': 'ÀÉ 日本 \U0001F600',
}
for codec in sys.argv[1:]:
    for b in range(0x80, 0x100):
        try:
            out = bytes([b]).decode(codec).encode('utf-16-be').hex()
        except UnicodeDecodeError:
            out = 'ERR'
        print(codec, '%02x' % b, out)
    s = samples[codec]
    print(codec, s.encode(codec).hex(), s.encode('utf-16-be').hex())
)PY";

// Lead bytes of multibyte sets appear alone here, so the refusals are compared as well as the
// conversions. The input length is a byte count, which is never below the character count in these
// sets, so the whole sample is converted.
TEST(FmtLibStrCodePages, MatchPythonCodecs) {
    std::string args;
    for (const Converter& c : kConverters) args += std::string(" ") + c.python_codec;
    int status = -1;
    std::istringstream lines(fmtlib_testing::run_python(kCodecsPy, args, &status));
    ASSERT_EQ(status, 0);
    int checked = 0;
    std::string codec, input, expected;
    while (lines >> codec >> input >> expected) {
        int code = -1;
        for (const Converter& c : kConverters) {
            if (codec == c.python_codec) code = c.code;
        }
        // A codec name that is not in the table stops the test before it is used with code -1.
        ASSERT_GE(code, 0) << codec;
        EXPECT_EQ(to_utf16_hex(code, from_hex(input)), expected) << codec << " " << input;
        ++checked;
    }
    // Each codec yields 128 single bytes and one sample. The total catches output that ends early,
    // which the loop alone would accept.
    EXPECT_EQ(checked, 10 * 129);
}

TEST(FmtLibStrCodePages, SameResultsUnderEveryLocale) {
    // Copied into a string because a later setlocale call may overwrite the storage behind the
    // returned pointer.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::vector<std::string> results;
    for (const char* locale : {"C", "C.UTF-8"}) {
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale;
        results.push_back(to_utf16_hex(FMTLIB_CHARSET_CP1252, {0xE9, 't', 0xE9}) + " " +
                          to_utf16_hex(FMTLIB_CHARSET_UTF8, {0xC3, 0xA9}) + " " +
                          to_utf16_hex(FMTLIB_CHARSET_SJIS, {0x93, 0xFA}));
    }
    // The locale belongs to the whole process, so it is restored before the results are compared.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(results[0], "00e9007400e9 00e9 65e5");
    EXPECT_EQ(results[1], results[0]);
}

TEST(FmtLibStrUcs, AbcGivesSixBytesAndTwoZeros) {
    char text[] = "abc";
    char out[16];
    // The fill is not zero, so the two closing zeros must come from the converter.
    std::memset(out, 0x7F, sizeof out);
    FmtLibStr in{text, 3, 4}, o{out, 0, sizeof out};
    ASSERT_EQ(FmtLibStr_CvtCp1252ToUcs(&in, &o), 0);
    EXPECT_EQ(o.length, 6);
    EXPECT_EQ(Bytes(out, out + 8), (Bytes{0, 'a', 0, 'b', 0, 'c', 0, 0}));
}

// Each row gives the characters present, the input length, the output capacity and the expected
// result. Capacity 2050 is the tight fit for 1024 characters: 2048 bytes and two zeros. Of the two
// rows with 1025 characters and capacity 4096, only the one that asks for 1024 succeeds.
TEST(FmtLibStrUcs, LimitsOfInputAndOutput) {
    struct Case {
        std::size_t characters;
        std::uint16_t length;
        std::uint16_t capacity;
        int expected;
        std::uint16_t out_length;
    };
    const Case cases[] = {
        {3, 3, 8, 0, 6},
        {3, 3, 7, -1, 0},  // room for the characters and two zeros
        {5, 2, 6, 0, 4},   // at most `length` characters
        {1024, 1024, 2050, 0, 2048},
        {1025, 1025, 4096, -1, 0},  // the 1024-character area
        {1025, 1024, 4096, 0, 2048},
        {7, 7, 0, 0, 14},  // capacity 0 measures
    };
    for (const Case& c : cases) {
        std::string text(c.characters, 'x');
        // The extra byte keeps the vector non-empty in the row with capacity 0.
        std::vector<char> out(c.capacity + 1u);
        FmtLibStr in{text.data(), c.length, static_cast<std::uint16_t>(text.size() + 1)};
        FmtLibStr o{out.data(), 0, c.capacity};
        EXPECT_EQ(FmtLibStr_CvtUtf2Ucs(&in, &o), c.expected) << c.characters << "/" << c.capacity;
        EXPECT_EQ(o.length, c.out_length) << c.characters << "/" << c.capacity;
    }
    char bad[] = "\xff\xfe";
    // Measuring invalid input still returns 0. The length starts at 5 to show that the call resets
    // it.
    FmtLibStr in{bad, 2, 3}, measure{nullptr, 5, 0};
    EXPECT_EQ(FmtLibStr_CvtUtf2Ucs(&in, &measure), 0);
    EXPECT_EQ(measure.length, 0);
}

TEST(FmtLibStrUcs, CharacterBeyondBmpRoundTripsAsASurrogatePair) {
    char smiley[] = "a\xF0\x9F\x98\x80";
    char utf16[16], back[16];
    // The input length of 5 counts bytes and exceeds the two characters present, so it cuts
    // nothing off. The middle record then carries 6 bytes: one unit for the letter and two for the
    // pair.
    FmtLibStr in{smiley, 5, 6}, mid{utf16, 0, sizeof utf16}, out{back, 0, sizeof back};
    ASSERT_EQ(FmtLibStr_CvtUtf2Ucs(&in, &mid), 0);
    EXPECT_EQ(Bytes(utf16, utf16 + mid.length), (Bytes{0x00, 'a', 0xD8, 0x3D, 0xDE, 0x00}));
    ASSERT_EQ(FmtLibStr_CvtUcs2Utf(&mid, &out), 0);
    EXPECT_STREQ(back, smiley);
    EXPECT_EQ(out.length, 5);
}

TEST(FmtLibStrUtf, Utf16ToUtf8NeedsRoomForTheZero) {
    char abc[] = {0, 'a', 0, 'b', 0, 'c'};
    char out[8];
    // Three bytes hold the letters but leave nothing for the terminator, so only the record with
    // four succeeds.
    FmtLibStr in{abc, 6, 6}, exact{out, 0, 3}, room{out, 0, 4};
    EXPECT_EQ(FmtLibStr_CvtUcs2Utf(&in, &exact), -1);
    ASSERT_EQ(FmtLibStr_CvtUcs2Utf(&in, &room), 0);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(room.length, 3);
    // D83D is the first half of a surrogate pair, and the input ends before the second half.
    char lone_surrogate[] = {static_cast<char>(0xD8), 0x3D};
    FmtLibStr bad{lone_surrogate, 2, 2}, o{out, 0, sizeof out};
    EXPECT_EQ(FmtLibStr_CvtUcs2Utf(&bad, &o), -1);
}

TEST(FmtLibStrDispatch, CodesAndEmptyInputs) {
    char text[] = "abc";
    char out[64];
    FmtLibStr in{text, 3, 4}, empty{text, 0, 4}, o{out, 0, sizeof out};
    // Codes 5, 6, 13 and -1 name no character set. Code 11 is UTF-16BE already and is accepted
    // only on the way to UTF-8.
    for (int code : {5, 6, 11, 13, -1}) EXPECT_EQ(FmtLibStr_CvtStr2Ucs(code, &in, &o), -1) << code;
    // The length of 0 decides, even though the buffer still holds "abc".
    EXPECT_EQ(FmtLibStr_CvtStr2Ucs(FMTLIB_CHARSET_CP1252, &empty, &o), -1);

    char e_acute[] = "\xe9t\xe9";
    FmtLibStr cp{e_acute, 3, 4}, utf8{out, 0, sizeof out};
    ASSERT_EQ(FmtLibStr_CvtStr2Utf(FMTLIB_CHARSET_CP1252, &cp, &utf8), 0);
    EXPECT_STREQ(out, "\xc3\xa9t\xc3\xa9");
    char be[] = {0x00, static_cast<char>(0xE9)};
    FmtLibStr ucs{be, 2, 2};
    // This code skips the scratch buffer and goes straight to FmtLibStr_CvtUcs2Utf, so the length
    // means bytes.
    ASSERT_EQ(FmtLibStr_CvtStr2Utf(FMTLIB_CHARSET_UCS2, &ucs, &utf8), 0);
    EXPECT_STREQ(out, "\xc3\xa9");
}

TEST(FmtLibStrAppend, AppendsWithinTheCapacity) {
    char buf[3];
    FmtLibStr s{};
    ASSERT_EQ(FmtLibStr_Make(&s, buf, sizeof buf), 0);
    // FmtLibStr_Make does not write to the buffer, so the test makes it an empty string itself.
    buf[0] = '\0';
    EXPECT_EQ(FmtLibStr_AppendChr(&s, 'x'), 0);
    EXPECT_EQ(FmtLibStr_AppendChr(&s, 'y'), 0);
    // Two characters and the zero fill all three bytes. The refused append must leave both text
    // and length as they were.
    EXPECT_EQ(FmtLibStr_AppendChr(&s, 'z'), -1);
    EXPECT_STREQ(buf, "xy");
    EXPECT_EQ(s.length, 2);
}

}  // namespace
