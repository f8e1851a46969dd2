/*
 * Pulls the text or one attribute of a named element out of an XML buffer through expat's event
 * callbacks. Each getter runs a full parse of its own: parse stores the wanted name, registers the
 * object as user data and resets the results, and the free functions forward expat's events to the
 * handlers. The handlers gather their findings in members, which the getters read only after a
 * successful parse. Since that state is shared by all calls, one object must not serve two threads
 * at once.
 */
#include "FWKCommunication/Connection/ConnectionNET/comKorvalenNdLoomfieldScannerMRVSoapParser.h"

#include <expat.h>

#include <climits>
#include <memory>

namespace {

using Parser = comKorvalenNdLoomfieldScannerMRVSoapParser;

void XMLCALL onStart(void* ud, const XML_Char* name, const XML_Char** atts) {
    static_cast<Parser*>(ud)->didStartElement(name, atts);
}
void XMLCALL onEnd(void* ud, const XML_Char* name) {
    static_cast<Parser*>(ud)->didEndElement(name);
}
// The text from expat is not null-terminated, so its length has to travel with it.
void XMLCALL onText(void* ud, const XML_Char* s, int len) {
    static_cast<Parser*>(ud)->foundCharacters(std::string_view(s, static_cast<std::size_t>(len)));
}

struct ParserFree {
    void operator()(XML_Parser p) const { XML_ParserFree(p); }
};

}  // namespace

bool comKorvalenNdLoomfieldScannerMRVSoapParser::parse(std::span<const std::uint8_t> xml,
                                                       std::string_view element) {
    strElementName = element;
    // XML_Parse takes its length as an int, so a larger buffer would be cut or turn negative in
    // the cast.
    if (xml.size() > static_cast<std::size_t>(INT_MAX)) return false;
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree> p(XML_ParserCreate(nullptr));
    if (!p) return false;
    XML_SetUserData(p.get(), this);
    XML_SetElementHandler(p.get(), onStart, onEnd);
    XML_SetCharacterDataHandler(p.get(), onText);
    parserDidStartDocument();
    // The whole document is passed as the final chunk, so a truncated one is reported as an error.
    // Matches found before the error are then ignored by the getters.
    if (XML_Parse(p.get(), reinterpret_cast<const char*>(xml.data()), static_cast<int>(xml.size()),
                  XML_TRUE) == XML_STATUS_ERROR) {
        parseErrorOccurred(XML_ErrorString(XML_GetErrorCode(p.get())));
        return false;
    }
    return true;
}

std::string comKorvalenNdLoomfieldScannerMRVSoapParser::getElementText_with_element(
    std::optional<std::span<const std::uint8_t>> xml, std::optional<std::string_view> element) {
    if (!xml || !element || !parse(*xml, *element)) return {};
    return mElementText;
}

std::string
comKorvalenNdLoomfieldScannerMRVSoapParser::getAttributeValue_with_element_with_attrname(
    std::optional<std::span<const std::uint8_t>> xml, std::optional<std::string_view> element,
    std::optional<std::string_view> attrName) {
    if (!xml || !element || !attrName || !parse(*xml, *element)) return {};
    auto it = mAttributeDict.find(std::string(*attrName));
    return it == mAttributeDict.end() ? std::string() : it->second;
}

void comKorvalenNdLoomfieldScannerMRVSoapParser::parserDidStartDocument() {
    mElementText.clear();
    mAttributeDict.clear();
    mParseError.clear();
    bDidStartElement = false;
}

void comKorvalenNdLoomfieldScannerMRVSoapParser::didStartElement(std::string_view name,
                                                                 const char** attributes) {
    if (name != strElementName) return;
    bDidStartElement = true;
    // Text restarts at every match, but attributes are replaced only by an element that has some.
    // After <a x="1">p</a><a>q</a> the text is "q" and x is still "1".
    mElementText.clear();
    if (attributes != nullptr && attributes[0] != nullptr) {
        mAttributeDict.clear();
        // Expat passes names and values alternately and ends the array with a null pointer.
        for (const char** a = attributes; a[0] != nullptr && a[1] != nullptr; a += 2)
            mAttributeDict[a[0]] = a[1];
    }
}

void comKorvalenNdLoomfieldScannerMRVSoapParser::foundCharacters(std::string_view text) {
    // Expat may deliver one run of text in several calls, hence the appending. Text of child
    // elements counts as well: <a>x<b>y</b>z</a> gives "xyz" for a.
    if (bDidStartElement) mElementText += text;
}

void comKorvalenNdLoomfieldScannerMRVSoapParser::didEndElement(std::string_view name) {
    if (name == strElementName) bDidStartElement = false;
}

void comKorvalenNdLoomfieldScannerMRVSoapParser::parseErrorOccurred(std::string error) {
    mParseError = std::move(error);
}
