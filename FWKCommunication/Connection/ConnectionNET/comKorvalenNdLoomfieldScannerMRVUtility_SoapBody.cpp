// The SOAP request body builder of comKorvalenNdLoomfieldScannerMRVUtility; it lives with the
// network connection, its only user.
#include "Common/comKorvalenNdLoomfieldScannerMRVStringUtility.h"
#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVUtility.h"

// Builds a two-part body: the XML envelope, then the raw command bytes it refers to. The boundary
// must not occur inside commandData, which is not checked here, and the Content-Type header of the
// request has to name the same boundary.
std::vector<std::uint8_t>
comKorvalenNdLoomfieldScannerMRVUtility::setHttpRequestBody_withCommandData_method_String(
    std::string_view boundary, std::span<const std::uint8_t> commandData,
    std::string_view methodNamespace) {
    const std::string b(boundary);
    std::string head;
    // The boundary appears twice in the head. The size is only a hint, and the string still grows
    // if escaping lengthens the namespace.
    head.reserve(1024 + 2 * b.size() + methodNamespace.size());
    head += "--" + b + "\r\n";
    head += "Content-ID: <id0>\r\n";
    head += "Content-Transfer-Encoding: 8bit\r\n";
    head += "Content-Type: application/xop+xml;charset=utf-8;type=\"text/xml\"\r\n";
    head += "\r\n";
    head += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    head += "<SOAP-ENV:Envelope\r\n";
    head += "xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\"\r\n";
    head += "xmlns:SOAP-ENC=\"http://www.w3.org/2003/05/soap-encoding\"\r\n";
    head += "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\r\n";
    head += "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\r\n";
    head += "<SOAP-ENV:Body>\r\n";
    // Escaping keeps a quote or ampersand in the namespace from breaking the attribute.
    head += "<AioCmdBin xmlns=\"" + escapeXmlAttribute(methodNamespace) + "\">\r\n";
    // The href has to name the Content-ID of the second part: cid:id1 refers to <id1>.
    head +=
        "<Data xmime4:contentType=\"application/octet-stream\" "
        "xmlns:xmime4=\"http://www.w3.org/2004/11/xmlmime\"><xop:Include href=\"cid:id1\" "
        "xmlns:xop=\"http://www.w3.org/2004/08/xop/include\"/></Data>\r\n";
    head += "</AioCmdBin>\r\n";
    head += "</SOAP-ENV:Body>\r\n";
    head += "</SOAP-ENV:Envelope>\r\n";
    head += "\r\n";
    head += "--" + b + "\r\n";
    head += "Content-ID: <id1>\r\n";
    head += "Content-Transfer-Encoding: binary\r\n";
    head += "Content-Type: application/octet-stream\r\n";
    head += "\r\n";
    // The command bytes bring no line break of their own, so the delimiter starts with one. The
    // two dashes at its end mark the last boundary.
    const std::string tail = "\r\n--" + b + "--\r\n";

    std::vector<std::uint8_t> body;
    body.reserve(head.size() + commandData.size() + tail.size());
    body.insert(body.end(), head.begin(), head.end());
    body.insert(body.end(), commandData.begin(), commandData.end());
    body.insert(body.end(), tail.begin(), tail.end());
    return body;
}
