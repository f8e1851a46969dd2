/*
 * Checks the free helper functions with fixed inputs and literal results: widths and cuts of UTF-8
 * text, number and byte texts, list and filter helpers, and zone and date texts. The tests share
 * no data, but the last one switches the TZ variable of the whole process, compares with the
 * system's date command, and puts the old value back at its end. Buffers are filled with marks or
 * made too small on purpose, so that terminators and cut results show.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <ctime>

#include "VRT-CocoaPDE/TRAVFramework/NumberText.h"
#include "VRT-CocoaPDE/TRAVFramework/StartTime.h"
#include "VRT-CocoaPDE/TRAVFramework/TextLists.h"
#include "VRT-CocoaPDE/TRAVFramework/TextWidth.h"
#include "platform/testing/ShellCommand.h"

namespace trav {
namespace {

TEST(TextWidth, TwoRulesAndShortening) {
    EXPECT_EQ(GetStringLength("ab\xe6\xbc\xa2"), 4);  // two letters and a kanji
    EXPECT_EQ(GetUTF8StringLength("ab\xe6\xbc\xa2"), 4);
    EXPECT_EQ(GetStringLength("\xc3\xa9"), 2);  // e acute
    // U+00E9 lies below 256, so this rule counts 1 where the rule above, which doubles everything
    // from 0x80 up, counts 2.
    EXPECT_EQ(GetUTF8StringLength("\xc3\xa9"), 1);
    EXPECT_EQ(GetStringLength("\xf0\x9f\x98\x80"), 4);  // a surrogate pair
    EXPECT_EQ(GetStringLength(""), 0);
    // The byte 0xFF can't begin a sequence, and one malformed byte turns the whole result to 0,
    // even though the "a" was already counted.
    EXPECT_EQ(GetUTF8StringLength("a\xff"), 0);
    EXPECT_EQ(GetShortenString("abcdefghij", 7), "abcdefg");
    // Each kanji is 2 wide: two make 4, and a third would make 6, past the limit of 5.
    EXPECT_EQ(GetShortenString("\xe6\xbc\xa2\xe5\xad\x97\xe6\x96\x87", 5),
              "\xe6\xbc\xa2\xe5\xad\x97");
    // The width would be 1 + 4 = 5, so the character outside the basic plane is dropped whole.
    EXPECT_EQ(GetShortenString("a\xf0\x9f\x98\x80", 4), "a");
    EXPECT_EQ(TruncateToBytes("a\xc3\xa9", 2), "a");
}

TEST(TextWidth, RemoveAllSpacesStopsAtTheCapacity) {
    UniChar out[4] = {9, 9, 9, 9};
    EXPECT_EQ(RemoveAllSpaces(" a b ", out, 4), 2);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(out[1], 'b');
    EXPECT_EQ(out[2], 0);
    // A capacity of 4 leaves room for three units and the closing zero.
    EXPECT_EQ(RemoveAllSpaces("abcdef", out, 4), 3);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(RemoveAllSpaces("abc", out, 0), 0);
}

TEST(NumberText, TenthsMillimetresInchesAndPoints) {
    struct {
        const char* text;
        // In these cases a point is simply skipped and the digits are joined, while a text without
        // a point gains a factor of ten.
        int tenths;
    } const floats[] = {{"0.5", 5}, {"5", 50}, {"12.34", 1234}, {"12.", 12}, {"12", 120}};
    for (const auto& c : floats) EXPECT_EQ(ConvertFloatStrToInt(c.text), c.tenths) << c.text;
    EXPECT_EQ(GetMillimetreFromStr("21.0"), 210);
    EXPECT_EQ(GetMillimetreFromStr(nullptr), 0);
    EXPECT_EQ(TransformMillimetreToInchs("25.4"), "1.00");
    // 210 / 25.4 is 8.267..., given with two decimals.
    EXPECT_EQ(TransformMillimetreToInchs("210"), "8.27");
    EXPECT_EQ(TransformMillimetreToInchs(nullptr), std::nullopt);

    char out[8] = "zzzzzzz";
    // 72 points are one inch, or 25.4 mm; the expected 250 tenths holds whole millimetres only.
    // The last argument picks the unit: 1 for millimetres, 0 for inches.
    EXPECT_EQ(TransformPointByType(out, sizeof out, 72, 1, 1), 250);
    EXPECT_STREQ(out, "25.0");
    EXPECT_EQ(TransformPointByType(out, sizeof out, 72, 1, 0), 10);
    EXPECT_STREQ(out, "1.0");
    // An unknown unit answers -1 and leaves the buffer as the call before filled it.
    EXPECT_EQ(TransformPointByType(out, sizeof out, 72, 1, 2), -1);
    EXPECT_STREQ(out, "1.0");

    char text[8];
    ConvertIntToFloatStr(123, text, sizeof text);
    EXPECT_STREQ(text, "12.3");
    ConvertIntToFloatStr(5, text, sizeof text);
    EXPECT_STREQ(text, "0.5");
    // The full text would be "123456.7"; a size of 4 keeps three characters and the terminator.
    ConvertIntToFloatStr(1234567, text, 4);
    EXPECT_STREQ(text, "123");

    // Positions count from 1, and a text without a point answers its length plus one.
    EXPECT_EQ(GetStringPointIndex("12.5"), 3);
    EXPECT_EQ(GetStringPointIndex("125"), 4);
    EXPECT_EQ(GetStringPointIndex(""), 1);
    EXPECT_EQ(GetStringPointCount("1.2.3"), 2);
    EXPECT_EQ(GetIntegerLength(-120), 4);
    // A text of zeros alone becomes empty; no last "0" is kept.
    std::string zeros = "000";
    filterHeadZero(zeros);
    EXPECT_EQ(zeros, "");
    std::string number = "0070";
    filterHeadZero(number);
    EXPECT_EQ(number, "70");
    EXPECT_TRUE(ExistNumericString("ab3"));
    EXPECT_FALSE(ExistNumericString("abc"));
}

TEST(NumberText, ByteValueTexts) {
    char buffer[33];
    EXPECT_STREQ(itoa(65, buffer, sizeof buffer), "65");
    // The digits are built from the end of the buffer: the terminator sits at index 32 and "65" at
    // 30 and 31. Callers must use the returned pointer, not the start of the buffer.
    EXPECT_EQ(itoa(65, buffer, sizeof buffer), buffer + 30);
    char small[3];
    // Two digits fit before the terminator, and the leading one is lost.
    EXPECT_STREQ(itoa(255, small, sizeof small), "55");
    char text[16] = "/65/66";
    numstrtochar(text, sizeof text);
    EXPECT_STREQ(text, "AB");
    char big[16] = "/300/67";
    numstrtochar(big, sizeof big);
    // 300 doesn't fit a byte and gives a zero byte, yet the next number still takes its own place,
    // so the bytes are checked one by one.
    EXPECT_EQ(big[0], '\0');
    EXPECT_EQ(big[1], 'C');
    char plain[8] = "plain";
    numstrtochar(plain, sizeof plain);
    EXPECT_STREQ(plain, "plain");
    char cut[4] = {'/', '6', '5', '/'};  // no terminator within the length
    numstrtochar(cut, sizeof cut);
    EXPECT_STREQ(cut, "A");
}

TEST(TextLists, SplitsComparesAndFilters) {
    std::vector<std::string> pieces;
    getStringBySeparator(pieces, "a,b\nc,,", ',');
    // The line feed splits like the comma, and the comma at the end leaves one more empty piece.
    EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b", "c", "", ""}));
    AddNoRepeatStrToArray(pieces, "a");
    AddNoRepeatStrToArray(pieces, "d");
    EXPECT_EQ(pieces.size(), 6u);
    using platform::PlistValue;
    // The text is compared by its number; as characters "10" would sort before "9".
    EXPECT_EQ(numCompare(PlistValue::string("10"), PlistValue::integer(9), nullptr), 1);
    EXPECT_EQ(pageNumCompare(PlistValue::array({PlistValue::integer(2)}),
                             PlistValue::array({PlistValue::integer(3)}), nullptr),
              -1);
    EXPECT_EQ(pageNumCompareDict(PlistValue::dictionary({{"p", PlistValue::integer(4)}}),
                                 PlistValue::dictionary({{"p", PlistValue::string("4")}}), "p"),
              0);
    InputFilterData digits{1, {{'0', '9'}}};
    EXPECT_TRUE(validateDensityInput("0123", digits));
    EXPECT_FALSE(validateDensityInput("12a", digits));
    EXPECT_TRUE(validateDensityInput("", digits));
    InputFilterData lowBytes{1, {{0x130, 0x139}}};  // only the low byte of a bound counts
    EXPECT_TRUE(ISByteValid(0x35, lowBytes));
    // The count is held to the 20 ranges that the array has.
    InputFilterData hostile{1000, {{'0', '9'}}};
    EXPECT_TRUE(ISByteValid('5', hostile));
    EXPECT_FALSE(ISByteValid('5', InputFilterData{}));
    EXPECT_EQ(NSStringCreateWithCFString(std::string(300, 'a'))->size(), 255u);
    std::optional<std::string> held = "x";
    ReleaseCFString(&held);
    EXPECT_FALSE(held.has_value());
}

// The zone text beside date(1) under the same TZ, at a moment without daylight saving.
TEST(StartTime, ZoneTextsMatchDate) {
    const char* saved = std::getenv("TZ");
    // Copied before the first setenv, which may make the pointer from getenv invalid; afterwards
    // that pointer is only compared with null.
    const std::string restore = saved != nullptr ? saved : "";
    for (const char* zone : {"Asia/Kolkata", "Pacific/Honolulu", "UTC"}) {
        SCOPED_TRACE(zone);
        ::setenv("TZ", zone, 1);
        tzset();
        const std::string printed = shell_test::commandOutput("date +%z");
        ASSERT_FALSE(printed.empty());
        const std::string expected = printed.substr(0, printed.find('\n'));
        char text[16];
        GetActualTimeZoneString(text, sizeof text);
        EXPECT_STREQ(text, expected.c_str());
        EXPECT_EQ(GetActualDSTSecondOffset(), 0);
    }
    ::setenv("TZ", "Europe/Berlin", 1);
    EXPECT_EQ(GetActualDSTSecondOffset(), 3600);
    char text[16];
    GetActualTimeZoneString(text, sizeof text);
    EXPECT_STREQ(text, "+0100");  // standard time, summer or winter

    ::setenv("TZ", "Asia/Tokyo", 1);
    LongDateRec date;
    date.hour = 9, date.minute = 5;
    char start[40];
    ConvertLongDateToNSDate(date, start, sizeof start);
    EXPECT_STREQ(start, "2001-01-01 09:05:00 +0900");
    // Twelve bytes hold eleven characters and the terminator, so the cut falls right after the
    // space.
    char cut[12];
    ConvertLongDateToNSDate(date, cut, sizeof cut);
    EXPECT_STREQ(cut, "2001-01-01 ");
    LongDateRec back;
    // The large number is midnight GMT on 1 January 2001 in milliseconds since 1970; 827 minutes
    // are added.
    ConvertNSDateToLongDate(platform::text::Date{978307200000 + (13 * 60 + 47) * 60000}, &back);
    EXPECT_EQ(back.hour, 22);  // 13:47 GMT is 22:47 in Tokyo
    EXPECT_EQ(back.minute, 47);

    if (saved != nullptr) {
        ::setenv("TZ", restore.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    // Makes the C library read the restored variable, so that code run later in this process
    // doesn't keep the Tokyo zone.
    tzset();
}

}  // namespace
}  // namespace trav
