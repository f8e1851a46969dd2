/*
 * Turns XML bytes into a tree of nodes by way of Expat's callbacks. XMLTreeCreateFromData
 * registers the static handlers with a TreeBuilder as user data, and the builder keeps a stack of
 * open elements whose top receives each new child. A DOCTYPE or too deep nesting stops the parser,
 * so refusal and malformed input both end as an empty optional.
 */
#include "Listernak/Common/MacUtilities/XMLTree.h"

#include <expat.h>

#include <climits>
#include <memory>

namespace MacUtilities {

namespace {

// Empty text counts as whitespace too.
bool IsXMLWhitespace(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

class TreeBuilder {
public:
    // The document node lies at the bottom of the stack, so top-level nodes have a parent like all
    // others.
    explicit TreeBuilder(XML_Parser parser) : parser_(parser) { open_.push_back(&document_); }

    static void OnStart(void* self, const XML_Char* name, const XML_Char** attributes) {
        static_cast<TreeBuilder*>(self)->Start(name, attributes);
    }
    static void OnEnd(void* self, const XML_Char*) { static_cast<TreeBuilder*>(self)->End(); }
    static void OnText(void* self, const XML_Char* text, int length) {
        static_cast<TreeBuilder*>(self)->Text(text, length);
    }
    static void OnComment(void* self, const XML_Char* text) {
        static_cast<TreeBuilder*>(self)->Comment(text);
    }
    static void OnDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        static_cast<TreeBuilder*>(self)->Refuse();
    }

    XMLNode TakeDocument() { return std::move(document_); }

private:
    void Start(const XML_Char* name, const XML_Char** attributes) {
        // Expat may still deliver some callbacks after being stopped, so each handler checks this
        // flag first.
        if (refused_) return;
        // The stack includes the document node, so its size equals the depth of the element about
        // to open: 1 for the root. Depth kMaxXMLDepth is still accepted.
        if (static_cast<int>(open_.size()) > kMaxXMLDepth) {
            Refuse();
            return;
        }
        // Must come before the new child is added, because CloseText looks at the last child.
        CloseText();
        XMLNode node;
        node.kind = XMLNode::Kind::Element;
        node.name = name;
        // Expat passes names and values in turn, ended by a null pointer.
        for (const XML_Char** a = attributes; a[0] != nullptr; a += 2) {
            node.attributes.emplace_back(a[0], a[1]);
        }
        auto& siblings = open_.back()->children;
        siblings.push_back(std::move(node));
        open_.push_back(&siblings.back());
    }

    void End() {
        if (refused_) return;
        CloseText();
        open_.pop_back();
    }

    // Expat hands one run of character data over in pieces; they make one node.
    void Text(const XML_Char* text, int length) {
        if (refused_) return;
        auto& siblings = open_.back()->children;
        if (!textOpen_) {
            siblings.push_back(XMLNode{XMLNode::Kind::Text, {}, {}, {}});
            textOpen_ = true;
        }
        siblings.back().name.append(text, static_cast<std::size_t>(length));
    }

    void Comment(const XML_Char* text) {
        if (refused_) return;
        CloseText();
        open_.back()->children.push_back(XMLNode{XMLNode::Kind::Comment, text, {}, {}});
    }

    void CloseText() {
        if (!textOpen_) return;
        textOpen_ = false;
        XMLNode& last = open_.back()->children.back();
        // Decided only when the run is complete, since a first piece of blanks may be followed by
        // letters.
        if (IsXMLWhitespace(last.name)) last.kind = XMLNode::Kind::Whitespace;
    }

    void Refuse() {
        refused_ = true;
        // XML_FALSE makes the stop final, and XML_Parse then reports an error.
        XML_StopParser(parser_, XML_FALSE);
    }

    XML_Parser parser_;
    XMLNode document_;
    // Pointers stay valid: only the innermost open element's children grow.
    std::vector<XMLNode*> open_;
    bool textOpen_ = false;
    bool refused_ = false;
};

struct ParserFree {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

}  // namespace

std::optional<XMLNode> XMLTreeCreateFromData(std::span<const std::uint8_t> bytes) {
    // XML_Parse takes its length as an int.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    // Created without namespace handling, so names keep their prefixes and xmlns declarations
    // appear as ordinary attributes.
    std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate(nullptr));
    if (!parser) return std::nullopt;
    TreeBuilder builder(parser.get());
    XML_SetUserData(parser.get(), &builder);
    XML_SetElementHandler(parser.get(), &TreeBuilder::OnStart, &TreeBuilder::OnEnd);
    XML_SetCharacterDataHandler(parser.get(), &TreeBuilder::OnText);
    XML_SetCommentHandler(parser.get(), &TreeBuilder::OnComment);
    XML_SetStartDoctypeDeclHandler(parser.get(), &TreeBuilder::OnDoctype);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    // XML_TRUE marks this as the last piece, so a document that breaks off, such as "<s:Envelope",
    // is an error.
    const auto status = XML_Parse(parser.get(), reinterpret_cast<const char*>(bytes.data()),
                                  static_cast<int>(bytes.size()), XML_TRUE);
    if (status != XML_STATUS_OK) return std::nullopt;
    return builder.TakeDocument();
}

}  // namespace MacUtilities
