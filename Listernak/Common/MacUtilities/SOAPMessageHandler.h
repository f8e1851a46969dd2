// The bytes of one SOAP 1.2 request: the document for a method and its byte-string parameters,
// and the multipart/related body that carries the parameters as XOP attachments.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace MacUtilities {

// Namespaces the request and reply documents use.
inline constexpr const char* kSOAP12EnvelopeNamespace = "http://www.w3.org/2003/05/soap-envelope";
inline constexpr const char* kSOAP12EncodingNamespace = "http://www.w3.org/2003/05/soap-encoding";
inline constexpr const char* kSOAP11EnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr const char* kSOAP11EncodingNamespace = "http://schemas.xmlsoap.org/soap/encoding/";
inline constexpr const char* kXMLSchemaNamespace = "http://www.w3.org/2001/XMLSchema";
inline constexpr const char* kXMLSchemaInstanceNamespace =
    "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr const char* kXOPIncludeNamespace = "http://www.w3.org/2004/08/xop/include";
inline constexpr const char* kXMLMediaTypesNamespace = "http://www.w3.org/2004/11/xmlmime";

using SOAPParameters = std::map<std::string, std::vector<std::uint8_t>>;

class SOAPMessageHandler {
public:
    // The content-id prefix of the parts.
    static constexpr const char* cContentID = "id";

    SOAPMessageHandler(std::string methodNamespace, bool replacePrologue);
    virtual ~SOAPMessageHandler();
    SOAPMessageHandler(const SOAPMessageHandler&) = delete;
    SOAPMessageHandler& operator=(const SOAPMessageHandler&) = delete;

    // Builds the document of the method with the parameters in `order`; false when it cannot
    // be written (a name that is no XML name, a parameter missing from the set, a value the
    // handler does not serialise).
    bool SetParameters(const std::string& methodName, const SOAPParameters& parameters,
                       const std::vector<std::string>& order);
    // The request body; chooses a new boundary found nowhere in the document or attachments.
    std::vector<std::uint8_t> Serialize();
    const std::string& GetBoundary() const { return boundary_; }
    std::string CopyStartElementID() const { return std::string(cContentID) + "0"; }

    const std::vector<std::uint8_t>& Document() const { return document_; }
    const std::vector<std::vector<std::uint8_t>>& Attachments() const { return attachments_; }

protected:
    // The element text for a byte-string value, "%@" standing for the element name; none when
    // this handler has no form for it.
    virtual std::optional<std::string> SerializeObj(const std::vector<std::uint8_t>& value);
    std::vector<std::vector<std::uint8_t>>& MutableAttachments() { return attachments_; }

private:
    std::string methodNamespace_;
    bool replacePrologue_;
    std::vector<std::uint8_t> document_;
    std::vector<std::vector<std::uint8_t>> attachments_;
    std::string boundary_;
};

// Byte strings become XOP attachments (or, with xop false, inline Base64).
class SOAPMessageHandlerEx : public SOAPMessageHandler {
public:
    explicit SOAPMessageHandlerEx(std::string methodNamespace, bool xop = true);

protected:
    std::optional<std::string> SerializeObj(const std::vector<std::uint8_t>& value) override;

private:
    bool xop_;
};

}  // namespace MacUtilities
