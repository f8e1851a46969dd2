/*
 * Builds HTTP replies by hand, runs them through SOAPResponseHandler and checks what comes out.
 * Reply and XOPReply make the message, Parse gives it to a fresh handler, and Find or BytesAt
 * reads a value back. A reply can end in a dictionary with data or fault keys, in an empty
 * optional, or in an ErrorCodeException when its document cannot be parsed. The documents are
 * joined from shared string pieces, so a test mostly writes only what stands inside the body.
 */
#include "Listernak/Common/MacUtilities/SOAPResponseHandler.h"

#include <gtest/gtest.h>

#include <string>

#include "Listernak/Common/MacUtilities/Exceptions.h"
#include "Listernak/Common/MacUtilities/XMLTree.h"

namespace {

using namespace MacUtilities;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kNS = "urn:m";
constexpr const char* kEnvelope = "http://www.w3.org/2003/05/soap-envelope";

// Leaves Envelope and Body open, so whatever follows has to be closed by kClose. The prefix s
// bound here also serves the fault fragments, which do not declare it themselves.
const std::string kOpen =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><s:Envelope xmlns:s=\"http://www.w3.org/2003/05/"
    "soap-envelope\"><s:Body>";
const std::string kClose = "</s:Body></s:Envelope>";
// cid:id1 names the attachment that XOPReply sends as <id1>; the href goes without the angle
// brackets of the part's header.
const std::string kInclude =
    "<xop:Include href=\"cid:id1\" xmlns:xop=\"http://www.w3.org/2004/08/xop/include\"/>";

// An empty contentType leaves the header out instead of sending an empty one, which is how a reply
// without any content type is tested.
HTTPReplyMessage Reply(int status, const std::string& contentType, const std::string& body) {
    HTTPReplyMessage reply;
    reply.header.statusCode = status;
    if (!contentType.empty()) reply.header.headers.emplace_back("content-type", contentType);
    reply.body.assign(body.begin(), body.end());
    return reply;
}

// A multipart/related reply: the document as part <id0>, the bytes as part <id1>.
HTTPReplyMessage XOPReply(const std::string& document, const std::string& attachment,
                          int status = 200, const std::string& idHeader = "Content-ID",
                          const std::string& media = "multipart/related") {
    // The CR LF before a boundary belongs to the delimiter, not to the part. An attachment of 00
    // 12 0D 0A is therefore followed by a second CR LF, and exactly its own four bytes must come
    // back.
    const std::string body =
        "--MB\r\nContent-ID: <id0>\r\nContent-Type: application/xop+xml\r\n"
        "\r\n" +
        document + "\r\n--MB\r\n" + idHeader +
        ": <id1>\r\nContent-Transfer-Encoding: binary\r\n\r\n" + attachment + "\r\n--MB--\r\n";
    return Reply(status, media + "; boundary=\"MB\"; start=\"<id0>\"; type=\"application/xop+xml\"",
                 body);
}

// A new handler for each call, so nothing can pass from one case to the next.
std::optional<SOAPReplyDictionary> Parse(const HTTPReplyMessage& reply) {
    return SOAPResponseHandler(kNS).CopyReplyDictionary(reply);
}

// Null both when the key is missing and when its value is held as another type than bytes.
const Bytes* BytesAt(const SOAPReplyDictionary& d, const std::string& key) {
    const SOAPValue* v = d.Find(key);
    return v == nullptr ? nullptr : std::get_if<Bytes>(v);
}

Bytes B(const std::string& text) { return {text.begin(), text.end()}; }

TEST(SOAPResponseHandler, DataElementsByTheirNamespaceKeys) {
    struct Case {
        const char* name;
        HTTPReplyMessage reply;
        // Namespace, colon, local name. An element without a namespace keeps the colon, so <v> is
        // found under ":v".
        std::string key;
        // The held type is part of the expectation: untyped text comes back as bytes, a null as
        // std::monostate and a number as std::int32_t.
        SOAPValue value;
    } cases[] = {
        {"prefixed Data takes the part without its final CR LF",
         XOPReply(kOpen + "<r xmlns=\"urn:m\"><m:Data xmlns:m=\"urn:m\">" + kInclude +
                      "</m:Data></r>" + kClose,
                  std::string("\x00\x12\r\n", 4)),
         "urn:m:Data", B(std::string("\x00\x12\r\n", 4))},
        {"unprefixed Data has the empty namespace, xmlns notwithstanding",
         XOPReply(kOpen + "<r xmlns=\"urn:m\"><Data>" + kInclude + "</Data></r>" + kClose, "AB"),
         ":Data", B("AB")},
        {"Content-Id is found as Content-ID",
         XOPReply(kOpen + "<r><m:Data xmlns:m=\"urn:m\">" + kInclude + "</m:Data></r>" + kClose,
                  "AB", 200, "Content-Id"),
         "urn:m:Data", B("AB")},
        {"Multipart/Related is the other accepted spelling",
         XOPReply(kOpen + "<r><m:Data xmlns:m=\"urn:m\">" + kInclude + "</m:Data></r>" + kClose,
                  "AB", 299, "Content-ID", "Multipart/Related"),
         "urn:m:Data", B("AB")},
        {"a redeclared prefix is bound to its outer namespace again",
         Reply(200, "application/soap+xml",
               kOpen +
                   "<p:r xmlns:p=\"urn:m\"><p:in xmlns:p=\"urn:other\">1</p:in>"
                   "<p:after>2</p:after></p:r>" +
                   kClose),
         "urn:m:after", B("2")},
        {"the inner binding held inside its element",
         Reply(200, "",
               kOpen +
                   "<p:r xmlns:p=\"urn:m\"><p:in xmlns:p=\"urn:other\">1</p:in>"
                   "</p:r>" +
                   kClose),
         "urn:other:in", B("1")},
        {"int of the schema namespace is null",
         Reply(200, "text/xml",
               kOpen +
                   "<r><v xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-"
                   "instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema"
                   "\" xsi:type=\"xsd:int\">7</v></r>" +
                   kClose),
         ":v", std::monostate{}},
        {"int of another namespace is a number",
         Reply(200, "text/xml",
               kOpen +
                   "<r><v xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-"
                   "instance\" xmlns:o=\"urn:o\" xsi:type=\"o:int\"> -42x"
                   "</v></r>" +
                   kClose),
         ":v", std::int32_t{-42}},
        {"int without prefix is a number, clamped",
         Reply(200, "text/xml",
               kOpen +
                   "<r><v xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-"
                   "instance\" xsi:type=\"int\">99999999999</v></r>" +
                   kClose),
         ":v", std::int32_t{2147483647}},
        {"schema string and base64Binaries",
         Reply(200, "text/xml",
               kOpen +
                   "<r xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-"
                   "instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
                   "<v xsi:type=\"xsd:base64Binaries\">QUJD</v></r>" +
                   kClose),
         ":v", B("ABC")},
        {"an element without text has an empty value",
         Reply(200, "text/xml", kOpen + "<r><v/></r>" + kClose), ":v", Bytes{}},
    };
    // The statuses here include 299 and, in a later test, 199 is refused, which pins both ends of
    // the accepted 2xx range together with the plain 200.
    for (const Case& c : cases) {
        const auto d = Parse(c.reply);
        // ASSERT leaves the test at once, which keeps the dereferences below from touching an
        // empty optional or a null pointer.
        ASSERT_TRUE(d) << c.name;
        ASSERT_NE(d->Find(c.key), nullptr) << c.name;
        // Comparing the variants compares the held type first, so the bytes "7" would not pass for
        // the number 7.
        EXPECT_EQ(*d->Find(c.key), c.value) << c.name;
        // Data is reachable in two ways, directly through Find and through the nested result, and
        // both have to agree.
        ASSERT_TRUE(d->result) << c.name;
        EXPECT_EQ(d->result->at(c.key), c.value) << c.name;
        EXPECT_EQ(d->Find(kWSResultIsFault), nullptr) << c.name;
        EXPECT_EQ(d->response.header.statusCode, c.reply.header.statusCode);
    }
}

TEST(SOAPResponseHandler, FaultsAsFaultKeysOrAsData) {
    // Written without any whitespace between the tags, because whitespace changes how a fault is
    // read, as the two later replies show.
    const std::string fault =
        "<s:Fault><s:Code><s:Value>soap:Receiver</s:Value></s:Code><s:Reason><s:Text "
        "xml:lang=\"en\">Session Full</s:Text></s:Reason></s:Fault>";
    // Status 500 is still parsed, unlike 404, since a SOAP fault arrives with it.
    const auto tight = Parse(Reply(500, "application/soap+xml", kOpen + fault + kClose));
    ASSERT_TRUE(tight);
    EXPECT_EQ(*tight->Find(kWSResultIsFault), SOAPValue(true));
    // Fault texts are held as std::string, whereas the text of data elements is held as bytes.
    EXPECT_EQ(*tight->Find(kWSFaultCode), SOAPValue(std::string("soap:Receiver")));
    EXPECT_EQ(*tight->Find(kWSFaultString), SOAPValue(std::string("Session Full")));
    // A fault fills the fault keys and leaves the nested result empty.
    EXPECT_FALSE(tight->result);

    // Whitespace inside Code before Value: the code text stays empty.
    const auto spaced = Parse(Reply(200, "application/soap+xml",
                                    kOpen +
                                        "<s:Fault><s:Code>\n<s:Value>soap:Receiver</s:Value>"
                                        "</s:Code><s:Reason><s:Text>Session Full</s:Text>"
                                        "</s:Reason></s:Fault>" +
                                        kClose));
    ASSERT_TRUE(spaced);
    EXPECT_EQ(*spaced->Find(kWSFaultCode), SOAPValue(std::string()));
    EXPECT_EQ(*spaced->Find(kWSFaultString), SOAPValue(std::string("Session Full")));

    // Whitespace directly inside the body: the fault's elements are read as data.
    const auto data =
        Parse(Reply(200, "application/soap+xml", kOpen + "\n  " + fault + "\n" + kClose));
    ASSERT_TRUE(data);
    // With a line break as the body's first child the flag is absent, so a caller that tests only
    // this key sees an ordinary reply.
    EXPECT_EQ(data->Find(kWSResultIsFault), nullptr);
    // The key is the envelope namespace followed by ":Value", as the prefix s is resolved like
    // that of any other element.
    EXPECT_EQ(*BytesAt(*data, std::string(kEnvelope) + ":Value"), B("soap:Receiver"));
    EXPECT_EQ(*BytesAt(*data, std::string(kEnvelope) + ":Text"), B("Session Full"));
}

TEST(SOAPResponseHandler, RepliesThatGiveNoDictionary) {
    // A sound document, so a refusal below comes from the status or the content type and not from
    // the XML.
    const std::string data =
        kOpen + "<r><m:Data xmlns:m=\"urn:m\">" + kInclude + "</m:Data></r>" + kClose;
    // Serves two cases: once the content type lacks the start parameter, once it names the
    // boundary XX, which never occurs in this body, so no part is found.
    const std::string noStart = "--MB\r\nContent-ID: <id0>\r\n\r\n" + data + "\r\n--MB--\r\n";
    struct Case {
        const char* name;
        HTTPReplyMessage reply;
    } cases[] = {
        {"status 404", Reply(404, "text/xml", data)},
        {"status 199", Reply(199, "text/xml", data)},
        {"no body", Reply(200, "text/xml", "")},
        {"no start parameter", Reply(200, "multipart/related; boundary=MB", noStart)},
        {"no parts", Reply(200, "multipart/related; boundary=XX; start=\"<id0>\"", noStart)},
        {"href to a missing part",
         XOPReply(kOpen +
                      "<m:Data xmlns:m=\"urn:m\"><xop:Include href=\"cid:id7\" xmlns:xop=\""
                      "http://www.w3.org/2004/08/xop/include\"/></m:Data>" +
                      kClose,
                  "AB")},
    };
    // These replies return an empty optional and must not throw; an exception here would fail the
    // test.
    for (const Case& c : cases) EXPECT_FALSE(Parse(c.reply)) << c.name;

    // Without parts an href gives an empty value.
    const auto plain = Parse(Reply(200, "text/xml", data));
    // The same document that was refused with 404 and 199 is accepted with 200. Its href has
    // nothing to point into, which differs from the cid:id7 case, where parts exist but the wanted
    // one does not.
    ASSERT_TRUE(plain);
    EXPECT_EQ(*BytesAt(*plain, "urn:m:Data"), Bytes{});
}

TEST(SOAPResponseHandler, UnparsableDocumentsThrow) {
    // The parser refuses at the DOCTYPE itself, so the entity x is never expanded into the text.
    const std::string entity =
        "<?xml version=\"1.0\"?><!DOCTYPE s [<!ENTITY x \"boom\">]><s:Envelope xmlns:s=\""
        "http://www.w3.org/2003/05/soap-envelope\"><s:Body><v>&x;</v></s:Body></s:Envelope>";
    std::string nested;
    // Each turn wraps the text in one more element. Envelope and Body add two levels, so the
    // document reaches kMaxXMLDepth + 12 and is surely past the limit.
    for (int i = 0; i < kMaxXMLDepth + 10; ++i) nested = "<a>" + nested + "</a>";
    const std::string deep = kOpen + nested + kClose;
    const HTTPReplyMessage cases[] = {
        Reply(200, "text/xml", entity),
        Reply(200, "text/xml", "<s:Envelope"),
        Reply(200, "text/xml", deep),
        // Not the two accepted spellings: the multipart body is taken as the document.
        XOPReply(kOpen + kClose, "AB", 200, "Content-ID", "MULTIPART/RELATED"),
    };
    for (const auto& reply : cases) {
        try {
            // Any normal return is a failure here, even an empty optional; the body is printed to
            // tell which reply it was.
            Parse(reply);
            ADD_FAILURE() << std::string(reply.body.begin(), reply.body.end());
        } catch (const ErrorCodeException& e) {
            // Refused, malformed, too deep and non-XML input all give the same code.
            EXPECT_EQ(e.GetErrorCode(), -108);
        }
    }
}

}  // namespace
