/*
 * Turns an HTTP reply into typed values or a fault. CopyReplyDictionary takes the XML document
 * from a plain or multipart body and walks its tree depth first: TraverseXMLTree keeps the prefix
 * bindings in step with the nesting, Parse moves a state machine from envelope to body to method
 * or fault, and Deserialize stores a value at each leaf of the method. State, bindings and the
 * element being read are members carried from node to node, so the result depends on document
 * order. They are not set back after the walk, which is why a handler serves a single reply.
 */
#include "Listernak/Common/MacUtilities/SOAPResponseHandler.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "Common/comKorvalenNdLoomfieldScannerMRVStringUtility.h"
#include "Listernak/Common/MacUtilities/Base64.h"
#include "Listernak/Common/MacUtilities/Exceptions.h"
#include "Listernak/Common/MacUtilities/MIMEParts.h"
#include "Listernak/Common/MacUtilities/SOAPMessageHandler.h"
#include "Listernak/Common/MacUtilities/XMLTree.h"
#include "platform/cf/CFRuntime.h"

namespace {
constexpr const char* kThrowSourceName = "Common/MacUtilities/SOAPResponseHandler";
}

namespace MacUtilities {

namespace {

constexpr int kHTTPServerError = 500;

// The text of a node split at its first ":".
std::pair<std::string, std::string> PerseTag(const std::string& name) {
    // Only the first colon counts: "xmlns:a" gives "xmlns" and "a", while "xmlns" alone gives an
    // empty prefix. Type values and cid references are split here as well.
    const std::size_t colon = name.find(':');
    if (colon == std::string::npos) return {std::string(), name};
    return {name.substr(0, colon), name.substr(colon + 1)};
}

SOAPValue StringValue(const std::vector<std::uint8_t>& bytes) {
    std::string text(bytes.begin(), bytes.end());
    // Text that is not valid UTF-8 becomes a null value; the key is still stored and the reply is
    // not refused.
    if (!isValidUtf8(text)) return std::monostate{};
    return text;
}

SOAPValue DecodedValue(const std::vector<std::uint8_t>& bytes) {
    const auto* text = reinterpret_cast<const char*>(bytes.data());
    std::vector<std::uint8_t> decoded(Base64DecodeLength(text, bytes.size()));
    decoded.resize(Base64Decode(decoded.data(), text, bytes.size()));
    return decoded;
}

// The decimal number at the start of the text: white space, a sign, digits; 0 without digits,
// the nearest 32-bit value when it does not fit.
SOAPValue IntegerValue(const std::vector<std::uint8_t>& bytes) {
    const std::string text(bytes.begin(), bytes.end());
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // strtoll stops at its own limits and this narrows further: "3000000000" becomes 2147483647.
    return static_cast<std::int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

bool IsSuccess(int status) { return status >= 200 && status <= 299; }

const std::string* ContentType(const platform::http::HeaderFields& fields) {
    for (const auto& [name, value] : fields)
        if (HeaderFieldNameEqual(name, "Content-Type")) return &value;
    return nullptr;
}

}  // namespace

// A null pointer means the key is absent; a stored null value still gives a pointer.
const SOAPValue* SOAPReplyDictionary::Find(const std::string& key) const {
    const auto found = values.find(key);
    return found == values.end() ? nullptr : &found->second;
}

SOAPResponseHandler::SOAPResponseHandler(std::string methodNamespace)
    : methodNamespace_(std::move(methodNamespace)) {}

SOAPResponseHandler::~SOAPResponseHandler() = default;

std::optional<SOAPReplyDictionary> SOAPResponseHandler::CopyReplyDictionary(
    const HTTPReplyMessage& reply) {
    // A 500 reply is read too: devices send their "Session Full" fault with it.
    const int status = reply.header.statusCode;
    if ((!IsSuccess(status) && status != kHTTPServerError) || reply.body.empty()) {
        return std::nullopt;
    }
    std::optional<MIMEParts> parts;
    if (const std::string* type = ContentType(reply.header.headers)) {
        auto elements = ParseHeaderFieldValue(*type);
        const bool related =
            elements.contains("multipart/related") || elements.contains("Multipart/Related");
        // Without a boundary the body cannot be split, so it is then read as a plain XML document.
        if (related && elements.contains("boundary"))
            parts.emplace(reply.body, std::move(elements));
    }
    std::optional<std::vector<std::uint8_t>> document;
    if (parts) {
        if (!parts->IsValid()) return std::nullopt;
        document = parts->CopySOAPMessage();
        if (!document) return std::nullopt;
    }
    const std::optional<XMLNode> tree =
        XMLTreeCreateFromData(document ? std::span<const std::uint8_t>(*document) : reply.body);
    if (!tree) THROW_ERROR_CODE(memFullErr);

    // Points at a local, so it is set only for the walk, where Deserialize needs it to follow cid
    // references.
    parts_ = parts ? &*parts : nullptr;
    const bool walked = TraverseXMLTree(*tree);
    parts_ = nullptr;
    if (!walked) return std::nullopt;

    SOAPReplyDictionary dictionary;
    dictionary.response = reply;
    // A well-formed document without an envelope or a method element also gets here and gives an
    // empty dictionary, not a failure.
    if (fault_.isFault) {
        dictionary.values.emplace(kWSResultIsFault, true);
        dictionary.values.emplace(kWSFaultCode, fault_.code);
        dictionary.values.emplace(kWSFaultString, fault_.reason);
    } else {
        dictionary.values = values_;
        dictionary.result = std::move(values_);
    }
    return dictionary;
}

bool SOAPResponseHandler::TraverseXMLTree(const XMLNode& node) {
    const auto [prefix, local] = PerseTag(node.name);
    const Tag tag{prefix, local};
    // Declarations of this element, and what the prefixes meant before it.
    std::vector<std::pair<std::string, std::optional<std::string>>> outer;
    if (node.kind == XMLNode::Kind::Element) {
        for (const auto& [name, value] : node.attributes) {
            const auto [attributePrefix, declared] = PerseTag(name);
            // A default declaration, plain xmlns, splits to an empty prefix and is passed over, so
            // unprefixed names resolve to no namespace in this class.
            if (attributePrefix != "xmlns") continue;
            const auto bound = namespaces_.find(declared);
            outer.emplace_back(declared, bound == namespaces_.end()
                                             ? std::nullopt
                                             : std::optional<std::string>(bound->second));
            namespaces_[declared] = value;
            // IsEnvelopeNode compares prefixes, not namespaces. Until such a declaration is met
            // the stored prefix is empty, and an unprefixed Envelope matches.
            if (value == kSOAP12EnvelopeNamespace || value == kSOAP11EnvelopeNamespace) {
                envelopePrefix_ = declared;
            }
        }
    }
    // Comes after the declarations, which may bind this element's own prefix, and before the
    // children, which depend on the state it sets.
    bool ok = Parse(node, tag, !node.children.empty());
    for (std::size_t i = 0; ok && i < node.children.size(); ++i)
        ok = TraverseXMLTree(node.children[i]);
    // Undone in reverse, so that the next sibling sees the bindings its parent had.
    for (auto it = outer.rbegin(); it != outer.rend(); ++it) {
        if (it->second) {
            namespaces_[it->first] = *it->second;
        } else {
            namespaces_.erase(it->first);
        }
    }
    return ok;
}

// Each node moves the state by one step at most, and nodes that fit no step are passed over with
// true. Only the method state can fail, and once reached it is not left.
bool SOAPResponseHandler::Parse(const XMLNode& node, const Tag& tag, bool hasChildren) {
    switch (state_) {
        case State::BeforeEnvelope:
            if (IsEnvelopeNode(tag) && tag.local == "Envelope") state_ = State::InEnvelope;
            return true;
        case State::InEnvelope:
            if (IsEnvelopeNode(tag) && tag.local == "Body") state_ = State::InBody;
            return true;
        case State::InBody:
            // Tested before the method: where the envelope is unprefixed, so is Fault, and its
            // empty namespace would make the next branch take it for the method element.
            if (IsEnvelopeNode(tag) && tag.local == "Fault") {
                fault_.isFault = true;
                state_ = State::InFault;
            } else if (const std::string ns = GetNameSpace(tag.prefix);
                       ns.empty() || ns == methodNamespace_) {
                state_ = State::InMethod;
            }
            return true;
        case State::InMethod:
            return ParseMethodNode(node, tag, hasChildren);
        case State::InFault:
            // The SOAP 1.2 names need the envelope prefix; the SOAP 1.1 names faultcode and
            // faultstring count with any prefix.
            if ((IsEnvelopeNode(tag) && tag.local == "Code") || tag.local == "faultcode") {
                state_ = State::InFaultCode;
            } else if ((IsEnvelopeNode(tag) && tag.local == "Reason") ||
                       tag.local == "faultstring") {
                state_ = State::InFaultReason;
            }
            return true;
        case State::InFaultCode:
            ParseFaultDetailNode(node, fault_.code, hasChildren);
            return true;
        case State::InFaultReason:
            ParseFaultDetailNode(node, fault_.reason, hasChildren);
            return true;
    }
    return true;
}

// Stays in this part of the fault until a leaf is met. In a SOAP 1.2 Code, the Value element has a
// child and changes nothing; its text is then stored and ends the part. A Subcode after that is
// met in InFault and ignored, so the outer code stays.
void SOAPResponseHandler::ParseFaultDetailNode(const XMLNode& node, std::string& text,
                                               bool hasChildren) {
    if (node.kind == XMLNode::Kind::Text) text = node.name;
    if (!hasChildren) state_ = State::InFault;
}

bool SOAPResponseHandler::ParseMethodNode(const XMLNode& node, const Tag& tag, bool hasChildren) {
    const bool isElement = node.kind == XMLNode::Kind::Element;
    const bool isText = node.kind == XMLNode::Kind::Text;
    // This element gives the type of the element around it, so the name in current_ is kept. The
    // value is decoded only if x is bound to the SOAP 1.1 encoding namespace.
    if (isElement && tag.prefix == "x" && tag.local == "base64") {
        current_.typePrefix = "x";
        current_.typeName = "base64";
    } else if (isElement && tag.local == "Include" &&
               GetNameSpace(tag.prefix) == kXOPIncludeNamespace) {
        ParseDataElementNode(node, true);
    } else if (isElement) {
        ParseDataElementNode(node, false);
        current_.prefix = tag.prefix;
        current_.name = tag.local;
    } else if (isText) {
        current_.value.assign(node.name.begin(), node.name.end());
    }
    // A value is complete at a leaf, be it text, an empty element or an Include; an element with
    // children waits for theirs.
    if ((isElement || isText) && !hasChildren) return Deserialize();
    return true;
}

void SOAPResponseHandler::ParseDataElementNode(const XMLNode& node, bool isInclude) {
    for (const auto& [name, value] : node.attributes) {
        const auto [prefix, local] = PerseTag(name);
        if (local == "type" && GetNameSpace(prefix) == kXMLSchemaInstanceNamespace) {
            std::tie(current_.typePrefix, current_.typeName) = PerseTag(value);
        } else if (local == "href" && isInclude) {
            current_.href = value;
        }
    }
}

bool SOAPResponseHandler::Deserialize() {
    if (!current_.href.empty()) {
        const auto [scheme, rest] = PerseTag(current_.href);
        if (scheme == "cid" && parts_ != nullptr) {
            // cid:id1 is looked up with angle brackets around id1, as Content-ID values are
            // written. A missing part ends the walk, and CopyReplyDictionary returns nothing.
            auto body = parts_->CopyPartBody("<" + rest + ">");
            if (!body) return false;
            current_.value = std::move(*body);
        } else {
            current_.value.clear();
        }
    }
    const std::string typeNamespace = GetNameSpace(current_.typePrefix);
    const std::string& type = current_.typeName;
    SOAPValue value;
    if (typeNamespace == kSOAP11EncodingNamespace || typeNamespace == kXMLSchemaNamespace) {
        const bool isSchema = typeNamespace == kXMLSchemaNamespace;
        if (type == "string") {
            value = StringValue(current_.value);
        } else if (type == (isSchema ? "base64Binaries" : "base64")) {
            value = DecodedValue(current_.value);
        }
    } else if (type == "int" || type == "negativeInteger") {
        value = IntegerValue(current_.value);
    } else {
        value = current_.value;
    }
    // The namespace is resolved while the element's bindings still hold; an unprefixed Data gets
    // the key ":Data". emplace keeps the first value when a key comes twice.
    values_.emplace(GetNameSpace(current_.prefix) + ":" + current_.name, std::move(value));
    // Cleared so that the type or href of this value does not carry over to the next element.
    current_ = DataInfo{};
    return true;
}

std::string SOAPResponseHandler::GetNameSpace(const std::string& prefix) const {
    if (prefix.empty()) return {};
    const auto bound = namespaces_.find(prefix);
    return bound == namespaces_.end() ? std::string() : bound->second;
}

}  // namespace MacUtilities
