/*
 * Runs one HTTP exchange on a stream it refers to and collects the body in a growing buffer. Read
 * picks one of two waits: on a scheduled stream, run-loop callbacks fill the buffer while
 * WaitScheduled runs the loop in slices and probes the host between them; otherwise WaitPolling
 * asks the stream directly. Both share the buffer, its fill count and the error. Scheduling has to
 * come before Read, and the stream must outlive the transaction, whose destructor unschedules and
 * closes it.
 */
#include "Listernak/Common/MacUtilities/HTTPTransaction.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace MacUtilities {

namespace {

using platform::http::HttpReadStream;
using platform::http::StreamStatus;
using platform::runloop::RunLoop;
using platform::runloop::RunResult;
using Clock = RunLoop::Clock;

constexpr unsigned kStreamEvents =
    platform::http::kStreamEventOpenCompleted | platform::http::kStreamEventHasBytesAvailable |
    platform::http::kStreamEventErrorOccurred | platform::http::kStreamEventEndEncountered;
constexpr std::size_t kReadChunk = 1024;
constexpr const char* kProbeMode = "ScanAnotherConnectMode";
constexpr double kProbeSeconds = 3.0;

double SecondsUntil(Clock::time_point when) {
    return std::chrono::duration<double>(when - Clock::now()).count();
}

Clock::time_point After(double seconds) {
    return Clock::now() +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Closed counts as ended because Callback closes the stream itself on the end event, before
// WaitScheduled looks at the status.
bool HasEnded(StreamStatus status) {
    return status == StreamStatus::AtEnd || status == StreamStatus::Closed ||
           status == StreamStatus::Error;
}

int RunLoopResultCode(RunResult result) {
    switch (result) {
        case RunResult::Finished:
            return 1;
        case RunResult::Stopped:
            return 2;
        case RunResult::TimedOut:
            return 3;
    }
    return 1;
}

// The probe's stream, scheduled in the probe mode until its reply has ended.
class SiteProbe {
public:
    explicit SiteProbe(platform::http::Request request) : stream_(std::move(request)) {}
    ~SiteProbe() { End(); }

    int Run() {
        if (!stream_.setClient(kStreamEvents, &SiteProbe::Callback, this)) return -6;
        // The loop is recorded before the open, so that after a failed open End still unschedules
        // the stream.
        loop_ = &RunLoop::current();
        stream_.scheduleWithRunLoop(*loop_, kProbeMode);
        if (!stream_.open()) return -7;
        isOpen_ = true;
        return RunLoopResultCode(
            loop_->runInMode(kProbeMode, std::chrono::duration<double>(kProbeSeconds)));
    }

private:
    static void Callback(HttpReadStream& stream, unsigned event, void* context) {
        auto* self = static_cast<SiteProbe*>(context);
        if (event == platform::http::kStreamEventHasBytesAvailable) {
            std::uint8_t dropped[kReadChunk];
            stream.read(dropped, sizeof dropped);
        } else if (event == platform::http::kStreamEventErrorOccurred ||
                   event == platform::http::kStreamEventEndEncountered) {
            self->End();
        }
    }

    // Runs from the callback and again from the destructor; clearing loop_ and isOpen_ makes the
    // second call do nothing.
    void End() {
        if (loop_ != nullptr) {
            stream_.unscheduleFromRunLoop(*loop_, kProbeMode);
            loop_ = nullptr;
        }
        if (isOpen_) stream_.close();
        isOpen_ = false;
    }

    HttpReadStream stream_;
    RunLoop* loop_ = nullptr;
    bool isOpen_ = false;
};

}  // namespace

HTTPTransaction::HTTPTransaction(HttpReadStream& stream, std::string mode, std::string host)
    : stream_(stream), error_(stream.error()), mode_(std::move(mode)), host_(std::move(host)) {}

HTTPTransaction::~HTTPTransaction() {
    Unschedule();
    Close();
}

bool HTTPTransaction::ScheduleWithRunLoop() {
    if (loop_ != nullptr) return true;
    // On a refusal loop_ stays null, which is what sends Read to the polling path.
    if (!stream_.setClient(kStreamEvents, &HTTPTransaction::CallbackEntry, this)) return false;
    loop_ = &RunLoop::current();
    stream_.scheduleWithRunLoop(*loop_, mode_);
    return true;
}

bool HTTPTransaction::Open() {
    if (isOpen_) return true;
    isOpen_ = stream_.open();
    return isOpen_;
}

void HTTPTransaction::Close() {
    if (isOpen_) stream_.close();
    isOpen_ = false;
}

bool HTTPTransaction::HasBytesAvailable() {
    bytesArrived_ = true;
    return ReadData();
}

void HTTPTransaction::CallbackEntry(HttpReadStream&, unsigned event, void* context) {
    static_cast<HTTPTransaction*>(context)->Callback(event);
}

void HTTPTransaction::Callback(unsigned event) {
    switch (event) {
        case platform::http::kStreamEventHasBytesAvailable:
            bytesArrived_ = true;
            ReadData();
            break;
        case platform::http::kStreamEventErrorOccurred:
            error_ = stream_.error();
            Unschedule();
            Close();
            break;
        case platform::http::kStreamEventEndEncountered:
            Unschedule();
            Close();
            break;
        default:
            break;
    }
}

// Makes room for a full chunk behind the bytes already held: with 1500 filled, the buffer must
// hold 2524 before the read. It can therefore be longer than the data, and filled_ alone tells the
// length.
bool HTTPTransaction::ReadData() {
    if (filled_ + kReadChunk > buffer_.size()) buffer_.resize(filled_ + kReadChunk);
    const long got = stream_.read(buffer_.data() + filled_, kReadChunk);
    if (got < 0) {
        error_ = stream_.error();
        // A failed read must leave a nonzero code, since Read and WaitScheduled recognise failure
        // by it.
        if (error_.code == 0)
            error_ = {platform::http::kStreamErrorDomainHTTP,
                      platform::http::kErrorNetworkConnectionLost};
        return false;
    }
    filled_ += static_cast<std::size_t>(got);
    // The limit itself is accepted: 16777216 bytes pass, one more fails and closes the stream.
    if (filled_ > kMaxHTTPReplyBytes) {
        Fail(platform::http::kErrorDataLengthExceedsMaximum);
        return false;
    }
    return true;
}

void HTTPTransaction::Fail(int code) {
    error_ = {platform::http::kStreamErrorDomainHTTP, code};
    Unschedule();
    Close();
}

// A non-null loop_ marks the stream as scheduled, so the callback, Fail and the destructor can
// each call this without checking first.
void HTTPTransaction::Unschedule() {
    if (loop_ == nullptr) return;
    stream_.unscheduleFromRunLoop(*loop_, mode_);
    // The run under way returns, as it does when a stream leaves its run loop.
    loop_->stop();
    loop_ = nullptr;
}

std::optional<HTTPReplyMessage> HTTPTransaction::Read(double commandTimeout, double firstByteLimit,
                                                      double waitSlice) {
    const bool waited = loop_ != nullptr ? WaitScheduled(commandTimeout, firstByteLimit, waitSlice)
                                         : WaitPolling(commandTimeout, firstByteLimit);
    // A wait can succeed while an error is recorded, such as one the stream already had at
    // construction, so both are tested.
    if (!waited || error_.code != 0) return std::nullopt;
    auto header = stream_.responseHeader();
    if (!header) return std::nullopt;
    HTTPReplyMessage reply{std::move(*header), {}};
    // Cuts off the spare room behind the last read, which would otherwise be handed out as part of
    // the body.
    buffer_.resize(filled_);
    reply.body = std::move(buffer_);
    buffer_.clear();
    filled_ = 0;
    return reply;
}

// Each pass runs the loop for one slice. After an early return the error and stream status decide;
// a slice that runs out tests the deadline and then probes the host. With limits of 6 and 2.9 and
// a slice of 1, a quick probe follows at 1 second and the next slice lasts until 2.9. If bytes but
// no end have arrived by then, the deadline becomes 6, another probe follows and the slice covers
// the rest.
bool HTTPTransaction::WaitScheduled(double commandTimeout, double firstByteLimit,
                                    double waitSlice) {
    const auto firstByteDeadline = After(firstByteLimit);
    const auto replyDeadline = After(std::max(commandTimeout, firstByteLimit));
    double slice = waitSlice;
    RunLoop& loop = RunLoop::current();
    for (;;) {
        const auto sliceEnd = After(slice);
        const RunResult result = loop.runInMode(mode_, std::chrono::duration<double>(slice));
        if (result != RunResult::TimedOut && Clock::now() < sliceEnd) {
            if (error_.code != 0) return false;
            if (HasEnded(stream_.status())) return true;
            // Nothing left to serve and no end seen: only the deadline ends this.
            if (Clock::now() >= replyDeadline) return false;
            continue;
        }
        const auto deadline = bytesArrived_ ? replyDeadline : firstByteDeadline;
        if (Clock::now() >= deadline) return false;
        AnotherConnection::Access2site(host_);
        // Measured after the probe, whose duration counts against the deadline.
        slice = SecondsUntil(deadline);
        if (slice <= 0) return false;
    }
}

// Pauses 1 millisecond between checks until the first bytes are there, then 5 microseconds
// whenever nothing is waiting. No probes are made on this path.
bool HTTPTransaction::WaitPolling(double commandTimeout, double firstByteLimit) {
    const auto firstByteDeadline = After(firstByteLimit);
    const auto replyDeadline = After(std::max(commandTimeout, firstByteLimit));
    while (!stream_.hasBytesAvailable()) {
        if (Clock::now() >= firstByteDeadline) return false;
        const timespec millisecond{0, 1000000};
        nanosleep(&millisecond, nullptr);
    }
    while (stream_.status() != StreamStatus::AtEnd) {
        if (Clock::now() >= replyDeadline || stream_.status() == StreamStatus::Error) return false;
        if (stream_.hasBytesAvailable()) {
            if (!ReadData()) return false;
        } else {
            const timespec pause{0, 5000};
            nanosleep(&pause, nullptr);
        }
    }
    return true;
}

// Codes -1 and -3 arise before a stream exists; -6 and -7 come from Run when the client is refused
// or the open fails.
int AnotherConnection::Access2site(const std::string& host) {
    if (host.empty()) return -1;
    const std::string url = "http://" + host + "/index.htm";
    if (!platform::http::parseURL(url)) return -3;
    platform::http::Request request;
    request.method = "GET";
    request.url = url;
    SiteProbe probe(std::move(request));
    return probe.Run();
}

}  // namespace MacUtilities
