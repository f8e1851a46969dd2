// One request and its reply over a non-blocking socket, driven step by step by its owner
// (the URL connection or the read stream). Not used directly by other code.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/HttpMessage.h"

namespace platform::http {

class HttpExchange {
public:
    enum class State { Idle, Connecting, Sending, ReadingHead, ReadingBody, Done, Failed };

    explicit HttpExchange(Request request);
    ~HttpExchange();
    HttpExchange(const HttpExchange&) = delete;
    HttpExchange& operator=(const HttpExchange&) = delete;

    // Resolves the host and starts connecting. False (state Failed) when that fails at once.
    bool start();
    // Does all socket work that is possible without blocking.
    void pump();
    // Closes the socket; the exchange keeps what it has received.
    void abort();

    State state() const { return state_; }
    int fd() const { return fd_; }
    short pollEvents() const;  // what to wait for before the next pump
    bool connected() const { return connected_; }
    const Error& error() const { return error_; }
    const std::optional<Response>& response() const { return response_; }
    const std::string& url() const { return request_.url; }

    // Decoded body bytes not yet taken.
    std::size_t bodyAvailable() const { return body_.size() - bodyTaken_; }
    std::size_t takeBody(std::uint8_t* out, std::size_t max);
    std::vector<std::uint8_t> takeAllBody();

private:
    void fail(int code, int posixError, std::string description);
    void wipeRequestBody();
    bool tryConnectNext();
    void finishConnect();
    void doSend();
    void doReceive();
    // Feeds received bytes to the decoder; false once the exchange has failed or finished.
    bool consume();
    bool parseHead();
    bool decodeBody();
    void appendBody(const std::uint8_t* p, std::size_t n);

    enum class Framing { Length, Chunked, UntilClose, None };
    enum class ChunkStep { Size, Data, DataEnd, Trailer };

    Request request_;
    State state_ = State::Idle;
    int fd_ = -1;
    bool connected_ = false;
    Error error_;
    std::vector<sockaddr_storage> addrs_;
    std::vector<socklen_t> addrLens_;
    std::size_t nextAddr_ = 0;
    std::vector<std::uint8_t> out_;
    std::size_t outSent_ = 0;
    std::vector<std::uint8_t> in_;  // received, not yet decoded
    std::optional<Response> response_;
    Framing framing_ = Framing::None;
    std::uint64_t remaining_ = 0;  // Length: body bytes left; Chunked: bytes left in the chunk
    ChunkStep chunkStep_ = ChunkStep::Size;
    std::uint64_t bodyTotal_ = 0;
    std::vector<std::uint8_t> body_;
    std::size_t bodyTaken_ = 0;
};

}  // namespace platform::http
