// An HTTP request sent on open() whose reply body is read as a byte stream. With a client set
// and the stream scheduled on a run loop mode, events arrive while that mode runs; otherwise
// the caller polls hasBytesAvailable().
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/http/HttpMessage.h"
#include "platform/runloop/RunLoop.h"

namespace platform::http {

enum StreamEvent : unsigned {
    kStreamEventOpenCompleted = 1,
    kStreamEventHasBytesAvailable = 2,
    kStreamEventErrorOccurred = 8,
    kStreamEventEndEncountered = 16,
};

enum class StreamStatus { NotOpen, Opening, Open, AtEnd, Closed, Error };

// Domains of StreamError: POSIX errno values, or the ErrorCode values of HttpMessage.h.
inline constexpr long kStreamErrorDomainPOSIX = 1;
inline constexpr long kStreamErrorDomainHTTP = 4;

struct StreamError {
    long domain = 0;
    int code = 0;  // 0 while there is none
};

class HttpReadStream {
public:
    using Client = void (*)(HttpReadStream& stream, unsigned event, void* context);

    explicit HttpReadStream(Request request);
    ~HttpReadStream();
    HttpReadStream(const HttpReadStream&) = delete;
    HttpReadStream& operator=(const HttpReadStream&) = delete;

    // Events in `mask` go to `client`; a null client removes it. False when the stream does
    // not take clients (see refuseClients).
    bool setClient(unsigned mask, Client client, void* context);
    void scheduleWithRunLoop(runloop::RunLoop& loop, const std::string& mode);
    void unscheduleFromRunLoop(runloop::RunLoop& loop, const std::string& mode);

    // Starts connecting and sending; false when the request cannot even start.
    bool open();
    // True when read() would not wait: body bytes are buffered, or the stream ended or failed.
    bool hasBytesAvailable();
    // Up to `max` body bytes: the count, 0 at the end, -1 on failure. Waits only while nothing
    // is buffered and the reply is still coming.
    long read(std::uint8_t* out, std::size_t max);
    StreamStatus status() const;
    StreamError error() const;
    // The reply's status line and fields, once they have arrived.
    std::optional<Response> responseHeader() const;
    void close();

    // Streams made while this is set refuse clients, so that their users fall back to polling.
    static void refuseClients(bool refuse);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::http
