// A small reader of SOAP documents: the text or one attribute of the last element with a given
// name. Names are matched as written, prefix included (no namespace processing).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class comKorvalenNdLoomfieldScannerMRVSoapParser {
public:
    comKorvalenNdLoomfieldScannerMRVSoapParser() = default;

    // The text of the last element named `element`; "" when an argument is missing, the
    // document does not parse, or the text is empty.
    std::string getElementText_with_element(std::optional<std::span<const std::uint8_t>> xml,
                                            std::optional<std::string_view> element);
    // The attribute's value on the last element named `element` that had attributes; "" as
    // above and when there is no such element or attribute.
    std::string getAttributeValue_with_element_with_attrname(
        std::optional<std::span<const std::uint8_t>> xml, std::optional<std::string_view> element,
        std::optional<std::string_view> attrName);

    // Event handlers of the XML parser.
    void parserDidStartDocument();
    void didStartElement(std::string_view name, const char** attributes);
    void foundCharacters(std::string_view text);
    void didEndElement(std::string_view name);
    void parseErrorOccurred(std::string error);

private:
    bool parse(std::span<const std::uint8_t> xml, std::string_view element);

    std::string strElementName;
    bool bDidStartElement = false;
    std::string mElementText;
    std::map<std::string, std::string> mAttributeDict;
    std::string mParseError;  // kept for diagnosis
};
