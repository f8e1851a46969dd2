// Taking a SOAP reply apart: the boundary from the header, the two parts of the multipart
// body, the content id of the XOP include and the binary part it names. Every position comes
// from a search of the received bytes, so every range stays inside them.
#include <algorithm>
#include <cctype>

#include "Common/comKorvalenNdLoomfieldScannerMRVStringUtility.h"
#include "FWKCommunication/Connection/ConnectionNET/MRVUtf8.h"
#include "FWKCommunication/Connection/ConnectionNET/comKorvalenNdLoomfieldScannerMRVSoapConnect.h"
#include "FWKCommunication/Connection/ConnectionNET/comKorvalenNdLoomfieldScannerMRVSoapParser.h"
#include "Logger/Logger.h"

namespace {

using Bytes = std::span<const std::uint8_t>;

// The blank line that ends a part's headers. The body starts right behind these four bytes.
constexpr std::uint8_t kBlankLine[] = {'\r', '\n', '\r', '\n'};
// What closes a part's body: the line break and the two dashes that stand before the next
// boundary. The dashes are still in the part because the cut is made at the boundary text itself.
constexpr std::uint8_t kPartEnd[] = {'\r', '\n', '-', '-'};
// Log lines show at most this much of a part.
constexpr std::size_t kLoggedBytes = 2048;

// Last occurrence of `needle` lying wholly within the first `limit` bytes, or npos.
std::size_t findLast(Bytes hay, std::size_t limit, Bytes needle) {
    // The empty needle is refused because find_end answers it with the end iterator. The caller
    // must keep limit within hay.size(). For "abab" and "ab", a limit of 4 gives 2, while a limit
    // of 3 gives 0 because the second match no longer fits.
    if (needle.empty() || limit < needle.size()) return std::string::npos;
    auto end = hay.begin() + static_cast<std::ptrdiff_t>(limit);
    auto it = std::find_end(hay.begin(), end, needle.begin(), needle.end());
    return it == end ? std::string::npos : static_cast<std::size_t>(it - hay.begin());
}

// Hex is used because a part may hold arbitrary bytes. A space goes before every fourth byte but
// the first, so 01 02 03 04 05 becomes "<01020304 05>", and " ..." marks a cut.
std::string describe(Bytes b) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s = "<";
    const std::size_t n = std::min(b.size(), kLoggedBytes);
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && i % 4 == 0) s += ' ';
        s += kHex[b[i] >> 4];
        s += kHex[b[i] & 0xF];
    }
    if (n < b.size()) s += " ...";
    return s + ">";
}

// Strips spaces and quotes in whatever order they are mixed at either end. The result is a view
// into the argument, so the caller must keep that text alive or copy the result.
std::string_view trimSpacesAndQuotes(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '"')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '"')) s.remove_suffix(1);
    return s;
}

// Empty pieces are kept: "a::b" split at ":" gives "a", "" and "b", and an empty text gives one
// empty piece. The separator must not be empty, or pos would stop advancing. The pieces are views
// into s.
std::vector<std::string_view> split(std::string_view s, std::string_view sep) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    for (;;) {
        auto at = s.find(sep, pos);
        out.push_back(
            s.substr(pos, at == std::string_view::npos ? std::string_view::npos : at - pos));
        if (at == std::string_view::npos) return out;
        pos = at + sep.size();
    }
}

// The size test comes first because std::equal reads as many characters from b as a has. The casts
// matter too, since tolower is undefined for negative char values.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// Returns the offset and length of the body within the part, or kMRVNotFound with length 0. For
// CRLF, "A: b", CRLF CRLF, "xyz", CRLF, "--" the blank line is at 6, so the start is 10, the end
// is 13 and the length is 3.
MRVRange comKorvalenNdLoomfieldScannerMRVSoapConnect::getBodyRangeFromMIMEPart(Bytes mimeData) {
    if (mimeData.empty()) {
        MRV_LOG_ERROR(" *** ERROR *** mimeData is empty");
        return {kMRVNotFound, 0};
    }
    // The first blank line is the right one, since later ones may belong to the body.
    auto it =
        std::search(mimeData.begin(), mimeData.end(), std::begin(kBlankLine), std::end(kBlankLine));
    if (it == mimeData.end()) {
        MRV_LOG_ERROR(" *** ERROR *** [bodyStartRange] is not found inside mimeData");
        return {kMRVNotFound, 0};
    }
    const std::size_t start = static_cast<std::size_t>(it - mimeData.begin()) + 4;
    if (start >= mimeData.size()) {
        MRV_LOG_ERRORF(" *** ERROR *** bodyStartPos(%d) must within range of mimeData(%d)",
                       static_cast<int>(start), static_cast<int>(mimeData.size()));
        return {kMRVNotFound, 0};
    }
    // The search runs from the back because binary content may itself contain a line break
    // followed by two dashes. Only the last such sequence belongs to the delimiter.
    const std::size_t end = findLast(mimeData, mimeData.size(), kPartEnd);
    // The match can overlap the blank line when the dashes follow it directly. It then lies two
    // bytes before start, and the subtraction below would wrap. A match exactly at start is
    // accepted as an empty body.
    if (end == std::string::npos || end < start) {
        MRV_LOG_ERROR(" *** ERROR *** bodyEndRange invalid");
        return {kMRVNotFound, 0};
    }
    return {static_cast<std::int64_t>(start), static_cast<std::int64_t>(end - start)};
}

// Parses the XML body of the first part and returns the id that its xop:Include points to, without
// the angle brackets that the header of the binary part puts around it.
std::optional<std::string> comKorvalenNdLoomfieldScannerMRVSoapConnect::getCIDFromMIMEPart(
    Bytes mimeData) {
    if (mimeData.empty()) {
        MRV_LOG_ERROR(" *** ERROR *** mimeData is empty");
        return std::nullopt;
    }
    const MRVRange r = getBodyRangeFromMIMEPart(mimeData);
    if (r.location == kMRVNotFound || static_cast<std::size_t>(r.location) >= mimeData.size()) {
        MRV_LOG_ERROR(" *** ERROR *** [XML body] is not found inside mimeData");
        return std::nullopt;
    }
    const Bytes body =
        mimeData.subspan(static_cast<std::size_t>(r.location), static_cast<std::size_t>(r.length));
    comKorvalenNdLoomfieldScannerMRVSoapParser parser;
    const std::string href =
        parser.getAttributeValue_with_element_with_attrname(body, "xop:Include", "href");
    // The parser returns "" for a document that does not parse, for a missing element and for a
    // missing attribute alike, so the body is logged to tell these cases apart.
    if (href.empty()) {
        MRV_LOG_ERROR(" *** ERROR *** cidstring nil; bodyXML = " + describe(body));
        return std::nullopt;
    }
    // "cid:id1" splits into "cid" and "id1". Exactly two pieces are required, so an href without a
    // colon or with a second one is refused.
    const auto pieces = split(href, ":");
    if (pieces.size() != 2) {
        MRV_LOG_ERROR(" *** ERROR *** cidlist invalid; bodyXML = " + describe(body));
        return std::nullopt;
    }
    if (pieces[1].empty()) {
        MRV_LOG_ERROR(" *** ERROR *** cidvalue empty; bodyXML = " + describe(body));
        return std::nullopt;
    }
    return std::string(pieces[1]);
}

// Returns a copy of the part's body, but only if one of its header lines carries the wanted
// content id. An empty body under a matching id is a success with an empty vector, which differs
// from nullopt.
std::optional<std::vector<std::uint8_t>>
comKorvalenNdLoomfieldScannerMRVSoapConnect::getBinaryDataFromMIMEPart_cidvalue(
    Bytes mimeData, std::string_view cid) {
    if (mimeData.empty()) {
        MRV_LOG_ERROR(" *** ERROR *** mimeData is empty");
        return std::nullopt;
    }
    if (cid.empty()) {
        MRV_LOG_ERROR(" *** ERROR *** cidvalue is empty");
        return std::nullopt;
    }
    const MRVRange r = getBodyRangeFromMIMEPart(mimeData);
    if (r.location == kMRVNotFound || static_cast<std::size_t>(r.location) >= mimeData.size()) {
        MRV_LOG_ERROR(" *** ERROR *** [binary body] is not found inside mimeData");
        return std::nullopt;
    }
    // Everything before the body counts as header, including the closing blank line, so the split
    // below also yields empty lines.
    const std::string_view header(reinterpret_cast<const char*>(mimeData.data()),
                                  static_cast<std::size_t>(r.location));
    if (header.empty()) {
        MRV_LOG_ERROR(" *** ERROR *** [headerData] is empty");
        return std::nullopt;
    }
    if (!MRVIsUtf8(header)) {
        MRV_LOG_ERROR(" *** ERROR *** [headerStr] is invalid");
        return std::nullopt;
    }
    // The id from the href is bare while the header writes it in angle brackets, so id1 is
    // compared as "<id1>".
    const std::string expected = "<" + std::string(cid) + ">";
    const auto reader = comKorvalenNdLoomfieldScannerMRVStringUtility::createDefault();
    for (std::string_view line : split(header, "\r\n")) {
        auto value = reader.getValueFromNameValueLine_requestName_withSeparator_allowToTrimSpace(
            line, "Content-Id", ":", true);
        if (!value) continue;
        if (equalsIgnoringCase(*value, expected)) {
            const auto body = mimeData.subspan(static_cast<std::size_t>(r.location),
                                               static_cast<std::size_t>(r.length));
            return std::vector<std::uint8_t>(body.begin(), body.end());
        }
        // A Content-Id line with another value does not end the search, as a later line may still
        // match.
        MRV_LOG_ERROR(" *** ERROR *** can not find expectCidValueString(" + expected +
                      ") inside lineStr (" + std::string(line) +
                      "); but still retry with next line");
    }
    MRV_LOG_ERROR(" *** ERROR *** can not find expectCidValueString(" + expected +
                  ") inside headerStr (" + std::string(header) + ")");
    return std::nullopt;
}

// Nothing is returned to signal failure: each early exit leaves outData as it was. A caller that
// needs to know the outcome has to compare outData before and after.
void comKorvalenNdLoomfieldScannerMRVSoapConnect::getCommandsData_with_receivedData_out_Data(
    const platform::http::HeaderFields* header, const std::vector<std::uint8_t>* received,
    std::vector<std::uint8_t>* outData) {
    if (header == nullptr || received == nullptr || outData == nullptr) return;
    const std::string* contentType = platform::http::findField(*header, "Content-Type");
    if (contentType == nullptr) {
        MRV_LOG_ERROR(" *** ERROR*** contentTypeValue nil");
        return;
    }
    const auto reader = comKorvalenNdLoomfieldScannerMRVStringUtility::createDefault();
    std::string boundary;
    // The first non-empty boundary parameter wins. A piece such as boundary="abc" yields abc, and
    // pieces with another name are skipped.
    for (std::string_view piece : split(*contentType, ";")) {
        auto value = reader.getValueFromNameValueLine_requestName_withSeparator_allowToTrimSpace(
            piece, "boundary", "=", true);
        if (!value) continue;
        const std::string_view trimmed = trimSpacesAndQuotes(*value);
        if (trimmed.empty()) {
            MRV_LOG_ERROR(" *** ERROR *** boundary is empty (contentTypeValue = " + *contentType +
                          "). But still retry to find boundary in the next tag");
            continue;
        }
        // This copies the characters, which is needed because trimmed is a view and value ends
        // with this loop round.
        boundary = trimmed;
        break;
    }
    if (boundary.empty()) {
        MRV_LOG_FATAL(" *** ERROR *** boundary not found");
        return;
    }

    // Occurrences from the end backwards, each wholly before the one found after it. Three
    // are wanted, so a fourth ends the search.
    const Bytes body(*received);
    const Bytes needle(reinterpret_cast<const std::uint8_t*>(boundary.data()), boundary.size());
    std::vector<std::size_t> positions;
    std::size_t limit = body.size();
    while (positions.size() < 4) {
        const std::size_t p = findLast(body, limit, needle);
        if (p == std::string::npos) break;
        positions.push_back(p);
        if (p == 0) {
            // There is nothing before the start to search; such a body has no preamble room.
            MRV_LOG_ERROR("exception : boundary found at the start of the reply body");
            return;
        }
        // The check for 0 above keeps this from wrapping. The smaller limit also keeps matches
        // from overlapping, so the lengths computed below cannot go negative.
        limit = p - 1;
    }
    // Two parts need exactly three boundaries: one before each part and the closing one. With
    // fewer or more the cut would be ambiguous, so outData stays untouched.
    if (positions.size() != 3) return;
    const std::size_t n = needle.size();
    // The positions were collected from the back, so they are reversed here. In "--B", CRLF, "X",
    // CRLF, "--B", CRLF, "Y", CRLF, "--B--" they are 18, 10 and 2. Part one then covers bytes 3 to
    // 9 and part two bytes 11 to 17, both ending in the two dashes of the next delimiter.
    const std::size_t p1 = positions[2], p2 = positions[1], p3 = positions[0];
    const Bytes part1 = body.subspan(p1 + n, p2 - p1 - n);
    const Bytes part2 = body.subspan(p2 + n, p3 - p2 - n);

    // The order of the parts is fixed: the XML has to come first, since its id is needed to accept
    // the second part.
    const auto cid = getCIDFromMIMEPart(part1);
    if (!cid || cid->empty()) {
        MRV_LOG_FATAL(" *** ERROR *** [cidvalue] not found inside soap xml");
        return;
    }
    auto binary = getBinaryDataFromMIMEPart_cidvalue(part2, *cid);
    if (!binary) {
        MRV_LOG_ERROR(" *** ERROR *** can not extract binaryData");
        return;
    }
    // An empty target takes over the buffer without a copy. Otherwise the data is appended, so
    // bytes the caller already collected are kept.
    if (outData->empty()) {
        *outData = std::move(*binary);
    } else {
        outData->insert(outData->end(), binary->begin(), binary->end());
    }
}
