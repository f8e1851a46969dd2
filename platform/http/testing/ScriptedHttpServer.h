// Test double of an HTTP peer: a loopback server that records every request and answers it
// from a script (status and body, delays, trickled pieces, silence).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/HttpMessage.h"

namespace platform::http::testing {

struct CapturedRequest {
    std::string raw;  // the request bytes exactly as received
    std::string method;
    std::string target;
    HeaderFields headers;
    std::string body;
};

struct ScriptedReply {
    std::string bytes;                        // the whole reply as sent
    std::chrono::milliseconds delay{0};       // before the first byte
    std::size_t pieceSize = 0;                // 0: all at once
    std::chrono::milliseconds pieceDelay{0};  // between pieces
    bool holdOpen = false;                    // after sending, wait for the client to close

    // A reply with a Content-Length body.
    static ScriptedReply http(int status, const HeaderFields& headers, const std::string& body);
    // Nothing at all; the connection stays open until the client closes it.
    static ScriptedReply silent();
};

class ScriptedHttpServer {
public:
    // The responder sees each request and its index (0 for the first).
    using Responder = std::function<ScriptedReply(const CapturedRequest&, int index)>;

    // Listens on 127.0.0.1 (or ::1) at a free port.
    explicit ScriptedHttpServer(Responder responder, bool ipv6 = false);
    ~ScriptedHttpServer();  // stops at once, also with connections held open

    std::uint16_t port() const { return port_; }
    bool listening() const { return listenFd_ >= 0; }
    std::vector<CapturedRequest> requests() const;
    int requestCount() const;

private:
    void acceptLoop();
    void serve(int fd);
    bool waitReadable(int fd, int timeoutMs);  // false when stopping
    bool sleepFor(std::chrono::milliseconds d);

    Responder responder_;
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<CapturedRequest> requests_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

}  // namespace platform::http::testing
