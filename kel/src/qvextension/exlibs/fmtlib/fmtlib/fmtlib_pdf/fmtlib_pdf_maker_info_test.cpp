// The document information dictionary against pdfinfo, and its limits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_str.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_util.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_pdf_maker_driver.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"

namespace {

using fmtlib_testing::DriverFile;
using fmtlib_testing::MakerDriver;
using fmtlib_testing::TempDir;
using Bytes = std::vector<uint8_t>;

// Makes zero-terminated input in the byte order of the host. The vector owns the units, so it must
// outlive the pointers taken with data().
std::vector<uint16_t> host_ucs2(const std::u16string& s) {
    std::vector<uint16_t> units(s.begin(), s.end());
    units.push_back(0);
    return units;
}

// A page of one white sample, so that outside readers find nothing else to complain of.
std::string write_and_read(MakerDriver& d, const DriverFile& f, const TempDir& dir) {
    const Bytes white = {0x78, 0xDA, 0xFB, 0x0F, 0x00, 0x01, 0x00, 0x01, 0x00};
    const int r = d.write(f, {fmtlib_testing::single_image_page(1, 1, 72, FMTLIB_PDF_COMP_FLATE,
                                                                FMTLIB_PDF_CS_GRAY, 8, white)});
    EXPECT_EQ(r, 0);
    fmtlib_testing::write_file(dir.file("info.pdf"), d.output());
    // Built from iterators rather than a C string, because the file contains zero bytes that would
    // cut it short.
    return std::string(d.output().begin(), d.output().end());
}

// Reads the info.pdf that write_and_read last stored in the same directory, so that call has to
// come first. Error output is merged in and thus appears in failure messages.
std::string pdfinfo(const TempDir& dir) {
    return fmtlib_testing::run_command("pdfinfo -custom -isodates " + dir.file("info.pdf") +
                                       " 2>&1");
}

// Passes the same kind of title as UCS-2 and as single bytes, then checks the raw string in the
// file and what pdfinfo makes of it.
TEST(FmtLibPdfMakerInfo, TextsOfBothInputFormsReachPdfinfo) {
    TempDir dir;
    // Parentheses and a backslash need escaping inside a PDF string. The two Japanese characters
    // appear in the UCS-2 case alone, as code page 1252 cannot express them.
    const std::vector<uint16_t> title = host_ucs2(u"Scan (1) \\ \u00e9t\u00e9 \u65e5\u672c");
    const std::vector<uint16_t> author = host_ucs2(u"Ann O'Nym");
    struct Case {
        int32_t char_set;
        const void* title;
        const void* author;
        const char* subject;
        const char* keywords;
    };
    const Case cases[] = {
        {FMTLIB_CHARSET_UCS2, title.data(), author.data(), nullptr, nullptr},
        {FMTLIB_CHARSET_CP1252, "Scan (1) \\ \xE9t\xE9", "Ann O'Nym", "Sub\xE9", "a, b"},
    };
    for (const Case& c : cases) {
        MakerDriver d(dir.path());
        DriverFile f;
        f.char_set = c.char_set;
        f.title = c.title;
        f.author = c.author;
        f.subject = c.subject;
        f.keywords = c.keywords;
        const std::string file = write_and_read(d, f, dir);
        using namespace std::string_literals;
        // Big-endian units behind the byte-order mark; "(", ")" and "\" escaped.
        EXPECT_NE(file.find("/Title (\xFE\xFF\0S\0c"s), std::string::npos) << file;
        // The literal is split after \0 because \01 would be read as a single octal escape. The s
        // suffix keeps the embedded zeros. The backslash that escapes a parenthesis stands between
        // the two bytes of its unit: 00 5C 28.
        EXPECT_NE(file.find("\0\\(\0"
                            "1\0\\)\0 \0\\\\\0 "s),
                  std::string::npos);
        const std::string info = pdfinfo(dir);
        const bool cjk = c.char_set == FMTLIB_CHARSET_UCS2;
        EXPECT_NE(
            info.find(
                cjk ? "Title:           Scan (1) \\ \xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"
                    : "Title:           Scan (1) \\ \xC3\xA9t\xC3\xA9\n"),
            std::string::npos)
            << info;
        EXPECT_NE(info.find("Author:          Ann O'Nym\n"), std::string::npos) << info;
        EXPECT_NE(info.find("Creator:         driver\n"), std::string::npos) << info;
        EXPECT_NE(info.find("Producer:        driver\n"), std::string::npos) << info;
        // Subject and keywords are null in the UCS-2 case, so they are looked for in the other
        // one.
        if (!cjk) {
            EXPECT_NE(info.find("Subject:         Sub\xC3\xA9\n"), std::string::npos) << info;
            EXPECT_NE(info.find("Keywords:        a, b\n"), std::string::npos) << info;
        }
    }
}

// Offsets are in minutes. Adding 540 moves 23:45:10 to 08:45:10 on the next day, and -30 gives
// 23:15:10 on the same day. The second case also shows that the minus sign survives an hour part
// of 00.
TEST(FmtLibPdfMakerInfo, DatesCarryTheOffsetFromUtc) {
    TempDir dir;
    struct Case {
        int32_t offset;
        const char* date;
        const char* iso;
    };
    // 2024-03-05 23:45:10 UTC.
    const Case cases[] = {{540, "D:20240306084510+09'00'", "2024-03-06T08:45:10+09"},
                          {-30, "D:20240305231510-00'30'", "2024-03-05T23:15:10-00:30"}};
    for (const Case& c : cases) {
        MakerDriver d(dir.path());
        FMTLIBTime time{};
        time.time = 1709682310u;
        time.timezone = c.offset;
        DriverFile f;
        f.time = &time;
        const std::string file = write_and_read(d, f, dir);
        // Pins the start of the object as well as the dates: both date entries come first, and the
        // creator follows at once because no texts or custom entries were given.
        const std::string dict = std::string("1 0 obj\n<<\n/CreationDate (") + c.date +
                                 ")\n/ModDate (" + c.date + ")\n/Creator (driver)\n";
        EXPECT_NE(file.find(dict), std::string::npos) << file.substr(15, 120);
        EXPECT_NE(pdfinfo(dir).find(std::string("CreationDate:    ") + c.iso), std::string::npos)
            << pdfinfo(dir);
    }
}

// The letters D, e, p, t are 44, 65, 70, 74 in hexadecimal, and "Hi" is 0048 0069 behind the mark
// FEFF. pdfinfo must turn both back into readable text.
TEST(FmtLibPdfMakerInfo, CustomEntriesAreEscapedNamesWithHexadecimalValues) {
    TempDir dir;
    const FMTLIBPdfCustomMeta dept{"Dept", "Hi"};
    const void* one[] = {&dept, nullptr};
    MakerDriver d(dir.path());
    DriverFile f;
    f.custom = one;
    const std::string file = write_and_read(d, f, dir);
    EXPECT_NE(file.find("\n/#44#65#70#74 <FEFF00480069>\n"), std::string::npos);
    EXPECT_EQ(fmtlib_testing::check_pdf_file(dir.file("info.pdf")), "ok");
    EXPECT_NE(pdfinfo(dir).find("Dept:            Hi\n"), std::string::npos) << pdfinfo(dir);
}

TEST(FmtLibPdfMakerInfo, CustomEntryLimitsAndRefusals) {
    TempDir dir;
    std::vector<std::string> names;
    // The names are complete before c_str() is taken below; a later push_back could move the
    // strings and leave those pointers dangling. The same holds for entries and the addresses that
    // list takes.
    for (int i = 0; i < 101; ++i) names.push_back("Key" + std::to_string(i));
    std::vector<FMTLIBPdfCustomMeta> entries;
    for (const std::string& n : names) entries.push_back({n.c_str(), "v"});
    // Returns pointers to the first n entries followed by the null that ends a custom list.
    const auto list = [&](std::size_t n) {
        std::vector<const void*> l;
        for (std::size_t i = 0; i < n; ++i) l.push_back(&entries[i]);
        l.push_back(nullptr);
        return l;
    };
    const FMTLIBPdfCustomMeta same{"Key1", "w"};
    const FMTLIBPdfCustomMeta empty{"", "w"};
    const FMTLIBPdfCustomMeta null_value{"Key1", nullptr};
    std::vector<const void*> duplicate = list(3);
    // Inserted before the closing null, so the list reads Key0, Key1, Key2, Key1 and the clash is
    // between indexes 1 and 3.
    duplicate.insert(duplicate.end() - 1, &same);
    struct Case {
        std::vector<const void*> list;
        int result;
    };
    // 100 entries are the most accepted and 101 are refused. The remaining cases are a repeated
    // name, an empty name and a null value.
    const Case cases[] = {{list(100), 0},
                          {list(101), FMTLIB_PDF_ERR_DATA},
                          {duplicate, FMTLIB_PDF_ERR_DATA},
                          {{&empty, nullptr}, FMTLIB_PDF_ERR_DATA},
                          {{&null_value, nullptr}, FMTLIB_PDF_ERR_DATA}};
    for (const Case& c : cases) {
        MakerDriver d(dir.path());
        DriverFile f;
        f.custom = c.list.data();
        // Starting the file is enough here: the information object is already in the output, and
        // no page is written.
        EXPECT_EQ(d.start_file(f), c.result);
        if (c.result == 0) {
            const std::string file(d.output().begin(), d.output().end());
            // Key99 is the last of the 100 entries, so finding it shows that the list was written
            // to its end. The value "v" is 0076.
            EXPECT_NE(file.find("/#4b#65#79#39#39 <FEFF0076>\n"), std::string::npos);
        }
    }
}

// A creator of 255 characters passes and one of 256 does not. An empty title gives no entry,
// whereas the one starting with FF FE gives an entry with nothing but the mark.
TEST(FmtLibPdfMakerInfo, CreatorLengthAndTextConversionEdges) {
    TempDir dir;
    struct Case {
        std::string creator;
        const char* title;
        int32_t char_set;
        int result;
        const char* expect;  // null: no /Title entry
    };
    // Declared outside the table, since the case that uses it keeps just a pointer to its
    // characters.
    const std::string too_long(2050, 'x');
    const Case cases[] = {
        {std::string(255, 'c'), nullptr, 12, 0, nullptr},
        {std::string(256, 'c'), nullptr, 12, FMTLIB_PDF_ERR_DATA, nullptr},
        {"c", "", 12, 0, nullptr},
        {"c", "\xFF\xFE bad", 12, 0, "/Title (\xFE\xFF)\n"},
        {"c", "x", 5, FMTLIB_PDF_ERR_DATA, nullptr},
        {"c", too_long.c_str(), 12, FMTLIB_PDF_ERR_DATA, nullptr},
    };
    for (const Case& c : cases) {
        MakerDriver d(dir.path());
        DriverFile f;
        f.creator = c.creator;
        f.title = c.title;
        f.char_set = c.char_set;
        ASSERT_EQ(d.start_file(f), c.result) << c.creator.size();
        const std::string file(d.output().begin(), d.output().end());
        // A refused call has no dictionary to inspect, so its result code is the whole check.
        if (c.result != 0) continue;
        // Compares positions: a null expectation demands that no title is found, otherwise the
        // expected text has to begin where the first /Title entry does.
        EXPECT_EQ(file.find("/Title ("),
                  c.expect == nullptr ? std::string::npos : file.find(c.expect));
    }
}

}  // namespace
