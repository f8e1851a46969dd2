/*
 * Checks the multipart code on short literal bodies, first the raw spans, then header blocks, then
 * content looked up through MIMEParts, and last the splitting of a header value. Expected values
 * are written as text or bytes, so a wrong offset shows up as wrong content. The bodies given to
 * MIMEParts are named strings, because it keeps referring to their bytes after construction.
 */
#include "Listernak/Common/MacUtilities/MIMEParts.h"

#include <gtest/gtest.h>

#include <string>

#include "Listernak/Common/MacUtilities/Exceptions.h"

namespace {

using namespace MacUtilities;

// The result borrows the string's bytes. A temporary is fine only where the span is used up within
// the same statement, as with ExtractHeaderField, whose result owns its strings.
std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Comparing this text with the expected one tests offset and length together.
std::string Span(const std::string& body, const MIMEPartInfo& part) {
    return body.substr(static_cast<std::size_t>(part.offset),
                       static_cast<std::size_t>(part.length));
}

TEST(MIMEParts, PartsBetweenDelimiters) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> spans;
    } cases[] = {
        {"two parts",
         "--b\r\nA: 1\r\n\r\none\r\n--b\r\nA: 2\r\n\r\ntwo\r\n--b--",
         {"A: 1\r\n\r\none\r\n", "A: 2\r\n\r\ntwo\r\n"}},
        {"close delimiter and CR LF add no part",
         "--b\r\nA: 1\r\n\r\none\r\n--b--\r\n",
         {"A: 1\r\n\r\none\r\n"}},
        {"nothing after the close delimiter is read",
         "--b\r\nX\r\n--b--\r\n--b\r\nY\r\n--b--",
         {"X\r\n"}},
        {"a preamble is a part", "pre\r\n--b\r\nX\r\n--b--", {"pre\r\n", "X\r\n"}},
        {"extra dashes belong to the delimiter", "--b\r\nX\r\n----b--", {"X\r\n"}},
        {"a delimiter may start inside a line", "--b\r\nX--b\r\nY\r\n--b--", {"X", "Y\r\n"}},
        {"a body cut before its close delimiter loses its last part",
         "--b\r\nX\r\n--b\r\nY\r\n",
         {"X\r\n"}},
        {"another byte after the boundary stops the scan", "--b\r\nX\r\n--bz\r\nY\r\n--b--", {}},
        {"one dash is no delimiter", "--b\r\nX-b\r\n--b--", {"X-b\r\n"}},
        {"empty spans are no parts", "--b\r\n--b\r\nX\r\n--b--", {"X\r\n"}},
    };
    for (const Case& c : cases) {
        const auto parts = GetMIMEPartInfos(Bytes(c.body), "b");
        // A scan that finds no part still returns a list, so even the case that expects no spans
        // must pass this.
        ASSERT_TRUE(parts) << c.name;
        std::vector<std::string> spans;
        for (const auto& part : *parts) spans.push_back(Span(c.body, part));
        EXPECT_EQ(spans, c.spans) << c.name;
    }
    // Only the empty boundary makes the result itself absent here.
    EXPECT_FALSE(GetMIMEPartInfos(Bytes("--b\r\nX\r\n--b--"), ""));
}

TEST(MIMEParts, HeaderBlocks) {
    // One span with a padded value, a continuation line, and a stray CR and LF that are dropped
    // without ending a line.
    const std::string span =
        "Content-ID:   <id1>  \r\nContent-Type: a;\r\n b\r\nStray\rCR: x\n\r\n\r\nbody\r\n";
    const ExtractedHeader h = ExtractHeaderField(Bytes(span));
    ASSERT_TRUE(h.header);
    // The lower-case lookup also shows that the map ignores letter case.
    EXPECT_EQ(h.header->at("content-id"), "<id1>");
    EXPECT_EQ(h.header->at("Content-Type"), "a; b");  // continuation appended as it is
    EXPECT_EQ(h.header->at("StrayCR"), "x");
    EXPECT_EQ(span.substr(h.bodyStart), "body\r\n");

    // The same name twice, in any case, leaves the part without a header dictionary.
    EXPECT_FALSE(ExtractHeaderField(Bytes("A: 1\r\na: 2\r\n\r\n")).header);
    // Without the empty line the block runs to the end of the span.
    const std::string open = "A: 1\r\nB: 2";
    const ExtractedHeader noEnd = ExtractHeaderField(Bytes(open));
    // The content is then empty and starts at the end, here at 10.
    EXPECT_EQ(noEnd.bodyStart, open.size());
    EXPECT_EQ(noEnd.header->at("B"), "2");
    try {
        ExtractHeaderField(Bytes("A: caf\xc3\xa9\r\n\r\n"));
        // Reached only when nothing was thrown.
        FAIL() << "a header byte outside ASCII was taken";
    } catch (const ErrorCodeException& e) {
        EXPECT_EQ(e.GetErrorCode(), -108);
    }
}

TEST(MIMEParts, PartBodies) {
    // Four parts: one without an encoding, a binary one with its closing CR LF, a binary one whose
    // delimiter follows the text directly, and one with another encoding. The first spells its
    // field "Content-Id", so finding it depends on names matching in any case.
    const std::string body =
        "--b\r\nContent-Id: <id0>\r\n\r\n<x/>\r\n--b\r\nContent-ID: <id1>\r\n"
        "Content-Transfer-Encoding: binary\r\n\r\n\x01\x02\r\n--b\r\nContent-ID: <id2>\r\n"
        "Content-Transfer-Encoding: binary\r\n\r\nno line end--b\r\nContent-ID: <id3>\r\n"
        "Content-Transfer-Encoding: 8bit\r\n\r\nkept\r\n--b--";
    // Parsing strips the quotes from the start value but leaves the angle brackets, which must be
    // there to equal the Content-ID.
    MIMEParts parts(Bytes(body), ParseHeaderFieldValue("multipart/related; boundary=b; "
                                                       "start=\"<id0>\""));
    ASSERT_TRUE(parts.IsValid());
    // This part names no encoding, so the CR LF before the delimiter stays in the content.
    EXPECT_EQ(parts.CopySOAPMessage(), (std::vector<std::uint8_t>{'<', 'x', '/', '>', '\r', '\n'}));
    EXPECT_EQ(parts.CopyPartBody("<id1>"), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_FALSE(parts.CopyPartBody("<id2>"));  // binary without its CR LF
    EXPECT_EQ(parts.CopyPartBody("<id3>"),
              (std::vector<std::uint8_t>{'k', 'e', 'p', 't', '\r', '\n'}));
    EXPECT_FALSE(parts.CopyPartBody("id1"));  // exact comparison, brackets included
    EXPECT_FALSE(parts.CopyPartBody("<id9>"));

    // The parts are still found; only the name of the starting one is lacking.
    MIMEParts noStart(Bytes(body), ParseHeaderFieldValue("multipart/related; boundary=b"));
    EXPECT_FALSE(noStart.CopySOAPMessage());
    MIMEParts noBoundary(Bytes(body), ParseHeaderFieldValue("multipart/related"));
    EXPECT_FALSE(noBoundary.IsValid());
}

TEST(MIMEParts, HeaderValueElements) {
    // One value with semicolons inside and outside quotes, an empty element, a repeated name and
    // an element without "=".
    const auto e = ParseHeaderFieldValue(
        "Multipart/Related;boundary=\"uuid:1;2\";  start=\"<id0>\";;start-info=\"text/xml\";"
        "type=\"application/xop+xml\";start=second;flag;caf\xc3\xa9=1");
    // An element without "=" becomes a name with an empty value.
    EXPECT_EQ(e.at("Multipart/Related"), "");
    EXPECT_EQ(e.at("boundary"), "uuid:1;2");
    EXPECT_EQ(e.at("start"), "<id0>");  // the first value of a repeated name stays
    EXPECT_EQ(e.at("start-info"), "text/xml");
    EXPECT_EQ(e.at("type"), "application/xop+xml");
    EXPECT_EQ(e.at("flag"), "");
    // The accented letter is two bytes in UTF-8, and each becomes its own "?".
    EXPECT_EQ(e.at("caf??"), "1");
    EXPECT_FALSE(e.contains("Boundary"));  // names are case sensitive
    // A single quote is no pair, so it stays in the value.
    EXPECT_EQ(ParseHeaderFieldValue("a=\"").at("a"), "\"");
}

}  // namespace
