/*
 * Splits http URLs into host, port and target and builds the bytes of a request from them.
 * serializeRequest() writes header fields as they are, so fieldsAreClean() must have accepted them
 * first. A parsed host keeps an IPv6 zone as "%zone", while text in brackets needs "%25zone";
 * bracketedLiteral() does that conversion for the Host line and for hostFieldForAddress().
 */
#include "platform/http/HttpMessage.h"

#include <arpa/inet.h>

#include <cctype>
#include <charconv>

namespace platform::http {

// Compares names exactly, case included, and returns the first match. The pointer refers into
// `fields`, so it lasts only as long as that element does.
const std::string* findField(const HeaderFields& fields, std::string_view name) {
    for (const auto& [n, v] : fields)
        if (n == name) return &v;
    return nullptr;
}

namespace {

// "[address%25zone]", the zone's characters other than the unreserved ones percent-encoded.
std::string bracketedLiteral(std::string_view address, std::string_view zone) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "[" + std::string(address);
    if (!zone.empty()) out += "%25";
    for (const char c : zone) {
        // A negative char would be undefined for isalnum() and would index outside kHex below. For
        // example, '/' (0x2F) becomes "%2F".
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        }
    }
    return out + "]";
}

}  // namespace

// Gives an IPv6 address the form that a Host field needs: "fe80::1%eth0" becomes
// "[fe80::1%25eth0]", and in "[::1]:8080" the port is kept. Whatever doesn't parse as IPv6, such
// as a host name, is returned unchanged.
std::string hostFieldForAddress(std::string_view address) {
    std::string_view literal = address;
    std::string_view rest;
    const bool bracketed = address.starts_with('[');
    if (bracketed) {
        const auto close = address.find(']');
        if (close == std::string_view::npos) return std::string(address);
        literal = address.substr(1, close - 1);
        rest = address.substr(close + 1);
    }
    const auto percent = literal.find('%');
    // inet_pton() knows no zones, so only the part before '%' is parsed; without a '%' this is the
    // whole literal.
    const std::string bare(literal.substr(0, percent));
    in6_addr parsed{};
    if (::inet_pton(AF_INET6, bare.c_str(), &parsed) != 1) return std::string(address);
    std::string_view zone =
        percent == std::string_view::npos ? std::string_view() : literal.substr(percent + 1);
    // Inside brackets the zone may already follow "%25".
    if (bracketed && zone.starts_with("25") && zone.size() > 2) {
        // Something must follow the "25": in "[fe80::1%25]" it is the zone itself, which comes out
        // as "%2525" below.
        return "[" + std::string(literal) + "]" + std::string(rest);
    }
    return bracketedLiteral(bare, zone) + std::string(rest);
}

std::optional<ParsedURL> parseURL(std::string_view url) {
    constexpr std::string_view kScheme = "http://";
    if (url.size() < kScheme.size()) return std::nullopt;
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return std::nullopt;
    url.remove_prefix(kScheme.size());

    ParsedURL out;
    const auto slash = url.find_first_of("/?");
    std::string_view authority = url.substr(0, slash);
    out.target = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
    // A request target has to start with a slash, which a URL with a query right after the host
    // lacks.
    if (out.target.front() == '?') out.target.insert(0, "/");
    // User information before the host is not supported. Only the authority is searched, so an '@'
    // in the path is fine.
    if (authority.find('@') != std::string_view::npos) return std::nullopt;

    std::string_view portText;
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        std::string_view inner = authority.substr(1, close - 1);
        std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            portText = rest.substr(1);
        }
        // RFC 6874 writes the zone separator as "%25".
        const auto pct = inner.find("%25");
        out.host = pct == std::string_view::npos ? std::string(inner)
                                                 : std::string(inner.substr(0, pct)) + "%" +
                                                       std::string(inner.substr(pct + 3));
        out.bracketed = true;
    } else {
        const auto colon = authority.rfind(':');
        if (colon != std::string_view::npos) {
            portText = authority.substr(colon + 1);
            authority = authority.substr(0, colon);
        }
        out.host = std::string(authority);
    }
    if (out.host.empty()) return std::nullopt;
    // No port, or nothing after the colon, leaves out.port at its initial value. "0", "65536" and
    // "80x" are refused.
    if (!portText.empty()) {
        unsigned port = 0;
        auto [p, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        if (ec != std::errc() || p != portText.data() + portText.size() || port == 0 ||
            port > 65535)
            return std::nullopt;
        out.port = static_cast<std::uint16_t>(port);
    }
    // serializeRequest() puts the target between two spaces on the request line without escaping
    // it, so a space or line break would break up that line.
    for (char c : out.target)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return std::nullopt;
    return out;
}

bool fieldsAreClean(const HeaderFields& fields) {
    for (const auto& [name, value] : fields) {
        // The first colon ends a name on the wire, so a name can't contain one; a value can.
        if (name.empty() || name.find_first_of(":\r\n", 0) != std::string::npos) return false;
        // The search strings of find_first_of() end at their zero byte, so a zero needs a search
        // of its own.
        if (name.find('\0') != std::string::npos || value.find('\0') != std::string::npos)
            return false;
        if (value.find_first_of("\r\n") != std::string::npos) return false;
    }
    return true;
}

namespace {

// Field names are case-insensitive: a caller's "HOST" is the Host field.
bool hasFieldIgnoringCase(const HeaderFields& fields, std::string_view name) {
    for (const auto& field : fields) {
        const std::string& n = field.first;
        if (n.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; same && i < n.size(); ++i)
            same = std::tolower(static_cast<unsigned char>(n[i])) ==
                   std::tolower(static_cast<unsigned char>(name[i]));
        if (same) return true;
    }
    return false;
}

}  // namespace

std::vector<std::uint8_t> serializeRequest(const Request& request, const ParsedURL& url) {
    std::string head = request.method + " " + url.target + " HTTP/1.1\r\n";
    // A caller's own Host field replaces the computed one; writing both would make the request
    // invalid.
    if (!hasFieldIgnoringCase(request.headers, "Host")) {
        if (url.bracketed) {
            const std::string_view host = url.host;
            const auto percent = host.find('%');
            head += "Host: " +
                    bracketedLiteral(host.substr(0, percent), percent == std::string_view::npos
                                                                  ? std::string_view()
                                                                  : host.substr(percent + 1));
        } else {
            head += "Host: " + url.host;
        }
        // Port 80 is the default for http and is left out: port 8080 gives "Host: name:8080", port
        // 80 just "Host: name".
        if (url.port != 80) head += ":" + std::to_string(url.port);
        head += "\r\n";
    }
    for (const auto& [name, value] : request.headers) head += name + ": " + value + "\r\n";
    // A POST without a body states a length of 0, so the server doesn't have to guess; a GET
    // without one gets no such line.
    if (!request.body.empty() || request.method == "POST")
        head += "Content-Length: " + std::to_string(request.body.size()) + "\r\n";
    head += "\r\n";
    std::vector<std::uint8_t> bytes(head.begin(), head.end());
    // The body goes straight into the result and not through `head`, which isn't wiped.
    bytes.insert(bytes.end(), request.body.begin(), request.body.end());
    return bytes;
}

}  // namespace platform::http
