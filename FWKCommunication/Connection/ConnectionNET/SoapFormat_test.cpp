/*
 * Checks the SOAP layer that carries scanner commands over HTTP: building the multipart request,
 * reading text and attributes out of XML, and cutting the binary block out of a multipart reply.
 * Small helpers convert between strings and bytes, fill device records and glue replies together
 * from parts, so a table of cases states just what differs. The reply test swaps the process-wide
 * system log for a recording one and puts it back at its end. The connection's building and
 * extracting methods are called directly, without a send.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

#include "FWKCommunication/Connection/ConnectionNET/MRVMethodNamespace.h"
#include "FWKCommunication/Connection/ConnectionNET/MRVSoapRequestFormat.h"
#include "FWKCommunication/Connection/ConnectionNET/comKorvalenNdLoomfieldScannerMRVSoapConnect.h"
#include "FWKCommunication/Connection/ConnectionNET/comKorvalenNdLoomfieldScannerMRVSoapParser.h"
#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVUtility.h"
#include "platform/syslog/SystemLog.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Connect = comKorvalenNdLoomfieldScannerMRVSoapConnect;

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }
std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

_MRVDeviceInfor record(const char* ip, bool addressBook = false) {
    _MRVDeviceInfor r{};
    r.type = kMRVDeviceTypeNetwork;
    std::strncpy(r.ip, ip, sizeof r.ip - 1);
    r.isForAddressBook = addressBook ? 1 : 0;
    return r;
}

TEST(SoapBodyTest, IsTheEnvelopeAndTheBlockByteForByte) {
    // Zero bytes would cut the block short in a step that treated it as a C string, and its own
    // closing CR LF has to survive next to the one that opens the final delimiter.
    const Bytes block = {0x00, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0D, 0x0A};
    const std::string b = "uuid:00000000-1111-2222-3333-444444444444";
    // The XML part's xop:Include names cid:id1, which must match the Content-ID of the second
    // part, or a receiver cannot tie the raw block to the Data element.
    const std::string expected =
        "--" + b +
        "\r\n"
        "Content-ID: <id0>\r\n"
        "Content-Transfer-Encoding: 8bit\r\n"
        "Content-Type: application/xop+xml;charset=utf-8;type=\"text/xml\"\r\n"
        "\r\n"
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<SOAP-ENV:Envelope\r\n"
        "xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\"\r\n"
        "xmlns:SOAP-ENC=\"http://www.w3.org/2003/05/soap-encoding\"\r\n"
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\r\n"
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\r\n"
        "<SOAP-ENV:Body>\r\n"
        "<AioCmdBin xmlns=\"urn:x\">\r\n"
        "<Data xmime4:contentType=\"application/octet-stream\" "
        "xmlns:xmime4=\"http://www.w3.org/2004/11/xmlmime\"><xop:Include href=\"cid:id1\" "
        "xmlns:xop=\"http://www.w3.org/2004/08/xop/include\"/></Data>\r\n"
        "</AioCmdBin>\r\n"
        "</SOAP-ENV:Body>\r\n"
        "</SOAP-ENV:Envelope>\r\n"
        "\r\n"
        "--" +
        b +
        "\r\n"
        "Content-ID: <id1>\r\n"
        "Content-Transfer-Encoding: binary\r\n"
        "Content-Type: application/octet-stream\r\n"
        "\r\n" +
        text(block) + "\r\n--" + b + "--\r\n";
    EXPECT_EQ(text(comKorvalenNdLoomfieldScannerMRVUtility::
                       setHttpRequestBody_withCommandData_method_String(b, block, "urn:x")),
              expected);

    // An empty block: the closing delimiter follows the empty line directly.
    const auto empty = text(
        comKorvalenNdLoomfieldScannerMRVUtility::setHttpRequestBody_withCommandData_method_String(
            b, {}, "urn:x"));
    // Three CR LF pairs in a row: the end of the Content-Type line, the empty line closing the
    // part header, and the one belonging to the delimiter.
    EXPECT_TRUE(
        empty.ends_with("Content-Type: application/octet-stream\r\n\r\n\r\n--" + b + "--\r\n"));
    // A namespace cannot break out of its attribute.
    const auto odd = text(
        comKorvalenNdLoomfieldScannerMRVUtility::setHttpRequestBody_withCommandData_method_String(
            b, {}, "a\"b<&"));
    EXPECT_NE(odd.find("<AioCmdBin xmlns=\"a&quot;b&lt;&amp;\">"), std::string::npos);
}

TEST(SoapRequestTest, BoundaryIsNewUpperCaseUuidEachTime) {
    const std::regex shape("uuid:[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    const auto a = MRVMakeSoapBoundary(), b = MRVMakeSoapBoundary();
    // 5 characters for the prefix "uuid:" plus 36 for the UUID, which has 32 hex digits and 4
    // hyphens.
    EXPECT_EQ(a.size(), 41u);
    EXPECT_TRUE(std::regex_match(a, shape)) << a;
    EXPECT_NE(a, b);
}

TEST(SoapRequestTest, BuildsUrlAndFieldsFromTheRecord) {
    // For IPv6 the URL has the groups written out, 2001:db8::1 becoming 2001:db8:0:0:0:0:0:1,
    // while Host keeps the short text and adds brackets. With a zone, the URL drops "%lo" and has
    // 1 as its second group; Host keeps the zone.
    struct Case {
        const char* ip;
        bool addressBook;
        const char* url;
        const char* host;
    } cases[] = {
        {"192.168.1.5", false, "http://192.168.1.5/aio-svc/scan", "192.168.1.5"},
        {"192.168.1.5", true, "http://192.168.1.5/aio-svc/abook", "192.168.1.5"},
        {"2001:db8::1", false, "http://[2001:db8:0:0:0:0:0:1]/aio-svc/scan", "[2001:db8::1]"},
        // The zone of a link-local address: "%25" inside the brackets.
        {"fe80::1%lo", false, "http://[fe80:1:0:0:0:0:0:1]/aio-svc/scan", "[fe80::1%25lo]"},
        {"printer.local", true, "http://printer.local/aio-svc/abook", "printer.local"},
    };
    const Bytes block = {1, 2, 3};
    for (const auto& c : cases) {
        Connect conn(record(c.ip, c.addressBook));
        // The path follows the connection's own record, whatever record is passed in.
        auto req = conn.setHttpRequest_ScanCommand_deviceInfo(c.ip, block, record(c.ip, false));
        ASSERT_TRUE(req) << c.ip;
        EXPECT_EQ(req->method, "POST");
        EXPECT_EQ(req->url, c.url);
        ASSERT_EQ(req->headers.size(), 5u);
        EXPECT_EQ(*platform::http::findField(req->headers, "Host"), c.host);
        EXPECT_EQ(*platform::http::findField(req->headers, "User-Agent"), "ScanIPTrans");
        EXPECT_EQ(*platform::http::findField(req->headers, "Accept-Language"), "en-us");
        EXPECT_EQ(*platform::http::findField(req->headers, "Accept-Encoding"), "identity");
        const std::string ctype = *platform::http::findField(req->headers, "Content-Type");
        // The boundary is new for each request, so the pattern captures it and the body must then
        // open with that very value. If the two differed, a receiver could not split the parts.
        const std::regex form(
            "Multipart/Related;boundary=\"(uuid:[0-9A-F-]{36})\";start=\"<id0>\";"
            "start-info=\"text/xml\";type=\"application/xop\\+xml\"");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(ctype, m, form)) << ctype;
        EXPECT_TRUE(text(req->body).starts_with("--" + m[1].str() + "\r\n"));
        EXPECT_NE(text(req->body).find(std::string(kMRVFixedMethodNamespace)), std::string::npos);
    }
    Connect conn(record(""));
    EXPECT_FALSE(conn.setHttpRequest_ScanCommand_deviceInfo("", block, record("")));
}

TEST(SoapParserTest, FindsTextAndAttributesAsWritten) {
    comKorvalenNdLoomfieldScannerMRVSoapParser p;
    const auto fault = bytes(
        "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"urn:s\"><soap:Code>"
        "<soap:Value>soap:Receiver</soap:Value><soap:Subcode><soap:Value>sub</soap:Value>"
        "</soap:Subcode></soap:Code><soap:Text>Session Full</soap:Text>"
        "<a x=\"1\"/><a/><b:a y=\"2\"/></soap:Envelope>");
    EXPECT_EQ(p.getElementText_with_element(fault, "soap:Value"), "sub");  // the last one
    EXPECT_EQ(p.getElementText_with_element(fault, "soap:Text"), "Session Full");
    EXPECT_EQ(p.getElementText_with_element(fault, "Text"), "");  // prefix is part of the name
    // The last element that had attributes keeps them.
    EXPECT_EQ(p.getAttributeValue_with_element_with_attrname(fault, "a", "x"), "1");
    EXPECT_EQ(p.getAttributeValue_with_element_with_attrname(fault, "b:a", "y"), "2");
    EXPECT_EQ(p.getAttributeValue_with_element_with_attrname(fault, "a", "y"), "");
    // x is not closed, so the document is not well formed, and the result is empty although
    // soap:Text itself was complete.
    EXPECT_EQ(p.getElementText_with_element(bytes("<x><soap:Text>t</x>"), "soap:Text"), "");
    EXPECT_EQ(p.getElementText_with_element(std::nullopt, "x"), "");
    EXPECT_EQ(p.getElementText_with_element(bytes("<x>t</x>"), std::nullopt), "");
    EXPECT_EQ(p.getElementText_with_element(bytes("<x>a&amp;b</x>"), "x"), "a&b");
}

// Parts of a device reply.
const std::string kB = "MIMEBoundaryurn_uuid_0123";
// Starts with the CR LF that ends the boundary line before it and stops after the two hyphens of
// the next one, so reply() can put kB straight between parts.
std::string soapPart(const std::string& href) {
    return "\r\nContent-Type: application/xop+xml\r\nContent-ID: <root>\r\n\r\n"
           "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"urn:s\"><s:Body><R><Data>"
           "<xop:Include xmlns:xop=\"urn:xop\" href=\"" +
           href + "\"/></Data></R></s:Body></s:Envelope>\r\n--";
}
// idLine goes in raw, so a case can pass two header lines at once. The CR LF before the hyphens
// belongs to the delimiter, not to the block.
std::string binPart(const std::string& idLine, const std::string& block) {
    return "\r\nContent-Type: application/octet-stream\r\n" + idLine + "\r\n\r\n" + block +
           "\r\n--";
}
// Puts kB in three times, the count the extractor accepts: the cases with four and with two find
// nothing. An empty pre moves the first boundary to offset 0.
std::string reply(const std::string& p1, const std::string& p2, const std::string& pre = "--") {
    return pre + kB + p1 + kB + p2 + kB + "--\r\n";
}

TEST(SoapReplyTest, ExtractsTheNamedBinaryPart) {
    // The length is given because the literal starts with a zero byte. The block ends in CR LF, so
    // of the two pairs before the hyphens just the second may be taken off.
    const std::string block("\x00\x12\x00\x00\x00\x00\x00\x02\r\n", 10);
    const std::string ctype = "multipart/related; type=\"application/xop+xml\"; boundary=\"" + kB +
                              "\"; start=\"<root>\"";
    // found and logged are independent: a wrong id line is logged and the search still succeeds,
    // while a wrong number of boundaries fails silently. In the row without a blank line, the
    // block's last CR LF and the delimiter's look like one. Just two hyphens follow, without the
    // CR LF an end marker needs, hence bodyEndRange.
    struct Case {
        const char* name;
        std::string contentType;
        std::string body;
        bool found;
        const char* logged = nullptr;  // the one error line expected, or none at all
    } cases[] = {
        {"plain", ctype, reply(soapPart("cid:abc"), binPart("Content-ID: <abc>", block)), true},
        {"id line in capitals with spaces", ctype,
         reply(soapPart("cid:abc"), binPart("CONTENT-ID  :   <ABC>  ", block)), true},
        {"a wrong id line before the right one", ctype,
         reply(soapPart("cid:abc"), binPart("Content-Id: <other>\r\nContent-Id: <abc>", block)),
         true, "but still retry with next line"},
        {"empty boundary first, real one later", "multipart/related; boundary=\"\"; boundary=" + kB,
         reply(soapPart("cid:abc"), binPart("Content-ID: <abc>", block)), true,
         "boundary is empty"},
        {"no boundary parameter", "multipart/related; type=x",
         reply(soapPart("cid:abc"), binPart("Content-ID: <abc>", block)), false,
         "boundary not found"},
        {"boundary four times (preamble)", ctype,
         "--" + kB + "\r\n\r\n" + reply(soapPart("cid:abc"), binPart("Content-ID: <abc>", block)),
         false},
        {"boundary twice", ctype, "--" + kB + soapPart("cid:abc") + kB + "--\r\n", false},
        {"boundary at offset 0", ctype,
         reply(soapPart("cid:abc"), binPart("Content-ID: <abc>", block), ""), false,
         "exception : "},
        {"href with two colons", ctype,
         reply(soapPart("cid:a:b"), binPart("Content-ID: <a:b>", block)), false, "cidlist invalid"},
        {"href empty id", ctype, reply(soapPart("cid:"), binPart("Content-ID: <>", block)), false,
         "cidvalue empty"},
        {"id not matching", ctype, reply(soapPart("cid:abc"), binPart("Content-ID: <abd>", block)),
         false, "inside headerStr"},
        {"binary part without blank line", ctype,
         reply(soapPart("cid:abc"), "\r\nContent-ID: <abc>\r\n" + block + "\r\n--"), false,
         "bodyEndRange invalid"},
        {"soap part not XML", ctype,
         reply("\r\n\r\n<xop:Include href=\"cid:abc\">\r\n--", binPart("Content-ID: <abc>", block)),
         false, "cidstring nil"},
        {"part without end marker", ctype,
         "--" + kB + soapPart("cid:abc") + kB + "\r\nContent-ID: <abc>\r\n\r\nxx" + kB + "--",
         false, "bodyEndRange invalid"},
    };
    Connect conn(record("127.0.0.1"));
    platform::RecordingSystemLog log;
    // The hook points at the local log, so it must be reset before log goes out of scope. The
    // checks in between are EXPECTs, which do not leave the function early.
    platform::setSystemLogForTesting(&log);
    for (const auto& c : cases) {
        platform::http::HeaderFields header = {{"Content-Type", c.contentType}};
        const Bytes body = bytes(c.body);
        // A byte already in out tells appending from overwriting: success must give EE followed by
        // the block, failure the lone EE.
        Bytes out = {0xEE};
        log.clear();
        conn.getCommandsData_with_receivedData_out_Data(&header, &body, &out);
        // Error lines always reach the system log.
        int matching = 0;
        for (const auto& e : log.entries())
            matching += c.logged != nullptr && e.text.find(c.logged) != std::string::npos;
        if (c.logged == nullptr) {
            EXPECT_TRUE(log.entries().empty()) << c.name << ": " << log.entries()[0].text;
        } else {
            EXPECT_EQ(matching, 1) << c.name;
        }
        if (c.found) {
            EXPECT_EQ(text(out), "\xEE" + block) << c.name;
        } else {
            EXPECT_EQ(out, Bytes{0xEE}) << c.name;  // nothing appended
        }
    }
    // The field name is matched exactly; missing arguments append nothing.
    platform::http::HeaderFields lower = {{"content-type", ctype}};
    const Bytes body = bytes(reply(soapPart("cid:abc"), binPart("Content-ID: <abc>", block)));
    Bytes out;
    // Body and boundary are those of the "plain" case, so the lower-case field name alone is what
    // keeps out empty.
    conn.getCommandsData_with_receivedData_out_Data(&lower, &body, &out);
    EXPECT_TRUE(out.empty());
    conn.getCommandsData_with_receivedData_out_Data(nullptr, &body, &out);
    conn.getCommandsData_with_receivedData_out_Data(&lower, nullptr, &out);
    EXPECT_TRUE(out.empty());
    platform::setSystemLogForTesting(nullptr);
}

TEST(SoapReplyTest, BodyRangeStaysInsideThePart) {
    struct Case {
        const char* part;
        std::int64_t location, length;
    } cases[] = {
        {"h\r\n\r\nbody\r\n--", 5, 4},
        {"h\r\n\r\n\r\n--", 5, 0},
        {"h\r\n\r\n", kMRVNotFound, 0},            // nothing after the blank line
        {"h\r\n\r\nbody", kMRVNotFound, 0},        // no end marker
        {"\r\n--h\r\n\r\nbody", kMRVNotFound, 0},  // end marker only before the body
        {"", kMRVNotFound, 0},
    };
    Connect conn(record("127.0.0.1"));
    for (const auto& c : cases) {
        const Bytes part = bytes(c.part);
        const MRVRange r = conn.getBodyRangeFromMIMEPart(part);
        EXPECT_EQ(r.location, c.location) << c.part;
        EXPECT_EQ(r.length, c.length) << c.part;
    }
}

}  // namespace
