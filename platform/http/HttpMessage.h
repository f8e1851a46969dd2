// HTTP/1.1 messages of the small client used by the network transports. Header fields keep the
// order and spelling in which they were set or received.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::http {

using HeaderFields = std::vector<std::pair<std::string, std::string>>;

// The value of the first field spelled exactly `name`, or none.
const std::string* findField(const HeaderFields& fields, std::string_view name);

struct Request {
    std::string method = "GET";
    std::string url;  // "http://host[:port]/path"; an IPv6 host in brackets, zone as "%25zone"
    HeaderFields headers;
    std::vector<std::uint8_t> body;
};

struct Response {
    int statusCode = 0;
    std::string reasonPhrase;
    HeaderFields headers;
};

// Failure codes of a transfer (negative, as the URL-loading layer reports them).
enum ErrorCode : int {
    kErrorBadURL = -1000,
    kErrorTimedOut = -1001,
    kErrorCannotFindHost = -1003,
    kErrorCannotConnectToHost = -1004,
    kErrorNetworkConnectionLost = -1005,
    kErrorBadServerResponse = -1011,
    kErrorDataLengthExceedsMaximum = -1103,
};

struct Error {
    int code = 0;        // one of ErrorCode
    int posixError = 0;  // errno behind it, when there was one
    std::string description;
    std::string failingURL;
};

// Reply bodies beyond this size fail the transfer; far above the largest device reply.
inline constexpr std::size_t kMaxResponseBodyBytes = 16u << 20;
// Status line and header fields together.
inline constexpr std::size_t kMaxResponseHeadBytes = 64u << 10;

struct ParsedURL {
    std::string host;  // without brackets; "%zone" kept for an IPv6 address
    std::uint16_t port = 80;
    std::string target;  // path and query, "/" at least
    bool bracketed = false;
};

// The Host field for a host as a caller or a device record writes it ("fe80::1%eth0",
// "[fe80::1%eth0]:8080", "192.0.2.1:80", a name): an IPv6 address in brackets with its zone
// after "%25" (RFC 6874), the zone's other characters percent-encoded (inside brackets, a zone
// already after "%25" is kept); anything else as given.
std::string hostFieldForAddress(std::string_view address);

// Only "http" URLs; none for anything malformed.
std::optional<ParsedURL> parseURL(std::string_view url);

// No field name or value may hold a line break or NUL (they would forge further fields).
bool fieldsAreClean(const HeaderFields& fields);

// The bytes sent for `request`: request line, "Host" from the URL unless a field of that name (in
// any letter case) is set, the fields in order,
// "Content-Length" when there is a body or the method is POST, an empty line, the body.
std::vector<std::uint8_t> serializeRequest(const Request& request, const ParsedURL& url);

}  // namespace platform::http
