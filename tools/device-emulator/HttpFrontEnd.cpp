/*
 * Serves the emulated device over HTTP: each connection carries one POST whose multipart body
 * holds a command block, and gets one reply. startOn opens the listener and a wake pipe and starts
 * the accept thread, which gives every accepted connection a worker thread running serve. serve
 * unpacks the block, hands it to the DeviceEmulator, and wraps the answer in a new package,
 * applying the delays, cuts and session faults that came back with it. stop puts one byte in the
 * pipe; it is left there unread, so all waits that watch the pipe end, and then the threads are
 * joined.
 */
#include "tools/device-emulator/HttpFrontEnd.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <random>

#include "tools/device-emulator/HostField.h"

namespace device_emulator {
namespace {

constexpr std::size_t kMaxHead = 64 * 1024;
// Limits both a declared Content-Length and the running total of a chunked body.
constexpr std::size_t kMaxBody = 64u << 20;
// Applies to each wait for the peer, not to the whole request: a client that keeps sending
// something within 30 seconds keeps its connection.
constexpr int kIdleTimeoutMs = 30000;

// Used on both sides of comparisons of header names, media types and content ids, so that they
// ignore case.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// Removes one pair of quotes, and only when both are there; backslash escapes inside are left as
// written.
std::string_view unquote(std::string_view text) {
    text = trim(text);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
    }
    return text;
}

std::string_view asText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Header lines ("Name: value", CR LF separated) into lower-case names.
std::map<std::string, std::string> parseHeaderLines(std::string_view text) {
    // A line without a colon is skipped, and a repeated name keeps its last value. Splitting at
    // the first colon leaves later ones in the value: "Host: [::1]:80" gives "host" with
    // "[::1]:80".
    std::map<std::string, std::string> headers;
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        headers[lower(trim(line.substr(0, colon)))] = std::string(trim(line.substr(colon + 1)));
    }
    return headers;
}

struct MimePart {
    std::map<std::string, std::string> headers;
    // A view into the request body, which must outlive the part; the headers are copies.
    std::span<const std::uint8_t> body;
};

std::string newBoundary() {
    // Worker threads share one engine, and a random engine is not safe for concurrent use, so both
    // draws are made under the mutex.
    static std::mutex mutex;
    static std::mt19937_64 engine{std::random_device{}()};
    std::lock_guard lock(mutex);
    const std::uint64_t a = engine(), b = engine();
    char text[64];
    // Lays 128 bits out as a random UUID: 0x4000 sets the version digit to 4 and 0x8000 sets the
    // variant bits. With "uuid:" the text is 41 characters long, which fits the buffer.
    std::snprintf(text, sizeof text, "uuid:%08X-%04X-%04X-%04X-%012llX",
                  static_cast<unsigned>(a >> 32), static_cast<unsigned>((a >> 16) & 0xFFFF),
                  static_cast<unsigned>(0x4000 | (a & 0x0FFF)),
                  static_cast<unsigned>(0x8000 | ((b >> 48) & 0x3FFF)),
                  static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
    return text;
}

bool contains(std::span<const std::uint8_t> haystack, std::string_view needle) {
    return asText(haystack).find(needle) != std::string_view::npos;
}

// Both arguments go into the XML unescaped, so they must not contain markup characters; the
// callers here pass fixed texts.
std::string soapFault(std::string_view code, std::string_view reason) {
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
               "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
               "<soap:Body><soap:Fault><soap:Code><soap:Value>") +
           std::string(code) + "</soap:Value></soap:Code><soap:Reason><soap:Text xml:lang=\"en\">" +
           std::string(reason) + "</soap:Text></soap:Reason></soap:Fault></soap:Body>" +
           "</soap:Envelope>";
}

// The same fault laid out on lines, as some devices send it inside a 200 reply.
std::string indentedSoapFault(std::string_view code, std::string_view reason) {
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">\n"
               "  <soap:Body>\n    <soap:Fault>\n      <soap:Code>\n        <soap:Value>") +
           std::string(code) +
           "</soap:Value>\n      </soap:Code>\n      <soap:Reason>\n        "
           "<soap:Text xml:lang=\"en\">" +
           std::string(reason) +
           "</soap:Text>\n      </soap:Reason>\n    </soap:Fault>\n  </soap:Body>\n"
           "</soap:Envelope>\n";
}

std::string statusText(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 500:
            return "Internal Server Error";
        default:
            return "Error";
    }
}

// Announces that the connection closes, which matches serve: it handles one request and returns.
std::string plainResponse(int status, const std::string& contentType, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + " " + statusText(status) +
           "\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
}

// Waits until fd is readable or writable; false on time-out, stop or error.
bool waitFor(int fd, short events, int wakeFd, int timeoutMs) {
    // The wake pipe is polled along with the descriptor, so a stop interrupts the wait at once
    // instead of after the time-out.
    pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    for (;;) {
        const int n = ::poll(fds, 2, timeoutMs);
        // A signal restarts the wait with the full time-out.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // Tested before the descriptor, so a stop wins even when data is ready.
        if (fds[1].revents != 0) return false;
        // Hang-up and error count as ready, so the recv or send that follows meets the condition
        // and reports it.
        return (fds[0].revents & (events | POLLHUP | POLLERR)) != 0;
    }
}

bool sendAll(int fd, const char* data, std::size_t size, int wakeFd) {
    while (size > 0) {
        if (!waitFor(fd, POLLOUT, wakeFd, kIdleTimeoutMs)) return false;
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error return; without it SIGPIPE would by default end the
        // whole emulator.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Sleeps, returning early (false) when the server stops.
bool pause(int wakeFd, std::uint32_t ms) {
    if (ms == 0) return true;
    pollfd fd{wakeFd, POLLIN, 0};
    // The deadline is fixed once, so a poll interrupted by a signal continues with the time left
    // and does not start over. The steady clock keeps it independent of changes to the system
    // time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return true;
        const int n = ::poll(&fd, 1, static_cast<int>(left.count()));
        // Only the wake pipe is polled here, so an event means a stop; a poll that runs out goes
        // round again and leaves through the deadline test.
        if (n > 0) return false;
        if (n < 0 && errno != EINTR) return false;
    }
}

}  // namespace

// Works in three steps: the content type gives the boundary and the start id, the body is cut into
// parts at the boundary, and the reference in the root part selects the part to return. A step
// that does not find what it needs ends in nullopt. The result is a copy, so it does not depend on
// body afterwards.
std::optional<Bytes> extractCommandBlock(std::string_view contentType,
                                         std::span<const std::uint8_t> body) {
    // Media type and parameters.
    std::string boundary, start;
    std::size_t pos = 0;
    bool first = true;
    // Using <= lets an empty content type through one round, where it fails as a wrong media type.
    // For the last piece end is the size, so pos becomes size + 1 and the loop ends.
    while (pos <= contentType.size()) {
        const std::size_t end = std::min(contentType.find(';', pos), contentType.size());
        const std::string_view piece = trim(contentType.substr(pos, end - pos));
        pos = end + 1;
        if (first) {
            if (lower(piece) != "multipart/related") return std::nullopt;
            first = false;
            continue;
        }
        const std::size_t eq = piece.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string name = lower(trim(piece.substr(0, eq)));
        if (name == "boundary") boundary = std::string(unquote(piece.substr(eq + 1)));
        if (name == "start") start = std::string(unquote(piece.substr(eq + 1)));
    }
    if (boundary.empty()) return std::nullopt;

    // Parts: each delimiter line, then header lines, an empty line and the part body, which
    // ends at the CR LF before the next delimiter.
    const std::string_view text = asText(body);
    const std::string delimiter = "--" + boundary;
    std::vector<MimePart> parts;
    // The first delimiter may open the body with nothing before it. Anywhere else the CR LF is
    // part of the search, so the same characters in the middle of a line do not count.
    std::size_t at = text.starts_with(delimiter) ? 0 : text.find("\r\n" + delimiter);
    if (at == std::string_view::npos) return std::nullopt;
    if (at != 0) at += 2;
    for (;;) {
        std::size_t cursor = at + delimiter.size();
        // The one way out of the loop that keeps the parts: a body without its closing delimiter
        // runs out of delimiters and is refused below.
        if (text.substr(cursor, 2) == "--") break;  // closing delimiter
        const std::size_t lineEnd = text.find("\r\n", cursor);
        if (lineEnd == std::string_view::npos) return std::nullopt;
        cursor = lineEnd + 2;
        const std::size_t next = text.find("\r\n" + delimiter, cursor);
        if (next == std::string_view::npos) return std::nullopt;
        // Starts two back, on the CR LF that ends the delimiter line, so a part without headers is
        // found too: its empty line follows at once, headEnd is cursor - 2, and the header text is
        // taken as empty.
        const std::size_t headEnd = text.find("\r\n\r\n", cursor >= 2 ? cursor - 2 : cursor);
        // An empty line beyond the next delimiter belongs to a later part, so this part has no end
        // to its headers.
        if (headEnd == std::string_view::npos || headEnd > next) return std::nullopt;
        MimePart part;
        part.headers =
            parseHeaderLines(text.substr(cursor, headEnd >= cursor ? headEnd - cursor : 0));
        const std::size_t bodyStart = headEnd + 4;
        // In an empty part the second CR LF of the empty line can also be the one before the next
        // delimiter. bodyStart is then next + 2, and the test gives length 0 where the subtraction
        // would wrap.
        part.body = body.subspan(bodyStart, next >= bodyStart ? next - bodyStart : 0);
        parts.push_back(part);
        at = next + 2;
    }
    if (parts.empty()) return std::nullopt;

    // Keeps the angle brackets, so an id compares in the form "<id0>"; a part without the header
    // gives an empty string.
    auto contentId = [](const MimePart& part) {
        const auto it = part.headers.find("content-id");
        return it == part.headers.end() ? std::string() : lower(trim(it->second));
    };
    // The first part is the root unless the content type names another. The pointer stays valid
    // because parts no longer grows.
    const MimePart* root = &parts.front();
    if (!start.empty()) {
        const auto it = std::find_if(parts.begin(), parts.end(), [&](const MimePart& p) {
            return contentId(p) == lower(start);
        });
        if (it == parts.end()) return std::nullopt;
        root = &*it;
    }
    // The root's xop:Include names the attachment.
    const std::string_view xml = asText(root->body);
    // A plain text search rather than an XML parse, so the element is found whatever namespace
    // prefix it carries.
    const std::size_t include = xml.find("Include");
    if (include == std::string_view::npos) return std::nullopt;
    const std::size_t href = xml.find("href=", include);
    const std::size_t close = xml.find('>', include);
    // The attribute must lie before the end of the tag, so an href of a later element is not
    // taken. The size test ensures that the quote at href + 5 can be read.
    if (href == std::string_view::npos || href > close || href + 6 > xml.size()) {
        return std::nullopt;
    }
    // Either kind of quote may open the value, and the same kind has to close it.
    const char quote = xml[href + 5];
    if (quote != '"' && quote != '\'') return std::nullopt;
    const std::size_t valueEnd = xml.find(quote, href + 6);
    if (valueEnd == std::string_view::npos) return std::nullopt;
    const std::string_view reference = xml.substr(href + 6, valueEnd - href - 6);
    // A bare "cid:" is four characters long and names nothing.
    if (!reference.starts_with("cid:") || reference.size() == 4) return std::nullopt;
    // "cid:id1" becomes "<id1>", the form in which the Content-ID headers carry it.
    const std::string wanted = "<" + lower(reference.substr(4)) + ">";
    for (const auto& part : parts) {
        // The root is left out, so the package cannot name its own XML as the command block.
        if (&part != root && contentId(part) == wanted) {
            return Bytes(part.body.begin(), part.body.end());
        }
    }
    return std::nullopt;
}

HttpFrontEnd::HttpFrontEnd(DeviceEmulator& device) : device_(device) {}

// The threads use this object and the device, so they must end before the members go; destroying a
// std::thread that is still joinable would also end the process.
HttpFrontEnd::~HttpFrontEnd() { stop(); }

std::optional<std::uint16_t> HttpFrontEnd::start(std::uint16_t port, bool ipv6,
                                                 std::string* error) {
    // Binds to the loopback address, so only programs on the same machine can connect.
    return startOn(ipv6 ? "::1" : "127.0.0.1", port, error);
}

// Opens the listener and the wake pipe first and starts the thread last, so a failure leaves no
// thread behind. Call it only while the front end is not running: assigning to a std::thread that
// is still joinable ends the process. Returns the port actually bound.
std::optional<std::uint16_t> HttpFrontEnd::startOn(const std::string& address, std::uint16_t port,
                                                   std::string* error) {
    auto fail = [&](const std::string& what) -> std::optional<std::uint16_t> {
        if (error != nullptr) *error = what;
        // Closes a listener that was already opened and resets the member, so a failed start can
        // be tried again.
        if (listenFd_ >= 0) ::close(listenFd_);
        listenFd_ = -1;
        return std::nullopt;
    };
    addrinfo hints{};
    // AI_NUMERICHOST makes getaddrinfo refuse names without asking a resolver. Using getaddrinfo
    // also turns a zone such as "%eth0" into the interface index of the socket address.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int r = ::getaddrinfo(address.c_str(), service.c_str(), &hints, &found);
    if (r != 0 || found == nullptr) {
        return fail("not a numeric address (with its zone for a link-local one): " + address);
    }
    // Frees the address list on each return below, including those through fail.
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> info(found, &::freeaddrinfo);
    listenFd_ = ::socket(info->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return fail(std::string("socket: ") + std::strerror(errno));
    // Lets a restarted emulator bind the same port while old connections on it are still in their
    // closing wait.
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Keeps an IPv6 listener to IPv6; otherwise one bound to "::" could also take the IPv4 side of
    // the port.
    if (info->ai_family == AF_INET6) {
        ::setsockopt(listenFd_, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    }
    if (::bind(listenFd_, info->ai_addr, info->ai_addrlen) != 0) {
        return fail(std::string("bind: ") + std::strerror(errno));
    }
    if (::listen(listenFd_, 16) != 0) return fail(std::string("listen: ") + std::strerror(errno));
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    // With port 0 the system picks a free port, so the number has to be read back from the socket.
    if (::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        return fail(std::string("getsockname: ") + std::strerror(errno));
    }
    port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    if (::pipe2(wakeFds_, O_CLOEXEC) != 0)
        return fail(std::string("pipe: ") + std::strerror(errno));
    // Reset before the thread starts; a true left from an earlier stop would end the accept loop
    // at its first test.
    stopping_ = false;
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return port_;
}

void HttpFrontEnd::stop() {
    // A joinable accept thread marks a running server, so stop does nothing after a failed start
    // or on a second call.
    if (!acceptThread_.joinable()) return;
    // Set before the wake byte, so a thread woken by the pipe already sees the flag.
    stopping_ = true;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFds_[1], &byte, 1);
    // Joined before the workers: once it has ended, nothing adds to workers_, and the list taken
    // below is complete.
    acceptThread_.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        workers.swap(workers_);
    }
    // The descriptors are closed only after the last join, because workers still poll the read end
    // of the pipe, and a closed number could be given to another file.
    for (auto& worker : workers) worker.join();
    ::close(listenFd_);
    ::close(wakeFds_[0]);
    ::close(wakeFds_[1]);
    listenFd_ = wakeFds_[0] = wakeFds_[1] = -1;
}

void HttpFrontEnd::acceptLoop() {
    // Finished workers are joined here, so a long run does not pile them up.
    auto finished = std::make_shared<std::vector<std::thread::id>>();
    auto finishedMutex = std::make_shared<std::mutex>();
    while (!stopping_) {
        {
            // Takes mutex_ first and finishedMutex second. A worker takes only finishedMutex, so
            // the two cannot block each other.
            std::lock_guard lock(mutex_);
            std::lock_guard done(*finishedMutex);
            for (const auto id : *finished) {
                const auto it =
                    std::find_if(workers_.begin(), workers_.end(),
                                 [&](const std::thread& t) { return t.get_id() == id; });
                if (it != workers_.end()) {
                    // The wait is short: a worker records its id as its last step, after its
                    // connection is closed.
                    it->join();
                    workers_.erase(it);
                }
            }
            // Must be emptied, since the system may give the id of a joined thread to a new one,
            // which would then be joined while still serving.
            finished->clear();
        }
        // No time-out: the thread sleeps until a connection or a stop. Finished workers are
        // therefore collected when the loop next comes round, not the moment they end.
        if (!waitFor(listenFd_, POLLIN, wakeFds_[0], -1)) break;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        // A client may have gone before it was accepted; that must not end the server.
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        workers_.emplace_back([this, fd, finished, finishedMutex] {
            serve(fd);
            ::close(fd);
            std::lock_guard done(*finishedMutex);
            finished->push_back(std::this_thread::get_id());
        });
    }
}

// Reads one request, answers it and returns; the worker then closes the descriptor. A time-out, a
// stop, a closed connection or a broken chunked body ends it without a reply, while other refusals
// get an error response.
void HttpFrontEnd::serve(int fd) {
    const int wake = wakeFds_[0];
    std::string data;
    char buffer[16384];
    // Appends whatever has arrived to data, which may move its storage: views into data are
    // invalid after a call, while the offsets used below stay good.
    auto receive = [&]() {
        if (!waitFor(fd, POLLIN, wake, kIdleTimeoutMs)) return false;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        data.append(buffer, static_cast<std::size_t>(n));
        return true;
    };
    auto reply = [&](const std::string& response) {
        sendAll(fd, response.data(), response.size(), wake);
    };

    std::size_t headEnd;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        // The limit is tested before each read, so data can exceed it by at most one buffer.
        if (data.size() > kMaxHead || !receive()) return;
    }
    const std::string_view head(data.data(), headEnd);
    const std::size_t lineEnd = head.find("\r\n");
    const std::string_view requestLine = head.substr(0, lineEnd);
    // The map holds copies, so the headers can still be used after the body has been received.
    const auto headers =
        parseHeaderLines(lineEnd == std::string_view::npos ? "" : head.substr(lineEnd + 2));
    const std::size_t sp1 = requestLine.find(' ');
    // Without a first space sp1 is npos and sp1 + 1 wraps to 0, so this search is harmless and the
    // test below refuses the line.
    const std::size_t sp2 = requestLine.find(' ', sp1 + 1);
    if (sp1 == std::string_view::npos || sp2 == std::string_view::npos) {
        reply(plainResponse(400, "text/plain", "bad request line\n"));
        return;
    }
    const std::string method(requestLine.substr(0, sp1));
    // A copy: reading the body below may move the received bytes.
    std::string target(requestLine.substr(sp1 + 1, sp2 - sp1 - 1));
    std::string authority;
    if (const std::size_t scheme = target.find("://"); scheme != std::string_view::npos) {
        const std::size_t slash = target.find('/', scheme + 3);
        authority = target.substr(scheme + 3, slash - scheme - 3);
        target = slash == std::string_view::npos ? "/" : target.substr(slash);
    }

    // Body: Content-Length or chunked.
    std::string body;
    std::size_t cursor = headEnd + 4;
    const auto te = headers.find("transfer-encoding");
    // Chunked coding takes precedence; a Content-Length sent along with it is not looked at.
    if (te != headers.end() && lower(te->second).find("chunked") != std::string::npos) {
        for (;;) {
            std::size_t eol;
            while ((eol = data.find("\r\n", cursor)) == std::string::npos) {
                // Gives up when more than 64 bytes have come without a line end, since a chunk
                // size line is far shorter.
                if (data.size() - cursor > 64 || !receive()) return;
            }
            std::size_t chunk = 0;
            const std::string sizeText = data.substr(cursor, eol - cursor);
            std::size_t digits = 0;
            // Reads hexadecimal digits up to the first other character, so a chunk extension is
            // ignored: "1a;x=1" gives 1 * 16 + 10 = 26.
            for (const char c : sizeText) {
                const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                              : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                              : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                          : -1;
                if (v < 0) break;
                chunk = chunk * 16 + static_cast<std::size_t>(v);
                // Eight digits hold at most 0xFFFFFFFF, so with a 64-bit size_t the sum in the
                // limit test below cannot wrap.
                if (++digits > 8) return;
            }
            if (digits == 0 || body.size() + chunk > kMaxBody) return;
            cursor = eol + 2;
            // Waits for the chunk and the CR LF behind it, which is then stepped over.
            while (data.size() < cursor + chunk + 2) {
                if (!receive()) return;
            }
            body.append(data, cursor, chunk);
            cursor += chunk + 2;
            // The chunk of size zero ends the body; it is tested last so that the CR LF after it
            // is consumed as well.
            if (chunk == 0) break;
        }
    } else {
        // Without a Content-Length the body is empty.
        std::size_t length = 0;
        const auto cl = headers.find("content-length");
        if (cl != headers.end()) {
            char* end = nullptr;
            const unsigned long long v = std::strtoull(cl->second.c_str(), &end, 10);
            // Refuses a value with no digits or with text after them. A number too large for
            // strtoull comes back as its maximum, which is above kMaxBody and so refused too.
            if (end == cl->second.c_str() || *end != '\0' || v > kMaxBody) {
                reply(plainResponse(400, "text/plain", "bad Content-Length\n"));
                return;
            }
            length = static_cast<std::size_t>(v);
        }
        // The reads for the head may already have brought part of the body, so only the rest is
        // waited for.
        while (data.size() - cursor < length) {
            if (!receive()) return;
        }
        body = data.substr(cursor, length);
    }

    // HTTP/1.1 asks for a Host field; a device parses it, and a malformed one is refused.
    const auto host = headers.find("host");
    // The authority of an absolute target is held to the same rule as the Host field, and one does
    // not replace the other: the field must be present either way.
    if (host == headers.end() || !isWellFormedHost(host->second) ||
        (!authority.empty() && !isWellFormedHost(authority))) {
        reply(plainResponse(400, "text/plain", "bad Host\n"));
        return;
    }
    if (method != "POST") {
        reply(plainResponse(405, "text/plain", "POST only\n"));
        return;
    }
    std::string path;
    // The whole target has to match, so a query string or a trailing slash leads to the 404 below.
    // The device gets the path without its leading slash.
    if (target == "/aio-svc/scan") path = "aio-svc/scan";
    if (target == "/aio-svc/abook") path = "aio-svc/abook";
    if (path.empty()) {
        reply(plainResponse(404, "text/plain", "no such service\n"));
        return;
    }
    const auto ct = headers.find("content-type");
    const auto bodyBytes =
        std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
    // A missing content type is treated like a package that cannot be read.
    const auto block =
        ct == headers.end() ? std::nullopt : extractCommandBlock(ct->second, bodyBytes);
    const std::string faultType = "application/soap+xml; charset=utf-8";
    if (!block) {
        reply(plainResponse(400, faultType, soapFault("soap:Sender", "Malformed request")));
        return;
    }
    // The method namespace of the request is echoed in the reply envelope.
    std::string ns = "urn:uuid:7BA95E16-D50C-4b41-96AB-923C11E4ED0E";
    // Found by text search; 18 is the length of the searched text, so at + 18 is the first
    // character of the namespace. If the request writes the element differently, the default above
    // stays.
    if (const std::size_t at = body.find("<AioCmdBin xmlns=\""); at != std::string::npos) {
        const std::size_t end = body.find('"', at + 18);
        if (end != std::string::npos) ns = body.substr(at + 18, end - at - 18);
    }

    const Exchange exchange = device_.handle(*block, Transport::Network, path, ns);
    // Comes before the session-full replies, so a delay holds those back as well. When the server
    // stops meanwhile, the connection closes without a reply.
    if (!pause(wake, exchange.delayMs)) return;
    if (exchange.sessionFull && exchange.sessionFullStatus == 200) {
        reply(plainResponse(200, faultType, indentedSoapFault("soap:Receiver", "Session Full")));
        return;
    }
    // Any status other than 200 is sent as 500.
    if (exchange.sessionFull) {
        reply(plainResponse(500, faultType, soapFault("soap:Receiver", "Session Full")));
        return;
    }
    // An empty reply means there is no block to pack, and the client is told that its command
    // block was bad.
    if (exchange.reply.empty()) {
        reply(plainResponse(400, faultType, soapFault("soap:Sender", "Malformed command block")));
        return;
    }

    // The reply package; the boundary must occur exactly three times in it. Data carries a
    // prefix bound to the method namespace, so that its key is that namespace and ":Data".
    const bool prefixed = !unprefixedReplyData_;
    // Also used for the closing tag below, so it has to match the name opened in dataOpen.
    const std::string dataName = prefixed ? "ns1:Data" : "Data";
    const std::string dataOpen =
        prefixed ? "<ns1:Data xmlns:ns1=\"" + ns + "\"" : std::string("<Data");
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\">"
        "<SOAP-ENV:Body><AioCmdBinResponse xmlns=\"" +
        ns + "\">" + dataOpen +
        " xmime4:contentType=\"application/octet-stream\" "
        "xmlns:xmime4=\"http://www.w3.org/2004/11/xmlmime\"><xop:Include href=\"cid:id1\" "
        "xmlns:xop=\"http://www.w3.org/2004/08/xop/include\"/></" +
        dataName + "></AioCmdBinResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    std::string boundary;
    // Draws again if the boundary happens to occur in the binary reply, where a reader would take
    // it for the end of the part.
    do {
        boundary = newBoundary();
    } while (contains(exchange.reply, boundary));
    // Everything up to the empty line that ends the second part's headers, so the block can follow
    // directly as raw bytes. The ids match the package's own references: start names id0 and the
    // Include names id1.
    const std::string before = "--" + boundary +
                               "\r\nContent-ID: <id0>\r\nContent-Transfer-Encoding: 8bit\r\n"
                               "Content-Type: application/xop+xml;charset=utf-8;"
                               "type=\"application/soap+xml\"\r\n\r\n" +
                               xml + "\r\n--" + boundary +
                               "\r\nContent-ID: <id1>\r\nContent-Transfer-Encoding: binary\r\n"
                               "Content-Type: application/octet-stream\r\n\r\n";
    const std::string after = "\r\n--" + boundary + "--\r\n";
    // Taken from the full block before any cut, so a cut reply announces more than it delivers.
    // With a 1000-byte block cut after 500, the client misses 500 bytes and the closing delimiter.
    const std::size_t bodySize = before.size() + exchange.reply.size() + after.size();
    std::string response =
        "HTTP/1.1 200 OK\r\nContent-Type: multipart/related; "
        "type=\"application/xop+xml\"; boundary=\"" +
        boundary +
        "\"; start=\"<id0>\"; start-info=\"application/soap+xml\"\r\n"
        "Content-Length: " +
        std::to_string(bodySize) + "\r\nConnection: close\r\n\r\n" + before;
    std::size_t blockBytes = exchange.reply.size();
    // A cut point beyond the end of the block keeps the whole block; the closing delimiter is
    // still left out.
    if (exchange.cutAfter) blockBytes = std::min(blockBytes, *exchange.cutAfter);
    response.append(reinterpret_cast<const char*>(exchange.reply.data()), blockBytes);
    if (!exchange.cutAfter) response += after;

    if (exchange.trickleBytes == 0) {
        sendAll(fd, response.data(), response.size(), wake);
    } else {
        // The pieces are counted from the start of the HTTP head, not of the block. With 1000-byte
        // pieces a 2500-byte response goes out as 1000, 1000 and 500, with a pause before the
        // second and the third.
        for (std::size_t at = 0; at < response.size(); at += exchange.trickleBytes) {
            if (at > 0 && !pause(wake, exchange.trickleMs)) return;
            const std::size_t n =
                std::min<std::size_t>(exchange.trickleBytes, response.size() - at);
            if (!sendAll(fd, response.data() + at, n, wake)) return;
        }
    }
    // Ends both directions once the shortened response is out, so the client sees the connection
    // close before Content-Length is reached.
    if (exchange.cutAfter) ::shutdown(fd, SHUT_RDWR);
}

}  // namespace device_emulator
