/*
 * Accepts loopback connections on one thread and serves each on a worker thread of its own, which
 * reads one request, records it, asks the responder for a reply and sends that. Waits for input
 * and delays go through waitReadable and sleepFor, which also poll the stop pipe, so the
 * destructor can wake waiting threads. mutex_ guards requests_, while workers_ has no lock and
 * belongs to the acceptor thread until that thread is joined.
 */
#include "platform/http/testing/ScriptedHttpServer.h"

#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/http/LoopbackListener.h"

namespace platform::http::testing {

// Status 200 with no headers and body "ok" gives "HTTP/1.1 200 Scripted", then "Content-Length:
// 2", a blank line and "ok". The length is added here, so a Content-Length in `headers` would
// appear twice.
ScriptedReply ScriptedReply::http(int status, const HeaderFields& headers,
                                  const std::string& body) {
    ScriptedReply r;
    r.bytes = "HTTP/1.1 " + std::to_string(status) + " Scripted\r\n";
    for (const auto& [n, v] : headers) r.bytes += n + ": " + v + "\r\n";
    r.bytes += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return r;
}

ScriptedReply ScriptedReply::silent() {
    ScriptedReply r;
    r.holdOpen = true;
    return r;
}

ScriptedHttpServer::ScriptedHttpServer(Responder responder, bool ipv6)
    : responder_(std::move(responder)) {
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0) return;
    // The socket listens before the thread starts, so port() is valid as soon as the constructor
    // returns. After a failure here, listening() stays false and port() stays 0.
    const auto listener = listenOnLoopback(0, ipv6);
    if (!listener) return;
    port_ = listener->port;
    listenFd_ = listener->fd;
    acceptor_ = std::thread([this] { acceptLoop(); });
}

ScriptedHttpServer::~ScriptedHttpServer() {
    stopping_ = true;
    if (stopPipe_[1] >= 0) {
        // No thread reads this byte, so the pipe stays readable and one write wakes all the
        // pollers. stopping_ is set first because sleepFor checks only that flag after waking.
        [[maybe_unused]] auto n = ::write(stopPipe_[1], "x", 1);
    }
    // The acceptor goes first: it appends to workers_, so the loop below may walk the vector only
    // once that thread has ended.
    if (acceptor_.joinable()) acceptor_.join();
    for (auto& w : workers_) w.join();
    if (listenFd_ >= 0) ::close(listenFd_);
    for (int fd : stopPipe_)
        if (fd >= 0) ::close(fd);
}

std::vector<CapturedRequest> ScriptedHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int ScriptedHttpServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(requests_.size());
}

bool ScriptedHttpServer::waitReadable(int fd, int timeoutMs) {
    pollfd p[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    int n = ::poll(p, 2, timeoutMs);
    if (stopping_ || (n > 0 && p[1].revents != 0)) return false;
    // Hang-ups and errors count as readable too, so the recv that follows gets to report them. A
    // timeout gives false, just as stopping does.
    return n > 0 && p[0].revents != 0;
}

bool ScriptedHttpServer::sleepFor(std::chrono::milliseconds d) {
    // poll would take a negative timeout as endless, so such a delay returns here without waiting.
    if (d.count() <= 0) return !stopping_;
    pollfd p{stopPipe_[0], POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(d.count()));
    return !stopping_;
}

void ScriptedHttpServer::acceptLoop() {
    while (waitReadable(listenFd_, -1)) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        workers_.emplace_back([this, fd] {
            serve(fd);
            ::close(fd);
        });
    }
}

void ScriptedHttpServer::serve(int fd) {
    std::string in;
    char buf[65536];
    {  // the client sends one request per connection
        CapturedRequest req;
        std::size_t headEnd;
        while ((headEnd = in.find("\r\n\r\n")) == std::string::npos) {
            if (!waitReadable(fd, -1)) return;
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return;
            in.append(buf, static_cast<std::size_t>(n));
        }
        std::string head = in.substr(0, headEnd);
        std::size_t lineEnd = head.find("\r\n");
        std::string requestLine = head.substr(0, lineEnd);
        auto sp1 = requestLine.find(' ');
        auto sp2 = requestLine.find(' ', sp1 + 1);
        req.method = requestLine.substr(0, sp1);
        req.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
        std::size_t bodyLen = 0;
        // `head` ends before the blank line, so its last header has no line break; a request line
        // alone leaves nothing to parse.
        std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (pos < head.size()) {
            auto e = head.find("\r\n", pos);
            if (e == std::string::npos) e = head.size();
            std::string line = head.substr(pos, e - pos);
            pos = e + 2;
            auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string name = line.substr(0, colon);
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            if (strcasecmp(name.c_str(), "Content-Length") == 0) bodyLen = std::stoul(value);
            req.headers.emplace_back(name, value);
        }
        while (in.size() < headEnd + 4 + bodyLen) {
            if (!waitReadable(fd, -1)) return;
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return;
            in.append(buf, static_cast<std::size_t>(n));
        }
        req.raw = in.substr(0, headEnd + 4 + bodyLen);
        req.body = in.substr(headEnd + 4, bodyLen);
        in.erase(0, headEnd + 4 + bodyLen);

        int index;
        {
            // Index and entry are taken under one lock, so parallel connections get distinct
            // indexes that match their places in requests_. The responder runs after the lock is
            // released, possibly on several threads at once, and may call requests() itself.
            std::lock_guard lock(mutex_);
            index = static_cast<int>(requests_.size());
            requests_.push_back(req);
        }
        ScriptedReply reply = responder_(req, index);
        if (!sleepFor(reply.delay)) return;
        // Ten bytes with pieceSize 4 go out as 4, 4 and 2, with pieceDelay before the second and
        // third. An empty reply makes `piece` 0, but then the loop does not run.
        std::size_t piece = reply.pieceSize == 0 ? reply.bytes.size() : reply.pieceSize;
        for (std::size_t off = 0; off < reply.bytes.size(); off += piece) {
            if (off > 0 && !sleepFor(reply.pieceDelay)) return;
            std::size_t n = std::min(piece, reply.bytes.size() - off);
            if (::send(fd, reply.bytes.data() + off, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n))
                return;
        }
        if (!reply.holdOpen) {
            ::shutdown(fd, SHUT_WR);
            // Let the client read to the end before the socket goes away.
            while (waitReadable(fd, 5000) && ::recv(fd, buf, sizeof buf, 0) > 0) {
            }
            return;
        }
        while (waitReadable(fd, -1) && ::recv(fd, buf, sizeof buf, 0) > 0) {
        }
    }
}

}  // namespace platform::http::testing
