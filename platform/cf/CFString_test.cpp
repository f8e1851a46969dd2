/*
 * Checks string conversion, comparison, editing and formatting through the public C interface.
 * Many expected values come from outside programs, iconv and Python, so the tests need both on the
 * machine that runs them; the others are written out by hand. The helper encoded measures and then
 * fills a buffer, and the encoding tests compare its bytes with those references. Strings from str
 * or own are held by smart pointers, and get() lends the raw reference to each call.
 */
#include <gtest/gtest.h>

#include <cstdarg>

#include "platform/cf/CFRuntime.h"
#include "platform/cf/testing/CFTestSupport.h"

namespace {

using cftest::own;
using cftest::str;

// Calls CFStringGetBytes twice with the same options, first without a buffer to learn the size and
// then to fill it. The count handed back through converted comes from the first call.
std::string encoded(CFStringRef s, CFStringEncoding encoding, UInt8 loss, bool external,
                    CFIndex* converted = nullptr) {
    const CFRange all = CFRangeMake(0, CFStringGetLength(s));
    CFIndex size = 0;
    const CFIndex n = CFStringGetBytes(s, all, encoding, loss, external, nullptr, 0, &size);
    std::string out(static_cast<std::size_t>(size), '\0');
    CFStringGetBytes(s, all, encoding, loss, external, reinterpret_cast<UInt8*>(out.data()), size,
                     nullptr);
    if (converted != nullptr) *converted = n;
    return out;
}

// iconv is the oracle of every conversion it can make.
TEST(CFStringEncoding, MatchesIconv) {
    // The literal is split before the "e" because a hex escape takes every hex digit that follows,
    // and "\x9fe" would be read as one escape.
    const std::string texts[] = {"plain ascii", "Gr\xc3\xbc\xc3\x9f" "e caf\xc3\xa9",
                                 "\xe2\x82\xac 20 \xe6\x97\xa5\xe6\x9c\xac",
                                 "emoji \xf0\x9f\x98\x80!", ""};
    const struct {
        CFStringEncoding encoding;
        const char* iconvName;
    } encodings[] = {{kCFStringEncodingUTF16LE, "UTF-16LE"},
                     {kCFStringEncodingUTF16BE, "UTF-16BE"},
                     {kCFStringEncodingUTF8, "UTF-8"}};
    for (const auto& text : texts) {
        // The string is needed by every check below, so a null one ends the test here instead of
        // failing again later.
        const auto s = str(text);
        ASSERT_NE(s, nullptr) << text;
        for (const auto& e : encodings) {
            const std::string expected =
                cftest::run(std::string("iconv -f UTF-8 -t ") + e.iconvName, &text);
            // With a loss byte of 0, a character that could not be converted would shorten the
            // output, and the comparison would show it.
            EXPECT_EQ(encoded(s.get(), e.encoding, 0, false), expected) << text << " " << e.iconvName;
            // And back.
            const auto back = own(CFStringCreateWithBytes(
                nullptr, reinterpret_cast<const UInt8*>(expected.data()),
                static_cast<CFIndex>(expected.size()), e.encoding, false));
            EXPECT_TRUE(CFEqual(back.get(), s.get())) << text << " " << e.iconvName;
        }
    }
    // Latin-1 gets its own text, as the euro sign, the Japanese characters and the emoji above
    // have no place in it.
    const std::string latin = "Gr\xc3\xbc\xc3\x9f" "e \xc3\xa9t\xc3\xa9";
    EXPECT_EQ(encoded(str(latin).get(), kCFStringEncodingISOLatin1, 0, false),
              cftest::run("iconv -f UTF-8 -t LATIN1", &latin));
}

TEST(CFStringEncoding, LossBytesAndRefusals) {
    // Characters above U+00FF, one loss byte each, as Python's encode('latin-1', 'replace').
    const std::string text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z";
    const std::string python = cftest::run(
        "/usr/bin/python3 -c \"import sys; sys.stdout.buffer.write(sys.stdin.buffer.read()"
        ".decode('utf-8').encode('latin-1', 'replace'))\"",
        &text);
    CFIndex converted = 0;
    // Python also writes one '?' per character, so the emoji, a pair in UTF-16, must count once:
    // a, 0xE9, '?', '?', z.
    EXPECT_EQ(encoded(str(text).get(), kCFStringEncodingISOLatin1, '?', false, &converted), python);
    // The characters a, é, € and z take one unit each and the emoji takes two.
    EXPECT_EQ(converted, 6);  // UTF-16 units
    // In ASCII the é is lost as well, which makes three loss bytes in a row.
    EXPECT_EQ(encoded(str(text).get(), kCFStringEncodingASCII, '?', false), "a???z");
    // Without a loss byte the conversion stops at the first character the encoding lacks.
    EXPECT_EQ(encoded(str(text).get(), kCFStringEncodingISOLatin1, 0, false, &converted),
              "a\xe9");
    // Only a and é were converted before the euro sign stopped the run.
    EXPECT_EQ(converted, 2);

    // Lone surrogates have no UTF-8 form; UTF-16 keeps them.
    const UniChar lone[] = {u'x', 0xD800, u'y', 0xDC00};
    // 0xD800 is followed by 'y' and 0xDC00 has no high unit before it, so neither forms a pair.
    const auto s = own(CFStringCreateWithCharacters(nullptr, lone, 4));
    EXPECT_EQ(encoded(s.get(), kCFStringEncodingUTF8, '?', false), "x?y?");
    // Without a loss byte the conversion would stop at a character it lacks, so eight bytes prove
    // that both surrogates were copied. The expected string needs its length because it contains
    // zero bytes.
    EXPECT_EQ(encoded(s.get(), kCFStringEncodingUTF16BE, 0, false),
              std::string("\0x\xd8\0\0y\xdc\0", 8));
    char buffer[16];
    // The buffer is large enough for the text, so the refusal comes from the lone surrogates and
    // not from a lack of room.
    EXPECT_FALSE(CFStringGetCString(s.get(), buffer, sizeof buffer, kCFStringEncodingUTF8));

    // Malformed input makes no string.
    for (const std::string bad : {"\xc0\xaf", "\xed\xa0\x80", "abc\xe2\x82", "\xf5\x80\x80\x80"}) {
        // In order: an overlong slash, an encoded surrogate, a sequence cut after two of its three
        // bytes, and a lead byte above 0xF4.
        EXPECT_EQ(str(bad), nullptr);
    }
    const UInt8 high[] = {'a', 0x80};
    EXPECT_EQ(CFStringCreateWithBytes(nullptr, high, 2, kCFStringEncodingASCII, false), nullptr);
    // Three bytes cannot be split into two-byte units.
    const UInt8 odd[] = {0, 'a', 0};
    EXPECT_EQ(CFStringCreateWithBytes(nullptr, odd, 3, kCFStringEncodingUTF16BE, false), nullptr);
}

TEST(CFStringEncoding, ExternalRepresentationByteOrderMark) {
    const auto s = str("A\xc3\xa9");
    const auto data = own(CFStringCreateExternalRepresentation(nullptr, s.get(),
                                                               kCFStringEncodingUTF16, 0));
    // The mark and the units are written in host order, so these bytes hold on a little-endian
    // machine.
    EXPECT_EQ(cftest::bytes(data.get()), (std::vector<UInt8>{0xFF, 0xFE, 'A', 0, 0xE9, 0}));
    // Reading honours either mark; without one, external UTF-16 is big endian.
    const UInt8 big[] = {0xFE, 0xFF, 0, 'A', 0, 0xE9};
    const UInt8 bare[] = {0, 'A', 0, 0xE9};
    // The arrays decay to pointers inside the pair, so each size has to travel beside its array.
    for (const auto& [bytes, size] : {std::pair{big, sizeof big}, std::pair{bare, sizeof bare}}) {
        const auto read = own(CFStringCreateWithBytes(nullptr, bytes, static_cast<CFIndex>(size),
                                                      kCFStringEncodingUTF16, true));
        EXPECT_TRUE(CFEqual(read.get(), s.get()));
        // Six bytes are the mark and two units. The vector returned by bytes() lives until the end
        // of the full expression, long enough for the call that reads it.
        EXPECT_TRUE(CFEqual(own(CFStringCreateWithBytes(
                                    nullptr, cftest::bytes(data.get()).data(), 6,
                                    kCFStringEncodingUTF16, true))
                                .get(),
                            s.get()));
    }
    // A UTF-8 mark belongs to the text unless the bytes are an external representation.
    const UInt8 marked[] = {0xEF, 0xBB, 0xBF, 'x'};
    // Length 2 counts the mark, kept as U+FEFF, and the x.
    EXPECT_EQ(CFStringGetLength(own(CFStringCreateWithBytes(nullptr, marked, 4,
                                                            kCFStringEncodingUTF8, false))
                                    .get()),
              2);
    EXPECT_EQ(CFStringGetLength(own(CFStringCreateWithBytes(nullptr, marked, 4,
                                                            kCFStringEncodingUTF8, true))
                                    .get()),
              1);
}

TEST(CFStringCompare, CaseInsensitiveNonLiteral) {
    const auto name = str("list.TXT");
    const auto suffix = str(".txt");
    const CFIndex length = CFStringGetLength(name.get());
    // The length is 8, so the range starts at 4 and compares only ".TXT" with the suffix.
    EXPECT_EQ(CFStringCompareWithOptions(name.get(), suffix.get(), CFRangeMake(length - 4, 4), 33),
              kCFCompareEqualTo);
    EXPECT_NE(CFStringCompareWithOptions(name.get(), suffix.get(), CFRangeMake(length - 4, 4), 0),
              kCFCompareEqualTo);

    // Canonically equivalent pairs, as Python's unicodedata decides, compare equal unless literal.
    const std::string pairs[][2] = {{"caf\xc3\xa9", "cafe\xcc\x81"},
                                    {"\xe2\x84\xab", "\xc3\x85"},
                                    {"\xed\x95\x9c", "\xe1\x84\x92\xe1\x85\xa1\xe1\x86\xab"}};
    // The pairs are é against e with a combining accent, the angstrom sign against Å, and a Hangul
    // syllable against its three letters.
    for (const auto& pair : pairs) {
        const std::string both = pair[0] + "\n" + pair[1];
        const std::string python = cftest::run(
            "/usr/bin/python3 -c \"import sys, unicodedata as u; a, b = sys.stdin.read()"
            ".split('\\n'); print(u.normalize('NFD', a) == u.normalize('NFD', b))\"",
            &both);
        // Confirms the test data first: print adds the newline, and a pair that Python does not
        // find equivalent ends the test before the library is judged by it.
        ASSERT_EQ(python, "True\n");
        const auto a = str(pair[0]), b = str(pair[1]);
        EXPECT_EQ(CFStringCompare(a.get(), b.get(), kCFCompareNonliteral), kCFCompareEqualTo);
        EXPECT_EQ(CFStringCompare(a.get(), b.get(), 33), kCFCompareEqualTo);
        // With no options the units themselves count, and 0x00E9 differs from 0x0065 followed by
        // 0x0301.
        EXPECT_NE(CFStringCompare(a.get(), b.get(), 0), kCFCompareEqualTo);
    }
    EXPECT_EQ(CFStringCompare(str("abc").get(), str("abd").get(), 0), kCFCompareLessThan);
    // By unit value 'B' (0x42) comes before 'a' (0x61), so the result is greater only if case is
    // really ignored.
    EXPECT_EQ(CFStringCompare(str("B").get(), str("a").get(), kCFCompareCaseInsensitive),
              kCFCompareGreaterThan);
    EXPECT_EQ(CFStringCompare(str("B").get(), str("a").get(), 33), kCFCompareGreaterThan);
}

TEST(CFStringMutation, FindReplaceDeleteAndFormat) {
    // str gives an immutable string, so a mutable copy is made for the edits below.
    auto s = own(CFStringCreateMutableCopy(nullptr, 0, str("a/b//c").get()));
    EXPECT_EQ(CFStringFindAndReplace(s.get(), CFSTR("/"), CFSTR(":"),
                                     CFRangeMake(0, CFStringGetLength(s.get())), 0),
              3);
    EXPECT_EQ(cftest::utf8(s.get()), "a:b::c");
    const CFRange found = CFStringFind(s.get(), CFSTR("B::"), kCFCompareCaseInsensitive);
    // In "a:b::c" the b stands at index 2, and the search from the end finds the last colon at 4.
    EXPECT_EQ(found.location, 2);
    EXPECT_EQ(CFStringFind(s.get(), CFSTR(":"), kCFCompareBackwards).location, 4);
    // Removes the four units ":b::" and leaves the first and the last letter.
    CFStringDelete(s.get(), CFRangeMake(1, 4));
    EXPECT_EQ(cftest::utf8(s.get()), "ac");
    CFStringDelete(s.get(), CFRangeMake(1, 9));  // outside: unchanged
    EXPECT_EQ(cftest::utf8(s.get()), "ac");

    // "%%" takes no argument and "%n" takes the final null pointer. The "%ld" value needs more
    // than 32 bits and the "%u" value is above the largest 32-bit int, so a wrong size or sign
    // would show.
    CFStringAppendFormat(s.get(), nullptr, CFSTR(" %d|%5.2f|%-4s|%@|%x|%ld|%%|%u%n"), -7, 3.14159,
                         "ab", CFSTR("obj"), 255u, 1L << 40, 4000000000u, nullptr);
    EXPECT_EQ(cftest::utf8(s.get()), "ac -7| 3.14|ab  |obj|ff|1099511627776|%|4000000000");
    const int answer = 42;
    const auto number = own(CFNumberCreate(nullptr, kCFNumberIntType, &answer));
    const auto made = own(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("<%@><%@>"),
                                                   number.get(), nullptr));
    // The second argument is a null object, which must print as text rather than be followed.
    EXPECT_EQ(cftest::utf8(made.get()), "<42><(null)>");

    // Immutable strings refuse changes; CFSTR strings are shared and never freed.
    const auto fixed = str("x");
    // The cast only satisfies the parameter type. The object itself stays immutable, so the append
    // must change nothing.
    CFStringAppend(const_cast<CFMutableStringRef>(fixed.get()), CFSTR("y"));
    EXPECT_EQ(cftest::utf8(fixed.get()), "x");
    // Compares the pointers, not the text: equal literals must give the same object.
    EXPECT_EQ(CFSTR("same"), CFSTR("same"));
    // The string must still be readable after this release, which the next line checks.
    CFRelease(CFSTR("same"));
    EXPECT_EQ(cftest::utf8(CFSTR("same")), "same");
}

}  // namespace
