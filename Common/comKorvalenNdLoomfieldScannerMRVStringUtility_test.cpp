/*
 * Table-driven tests for the string helpers: each row holds an input and the exact result, and
 * SCOPED_TRACE or a message names the row that failed. The character tests share a set of texts
 * built from raw bytes, chosen so that one visible character spans several bytes, UTF-16 units and
 * code points. An expected nullopt means refusal, which is kept apart from an empty result
 * throughout. The URL tests read the loopback index from the running system, so they need an
 * interface named "lo".
 */
#include "Common/comKorvalenNdLoomfieldScannerMRVStringUtility.h"

#include <gtest/gtest.h>
#include <net/if.h>

#include <optional>
#include <string>

namespace {

using SU = comKorvalenNdLoomfieldScannerMRVStringUtility;
using OptStr = std::optional<std::string>;

// Test texts, spelt out so the byte content is unambiguous.
const std::string kEAcute = "\xC3\xA9";                          // U+00E9, 2 bytes
// Attaches to the letter before it, so "e" plus this mark is one character of 3 bytes and 2 UTF-16
// units.
const std::string kCombiningAcute = "\xCC\x81";                  // U+0301, 2 bytes
// Each indicator lies outside the BMP and takes 2 UTF-16 units, so a flag is 4 units and 8 bytes.
const std::string kFlagJP = "\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5";  // 2 regional indicators
const std::string kFlagFR = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";
// U+200D, the joiner that makes one character of the emoji on either side of it; 3 bytes, 1 UTF-16
// unit.
const std::string kZwj = "\xE2\x80\x8D";
const std::string kWoman = "\xF0\x9F\x91\xA9";                           // U+1F469
const std::string kGirl = "\xF0\x9F\x91\xA7";                            // U+1F467
// Three emoji of 2 units and two joiners of 1 give the 8 units; in bytes it is 3 times 4 plus 2
// times 3, or 18, the size the limit test relies on.
const std::string kFamily = kWoman + kZwj + kWoman + kZwj + kGirl;       // 8 UTF-16 units
// Three code points, 9 bytes and 3 UTF-16 units that together form one syllable.
const std::string kHangulJamo = "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8";  // L V T
const std::string kHangulSyllable = "\xEA\xB0\x81";                      // U+AC01
// 0xC3 announces a two-byte sequence but nothing follows it, so the whole text is refused even
// though "ab" is sound.
const std::string kInvalid = "ab\xC3";                                   // cut sequence

// The rows keep three outcomes apart: a value, an empty value left after trimming, and none. None
// covers a missing separator, an empty key, another name, and a line that ends with the separator.
TEST(StringUtilityNameValue, Lines) {
    struct Case {
        const char* line;
        const char* name;
        const char* separator;
        bool trim;
        OptStr expected;
    };
    const Case cases[] = {
        {"Content-Length: 42", "content-length", ":", true, "42"},
        {"Content-Length: 42", "content-length", ":", false, " 42"},
        {" \tboundary = \"abc\" \t", "BOUNDARY", "=", true, "\"abc\""},
        {"Content-Length:", "content-length", ":", true, std::nullopt},      // ends with it
        {": 42", "content-length", ":", true, std::nullopt},                 // empty key
        {"Content-Length 42", "content-length", ":", true, std::nullopt},    // no separator
        {"Content-Type: a", "content-length", ":", true, std::nullopt},      // other name
        {"Content-Length :42", "content-length", ":", false, std::nullopt},  // untrimmed key
        {"Content-Length:   ", "content-length", ":", true, ""},             // trimmed to empty
        {"a: b\r\n", "a", ":", true, "b\r\n"},                               // only space, tab
        {"key=>value=>x", "key", "=>", false, "value=>x"},                   // first occurrence
        {"", "a", ":", true, std::nullopt},
        {"a:b", "", ":", true, std::nullopt},
        {"a:b", "a", "", true, std::nullopt},
        {"\xC3\x89T\xC3\x89: x", "\xC3\xA9t\xC3\xA9", ":", true, "x"},  // non-ASCII case
    };
    const auto utility = SU::createDefault();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " | " + c.name + " | " + c.separator);
        EXPECT_EQ(utility.getValueFromNameValueLine_requestName_withSeparator_allowToTrimSpace(
                      c.line, c.name, c.separator, c.trim),
                  c.expected);
    }
}

// Four regional indicators in a row count as 2, since they pair up from the left, and a CR LF pair
// counts as one, so "a\r\nb" gives 3.
TEST(StringUtilityRealChars, CountsUserPerceivedCharacters) {
    struct Case {
        std::string text;
        std::uint64_t count;
    };
    const Case cases[] = {
        {"abc", 3},
        {"e" + kCombiningAcute, 1},
        {"e" + kCombiningAcute + kCombiningAcute + "x", 2},
        {kFamily, 1},
        {kFlagJP + kFlagFR, 2},
        {kHangulJamo, 1},
        {kHangulSyllable + kHangulJamo, 2},
        {"a\r\nb", 3},
        {"", 0},
        {kInvalid, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SU::getRealCharLengthOfString(c.text), c.count);
    }
    // Stands outside the table because Case::text is a plain string and cannot be none.
    EXPECT_EQ(SU::getRealCharLengthOfString(std::nullopt), 0u);
}

// Positions inside a character matter most here: any unit it covers must remove all of it, never
// half a surrogate pair or a lone mark.
TEST(StringUtilityRealChars, DeleteDropsWholeCharacterAtUtf16Position) {
    struct Case {
        std::string text;
        std::uint64_t position;  // UTF-16 code units
        OptStr expected;
    };
    // Position 3 falls inside the first flag, whose boundaries are 1 and 5, so units 1 to 4 go.
    // Position 9 is the last valid one, as the length is 10.
    const std::string flags = "a" + kFlagJP + kFlagFR + "b";  // a=0, JP=1..4, FR=5..8, b=9
    const Case cases[] = {
        {"e" + kCombiningAcute, 1, ""},
        {"xe" + kCombiningAcute + "y", 1, "xy"},
        {"abc", 1, "ac"},
        {flags, 3, "a" + kFlagFR + "b"},  // second unit of the first flag's second code point
        {flags, 5, "a" + kFlagJP + "b"},
        {flags, 9, "a" + kFlagJP + kFlagFR},
        {flags, 10, std::nullopt},  // == UTF-16 length
        {"x" + kFamily, 8, "x"},    // last unit of the family sequence
        {kHangulJamo + "z", 2, "z"},
        {"abc", 0x7FFFFFFFFFFFFFFFull, std::nullopt},  // "not found"
        {"", 0, std::nullopt},
        {kInvalid, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " @" + std::to_string(c.position));
        EXPECT_EQ(SU::stringByDeleteSingleRealCharOfString_AtPosition(c.text, c.position),
                  c.expected);
    }
    EXPECT_EQ(SU::stringByDeleteSingleRealCharOfString_AtPosition(std::nullopt, 0), std::nullopt);
}

// An empty text stays empty while none and malformed text give none, so a caller can tell nothing
// left from refused input.
TEST(StringUtilityRealChars, RemoveLast) {
    EXPECT_EQ(SU::stringByRemoveLastRealChar(std::nullopt), std::nullopt);
    EXPECT_EQ(SU::stringByRemoveLastRealChar(""), "");
    EXPECT_EQ(SU::stringByRemoveLastRealChar("ab"), "a");
    EXPECT_EQ(SU::stringByRemoveLastRealChar("a" + kFamily), "a");
    EXPECT_EQ(SU::stringByRemoveLastRealChar("ae" + kCombiningAcute), "a");
    // Only the second flag goes; removing a single code point would leave a stray regional
    // indicator behind.
    EXPECT_EQ(SU::stringByRemoveLastRealChar(kFlagJP + kFlagFR), kFlagJP);
    EXPECT_EQ(SU::stringByRemoveLastRealChar(kInvalid), std::nullopt);
}

// Limits sit just below and exactly at character ends. With two flags of 8 bytes, a limit of 12
// falls inside the second, so only the first is kept.
TEST(StringUtilityLimit, NeverSplitsACharacter) {
    struct Case {
        std::string text;
        std::uint64_t max;
        OptStr expected;
    };
    // The "e" and its mark fill bytes 0 to 2, so a limit of 2 would part them and must give "",
    // while 3 keeps both.
    const std::string decomposed = "e" + kCombiningAcute + "x";  // 3 + 1 bytes
    const Case cases[] = {
        {"a" + kEAcute, 2, "a"},
        {"a" + kEAcute, 3, "a" + kEAcute},
        {"a" + kEAcute, 0, ""},
        {"", 5, ""},
        {decomposed, 2, ""},  // the mark stays with its base
        {decomposed, 3, "e" + kCombiningAcute},
        {"a" + kFamily + "b", 18, "a"},  // the family is 18 bytes: whole or nothing
        {"a" + kFamily + "b", 19, "a" + kFamily},
        {kFlagJP + kFlagFR, 12, kFlagJP},
        {"abc", 100, "abc"},
        // The limit ends exactly after a character: that character is kept.
        {kEAcute + kEAcute, 2, kEAcute},
        {"\u65E5\u65E5\u65E5", 6, "\u65E5\u65E5"},
        {"\u65E5\u65E5\u65E5", 5, "\u65E5"},
        {kInvalid + "xyz", 2, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " max " + std::to_string(c.max));
        EXPECT_EQ(SU::stringByLimitString_numberOfUtf8ByteMaxLength(c.text, c.max), c.expected);
    }
    EXPECT_EQ(SU::stringByLimitString_numberOfUtf8ByteMaxLength(std::nullopt, 3), std::nullopt);
}

TEST(StringUtilityURL, Build) {
    // The index is assigned by the system, so the expected URL is built from it at run time.
    const unsigned lo = if_nametoindex("lo");
    // Stops the test at once: with index 0 the "%lo" row would expect the same URL as an address
    // without a zone.
    ASSERT_NE(lo, 0u) << "loopback interface missing";
    char loHex[16];
    // Hexadecimal, because the index is printed as an address group: index 10 would appear as "a".
    std::snprintf(loHex, sizeof loHex, "%x", lo);

    struct Case {
        const char* scheme;
        const char* address;
        int port;
        // Three states matter: none gives "/", "" gives nothing, and other text is appended as it
        // is.
        std::optional<const char*> path;
        OptStr expected;
    };
    const Case cases[] = {
        {"s", "192.168.1.5", 80, "/x", "s://192.168.1.5:80/x"},
        {"s", "192.168.1.5", 0, std::nullopt, "s://192.168.1.5/"},
        {"s", "192.168.1.5", -1, "", "s://192.168.1.5"},
        {"http", "2001:db8::1", 0, std::nullopt, "http://[2001:db8:0:0:0:0:0:1]/"},
        {"http", "2001:DB8::A:1", 8080, "/p", "http://[2001:db8:0:0:0:0:a:1]:8080/p"},
        {"http", "fe80::1%4", 0, std::nullopt, "http://[fe80:4:0:0:0:0:0:1]/"},
        {"http", "fe80::1%lo", 0, std::nullopt,
         std::string("http://[fe80:") + loHex + ":0:0:0:0:0:1]/"},
        {"http", "fe80::1", 0, std::nullopt, "http://[fe80:0:0:0:0:0:0:1]/"},
        {"http", "fe80:7::1", 0, std::nullopt, "http://[fe80:0:0:0:0:0:0:1]/"},
        {"http", "fe80::1%nosuchif", 0, std::nullopt, "http://fe80::1%nosuchif/"},
        {"http", "printer.local", 631, "/ipp", "http://printer.local:631/ipp"},
        {"http", "[::1]", 0, std::nullopt, std::nullopt},  // brackets without a port
        {"http", "[::1]:8080", 0, "/x", "http://[::1]:8080/x"},
        {"http", "127.0.0.1:8080", 0, "/x", "http://127.0.0.1:8080/x"},
        {"http", "host/x", 0, std::nullopt, std::nullopt},
        {"http", "a@b", 80, std::nullopt, std::nullopt},
        {"http", "a\r\nX: y", 0, std::nullopt, std::nullopt},
        {"", "1.2.3.4", 0, std::nullopt, std::nullopt},
        {"http", "", 0, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scheme) + " " + c.address);
        std::optional<std::string_view> path;
        // Converted only when present, so that none reaches the builder as none and a null pointer
        // is never made into a string_view.
        if (c.path) path = *c.path;
        EXPECT_EQ(SU::BuildURLString_inAddress_inPort_inPath(c.scheme, c.address, c.port, path),
                  c.expected);
    }
}

// Checks the host filter apart from the URL builder. The port rows sit on the limits: 65535
// passes, while 0, 65536 and a six-digit number fail. The empty host passes here because it holds
// no delimiter; the builder refuses it by a check of its own.
TEST(StringUtilityURL, HostFreeOfURLDelimiters) {
    const struct {
        const char* host;
        bool accepted;
    } cases[] = {
        {"printer.local", true},
        {"printer.local:8080", true},
        {"127.0.0.1:8080", true},
        {"[fe80::1]:8080", true},
        {"[::1]", false},
        {"2001:db8::1", true},
        {"fe80::1%lo", true},
        {"fe80::1%nosuchif", true},
        {"", true},
        {"host/x", false},
        {"a@b", false},
        {"a?b", false},
        {"a#b", false},
        {"a\\b", false},
        {"a b", false},
        {"a\tb", false},
        {"a\x7f", false},
        {"host:", false},
        {"host:0", false},
        {"host:65536", false},
        {"host:123456", false},
        {"host:80:81", false},
        {":80", false},
        {"[fe80::1]x", false},
        {"[fe80::1]:", false},
        {"[printer]:80", false},
        {"a]b", false},
        {"[::1", false},
        {"host:65535", true},
        {"host:8a", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SU::isHostFreeOfURLDelimiters(c.host), c.accepted) << c.host;
    }
}

}  // namespace
