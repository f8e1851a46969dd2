/*
 * Checks the text helpers with tables of short inputs and with ICU as a second opinion on
 * case-insensitive order. The inputs lean on the edges: saturation, empty text, malformed bytes,
 * surrogates and letters whose folding grows. The last test changes the environment and the
 * process locale, so it saves both values it needs and puts them back at its end.
 */
#include "platform/text/Text.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <clocale>
#include <cstdlib>
#include <cwctype>
#include <string>
#include <vector>

namespace {

using namespace platform::text;

// Covers both limits of the 32-bit range, reached exactly and passed, and texts without a digit,
// which give 0.
TEST(TextTest, IntValueReadsLikeTheRecordsExpect) {
    struct Case {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"  -12x", -12},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483648},
        {"abc", 0},
        {"+7", 7},
        {"", 0},
        {"-", 0},
        {"\t\n 42", 42},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"0042", 42},
        {"4 2", 4},
    };
    for (const Case& c : cases) EXPECT_EQ(intValue(c.text), c.value) << c.text;
}

TEST(TextTest, BoolValueAndHexScan) {
    struct BoolCase {
        const char* text;
        bool value;
    } bools[] = {{"YES", true},    {"yes", true},    {"true", true}, {"T", true},  {"1", true},
                 {"  +007", true}, {"NO", false},    {"no", false},  {"0", false}, {"000", false},
                 {"", false},      {"false", false}, {"x1", false}};
    for (const BoolCase& c : bools) EXPECT_EQ(boolValue(c.text), c.value) << c.text;

    EXPECT_EQ(scanHexInt("0x1F"), 0x1Fu);
    EXPECT_EQ(scanHexInt("  ffFF zz"), 0xFFFFu);
    // The ninth digit takes the value past 32 bits, and the rest leave it at the limit.
    EXPECT_EQ(scanHexInt("123456789abc"), 0xFFFFFFFFu);
    EXPECT_EQ(scanHexInt("0xg"), 0u);  // the "0" before the x
    EXPECT_FALSE(scanHexInt("xyz"));
    EXPECT_FALSE(scanHexInt(""));
}

// Converts with ICU's own function, so the expected order does not depend on the conversion under
// test. One unit per byte plus a terminator is always enough room.
std::u16string utf16(const std::string& s) {
    std::vector<UChar> buffer(s.size() + 1);
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t n = 0;
    u_strFromUTF8(buffer.data(), static_cast<std::int32_t>(buffer.size()), &n, s.data(),
                  static_cast<std::int32_t>(s.size()), &status);
    return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()),
                          static_cast<std::size_t>(n));
}

// ICU promises only the sign of a comparison, so results are reduced to -1, 0 or 1 before they are
// compared.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(TextTest, CaseInsensitiveOrderMatchesIcu) {
    const std::vector<std::string> words = {
        "straße", "STRASSE", "Strasse", "Ärger", "ärger", "arger", "Zebra", "zebra", "émile",
        "Émile",  "Emile",   "",        "ǅemal", "Ǆemal", "ﬃ",     "FFI",   "a",     "B"};
    // All 18 words are compared with each other in both directions and with themselves, 324 pairs,
    // so a result that fails to change sign when the arguments swap would show.
    for (const auto& a : words) {
        for (const auto& b : words) {
            const std::u16string ua = utf16(a);
            const std::u16string ub = utf16(b);
            const int icu = u_strcasecmp(reinterpret_cast<const UChar*>(ua.c_str()),
                                         reinterpret_cast<const UChar*>(ub.c_str()),
                                         U_FOLD_CASE_DEFAULT | U_COMPARE_CODE_POINT_ORDER);
            EXPECT_EQ(sign(caseInsensitiveCompare(a, b)), sign(icu)) << a << " / " << b;
        }
    }
    EXPECT_EQ(caseInsensitiveCompare("straße", "STRASSE"), 0);
}

TEST(TextTest, PrefixTrimLengthAndValidity) {
    // The ß folds to "ss", so the prefix matches although the texts differ in letters.
    EXPECT_TRUE(hasCaseInsensitivePrefix("Straße 5", "STRASS"));
    EXPECT_TRUE(hasCaseInsensitivePrefix("ÉCOLE", "éc"));
    EXPECT_TRUE(hasCaseInsensitiveSuffix("KORVALEN Tessaline RK730 TQ", "rk730 tq"));
    // A suffix longer than the text cannot match.
    EXPECT_FALSE(hasCaseInsensitiveSuffix("RK730", "x RK730"));
    EXPECT_TRUE(hasCaseInsensitivePrefix("abc", ""));
    EXPECT_FALSE(hasCaseInsensitivePrefix("ab", "abc"));

    EXPECT_EQ(trimWhitespace(" \t\r\n a b \n"), "a b");
    EXPECT_EQ(trimWhitespace("\u3000\u00a0x\u2028"), "x");  // ideographic, no-break, line sep.
    EXPECT_EQ(trimWhitespace(" \n "), "");
    EXPECT_EQ(trimWhitespace("\xff "), "\xff");  // malformed bytes are content

    EXPECT_EQ(utf16Length("abc"), 3u);
    EXPECT_EQ(utf16Length("ä😀"), 3u);        // a surrogate pair counts two
    EXPECT_EQ(utf16Length("\xe2\x82"), 1u);  // a cut sequence is one unit

    EXPECT_TRUE(isValidUtf8("Grüße"));
    EXPECT_FALSE(isValidUtf8("\xc0\xaf"));
}

TEST(TextTest, Utf16ConversionBothWays) {
    // U+1F600 lies beyond U+FFFF and so becomes the pair D83D DE00.
    EXPECT_EQ(utf16FromUtf8("ä😀"), (std::u16string{0x00E4, 0xD83D, 0xDE00}));
    EXPECT_EQ(utf16FromUtf8("a\xff"), (std::u16string{u'a', 0xFFFD}));
    EXPECT_EQ(utf8FromUtf16(u"ä😀x"), "ä😀x");
    // Unpaired surrogates, leading and trailing, have no UTF-8 form of their own.
    EXPECT_EQ(utf8FromUtf16(std::u16string{0xD83D, u'a', 0xDE00}), "\uFFFDa\uFFFD");
    EXPECT_EQ(utf8FromUtf16(std::u16string{0xD83D}), "\uFFFD");
}

// A user whose locale is not UTF-8 (here the C locale) still gets UTF-8 character classes;
// a UTF-8 one keeps the user's.
TEST(TextTest, CharacterClassesAreUtf8WhateverTheUsersLocale) {
    // Copied into a string because later setlocale calls may overwrite the storage the pointer
    // refers to.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    // LC_ALL outranks LC_CTYPE, so while it is set the values tried below would have no effect.
    // Its value is copied before it is removed.
    const char* all = std::getenv("LC_ALL");
    const std::string savedAll = all != nullptr ? all : "";
    ::unsetenv("LC_ALL");
    // With "C" the user's locale loads but is not UTF-8, so the fallback is taken; with "C.UTF-8"
    // the first attempt succeeds. Both end at the same locale name.
    for (const char* user : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(user);
        ::setenv("LC_CTYPE", user, 1);
        // Each round starts from the C locale, so the second cannot pass on what the first left
        // behind.
        std::setlocale(LC_CTYPE, "C");
        // Shows that the character is not printable beforehand; without this the later check would
        // prove nothing.
        ASSERT_EQ(std::iswprint(0xEB), 0);
        EXPECT_TRUE(useUtf8CharacterClasses());
        EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C.UTF-8");
        EXPECT_NE(std::iswprint(0xEB), 0) << "e with diaeresis";
        EXPECT_EQ(std::iswprint(0x85), 0) << "a control character";
    }
    ::unsetenv("LC_CTYPE");
    // The variable is set again only if it existed, since an empty value is not the same as none.
    if (all != nullptr) ::setenv("LC_ALL", savedAll.c_str(), 1);
    std::setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace
