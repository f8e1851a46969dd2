/*
 * Runs one HTTP/1.1 request and its reply as a state machine over a non-blocking socket. The owner
 * calls start() once, then waits on fd() for pollEvents() and calls pump() until the state is Done
 * or Failed, reading fd() anew each time because a failed connect moves on to another socket.
 * Received bytes collect in in_; parseHead() takes the head off them and picks the framing, and
 * decodeBody() moves the body into body_ for takeBody() and takeAllBody(). Failures go through
 * fail(), which closes the socket and records the error.
 */
#include "platform/http/HttpExchange.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "Common/MRVSecureWipe.h"
#include "platform/http/EmbeddedScope.h"

namespace platform::http {
namespace {

std::string_view trimOWS(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool iequals(std::string_view a, std::string_view b) {
    // The sizes must be compared first, since std::equal() reads as many characters of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower() is undefined for negative values, so a char goes through unsigned char
               // first.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Null when no complete pair is there: a lone '\r' at the end counts as not found, so the caller
// waits for more bytes.
const std::uint8_t* findCRLF(const std::uint8_t* b, const std::uint8_t* e) {
    static constexpr std::uint8_t kCRLF[] = {'\r', '\n'};
    auto it = std::search(b, e, kCRLF, kCRLF + 2);
    return it == e ? nullptr : it;
}

}  // namespace

HttpExchange::HttpExchange(Request request) : request_(std::move(request)) {}

HttpExchange::~HttpExchange() {
    abort();
    // An exchange dropped before its request was fully sent still holds the body here.
    wipeRequestBody();
}

// The body may be an encrypted command block: no copy of it outlives its use.
void HttpExchange::wipeRequestBody() {
    mfp::secureWipe(request_.body);
    request_.body = {};
    mfp::secureWipe(out_);
    out_ = {};
}

// Also the normal close at the end of a reply. It may be called repeatedly, as fd_ is -1
// afterwards, and it leaves state_ alone, so callers set the state themselves.
void HttpExchange::abort() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// posixError comes by value, so a caller's errno is read before the close() in abort() can change
// it. It is 0 for errors without an errno, such as a malformed reply.
void HttpExchange::fail(int code, int posixError, std::string description) {
    abort();
    state_ = State::Failed;
    error_.code = code;
    error_.posixError = posixError;
    error_.description = std::move(description);
    error_.failingURL = request_.url;
}

// A non-blocking connect reports its end, good or bad, as writable, so Connecting waits for the
// same event as Sending.
short HttpExchange::pollEvents() const {
    switch (state_) {
        case State::Connecting:
        case State::Sending:
            return POLLOUT;
        case State::ReadingHead:
        case State::ReadingBody:
            return POLLIN;
        default:
            return 0;
    }
}

// Call it once: the body is wiped from request_ after serializing, and the addresses are appended
// to addrs_. The host lookup blocks; the connecting doesn't. The state may already be Sending on
// return, when a connect succeeds at once.
bool HttpExchange::start() {
    auto url = parseURL(request_.url);
    // Checked before serializing, because a line break inside a field would add lines of its own
    // to the request head.
    if (!url || !fieldsAreClean(request_.headers)) {
        fail(kErrorBadURL, 0, "unsupported URL");
        return false;
    }
    out_ = serializeRequest(request_, *url);
    // out_ carries the body from here on, so the copy in request_ can go before the lookup.
    // request_.url stays, as fail() and url() need it.
    mfp::secureWipe(request_.body);
    request_.body = {};

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    const std::string port = std::to_string(url->port);
    if (::getaddrinfo(url->host.c_str(), port.c_str(), &hints, &list) != 0 || list == nullptr) {
        fail(kErrorCannotFindHost, 0, "A server with the specified hostname could not be found.");
        return false;
    }
    for (auto* ai = list; ai != nullptr; ai = ai->ai_next) {
        // An address that doesn't fit sockaddr_storage is skipped. If none remain,
        // tryConnectNext() fails without opening a socket.
        if (ai->ai_addrlen > sizeof(sockaddr_storage)) continue;
        sockaddr_storage s{};
        std::memcpy(&s, ai->ai_addr, ai->ai_addrlen);
        if (s.ss_family == AF_INET6) moveEmbeddedScope(reinterpret_cast<sockaddr_in6&>(s));
        addrs_.push_back(s);
        addrLens_.push_back(ai->ai_addrlen);
    }
    ::freeaddrinfo(list);
    state_ = State::Connecting;
    return tryConnectNext();
}

// Goes through the addresses in the resolver's order. nextAddr_ only moves forward, so when pump()
// calls this after a failed connect, it resumes with the address after that one, and the abort()
// here closes the failed socket. True means connected or still connecting.
bool HttpExchange::tryConnectNext() {
    abort();
    int lastErr = ECONNREFUSED;
    while (nextAddr_ < addrs_.size()) {
        const auto& a = addrs_[nextAddr_];
        const auto len = addrLens_[nextAddr_];
        ++nextAddr_;
        fd_ = ::socket(a.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd_ < 0) {
            lastErr = errno;
            continue;
        }
        // Without this option a small last segment of the request could be held back until earlier
        // data is acknowledged.
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&a), len) == 0) {
            finishConnect();
            return true;
        }
        // The state stays Connecting; pump() finds out how the attempt ended.
        if (errno == EINPROGRESS) return true;
        // Saved before abort(), whose close() may change errno.
        lastErr = errno;
        abort();
    }
    fail(kErrorCannotConnectToHost, lastErr, "Could not connect to the server.");
    return false;
}

void HttpExchange::finishConnect() {
    connected_ = true;
    state_ = State::Sending;
}

// The steps are not exclusive: one call can finish the connect, send the whole request and read a
// reply that is already there. Each step checks the state that the one before it left.
void HttpExchange::pump() {
    if (state_ == State::Connecting) {
        pollfd p{fd_, POLLOUT, 0};
        // A zero timeout only asks whether the connect has ended; if not, the next pump() asks
        // again.
        if (::poll(&p, 1, 0) <= 0) return;
        // Writable says that the connect is over, not that it worked; SO_ERROR holds the result.
        // After a failure the next address is tried, and its socket is served by a later pump().
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0) {
            tryConnectNext();
            return;
        }
        finishConnect();
    }
    if (state_ == State::Sending) doSend();
    if (state_ == State::ReadingHead || state_ == State::ReadingBody) doReceive();
}

// outSent_ keeps the position between calls: if the socket takes 600 of 1000 bytes and then would
// block, the next call goes on at offset 600.
void HttpExchange::doSend() {
    while (outSent_ < out_.size()) {
        // MSG_NOSIGNAL turns a connection closed by the peer into an EPIPE error; otherwise
        // SIGPIPE could end the process.
        ssize_t n = ::send(fd_, out_.data() + outSent_, out_.size() - outSent_, MSG_NOSIGNAL);
        if (n > 0) {
            outSent_ += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        fail(kErrorNetworkConnectionLost, errno, "The network connection was lost.");
        return;
    }
    // Other addresses are tried only while connecting, so nothing is sent again after this point
    // and the serialized request can be wiped.
    wipeRequestBody();
    state_ = State::ReadingHead;
}

// Reads until the socket would block, the peer closes or consume() reports the end. Each piece is
// decoded before the next recv(), so in_ keeps only what the decoder couldn't use yet.
void HttpExchange::doReceive() {
    std::uint8_t buf[16384];
    for (;;) {
        ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            fail(kErrorNetworkConnectionLost, errno, "The network connection was lost.");
            return;
        }
        if (n == 0) {
            // A close is a proper end only for a body without a length or chunks. During the head
            // or with other framing it means a cut-off reply, though body bytes decoded so far can
            // still be taken.
            if (state_ == State::ReadingBody && framing_ == Framing::UntilClose) {
                abort();
                state_ = State::Done;
            } else {
                fail(kErrorNetworkConnectionLost, 0, "The network connection was lost.");
            }
            return;
        }
        in_.insert(in_.end(), buf, buf + n);
        if (!consume()) return;
    }
}

bool HttpExchange::consume() {
    // When the head is complete, parseHead() moves the state to ReadingBody, and body bytes that
    // arrived with it are decoded right below. Waiting for another recv() could stall, as they may
    // be the whole body.
    if (state_ == State::ReadingHead && !parseHead()) return false;
    if (state_ == State::ReadingBody && !decodeBody()) return false;
    return state_ == State::ReadingHead || state_ == State::ReadingBody;
}

// True means either that the head is incomplete, with the state still ReadingHead, or that a body
// follows. False means failure or a reply that ends with its head. The loop is there for interim
// replies, which may share the buffer with the final one.
bool HttpExchange::parseHead() {
    for (;;) {
        static constexpr std::uint8_t kEnd[] = {'\r', '\n', '\r', '\n'};
        auto end = std::search(in_.begin(), in_.end(), kEnd, kEnd + 4);
        if (end == in_.end()) {
            if (in_.size() > kMaxResponseHeadBytes) {
                fail(kErrorBadServerResponse, 0, "The server's reply header is too large.");
                return false;
            }
            return true;  // need more
        }
        const std::size_t headLen = static_cast<std::size_t>(end - in_.begin()) + 4;
        // The check above sees only unfinished heads; one recv() can bring the end of a head that
        // is already past the limit.
        if (headLen > kMaxResponseHeadBytes) {
            fail(kErrorBadServerResponse, 0, "The server's reply header is too large.");
            return false;
        }
        // Leaves out the blank line and the last line's own line break, so a search for "\r\n"
        // finds nothing on the last line. The views point into in_ and must not be used after the
        // erase below.
        std::string_view head(reinterpret_cast<const char*>(in_.data()), headLen - 4);

        Response r;
        auto lineEnd = head.find("\r\n");
        std::string_view status = head.substr(0, lineEnd);
        // "HTTP/1.x SSS reason"
        if (status.size() < 12 || !status.starts_with("HTTP/1.") || status[8] != ' ' ||
            (status.size() > 12 && status[12] != ' ')) {
            fail(kErrorBadServerResponse, 0, "The server sent a malformed reply.");
            return false;
        }
        // Reads exactly the three characters at offset 9: "HTTP/1.1 200 OK" gives 200. "20x" fails
        // on the end pointer, "099" on the lower bound.
        int code = 0;
        auto [p, ec] = std::from_chars(status.data() + 9, status.data() + 12, code);
        if (ec != std::errc() || p != status.data() + 12 || code < 100) {
            fail(kErrorBadServerResponse, 0, "The server sent a malformed reply.");
            return false;
        }
        r.statusCode = code;
        if (status.size() > 13) r.reasonPhrase = std::string(status.substr(13));

        std::string_view rest =
            lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);
        while (!rest.empty()) {
            auto e = rest.find("\r\n");
            std::string_view line = rest.substr(0, e);
            rest = e == std::string_view::npos ? std::string_view() : rest.substr(e + 2);
            // A line that starts with a blank continues the field before it: "X: a" followed by "
            // b" gives the value "a b". As the first line it has nothing to continue.
            if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
                if (r.headers.empty()) {
                    fail(kErrorBadServerResponse, 0, "The server sent a malformed reply.");
                    return false;
                }
                r.headers.back().second += " " + std::string(trimOWS(line));
                continue;
            }
            auto colon = line.find(':');
            if (colon == 0 || colon == std::string_view::npos) {
                fail(kErrorBadServerResponse, 0, "The server sent a malformed reply.");
                return false;
            }
            r.headers.emplace_back(std::string(line.substr(0, colon)),
                                   std::string(trimOWS(line.substr(colon + 1))));
        }
        in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(headLen));

        if (code < 200) continue;  // interim reply; the real one follows

        // The body runs to the close unless a field says otherwise. Chunked goes first, and
        // Content-Length is then not looked at.
        framing_ = Framing::UntilClose;
        for (const auto& [n, v] : r.headers) {
            if (iequals(n, "Transfer-Encoding") && v.find("chunked") != std::string::npos)
                framing_ = Framing::Chunked;
        }
        if (framing_ != Framing::Chunked) {
            for (const auto& [n, v] : r.headers) {
                if (!iequals(n, "Content-Length")) continue;
                std::uint64_t len = 0;
                auto [q, e2] = std::from_chars(v.data(), v.data() + v.size(), len);
                // The whole value must be one number: "12a", an empty value and one too big for 64
                // bits are malformed.
                if (e2 != std::errc() || q != v.data() + v.size()) {
                    fail(kErrorBadServerResponse, 0, "The server sent a malformed reply.");
                    return false;
                }
                // Repeated lengths must agree: 5 and 5 pass, 5 and 6 fail. remaining_ holds the
                // earlier value only once the framing is Length, hence the first condition.
                if (framing_ == Framing::Length && len != remaining_) {
                    fail(kErrorBadServerResponse, 0, "The server sent a malformed reply.");
                    return false;
                }
                framing_ = Framing::Length;
                remaining_ = len;
            }
        }
        // Has to come after the length fields: a 304 may state the length of a body that it
        // doesn't send, and waiting for it would end in an error.
        if (code == 204 || code == 304) framing_ = Framing::None;
        if (framing_ == Framing::Length && remaining_ > kMaxResponseBodyBytes) {
            fail(kErrorDataLengthExceedsMaximum, 0, "The reply is larger than allowed.");
            return false;
        }
        response_ = std::move(r);
        state_ = State::ReadingBody;
        // No body byte will come, so the reply is complete here rather than at a later read.
        if (framing_ == Framing::None || (framing_ == Framing::Length && remaining_ == 0)) {
            abort();
            state_ = State::Done;
            return false;
        }
        return true;
    }
}

void HttpExchange::appendBody(const std::uint8_t* p, std::size_t n) {
    // Once everything has been taken, the buffer starts over, so an owner who drains it between
    // pumps keeps it small. bodyTotal_ goes on counting over the whole reply.
    if (bodyTaken_ > 0 && bodyTaken_ == body_.size()) {
        body_.clear();
        bodyTaken_ = 0;
    }
    body_.insert(body_.end(), p, p + n);
    bodyTotal_ += n;
}

// True asks for more bytes, false means finished or failed. pos counts the bytes of in_ used in
// this call; finish() drops them in one go and returns its argument.
bool HttpExchange::decodeBody() {
    std::size_t pos = 0;
    auto finish = [&](bool ok) {
        in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(pos));
        return ok;
    };
    auto tooLarge = [&](std::uint64_t more) {
        if (bodyTotal_ + more <= kMaxResponseBodyBytes) return false;
        fail(kErrorDataLengthExceedsMaximum, 0, "The reply is larger than allowed.");
        return true;
    };

    if (framing_ == Framing::UntilClose) {
        if (tooLarge(in_.size())) return false;
        appendBody(in_.data(), in_.size());
        in_.clear();
        return true;
    }
    if (framing_ == Framing::Length) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, in_.size()));
        appendBody(in_.data(), n);
        pos = n;
        remaining_ -= n;
        if (remaining_ == 0) {
            abort();
            state_ = State::Done;
            return finish(false);
        }
        return finish(true);
    }
    // Chunked.
    while (pos < in_.size()) {
        const std::uint8_t* b = in_.data() + pos;
        const std::uint8_t* e = in_.data() + in_.size();
        // "3\r\nabc\r\n0\r\n\r\n" passes through Size (3), Data, DataEnd, Size (0) and Trailer.
        // The step and remaining_ are members, so a reply may be split between reads at any byte.
        switch (chunkStep_) {
            case ChunkStep::Size: {
                const std::uint8_t* crlf = findCRLF(b, e);
                if (crlf == nullptr) {
                    // A size line may arrive in pieces, but more than 1024 bytes without a line
                    // end is not taken for one.
                    if (e - b > 1024) {
                        fail(kErrorBadServerResponse, 0, "The server sent a malformed reply.");
                        return false;
                    }
                    return finish(true);
                }
                std::string_view line(reinterpret_cast<const char*>(b),
                                      static_cast<std::size_t>(crlf - b));
                // Drops a chunk extension: "1A;x=1" leaves "1A", which is hexadecimal for 26.
                line = trimOWS(line.substr(0, line.find(';')));
                std::uint64_t size = 0;
                auto [q, ec] = std::from_chars(line.data(), line.data() + line.size(), size, 16);
                if (line.empty() || ec != std::errc() || q != line.data() + line.size()) {
                    fail(kErrorBadServerResponse, 0, "The server sent a malformed reply.");
                    return false;
                }
                if (tooLarge(size)) return false;
                pos += static_cast<std::size_t>(crlf - b) + 2;
                remaining_ = size;
                chunkStep_ = size == 0 ? ChunkStep::Trailer : ChunkStep::Data;
                break;
            }
            case ChunkStep::Data: {
                const std::size_t n =
                    static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, e - b));
                appendBody(b, n);
                pos += n;
                remaining_ -= n;
                if (remaining_ == 0) chunkStep_ = ChunkStep::DataEnd;
                break;
            }
            case ChunkStep::DataEnd:
                // The two bytes may come in separate reads, so neither is used before both are
                // there.
                if (e - b < 2) return finish(true);
                if (b[0] != '\r' || b[1] != '\n') {
                    fail(kErrorBadServerResponse, 0, "The server sent a malformed reply.");
                    return false;
                }
                pos += 2;
                chunkStep_ = ChunkStep::Size;
                break;
            // Trailer fields are skipped and don't reach the response's headers.
            case ChunkStep::Trailer: {
                const std::uint8_t* crlf = findCRLF(b, e);
                if (crlf == nullptr) {
                    if (e - b > 8192) {
                        fail(kErrorBadServerResponse, 0, "The server sent a malformed reply.");
                        return false;
                    }
                    return finish(true);
                }
                pos += static_cast<std::size_t>(crlf - b) + 2;
                if (crlf == b) {  // the empty line ends the message
                    abort();
                    state_ = State::Done;
                    return finish(false);
                }
                break;
            }
        }
    }
    return finish(true);
}

// Returning 0 means that nothing is ready now (or max is 0), not that the reply has ended; state()
// tells that. Bytes taken stay in body_ until appendBody() or takeAllBody() clears it.
std::size_t HttpExchange::takeBody(std::uint8_t* out, std::size_t max) {
    const std::size_t n = std::min(max, bodyAvailable());
    if (n == 0) return 0;
    std::memcpy(out, body_.data() + bodyTaken_, n);
    bodyTaken_ += n;
    return n;
}

std::vector<std::uint8_t> HttpExchange::takeAllBody() {
    std::vector<std::uint8_t> v(body_.begin() + static_cast<std::ptrdiff_t>(bodyTaken_),
                                body_.end());
    // Both are reset together, as bodyAvailable() subtracts one from the other and would wrap
    // around if bodyTaken_ were larger.
    body_.clear();
    bodyTaken_ = 0;
    return v;
}

}  // namespace platform::http
