// The reply dictionary of one SOAP reply: the SOAP part of a multipart/related (XOP) reply is
// walked as an XML tree, xop:Include references are followed into the binary parts, values are
// typed, and either the data elements or the fault land under fixed keys.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Listernak/Common/MacUtilities/HTTPReplyMessage.h"

namespace MacUtilities {

class MIMEParts;
struct XMLNode;

// A typed value of a reply: null, boolean, 32-bit number, string or byte string.
using SOAPValue =
    std::variant<std::monostate, bool, std::int32_t, std::string, std::vector<std::uint8_t>>;
using SOAPDataDictionary = std::map<std::string, SOAPValue>;

inline constexpr const char* kWSHTTPResponseMessage = "/kWSHTTPResponseMessage";
inline constexpr const char* kWSResultIsFault = "/kWSResultIsFault";
inline constexpr const char* kWSFaultCode = "/FaultCode";
inline constexpr const char* kWSFaultString = "/FaultString";
inline constexpr const char* kWSResult = "/Result";

struct SOAPReplyDictionary {
    HTTPReplyMessage response;  // under "/kWSHTTPResponseMessage"
    // "/kWSResultIsFault", "/FaultCode" and "/FaultString" of a fault; else the data keys.
    SOAPDataDictionary values;
    std::optional<SOAPDataDictionary> result;  // "/Result" of a data reply

    const SOAPValue* Find(const std::string& key) const;
};

class SOAPResponseHandler {
public:
    explicit SOAPResponseHandler(std::string methodNamespace);
    ~SOAPResponseHandler();
    SOAPResponseHandler(const SOAPResponseHandler&) = delete;
    SOAPResponseHandler& operator=(const SOAPResponseHandler&) = delete;

    // None for a status other than 200 to 299 or 500, an empty body, a multipart reply without
    // parts or its start part, or a walk that fails. A document that does not parse, or a part
    // header byte outside ASCII, throws ErrorCodeException -108. Called once per handler.
    std::optional<SOAPReplyDictionary> CopyReplyDictionary(const HTTPReplyMessage& reply);

private:
    enum class State {
        BeforeEnvelope,
        InEnvelope,
        InBody,
        InMethod,
        InFault,
        InFaultCode,
        InFaultReason
    };

    struct DataInfo {
        std::string prefix, name, typePrefix, typeName, href;
        std::vector<std::uint8_t> value;
    };
    struct FaultInfo {
        bool isFault = false;
        std::string code, reason;
    };
    struct Tag {
        std::string prefix, local;
    };

    bool TraverseXMLTree(const XMLNode& node);
    bool Parse(const XMLNode& node, const Tag& tag, bool hasChildren);
    bool ParseMethodNode(const XMLNode& node, const Tag& tag, bool hasChildren);
    void ParseFaultDetailNode(const XMLNode& node, std::string& text, bool hasChildren);
    void ParseDataElementNode(const XMLNode& node, bool isInclude);
    bool Deserialize();
    std::string GetNameSpace(const std::string& prefix) const;
    bool IsEnvelopeNode(const Tag& tag) const { return tag.prefix == envelopePrefix_; }

    std::string methodNamespace_;
    const MIMEParts* parts_ = nullptr;  // while a multipart reply is walked
    SOAPDataDictionary values_;
    std::map<std::string, std::string> namespaces_;
    std::string envelopePrefix_;
    DataInfo current_;
    FaultInfo fault_;
    State state_ = State::BeforeEnvelope;
};

}  // namespace MacUtilities
