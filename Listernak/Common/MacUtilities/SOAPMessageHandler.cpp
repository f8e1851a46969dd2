/*
 * Builds the bytes of a request in two stages. SetParameters checks the names, has SerializeObj
 * turn each listed value into element text and stores the finished document; Serialize then picks
 * a boundary and packs document and attachments into one body. The stages meet in the attachment
 * list: the override in SOAPMessageHandlerEx adds to it while the document is being built, and the
 * number it writes there must equal the part number Serialize gives later. SetParameters therefore
 * comes first, and GetBoundary has a value only once Serialize has run.
 */
#include "Listernak/Common/MacUtilities/SOAPMessageHandler.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

#include "Common/MRVSecureWipe.h"
#include "Common/comKorvalenNdLoomfieldScannerMRVStringUtility.h"
#include "Listernak/Common/MacUtilities/Base64.h"
#include "Listernak/Common/MacUtilities/CFUUIDFactory.h"

namespace MacUtilities {

namespace {

constexpr std::string_view kCRLF = "\r\n";
constexpr std::string_view kNamePlaceholder = "%@";

// Method and parameter names go into tags unescaped, so only plain XML names are taken.
bool IsPlainXMLName(const std::string& name) {
    if (name.empty()) return false;
    // The cast is needed because isalpha is undefined for negative values, which bytes above 0x7F
    // give where char is signed.
    const auto first = static_cast<unsigned char>(name.front());
    if (!std::isalpha(first) && first != '_') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return std::isalnum(u) || c == '_' || c == '-' || c == '.';
    });
}

std::string ReplaceAll(std::string text, std::string_view from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that itself holds `from` is
    // not expanded again. `from` must not be empty, or the loop would not end.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The fixed start of every request document: declaration and envelope start tag.
std::string FixedPrologue() {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n") +
           "  <SOAP-ENV:Envelope\r\n" + "    xmlns:SOAP-ENV=\"" + kSOAP12EnvelopeNamespace +
           "\"\r\n" + "    xmlns:SOAP-ENC=\"" + kSOAP12EncodingNamespace + "\"\r\n" +
           "    xmlns:xsi=\"" + kXMLSchemaInstanceNamespace + "\"\r\n" + "    xmlns:xsd=\"" +
           kXMLSchemaNamespace + "\">\r\n" + "      ";
}

// What a SOAP writer gives for the method: declaration, envelope, body, method element.
std::string WriterDocument(const std::string& methodName, const std::string& methodNamespace,
                           const std::string& parameters) {
    // The namespace is escaped here; the method name and the parameter elements go in as they are,
    // so the caller has to have checked or built them beforehand.
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" + kSOAP12EnvelopeNamespace +
           "\" xmlns:SOAP-ENC=\"" + kSOAP12EncodingNamespace + "\" xmlns:xsi=\"" +
           kXMLSchemaInstanceNamespace + "\" xmlns:xsd=\"" + kXMLSchemaNamespace + "\">" +
           "<SOAP-ENV:Body><" + methodName + " xmlns=\"" + escapeXmlAttribute(methodNamespace) +
           "\">" + parameters + "</" + methodName + "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// Everything from the third "<" on: the writer's declaration and envelope start tag dropped.
std::string AfterSecondTag(const std::string& document) {
    // npos stands for "not started", so the first search begins at 0 and the later ones just past
    // the last hit. The hits are the declaration, the envelope and the body; fewer than three give
    // an empty string.
    std::size_t at = std::string::npos;
    for (int i = 0; i < 3; ++i) {
        at = document.find('<', at == std::string::npos ? 0 : at + 1);
        if (at == std::string::npos) return {};
    }
    return document.substr(at);
}

void Append(std::vector<std::uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

bool Contains(const std::vector<std::uint8_t>& haystack, const std::string& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

std::string BoundaryOf(const CFUUIDFactory& uuid) {
    const auto& b = uuid.GetUUIDBytes();
    // The text is 41 characters, 5 for "uuid:" and 36 for the digits and hyphens, so it fits with
    // its terminator.
    char text[48];
    std::snprintf(text, sizeof text,
                  "uuid:%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

}  // namespace

SOAPMessageHandler::SOAPMessageHandler(std::string methodNamespace, bool replacePrologue)
    : methodNamespace_(std::move(methodNamespace)), replacePrologue_(replacePrologue) {}

SOAPMessageHandler::~SOAPMessageHandler() {
    // A command block may hold a plain body (devices without command encryption).
    mfp::secureWipe(document_);
    for (auto& attachment : attachments_) mfp::secureWipe(attachment);
}

// Without an override, a listed parameter makes SetParameters fail; only an empty `order` can
// succeed.
std::optional<std::string> SOAPMessageHandler::SerializeObj(const std::vector<std::uint8_t>&) {
    return std::nullopt;
}

bool SOAPMessageHandler::SetParameters(const std::string& methodName,
                                       const SOAPParameters& parameters,
                                       const std::vector<std::string>& order) {
    if (!IsPlainXMLName(methodName)) return false;
    std::string elements;
    // `order` decides what is written: a parameter it leaves out is ignored, and a name it lists
    // twice is written twice.
    for (const std::string& name : order) {
        const auto found = parameters.find(name);
        if (found == parameters.end() || !IsPlainXMLName(name)) return false;
        const std::optional<std::string> text = SerializeObj(found->second);
        if (!text) return false;
        // The whole text is searched, content included; this leaves inline values intact because
        // Base64 has neither "%" nor "@".
        elements += ReplaceAll(*text, kNamePlaceholder, name);
    }
    const std::string written = WriterDocument(methodName, methodNamespace_, elements);
    const std::string document =
        replacePrologue_ ? FixedPrologue() + AfterSecondTag(written) : written;
    // Wiped before the assignment, which may free the old buffer with its bytes still in it.
    mfp::secureWipe(document_);
    document_.assign(document.begin(), document.end());
    return true;
}

std::vector<std::uint8_t> SOAPMessageHandler::Serialize() {
    // A reader splits the body wherever the boundary occurs, so a candidate found inside a part is
    // dropped and a new UUID drawn. This runs without attachments too, so each call sets boundary_
    // anew.
    for (;;) {
        boundary_ = BoundaryOf(CFUUIDFactory());
        bool found = Contains(document_, boundary_);
        for (const auto& attachment : attachments_)
            found = found || Contains(attachment, boundary_);
        if (!found) break;
    }
    if (attachments_.empty()) return document_;

    std::vector<std::uint8_t> body;
    std::size_t total = document_.size() + 512;
    for (const auto& attachment : attachments_) total += attachment.size() + 256;
    body.reserve(total);
    Append(body, "--" + boundary_);
    Append(body, kCRLF);
    Append(body, "Content-ID: <" + CopyStartElementID() + ">\r\n");
    Append(body, "Content-Transfer-Encoding: 8bit\r\n");
    Append(body, "Content-Type: application/xop+xml;charset=utf-8;type=\"text/xml\"\r\n\r\n");
    body.insert(body.end(), document_.begin(), document_.end());
    // Counts from 1 because id0 is the document, which makes attachments_[0] part id1.
    for (std::size_t n = 1; n <= attachments_.size(); ++n) {
        // The leading line break belongs to the delimiter and not to the part before it, so the
        // attachment bytes stay exact.
        Append(body, "\r\n--" + boundary_ + "\r\n");
        Append(body, "Content-ID: <" + std::string(cContentID) + std::to_string(n) + ">\r\n");
        Append(body, "Content-Transfer-Encoding: binary\r\n");
        Append(body, "Content-Type: application/octet-stream\r\n\r\n");
        const auto& attachment = attachments_[n - 1];
        body.insert(body.end(), attachment.begin(), attachment.end());
    }
    Append(body, "\r\n--" + boundary_ + "--\r\n");
    return body;
}

SOAPMessageHandlerEx::SOAPMessageHandlerEx(std::string methodNamespace, bool xop)
    : SOAPMessageHandler(std::move(methodNamespace), true), xop_(xop) {}

std::optional<std::string> SOAPMessageHandlerEx::SerializeObj(
    const std::vector<std::uint8_t>& value) {
    std::string text = std::string("<%@ xmime4:contentType=\"application/octet-stream\"") +
                       " xmlns:xmime4=\"" + kXMLMediaTypesNamespace + "\">";
    if (xop_) {
        // Added before it is counted: the first value gives size 1 and so cid:id1, the ID
        // Serialize writes above attachments_[0].
        MutableAttachments().push_back(value);
        const std::size_t n = Attachments().size();
        text += "<xop:Include href=\"cid:" + std::string(cContentID) + std::to_string(n) +
                "\" xmlns:xop=\"" + kXOPIncludeNamespace + "\"/>";
    } else {
        std::string encoded(Base64EncodedSize(value.size()), '\0');
        encoded.resize(Base64Encode(encoded.data(), encoded.size(), value.data(), value.size()));
        text += "<base64>" + encoded + "</base64>";
    }
    return text + "</%@>";
}

}  // namespace MacUtilities
