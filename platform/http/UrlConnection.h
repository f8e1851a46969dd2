// An asynchronous HTTP transfer that reports to a delegate from the calling thread's run loop
// (default mode): the reply head, body data as it arrives, then the end or a failure.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/http/HttpMessage.h"
#include "platform/runloop/RunLoop.h"

namespace platform::http {

class UrlConnection;

class UrlConnectionDelegate {
public:
    virtual ~UrlConnectionDelegate() = default;
    virtual void connection_didReceiveResponse(UrlConnection& connection,
                                               const Response& response) = 0;
    virtual void connection_didReceiveData(UrlConnection& connection,
                                           std::span<const std::uint8_t> data) = 0;
    virtual void connectionDidFinishLoading(UrlConnection& connection) = 0;
    virtual void connection_didFailWithError(UrlConnection& connection, const Error& error) = 0;
};

class UrlConnection {
public:
    // Starts the transfer on the current thread's run loop; the delegate is not owned and must
    // outlive the connection. `timeoutInterval` (seconds) is the longest time without any
    // progress before the transfer fails with kErrorTimedOut.
    UrlConnection(Request request, UrlConnectionDelegate* delegate, double timeoutInterval);
    ~UrlConnection();  // cancels a transfer under way, without a delegate call
    UrlConnection(const UrlConnection&) = delete;
    UrlConnection& operator=(const UrlConnection&) = delete;

    // Applies from the next progress on.
    void setTimeoutInterval(double seconds);
    void cancel();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::http
