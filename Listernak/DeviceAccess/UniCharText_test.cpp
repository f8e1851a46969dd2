/*
 * Tests the text conversions in two ways: UTF-8 in both directions against the system's iconv, and
 * the capacity limits against values worked out by hand. The limit cases check that a character
 * that does not fit whole is left out.
 */
#include "Listernak/DeviceAccess/UniCharText.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace {

// The pointer reaches into the given string, so a temporary argument serves only until the end of
// the full expression that calls this.
const UniChar* Units(const std::u16string& text) {
    return reinterpret_cast<const UniChar*>(text.c_str());
}

// The system's converter from UTF-16 (machine order) to UTF-8, the oracle.
std::string IconvUTF8(const std::u16string& text) {
    const iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
    // Four bytes per unit is more than UTF-8 can need, so the converter does not run out of room.
    std::string out(text.size() * 4, '\0');
    char* in = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
    std::size_t inLeft = text.size() * 2;
    char* to = out.data();
    std::size_t outLeft = out.size();
    EXPECT_NE(iconv(cd, &in, &inLeft, &to, &outLeft), static_cast<std::size_t>(-1));
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

TEST(UniCharTextTest, UTF8BothWaysAgainstIconv) {
    for (const std::u16string text : {u"abc", u"\u00e9\u00e8", u"\u65e5\u672c", u"x\U0001F600y"}) {
        const std::string utf8 = IconvUTF8(text);
        EXPECT_EQ(Lstk::UTF8FromUniChar(Units(text), 64), utf8);
        UniChar back[64];
        Lstk::UniCharFromUTF8(back, utf8, 64);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(back)), text);
    }
}

TEST(UniCharTextTest, LimitsCutWholeCharacters) {
    UniChar units[8];
    // Capacity 4 admits 3 source bytes, C3 A9 C3; the dangling C3 is dropped.
    Lstk::UniCharFromUTF8(units, "\xc3\xa9\xc3\xa8", 4);  // two 2-byte characters
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(units)), u"\u00e9");
    Lstk::UniCharFromUTF8(units, "\xff\xfe", 8);  // never valid
    EXPECT_EQ(units[0], 0);

    EXPECT_EQ(Lstk::UTF8FromUniChar(Units(u"\u65e5\u672c"), 4), "\xe6\x97\xa5");
    EXPECT_EQ(Lstk::UTF8FromUniChar(Units(u"a\U0001F600"), 4), "a");  // the pair goes whole
    EXPECT_EQ(Lstk::UTF8FromUniChar(Units(u"abc"), 1), "");

    // 0x0141 keeps its low byte 0x41, hence the second "A".
    EXPECT_EQ(Lstk::ASCIIFromUniChar(Units(u"A\u0141BC"), 3), "AA");
    UniChar ascii[4];
    Lstk::UniCharFromASCII(ascii, "\xe9xyz", 4);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(ascii)), u"\u00e9xy");
    EXPECT_EQ(Lstk::UniCharLength(ascii), 3u);
}

}  // namespace
