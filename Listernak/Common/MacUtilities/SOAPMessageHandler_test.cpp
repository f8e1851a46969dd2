/*
 * Checks the exact bytes of a request built by SOAPMessageHandlerEx, and what SetParameters
 * refuses. The tests mostly call SetParameters, then Serialize, and compare the body with
 * Document, Attachments and GetBoundary of the same handler, so a freshly drawn boundary need not
 * be known beforehand. One test does need known boundaries and puts its own source into
 * CFUUIDFactory, which the fixture takes out again after each test.
 */
#include "Listernak/Common/MacUtilities/SOAPMessageHandler.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "Listernak/Common/MacUtilities/CFUUIDFactory.h"
#include "Listernak/Common/MacUtilities/XMLTree.h"

namespace {

using namespace MacUtilities;

// Built from iterators, so zero bytes are kept and binary parts compare in full.
std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Moves on by one character after a hit, so overlapping hits count too.
int Occurrences(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (auto at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + 1))
        ++n;
    return n;
}

std::array<std::uint8_t, 16> Uuid(std::uint8_t fill) {
    std::array<std::uint8_t, 16> bytes;
    bytes.fill(fill);
    return bytes;
}

class SOAPMessageHandlerTest : public ::testing::Test {
protected:
    // Runs even after a failed assertion, which matters because an installed source refers to
    // locals of its test that are gone by the next one.
    void TearDown() override { CFUUIDFactory::SetSourceForTesting({}); }
};

TEST_F(SOAPMessageHandlerTest, OneAttachmentMakesTheXOPPackage) {
    // Starts with a zero byte, so a part cut at the first zero would show in the comparison of the
    // whole body.
    const std::vector<std::uint8_t> block = {0x00, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    SOAPMessageHandlerEx handler("urn:test:ns");
    ASSERT_TRUE(handler.SetParameters("AioCmdBin", {{"Data", block}}, {"Data"}));
    const std::string body = Text(handler.Serialize());
    // Read after Serialize, which sets it; a further Serialize would change the text behind this
    // reference.
    const std::string& b = handler.GetBoundary();
    ASSERT_EQ(b.size(), 41u);
    EXPECT_EQ(b.substr(0, 5), "uuid:");
    EXPECT_EQ(b.find_first_of("ABCDEF"), std::string::npos);  // lower-case hexadecimal
    // One before the document, one before the attachment and one in the closing delimiter.
    EXPECT_EQ(Occurrences(body, b), 3);

    const std::string document = Text(handler.Document());
    const std::string head = "--" + b +
                             "\r\nContent-ID: <id0>\r\nContent-Transfer-Encoding: 8bit\r\n"
                             "Content-Type: application/xop+xml;charset=utf-8;type=\"text/xml\""
                             "\r\n\r\n";
    const std::string attachment = "\r\n--" + b +
                                   "\r\nContent-ID: <id1>\r\nContent-Transfer-Encoding: binary\r\n"
                                   "Content-Type: application/octet-stream\r\n\r\n" +
                                   Text(block) + "\r\n--" + b + "--\r\n";
    EXPECT_EQ(body, head + document + attachment);

    // The fixed prologue, then the writer's body element at once.
    EXPECT_EQ(document.rfind(
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n  <SOAP-ENV:Envelope\r\n"
                  "    xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\"\r\n"
                  "    xmlns:SOAP-ENC=\"http://www.w3.org/2003/05/soap-encoding\"\r\n"
                  "    xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\r\n"
                  "    xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\r\n      <SOAP-ENV:Body>",
                  0),
              0u);
    // The parameter name stands in both tags, and cid:id1 points at the part whose Content-ID is
    // id1.
    EXPECT_NE(document.find("<AioCmdBin xmlns=\"urn:test:ns\"><Data xmime4:contentType="
                            "\"application/octet-stream\" xmlns:xmime4=\"http://www.w3.org/2004/"
                            "11/xmlmime\"><xop:Include href=\"cid:id1\" xmlns:xop=\"http://www.w3."
                            "org/2004/08/xop/include\"/></Data></AioCmdBin>"),
              std::string::npos)
        << document;
    EXPECT_TRUE(XMLTreeCreateFromData(handler.Document()).has_value());
}

TEST_F(SOAPMessageHandlerTest, BoundaryFoundInThePackageIsChosenAgain) {
    // The first UUID's boundary text occurs in the attachment.
    const std::string taken = "uuid:11111111-1111-1111-1111-111111111111";
    // Serialize draws 0x11 twice and rejects it each time, since that text is the attachment
    // itself, then takes 0xab.
    std::deque<std::array<std::uint8_t, 16>> uuids = {Uuid(0x11), Uuid(0x11), Uuid(0xab)};
    CFUUIDFactory::SetSourceForTesting([&] {
        auto next = uuids.front();
        uuids.pop_front();
        return next;
    });
    SOAPMessageHandlerEx handler("urn:test:ns");
    ASSERT_TRUE(
        handler.SetParameters("AioCmdBin", {{"Data", {taken.begin(), taken.end()}}}, {"Data"}));
    const std::string body = Text(handler.Serialize());
    EXPECT_EQ(handler.GetBoundary(), "uuid:abababab-abab-abab-abab-abababababab");
    EXPECT_EQ(Occurrences(body, handler.GetBoundary()), 3);
    // All three UUIDs were used and no fourth was asked for; front() on an empty deque would be
    // undefined.
    EXPECT_TRUE(uuids.empty());
}

TEST_F(SOAPMessageHandlerTest, TheNthAttachmentIsPartIdN) {
    SOAPMessageHandlerEx handler("urn:test:ns");
    // The map is sorted with A first, so listing B before A shows that the document and the part
    // numbers follow `order`.
    ASSERT_TRUE(handler.SetParameters("M", {{"A", {1}}, {"B", {2}}}, {"B", "A"}));
    const std::string document = Text(handler.Document());
    EXPECT_LT(document.find("<B "), document.find("<A "));
    EXPECT_NE(document.find("<B xmime4"), std::string::npos);
    EXPECT_LT(document.find("cid:id1"), document.find("cid:id2"));
    ASSERT_EQ(handler.Attachments().size(), 2u);
    EXPECT_EQ(handler.Attachments()[0], std::vector<std::uint8_t>{2});
    const std::string body = Text(handler.Serialize());
    // Part id2 holds the single byte of A, followed straight by the next delimiter.
    EXPECT_NE(body.find("Content-ID: <id2>\r\nContent-Transfer-Encoding: binary\r\n"
                        "Content-Type: application/octet-stream\r\n\r\n\x01\r\n--"),
              std::string::npos);
    // One for the document, one for each of the two attachments and one to close.
    EXPECT_EQ(Occurrences(body, handler.GetBoundary()), 4);
}

TEST_F(SOAPMessageHandlerTest, InlineFormAndRefusals) {
    SOAPMessageHandlerEx inlined("urn:test:ns", false);
    ASSERT_TRUE(
        inlined.SetParameters("M", {{"Data", std::vector<std::uint8_t>(60, 'x')}}, {"Data"}));
    EXPECT_TRUE(inlined.Attachments().empty());
    const std::string document = Text(inlined.Document());
    // Three "x" bytes, 0x78 each, encode to eHh4.
    EXPECT_NE(document.find("<Data xmime4:contentType=\"application/octet-stream\" xmlns:xmime4="
                            "\"http://www.w3.org/2004/11/xmlmime\"><base64>eHh4"),
              std::string::npos);
    // 60 bytes are 80 characters: a line of 64, then 16, each with its line break.
    const auto open = document.find("<base64>") + 8;
    const auto close = document.find("</base64>");
    const std::string encoded = document.substr(open, close - open);
    EXPECT_EQ(encoded.size(), 82u);
    EXPECT_EQ(encoded[64], '\n');
    EXPECT_EQ(encoded.back(), '\n');
    // Without attachments the body is the document.
    EXPECT_EQ(inlined.Serialize(), inlined.Document());

    // The namespace stays one attribute value whatever it holds.
    SOAPMessageHandlerEx quoted("urn:\"><evil/>");
    ASSERT_TRUE(quoted.SetParameters("M", {{"Data", {1}}}, {"Data"}));
    EXPECT_NE(Text(quoted.Document()).find("xmlns=\"urn:&quot;&gt;&lt;evil/&gt;\""),
              std::string::npos);
    // Parsing shows that the escaped namespace leaves the document well-formed.
    EXPECT_TRUE(XMLTreeCreateFromData(quoted.Document()).has_value());

    SOAPMessageHandler plain("urn:test:ns", false);
    EXPECT_FALSE(plain.SetParameters("M", {{"Data", {1}}}, {"Data"}));  // no form for bytes
    SOAPMessageHandlerEx handler("urn:test:ns");
    // The value is given, but under a name that `order` does not ask for, so the lookup fails.
    EXPECT_FALSE(handler.SetParameters("M", {{"Data", {1}}}, {"Other"}));
    EXPECT_FALSE(handler.SetParameters("a b", {{"Data", {1}}}, {"Data"}));
    // The lookup would succeed here, so it is the name check that refuses.
    EXPECT_FALSE(handler.SetParameters("M", {{"<x", {1}}}, {"<x"}));
}

}  // namespace
