// One HTTP exchange on a read stream, driven by the calling thread's run loop in a private
// mode, with a first-byte limit, a reply deadline and side probes of the device's web server
// each time a wait slice runs out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Listernak/Common/MacUtilities/HTTPReplyMessage.h"
#include "platform/http/HttpReadStream.h"
#include "platform/runloop/RunLoop.h"

namespace MacUtilities {

// Reply bodies beyond this are no reply.
inline constexpr std::size_t kMaxHTTPReplyBytes = 16u << 20;

class HTTPTransaction {
public:
    // `host` is the net location the site probes go to.
    HTTPTransaction(platform::http::HttpReadStream& stream, std::string mode, std::string host);
    ~HTTPTransaction();
    HTTPTransaction(const HTTPTransaction&) = delete;
    HTTPTransaction& operator=(const HTTPTransaction&) = delete;

    // False when the stream refuses the callback; Read then polls the stream.
    bool ScheduleWithRunLoop();
    bool Open();
    // Waits up to firstByteLimit seconds for the first reply bytes and up to
    // max(commandTimeout, firstByteLimit) for the whole reply, in slices of waitSlice seconds.
    std::optional<HTTPReplyMessage> Read(double commandTimeout, double firstByteLimit,
                                         double waitSlice);
    void Close();
    bool HasBytesAvailable();
    platform::http::StreamError LastError() const { return error_; }

private:
    static void CallbackEntry(platform::http::HttpReadStream& stream, unsigned event,
                              void* context);
    void Callback(unsigned event);
    bool ReadData();
    void Unschedule();
    bool WaitScheduled(double commandTimeout, double firstByteLimit, double waitSlice);
    bool WaitPolling(double commandTimeout, double firstByteLimit);
    void Fail(int code);

    platform::http::HttpReadStream& stream_;
    platform::http::StreamError error_;
    std::string mode_;
    platform::runloop::RunLoop* loop_ = nullptr;
    bool isOpen_ = false;
    bool bytesArrived_ = false;
    std::string host_;
    std::vector<std::uint8_t> buffer_;
    std::size_t filled_ = 0;
};

// A GET of "/index.htm" on the device's web server, run for at most 3 seconds in its own mode;
// its reply is read and dropped.
class AnotherConnection {
public:
    // A negative step code, or the run-loop result (1 finished, 2 stopped, 3 timed out).
    static int Access2site(const std::string& host);
};

}  // namespace MacUtilities
