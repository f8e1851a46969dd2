// The invisible text layer and its fonts, through the writer's public calls and read back by
// poppler's pdftotext and by qpdf.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_pdf_call_driver.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"

namespace {

using fmtlib_testing::TempDir;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kWidth = 2480, kHeight = 3508, kDpi = 300;

// A word of a page's OCR text: its bytes in the file's character set, the Unicode text poppler
// should give back, and its rectangle in samples.
struct Word {
    // Kept apart from `unicode` because the byte count goes into the text file. Tests that do not
    // compare the extracted text leave `unicode` empty.
    std::string bytes;
    std::string unicode;
    // The origin is the top left corner. An end_x and end_y of 0 stand for a word without a known
    // extent, for which the scaling is not checked.
    int32_t x, y, end_x, end_y;
};

struct OcrPage {
    std::string header;  // the file's parameter lines
    std::vector<Word> words;
    // A nonzero value selects OCR file mode in write_document(), whatever text_lang holds.
    uint32_t lang = 0;       // OCR file mode: the OCR language
    uint32_t text_lang = 0;  // text-interface mode: the text facility's language
};

// Renders a page as its header, one C line and one W line a word. The bottom edge is written
// twice, as the end of the rectangle and as the value after it, and the byte count precedes the
// text. "Ab" at 100,200 to 300,260 gives W;100,200,300,260,260,2,Ab.
std::string navo(const OcrPage& page) {
    std::string text = page.header + "C;1\n";
    for (const Word& w : page.words) {
        text += "W;" + std::to_string(w.x) + "," + std::to_string(w.y) + "," +
                std::to_string(w.end_x) + "," + std::to_string(w.end_y) + "," +
                std::to_string(w.end_y) + "," + std::to_string(w.bytes.size()) + "," + w.bytes +
                "\n";
    }
    return text;
}

// A document of one white A4 page a case, each with its text layer; the bytes of the file.
Bytes write_document(const TempDir& dir, const std::vector<OcrPage>& pages) {
    // Declared before the driver, whose callback appends to it by reference, so it outlives the
    // driver.
    Bytes out;
    // One image serves all the pages; the 8 bits and single channel set below have to agree with
    // this gray JPEG.
    const Bytes jpeg = fmtlib_testing::gray_jpeg(dir.path(), kWidth, kHeight, false);
    fmtlib_testing::PdfCallDriver d(
        dir.path(), [&](const uint8_t* b, uint32_t n) { out.insert(out.end(), b, b + n); });
    EXPECT_EQ(d.start_file("ocr"), 0u);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const OcrPage& p = pages[i];
        // The page parameter keeps only a pointer to this name, so the string has to live until
        // add_page() has returned.
        const std::string file = dir.file("page" + std::to_string(i) + ".navo");
        const std::string text = navo(p);
        fmtlib_testing::write_file(file, Bytes(text.begin(), text.end()));
        FMTLIBPdfPageParam page{};
        page.width = kWidth;
        page.height = kHeight;
        page.channels = 1;
        page.bits = 8;
        page.color = 1;
        page.comp = 7;
        page.x_resolution = page.y_resolution = kDpi;
        // Only one of the two modes is set up for a page. The fields of the other stay zero from
        // the initialisation of `page`.
        if (p.lang != 0) {
            page.ocr = 1;
            page.ocr_file = file.c_str();
            page.ocr_lang = p.lang;
        } else {
            page.text_flags = 0x10;
            page.text_lang = p.text_lang;
            page.text_file = file.c_str();
        }
        const uint32_t r = d.add_page(page, jpeg, 0, [&] {
            // The text facility is begun from within the page call, and only for pages that name a
            // text language; an OCR file page leaves the callback without effect.
            if (p.text_lang != 0) {
                EXPECT_EQ(FmtLibPdfBeginText(0, d.handle()), 0u);
            }
        });
        EXPECT_EQ(r, 0u) << std::hex << r;
        // The removal is expected in OCR file mode only; nothing is claimed here about the file of
        // a text-interface page.
        if (p.lang != 0) {
            EXPECT_NE(access(file.c_str(), F_OK), 0) << "the OCR file is removed once written";
        }
    }
    EXPECT_EQ(d.end_file(), 0u);
    return out;
}

// Returns the path even if the check fails, so a test goes on and reports its own mismatches as
// well. The name is fixed: a second document saved in the same directory replaces the first.
std::string check_and_save(const TempDir& dir, const Bytes& file) {
    const std::string path = dir.file("doc.pdf");
    fmtlib_testing::write_file(path, file);
    EXPECT_EQ(fmtlib_testing::check_pdf_file(path), "ok");
    return path;
}

struct Box {
    // In points with y growing downwards from the top of the page, the same direction as the
    // samples in Word, so the two compare without flipping.
    double x_min, y_min, x_max, y_max;
    std::string text;
};

// Lists the words of one page, counted from 1, in the order pdftotext prints them. Giving the same
// number as first and last page keeps the words of other pages out. If the command yields no word
// elements the result is empty, which callers notice by the count.
std::vector<Box> words_of(const std::string& pdf, int page) {
    const std::string page_arg = " -f " + std::to_string(page) + " -l " + std::to_string(page);
    const std::string xml =
        fmtlib_testing::run_command("pdftotext -bbox" + page_arg + " " + pdf + " -");
    std::vector<Box> boxes;
    const std::regex word(
        R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), word); it != std::sregex_iterator();
         ++it) {
        boxes.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                         std::stod((*it)[4]), (*it)[5]});
    }
    return boxes;
}

// At 300 dpi a sample is 0.24 points, so x = 200 becomes 48.
double pt(int32_t samples) { return samples * 72.0 / kDpi; }

const std::string kSjisHeader = "V;1,0\nR;0\nS;0\nL;SJIS,JA\nF;1,40,0,0,0,\"MM\"\n";

// Each document is written once and read back page by page, matching words by position. The first
// puts three single-byte code pages and Shift-JIS in one file; the second is a text-interface page
// whose bytes are the UTF-8 form of the expected characters.
TEST(FmtLibPdfOcrText, WordsComeBackWithTheirBoxes) {
    // One document per Japanese class; a file with both is checked on its own below.
    const std::vector<OcrPage> documents[] = {
        {{"V;1,0\nR;0\nS;0\nL;CP1252,EN\nF;1,40,0,0,0,\"H\"\n",
          {{"Caf\xe9", "Café", 200, 300, 500, 360}, {"na\xefve", "naïve", 600, 300, 900, 360}},
          1},
         {"V;1,0\nR;0\nS;0\nL;CP1251,RU\nF;1,40,0,0,0,\"H\"\n",
          {{"\xcf\xf0\xe8\xe2\xe5\xf2", "Привет", 200, 500, 700, 560}},
          0x200},
         {"V;1,0\nR;0\nS;0\nL;CP1250,PL\nF;1,40,0,0,0,\"H\"\n",
          {{"\xa3\xf3\x64\x9f", "Łódź", 300, 700, 700, 760}},
          0x100},
         {kSjisHeader, {{"\x93\xfa\x96\x7b\x8c\xea", "日本語", 400, 900, 800, 960}}, 0x800000}},
        {{"V;1,0\nR;0\nS;0\nL;UCS2,JA\nF;1,40,0,0,0,\"MM\"\n",
          {{"\xe6\x96\x87\xe5\xad\x97", "文字", 500, 1100, 0, 0}},
          0,
          0x800000}}};
    for (const std::vector<OcrPage>& pages : documents) {
        TempDir dir;
        const std::string pdf = check_and_save(dir, write_document(dir, pages));
        for (std::size_t i = 0; i < pages.size(); ++i) {
            SCOPED_TRACE(i);
            // The loop counts pages from 0, pdftotext from 1.
            const std::vector<Box> boxes = words_of(pdf, static_cast<int>(i) + 1);
            std::string found;
            for (const Box& b : boxes) found += b.text + " ";
            // Has to stop the test rather than just record a failure, because the loop below
            // indexes the page's words by the number of boxes found.
            ASSERT_EQ(boxes.size(), pages[i].words.size()) << found;
            for (std::size_t k = 0; k < boxes.size(); ++k) {
                const Word& w = pages[i].words[k];
                const Box& b = boxes[k];
                EXPECT_EQ(b.text, w.unicode);
                EXPECT_NEAR(b.x_min, pt(w.x), 0.5);
                // The UCS-2 word has no end, so only its start is compared.
                if (w.end_x != 0) {
                    EXPECT_NEAR(b.x_max, pt(w.end_x), 1.0) << "scaled to end where the record ends";
                }
                // The baseline (the record's bottom) lies inside the word's box.
                const double baseline = pt(w.end_y != 0 ? w.end_y : w.y);
                // With y growing downwards, y_min is the top of the box and must lie above the
                // baseline. The lower edge may end up to one point short of it.
                EXPECT_LT(b.y_min, baseline);
                EXPECT_GT(b.y_max, baseline - 1.0);
            }
        }
    }
}

// The text layer's content stream of a document's only page.
std::string layer_of(const Bytes& file) {
    const std::string s(file.begin(), file.end());
    const std::size_t bt = s.find("BT\n");
    const std::size_t start = s.rfind("stream\n", bt);
    const std::size_t end = s.find("\nendstream", bt);
    return bt == std::string::npos ? "" : s.substr(start + 7, end - start - 7);
}

// Compares whole content streams byte by byte, so operator order and number formats count too. In
// the first case "Ab" is 667 + 556 = 1223 units wide in Helvetica, 48.92 points at size 40. The
// rectangle has 200 samples or 48 points, and 48 / 48.92 gives the 0.98. The baseline is 841.92 -
// 260 * 0.24 = 779.52. Mode 3 Tr makes the text invisible.
TEST(FmtLibPdfOcrText, LayerLinesOfTheWorkedExamples) {
    struct Case {
        const char* name;
        OcrPage page;
        const char* layer;
    };
    // Under rotation 90 the cm operator turns the axes, so the baseline is taken from the page
    // width: 595.2 - 62.4 = 532.80. "(x)" is 1166 units or 46.64 points wide, giving 48 / 46.64 =
    // 1.03, and its parentheses are escaped in the string. The vertical case scales in y instead:
    // three characters of 12 points need 36, the rectangle is 150 samples or 36 points high, hence
    // 1.00. It starts at the top edge, 841.92 - 48 = 793.92.
    const Case cases[] = {
        {"CP1252 at rotation 0",
         {"V;1,0\nR;0\nS;0\nL;CP1252,EN\nF;1,40,0,0,0,\"H\"\n",
          {{"Ab", "Ab", 100, 200, 300, 260}},
          1},
         "BT\n/F12 1 Tf\n3 Tr\n/F12 40 Tf\n0.98 0 0 1 24.00 779.52 Tm\n(Ab) Tj\nET\n"},
        {"rotation 90",
         {"V;1,0\nR;90\nS;0\nL;CP1252,EN\nF;1,40,0,0,0,\"H\"\n",
          {{"(x)", "(x)", 100, 200, 300, 260}},
          1},
         "q\n0.00 1.00 -1.00 0.00 595.20 0.00 cm\nBT\n/F12 1 Tf\n3 Tr\n/F12 40 Tf\n"
         "1.03 0 0 1 24.00 532.80 Tm\n(\\(x\\)) Tj\nET\nQ\n"},
        {"vertical Shift-JIS, 3 characters at 12 points",
         {"V;1,0\nR;0\nS;0\nL;SJIS,JA\nF;1,12,0,0,1,\"MM\"\n",
          {{"\x93\xfa\x96\x7b\x8c\xea", "", 100, 200, 150, 350}},
          0x800000},
         "BT\n/F15 1 Tf\n3 Tr\n/F16 12 Tf\n1 0 0 1.00 84.00 793.92 Tm\n(\x93\xfa\x96\x7b\x8c\xea) "
         "Tj\nET\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const Bytes file = write_document(dir, {c.page});
        check_and_save(dir, file);
        EXPECT_EQ(layer_of(file), c.layer);
        const std::string s(file.begin(), file.end());
        EXPECT_NE(s.find("/ProcSet [ /PDF /ImageB /Text ]"), std::string::npos);
        // The resource name carries the object number, F12 being object 12. The Shift-JIS case
        // uses other fonts and is left out here.
        if (c.page.lang == 1) {
            EXPECT_NE(s.find("/Font << /F12 12 0 R >>"), std::string::npos);
        }
    }
    // Width of the vertical string: 1000 per character at 12 points.
    EXPECT_DOUBLE_EQ(
        FmtLibPdfMakerCalStrWidth(
            7, 0x10000, reinterpret_cast<const uint8_t*>("\x93\xfa\x96\x7b\x8c\xea"), 6, 1) *
            12 / 1000,
        36.0);
    // Mixed text: the two-byte character counts 1000 and the single byte 500.
    EXPECT_DOUBLE_EQ(FmtLibPdfMakerCalStrWidth(
                         7, 0x10000, reinterpret_cast<const uint8_t*>("\x93\xfa\x41"), 3, 0),
                     1500.0);
    // The space adds 278 and the A 667, so the total of 1445 shows that the unknown character
    // neither stops the sum nor counts as zero.
    EXPECT_DOUBLE_EQ(
        FmtLibPdfMakerCalStrWidth(7, 4, reinterpret_cast<const uint8_t*>("\x01 A"), 3, 0),
        500.0 + 278 + 667)
        << "a character without a glyph counts 500";
    // For this class no width is known, and the result is 0 rather than an estimate.
    EXPECT_EQ(FmtLibPdfMakerCalStrWidth(7, 0x100000, reinterpret_cast<const uint8_t*>("ab"), 2, 0),
              0.0);
    // The same byte 0xA1 is a lead byte in one class and not in another, and a zero after it means
    // there is no second byte. In Shift-JIS 0xA1 is a single-byte character.
    EXPECT_EQ(FmtLibPdfMakerIsTwoByteLead(0x80000, 0xA1, 0x41), 1);
    EXPECT_EQ(FmtLibPdfMakerIsTwoByteLead(0x80000, 0xA1, 0), 0);
    EXPECT_EQ(FmtLibPdfMakerIsTwoByteLead(0x10000, 0xA1, 0x41), 0);
}

// The objects of a document, by number.
std::string object(const std::string& pdf, int number) {
    // The error output is joined to the result so that a message from qpdf shows up in the failure
    // text.
    return fmtlib_testing::run_command("qpdf --show-object=" + std::to_string(number) + " " + pdf +
                                       " 2>&1");
}

// Checks which font objects a file ends up with. The first document pairs CP1250 with Shift-JIS,
// the second holds UCS-2 alone. Fonts that no page used must not be written, and the horizontal
// and vertical fonts of a pair share their descendant.
TEST(FmtLibPdfOcrText, FontObjectsAtFileEnd) {
    TempDir dir;
    const OcrPage cp1250{"V;1,0\nR;0\nS;0\nL;CP1250,PL\nF;1,40,0,0,0,\"H\"\n",
                         {{"ab", "ab", 100, 100, 200, 160}},
                         0x100};
    const OcrPage sjis{kSjisHeader, {{"\x93\xfa", "", 100, 100, 200, 160}}, 0x800000};
    const OcrPage ucs2{"V;1,0\nR;0\nS;0\nL;UCS2,JA\nF;1,40,0,0,0,\"MG\"\n",
                       {{"ab", "ab", 100, 100, 0, 0}},
                       0,
                       0x800000};
    {
        const std::string pdf = check_and_save(dir, write_document(dir, {cp1250, sjis}));
        const std::string f10 = object(pdf, 10);
        // In a Differences array a number sets the code and the names after it take consecutive
        // codes: /notequal is 16, /lessequal 17, and /Tcaron follows /Sacute as 141. Code 142 is
        // not listed, so 143 has to be stated before /Zacute.
        EXPECT_NE(f10.find("/BaseFont /Helvetica"), std::string::npos) << f10;
        EXPECT_NE(f10.find("/Differences [ 16 /notequal /lessequal /greaterequal 140 /Sacute "
                           "/Tcaron 143 /Zacute"),
                  std::string::npos)
            << f10;
        EXPECT_NE(f10.find("/FirstChar 16"), std::string::npos);
        std::smatch cmap;
        // The number of the ToUnicode stream is read from the font, not assumed, and a missing one
        // ends the test because the next command needs it.
        ASSERT_TRUE(std::regex_search(f10, cmap, std::regex(R"(/ToUnicode (\d+) 0 R)")));
        const std::string stream = fmtlib_testing::run_command(
            "qpdf --show-object=" + std::string(cmap[1]) + " --filtered-stream-data " + pdf);
        // Must agree with the Differences above: code 0x10 is 16, /notequal, and maps to U+2260.
        EXPECT_NE(stream.find("  102 beginbfrange\n    <00> <0F> <0000>\n    <10> <10> <2260>\n"),
                  std::string::npos)
            << stream;
        // Numbers that belong to fonts this document does not use; none of them may appear as a
        // font object.
        for (int n : {11, 12, 13, 14, 17, 23})
            EXPECT_EQ(object(pdf, n).find("/Type /Font"), std::string::npos) << n;
        const std::string f15 = object(pdf, 15), f16 = object(pdf, 16);
        EXPECT_NE(f15.find("/Encoding /90ms-RKSJ-H"), std::string::npos) << f15;
        EXPECT_NE(f16.find("/Encoding /90ms-RKSJ-V"), std::string::npos) << f16;
        const std::regex descendant(R"(/DescendantFonts \[ (\d+) 0 R \])");
        std::smatch m15, m16;
        ASSERT_TRUE(std::regex_search(f15, m15, descendant));
        ASSERT_TRUE(std::regex_search(f16, m16, descendant));
        EXPECT_EQ(m15[1], m16[1]) << "one CIDFont for the pair";
        const std::string cid = object(pdf, std::stoi(m15[1]));
        EXPECT_NE(cid.find("/Ordering (Japan1)"), std::string::npos) << cid;
        // The entries are triples of first CID, last CID and width: CIDs 231 to 324 and CID 631
        // are 500 wide.
        EXPECT_NE(cid.find("/W [ 231 324 500 631 631 500 ]"), std::string::npos) << cid;
        // The descriptor is expected in the object directly after its CIDFont.
        const std::string descriptor = object(pdf, std::stoi(m15[1]) + 1);
        EXPECT_NE(descriptor.find("/FontBBox [ 0 -137 1000 859 ]"), std::string::npos)
            << descriptor;
        EXPECT_NE(descriptor.find("/XHeight 450"), std::string::npos) << descriptor;
    }
    TempDir other;
    const Bytes file = write_document(other, {ucs2});
    const std::string pdf = check_and_save(other, file);
    // A UCS-2 file gets both pairs, 15 and 16 as well as 23 and 24, although the page's text is
    // set with the second one only.
    for (int n : {15, 16, 23, 24})
        EXPECT_NE(object(pdf, n).find("/Subtype /Type0"), std::string::npos) << n;
    EXPECT_NE(object(pdf, 23).find("/BaseFont /MS-Gothic"), std::string::npos);
    const std::string s(file.begin(), file.end());
    EXPECT_NE(s.find("/Font << /F15 15 0 R /F16 16 0 R /F23 23 0 R /F24 24 0 R >>"),
              std::string::npos);
    // The explicit length is needed because the string holds zero bytes, the high halves of the
    // UCS-2 units, at which a plain literal would end. It has to be counted again when the text
    // changes.
    const std::string unscaled("0 Tr\n/F23 40 Tf\n1 0 0 1 24.00 808.32 Tm\n(\0a\0b) Tj\n", 45);
    EXPECT_NE(layer_of(file).find(unscaled), std::string::npos)
        << layer_of(file)
        << "the Gothic face picks the second pair; text-interface strings are visible and not "
           "scaled";
}

// Shift-JIS and UCS-2 Japanese in one file, in either order: each page reads its own fonts (the
// last page those written with the page before) and no object number is defined twice. Files with
// one of them keep the reserved numbers (above).
TEST(FmtLibPdfOcrText, BothJapaneseClassesGetTheirOwnFonts) {
    const OcrPage sjis{kSjisHeader, {{"\x93\xfa", "", 100, 100, 200, 160}}, 0x800000};
    const OcrPage ucs2{"V;1,0\nR;0\nS;0\nL;UCS2,JA\nF;1,40,0,0,0,\"MG\"\n",
                       {{"ab", "ab", 100, 100, 0, 0}},
                       0,
                       0x800000};
    const char* const kSjisFonts[] = {"90ms-RKSJ-H", "90ms-RKSJ-V"};
    const char* const kUcs2Fonts[] = {"MS-Gothic", "UniJIS-UCS2-H", "UniJIS-UCS2-V"};
    // Three pages, one of the first class and two of the other, so the last page repeats a class
    // whose fonts already exist.
    for (const bool sjisFirst : {true, false}) {
        SCOPED_TRACE(sjisFirst ? "Shift-JIS page first" : "UCS-2 page first");
        TempDir dir;
        const Bytes file = write_document(dir, sjisFirst ? std::vector<OcrPage>{sjis, ucs2, ucs2}
                                                         : std::vector<OcrPage>{ucs2, sjis, sjis});
        const std::string pdf = check_and_save(dir, file);
        const std::string s(file.begin(), file.end());
        std::map<std::string, int> defined;
        const std::regex start(R"((?:^|\n)(\d+) 0 obj\n)");
        for (auto it = std::sregex_iterator(s.begin(), s.end(), start);
             it != std::sregex_iterator(); ++it) {
            // Counts the headers of each object number as they are met; a second header brings the
            // count to 2 and fails.
            EXPECT_EQ(++defined[(*it)[1]], 1) << "object " << (*it)[1] << " defined twice";
        }
        for (int page = 1; page <= 3; ++page) {
            SCOPED_TRACE("page " + std::to_string(page));
            const std::string fonts =
                fmtlib_testing::run_command("pdffonts -f " + std::to_string(page) + " -l " +
                                            std::to_string(page) + " " + pdf + " 2>&1");
            // True on page 1 when Shift-JIS comes first, and on pages 2 and 3 when it comes
            // second. With sjisFirst false, page 2 gives false == false, which is true.
            const bool isSjis = (page == 1) == sjisFirst;
            // Checked in both directions: a page must list the fonts of its own class and none of
            // the other's.
            for (const char* name : kSjisFonts)
                EXPECT_EQ(fonts.find(name) != std::string::npos, isSjis) << fonts;
            for (const char* name : kUcs2Fonts) {
                EXPECT_EQ(fonts.find(name) != std::string::npos, !isSjis) << fonts;
            }
        }
    }
}

// Each case has one fault in its text file, and the page call has to report it. The first gives
// CP1251 text to language 1, which the tests above use with CP1252. Starting the file must
// succeed, so the failure can only come from the page.
TEST(FmtLibPdfOcrText, TextLayerRefusals) {
    struct Case {
        const char* name;
        OcrPage page;
    };
    const Case cases[] = {
        {"character set of another class",
         {"V;1,0\nR;0\nS;0\nL;CP1251,RU\nF;1,40,0,0,0,\"H\"\n", {{"ab", "", 1, 1, 9, 9}}, 1}},
        {"UCS-2 text in OCR file mode has no width",
         {"V;1,0\nR;0\nS;0\nL;UCS2,JA\nF;1,40,0,0,0,\"MM\"\n", {{"ab", "", 1, 1, 9, 9}}, 0x800000}},
        {"rotation 45",
         {"V;1,0\nR;45\nS;0\nL;CP1252,EN\nF;1,40,0,0,0,\"H\"\n", {{"ab", "", 1, 1, 9, 9}}, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = dir.file("page.navo");
        const std::string text = navo(c.page);
        fmtlib_testing::write_file(file, Bytes(text.begin(), text.end()));
        // The output is discarded, as only the return code matters here.
        fmtlib_testing::PdfCallDriver d(dir.path(), [](const uint8_t*, uint32_t) {});
        ASSERT_EQ(d.start_file("refused"), 0u);
        FMTLIBPdfPageParam page{};
        page.width = page.height = 100;
        page.channels = page.bits = 1;
        page.comp = 4;
        page.x_resolution = page.y_resolution = 100;
        page.ocr = 1;
        page.ocr_file = file.c_str();
        page.ocr_lang = c.page.lang;
        const Bytes mmr(20, 0);
        // Error codes of the page call start at 0x10000000, so the test accepts any refusal
        // without fixing which one.
        EXPECT_GE(d.add_page(page, mmr), 0x10000000u);
    }
}

}  // namespace
