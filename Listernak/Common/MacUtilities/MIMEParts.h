// The parts of a multipart/related body: each part's span, header fields and content, and
// the elements of a header value such as Content-Type.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace MacUtilities {

// Header field names compared regardless of letter case.
struct HeaderFieldNameLess {
    bool operator()(std::string_view a, std::string_view b) const;
    using is_transparent = void;
};
bool HeaderFieldNameEqual(std::string_view a, std::string_view b);
using MIMEHeader = std::map<std::string, std::string, HeaderFieldNameLess>;

struct MIMEPartInfo {
    std::int32_t offset = 0;           // start of the span, from the start of the body
    std::int32_t length = 0;           // length of the span
    std::int32_t bodyOffset = 0;       // start of the content, after the header block
    std::optional<MIMEHeader> header;  // none when a field name came twice
};

struct ExtractedHeader {
    std::optional<MIMEHeader> header;
    std::size_t bodyStart = 0;  // from the start of the span
};

// The header block at the start of a span and where the content begins. A header byte
// outside ASCII throws ErrorCodeException -108.
ExtractedHeader ExtractHeaderField(std::span<const std::uint8_t> span);

// The parts between the delimiters of `boundary`; none for an empty boundary. A part is
// recorded only when a delimiter ends it; the scan ends at the close delimiter.
std::optional<std::vector<MIMEPartInfo>> GetMIMEPartInfos(std::span<const std::uint8_t> body,
                                                          std::string_view boundary);

// The ";"-separated elements of a header value, name to value; the first of a repeated name
// stays, quotes around a value are removed.
std::map<std::string, std::string> ParseHeaderFieldValue(std::string_view value);

class MIMEParts {
public:
    // The parts of `body` (which must outlive this) by the "boundary" parameter.
    MIMEParts(std::span<const std::uint8_t> body,
              std::map<std::string, std::string> contentTypeParameters);

    bool IsValid() const { return !parts_.empty(); }
    // The content of the part named by the "start" parameter.
    std::optional<std::vector<std::uint8_t>> CopySOAPMessage() const;
    // The content of the first part whose Content-ID is exactly contentId; a part sent as
    // "binary" loses the CR LF that ends its span (and gives nothing without one).
    std::optional<std::vector<std::uint8_t>> CopyPartBody(std::string_view contentId) const;
    const std::vector<MIMEPartInfo>& Parts() const { return parts_; }

private:
    std::span<const std::uint8_t> body_;
    std::map<std::string, std::string> parameters_;
    std::vector<MIMEPartInfo> parts_;
};

}  // namespace MacUtilities
