// A document as a tree of nodes in document order: elements with their qualified names and
// attributes, text, whitespace and comments. Read with expat without namespace processing; a
// document type declaration is refused, so no entity is ever defined or loaded.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace MacUtilities {

struct XMLNode {
    enum class Kind { Document, Element, Text, Whitespace, Comment };

    Kind kind = Kind::Document;
    // An element's qualified name ("prefix:local"); the text of the other kinds.
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;  // elements, in order
    std::vector<XMLNode> children;
};

// Elements nested deeper than this make the document unparsable.
inline constexpr int kMaxXMLDepth = 256;

// The document node with the root element below it; none when the bytes are not a well-formed
// document, carry a document type declaration, or nest too deep.
std::optional<XMLNode> XMLTreeCreateFromData(std::span<const std::uint8_t> bytes);

}  // namespace MacUtilities
