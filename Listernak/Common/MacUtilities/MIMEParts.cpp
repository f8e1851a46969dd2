/*
 * Cuts a multipart body at its boundary delimiters into spans, reads the header block of each
 * span, and copies out a part's content by its Content-ID. The MIMEParts constructor does the
 * whole scan once: GetMIMEPartInfos asks FindOne for each delimiter and ExtractHeaderField for the
 * fields before it. The copy methods then only search the recorded parts and slice the caller's
 * bytes, which are not copied until that moment. ParseHeaderFieldValue works apart from the scan
 * and yields a parameter map of the kind the constructor takes.
 */
#include "Listernak/Common/MacUtilities/MIMEParts.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "Listernak/Common/MacUtilities/Exceptions.h"
#include "platform/cf/CFRuntime.h"

namespace {
constexpr const char* kThrowSourceName = "Common/MacUtilities/MIMEParts";
}

namespace MacUtilities {

namespace {

std::string_view AsText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Bytes outside ASCII become "?".
std::string ToASCII(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) > 0x7F) c = '?';
    return out;
}

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimEnd(std::string_view text) {
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

struct Delimiter {
    std::size_t dashStart = 0;  // the first "-" before the boundary
    std::size_t lineEnd = 0;    // after the CR LF of a delimiter line
    bool close = false;
};

// The next delimiter at or after `from`; none when there is none or a boundary is followed by
// anything but CR LF or "--" (the scan stops there).
std::optional<Delimiter> FindOne(std::string_view body, std::size_t from,
                                 std::string_view boundary) {
    // A boundary with fewer than two dashes before it is ordinary content, and the search moves
    // on. For boundary "b" in "--b\r\nX-b\r\n--b--" from 5, the "b" at 7 has one dash and is
    // passed over; the one at 12 gives dashStart 10.
    for (std::size_t at = body.find(boundary, from); at != std::string_view::npos;
         at = body.find(boundary, at + 1)) {
        // The run of dashes may not reach back past from, or the span before it would end before
        // it starts.
        std::size_t dashStart = at;
        while (dashStart > from && body[dashStart - 1] == '-') --dashStart;
        if (at - dashStart < 2) continue;
        const std::string_view after = body.substr(at + boundary.size());
        if (after.starts_with("\r\n")) return Delimiter{dashStart, at + boundary.size() + 2, false};
        if (after.starts_with("--")) return Delimiter{dashStart, 0, true};
        return std::nullopt;
    }
    return std::nullopt;
}

void RequireASCII(std::string_view line) {
    for (const char c : line)
        if (static_cast<unsigned char>(c) > 0x7F) THROW_ERROR_CODE(memFullErr);
}

}  // namespace

bool HeaderFieldNameLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // tolower is undefined for negative char values, hence the casts.
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

bool HeaderFieldNameEqual(std::string_view a, std::string_view b) {
    return a.size() == b.size() && !HeaderFieldNameLess()(a, b) && !HeaderFieldNameLess()(b, a);
}

ExtractedHeader ExtractHeaderField(std::span<const std::uint8_t> span) {
    const std::string_view text = AsText(span);
    MIMEHeader header;
    std::string lastName;
    bool duplicate = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t crlf = text.find("\r\n", pos);
        const std::size_t end = crlf == std::string_view::npos ? text.size() : crlf;
        // As pos is inside the text, this is an empty line, and the content starts after its CR
        // LF. For "A: 1\r\n\r\none" the second round has pos 6 and returns 8.
        if (end == pos) return {duplicate ? std::nullopt : std::optional(header), pos + 2};
        const std::string_view raw = text.substr(pos, end - pos);
        // The function returns at the empty line, so the content after it may hold any bytes.
        RequireASCII(raw);
        std::string line;
        std::copy_if(raw.begin(), raw.end(), std::back_inserter(line),
                     [](char c) { return c != '\r' && c != '\n'; });
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) {
            // A line without a colon continues the last field and keeps its own leading blank, so
            // "a;" and " b" join to "a; b". Before any named field there is nothing to extend and
            // the line is dropped.
            if (!lastName.empty()) {
                std::string& value = header[lastName];
                value = std::string(TrimEnd(value + line));
            }
        } else {
            std::string_view value = std::string_view(line).substr(colon + 1);
            while (!value.empty() && IsSpace(value.front())) value.remove_prefix(1);
            lastName = line.substr(0, colon);
            // The map ignores letter case, so "a" after "A" counts as a repeat. The loop still
            // runs on, because the caller needs bodyStart even when the header is given up.
            if (!header.emplace(lastName, std::string(TrimEnd(value))).second) duplicate = true;
        }
        pos = crlf == std::string_view::npos ? text.size() : crlf + 2;
    }
    return {duplicate ? std::nullopt : std::optional(header), text.size()};
}

std::optional<std::vector<MIMEPartInfo>> GetMIMEPartInfos(std::span<const std::uint8_t> body,
                                                          std::string_view boundary) {
    // Offsets and lengths are stored as 32-bit signed values, so a larger body could not be
    // described.
    if (boundary.empty() || body.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
    const std::string ascii = ToASCII(boundary);
    const std::string_view text = AsText(body);
    std::vector<MIMEPartInfo> parts;
    std::size_t cursor = 0;
    while (const auto delimiter = FindOne(text, cursor, ascii)) {
        // A delimiter right at the cursor ends no part, as with the first one of a body. In
        // "--b\r\nX\r\n--b--" the first leaves the cursor at 5, and the second, at 8, records
        // offset 5 and length 3.
        if (delimiter->dashStart > cursor) {
            const auto span = body.subspan(cursor, delimiter->dashStart - cursor);
            ExtractedHeader extracted = ExtractHeaderField(span);
            MIMEPartInfo part;
            part.offset = static_cast<std::int32_t>(cursor);
            part.length = static_cast<std::int32_t>(span.size());
            part.bodyOffset = static_cast<std::int32_t>(cursor + extracted.bodyStart);
            part.header = std::move(extracted.header);
            parts.push_back(std::move(part));
        }
        // Must come before lineEnd is used: it is 0 for a close delimiter and would send the scan
        // back to the start.
        if (delimiter->close) break;
        cursor = delimiter->lineEnd;
    }
    return parts;
}

std::map<std::string, std::string> ParseHeaderFieldValue(std::string_view value) {
    const std::string ascii = ToASCII(value);
    std::map<std::string, std::string> elements;
    auto addElement = [&](std::string_view element) {
        while (!element.empty() && IsSpace(element.front())) element.remove_prefix(1);
        if (element.empty()) return;
        const std::size_t eq = element.find('=');
        std::string_view name = element.substr(0, eq);
        std::string_view v = eq == std::string_view::npos ? "" : element.substr(eq + 1);
        // The length test keeps a lone quote, which is both first and last character, from being
        // taken as a pair.
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        elements.emplace(std::string(name), std::string(v));
    };
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < ascii.size(); ++i) {
        if (ascii[i] == '"') quoted = !quoted;
        // A semicolon inside quotes belongs to the value, so "uuid:1;2" in quotes stays whole.
        // After an unclosed quote the rest of the text is one element.
        if (ascii[i] == ';' && !quoted) {
            addElement(std::string_view(ascii).substr(start, i - start));
            start = i + 1;
        }
    }
    addElement(std::string_view(ascii).substr(start));
    return elements;
}

MIMEParts::MIMEParts(std::span<const std::uint8_t> body,
                     std::map<std::string, std::string> contentTypeParameters)
    : body_(body), parameters_(std::move(contentTypeParameters)) {
    const auto boundary = parameters_.find("boundary");
    // Without a boundary the part list stays empty, which is what IsValid reports.
    if (boundary == parameters_.end()) return;
    if (auto parts = GetMIMEPartInfos(body_, boundary->second)) parts_ = std::move(*parts);
}

std::optional<std::vector<std::uint8_t>> MIMEParts::CopySOAPMessage() const {
    const auto start = parameters_.find("start");
    if (start == parameters_.end()) return std::nullopt;
    return CopyPartBody(start->second);
}

std::optional<std::vector<std::uint8_t>> MIMEParts::CopyPartBody(std::string_view contentId) const {
    // The first part with the id decides: if its content cannot be given, later parts with the
    // same id are not tried. A part that lost its header to a repeated name cannot be found here.
    for (const MIMEPartInfo& part : parts_) {
        if (!part.header) continue;
        const auto id = part.header->find("Content-ID");
        if (id == part.header->end() || id->second != contentId) continue;
        // The recorded span must lie inside what was received.
        if (part.offset < 0 || part.length < 0 || part.bodyOffset < part.offset)
            return std::nullopt;
        // Both values are known not to be negative, so they widen unchanged and their sum cannot
        // overflow.
        const std::size_t end = static_cast<std::size_t>(part.offset) + part.length;
        const auto bodyOffset = static_cast<std::size_t>(part.bodyOffset);
        if (end > body_.size() || bodyOffset > end) return std::nullopt;
        auto content = body_.subspan(bodyOffset, end - bodyOffset);
        const auto encoding = part.header->find("Content-Transfer-Encoding");
        if (encoding != part.header->end() && encoding->second == "binary") {
            if (!AsText(content).ends_with("\r\n")) return std::nullopt;
            content = content.first(content.size() - 2);
        }
        return std::vector<std::uint8_t>(content.begin(), content.end());
    }
    return std::nullopt;
}

}  // namespace MacUtilities
