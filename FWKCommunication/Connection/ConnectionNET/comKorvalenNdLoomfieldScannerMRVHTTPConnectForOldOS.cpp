/*
 * Posts one SOAP command to a device and collects the status, header fields and body of the reply.
 * The send method builds a stream, schedules it on the current run loop, opens it, waits and tears
 * it down. With a run loop, stream events arrive at CallbackEntry, which appends body bytes or
 * closes the stream, while the wait loop looks at the shared state after each run; if the stream
 * takes no client, the same wait is done by polling. A cancel arrives as a notification, sets a
 * flag under mLock and wakes the waiter.
 */
#include "FWKCommunication/Connection/ConnectionNET/comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <thread>

#include "FWKCommunication/Connection/ConnectionNET/MRVSoapRequestFormat.h"
#include "FWKCommunication/Connection/ConnectionNET/comKorvalenNdLoomfieldScannerMRVSoapConnect.h"
#include "Logger/Logger.h"

using platform::http::HttpReadStream;
using platform::http::StreamStatus;
using platform::notification::NotificationCenter;
using platform::runloop::RunLoop;
using platform::runloop::RunResult;
using Clock = std::chrono::steady_clock;

namespace {

Clock::time_point after(Clock::time_point t, double seconds) {
    return t + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

double secondsUntil(Clock::time_point t) {
    return std::chrono::duration<double>(t - Clock::now()).count();
}

}  // namespace

comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS::
    comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS() {
    // The handler keeps a bare this, so the object has to stay at its address until
    // removeObserver(this) has run.
    NotificationCenter::defaultCenter().addObserver(
        this, std::string(kConnectDialogRequestCancel),
        [this](const platform::notification::Notification& n) { requestCancel(n); });
}

comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS::
    ~comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS() {
    NotificationCenter::defaultCenter().removeObserver(this);
    UnscheduleFromRunLoop();
    Close();
}

// Does not touch the stream: the waiting transfer sees the flag in cancelRequested() and unwinds
// by itself. The flag has to be set before the wake, or the woken loop could find it false and go
// back to waiting.
void comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS::requestCancel(
    const platform::notification::Notification&) {
    {
        std::lock_guard lock(mLock);
        bNeedCancel = true;
        NotificationCenter::defaultCenter().removeObserver(this);
    }
    mCancelWake.wake();
}

bool comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS::cancelRequested() {
    std::lock_guard lock(mLock);
    if (!bNeedCancel) return false;
    MRV_LOG_DEBUG("network connect cancel by user");
    // Keeps the member in step with the 400 that callers return when this yields true.
    statusCode = 400;
    return true;
}

// Returns the HTTP status, or 400 for an unusable address or a cancel. An empty address, a failed
// open or a timeout returns whatever statusCode already held.
std::int64_t comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS::
    sendRequestAndResponseData_withIPAddress_withCommandData_with_timeout_with_timeoutToDataAvailable_with_initialTimeout_with_deviceInfo(
        std::uint8_t, std::string_view address, std::span<const std::uint8_t> commandData,
        double timeout, double timeToDataAvailable, double initialTimeout,
        const _MRVDeviceInfor& deviceInfo) {
    if (address.empty()) return statusCode;
    auto url = MRVSoapServiceURL(address, deviceInfo.isForAddressBook != 0);
    if (!url) {
        MRV_LOG_ERROR("address not valid: " + std::string(address));
        statusCode = 400;
        return 400;
    }

    mStream = std::make_unique<HttpReadStream>(
        MRVSoapPostRequest(std::move(*url), address, commandData, deviceInfo));
    ScheduleWithRunLoop();  // without a run loop the transfer polls
    std::int64_t result = statusCode;
    if (Open()) {
        statusCode = sendAndResponse_with_timeToDataAvailable_with_timeout(
            timeout, timeToDataAvailable, initialTimeout);
        result = statusCode;
    }
    // The callbacks may have unscheduled and closed already, in which case both calls do nothing.
    // The stream object itself is dropped last, because both helpers use it and the wait loop
    // still asks a closed stream for its status and header.
    UnscheduleFromRunLoop();
    Close();
    mStream.reset();
    return result;
}

bool comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS::ScheduleWithRunLoop() {
    // A set mRunLoop means "scheduled". It stays null when setClient fails, and that is what sends
    // the wait down the polling path.
    if (mRunLoop != nullptr) return true;
    if (!mStream->setClient(platform::http::kStreamEventOpenCompleted |
                                platform::http::kStreamEventHasBytesAvailable |
                                platform::http::kStreamEventErrorOccurred |
                                platform::http::kStreamEventEndEncountered,
                            &CallbackEntry, this)) {
        MRV_LOG_ERROR("setClient failed.");
        return false;
    }
    mRunLoop = &RunLoop::current();
    mStream->scheduleWithRunLoop(*mRunLoop, mRunLoopMode);
    return true;
}

void comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS::UnscheduleFromRunLoop() {
    std::lock_guard lock(mLock);
    if (mRunLoop == nullptr) return;
    if (mStream) mStream->unscheduleFromRunLoop(*mRunLoop, mRunLoopMode);
    // Ends the run under way, so that the wait loop gets control back and can look at the error or
    // the stream status.
    mRunLoop->stop();
    mRunLoop = nullptr;
}

bool comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS::Open() {
    if (mOpened) return true;
    if (!mStream->open()) {
        MRV_LOG_ERROR("streamOpen failed.");
        return false;
    }
    mOpened = true;
    return true;
}

void comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS::Close() {
    std::lock_guard lock(mLock);
    if (mOpened && mStream) {
        mStream->close();
        mOpened = false;
    }
}

void comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS::CallbackEntry(HttpReadStream&,
                                                                        unsigned eventType,
                                                                        void* clientCallBackInfo) {
    if (clientCallBackInfo == nullptr) {
        MRV_LOG_FATAL("inClientCallBackInfo is NULL");
        return;
    }
    auto* self =
        static_cast<comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS*>(clientCallBackInfo);
    switch (eventType) {
        case platform::http::kStreamEventHasBytesAvailable:
            self->HasBytesAvailable();
            break;
        case platform::http::kStreamEventErrorOccurred:
            self->ErrorOccurred();
            break;
        case platform::http::kStreamEventEndEncountered:
            self->EndEncountered();
            break;
        default:
            break;
    }
}

void comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS::HasBytesAvailable() {
    // From here on the wait is measured against the total deadline instead of the shorter one for
    // first data.
    mIsDataAvailable = true;
    long n = 0;
    ReadData_outBytesRead(*mStream, &n);
}

void comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS::ErrorOccurred() {
    // The error is copied before the stream is closed. The wait loop tests mError first and then
    // returns without reading a reply header.
    const auto e = mStream->error();
    mError.domain = e.domain;
    mError.code = e.code;
    UnscheduleFromRunLoop();
    Close();
}

void comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS::EndEncountered() {
    UnscheduleFromRunLoop();
    Close();
}

bool comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS::ReadData_outBytesRead(
    HttpReadStream& stream, long* outBytesRead) {
    std::uint8_t buf[kReadChunk];
    const long n = stream.read(buf, sizeof buf);
    if (outBytesRead != nullptr) *outBytesRead = n;
    if (n < 0) {
        MRV_LOG_ERROR("read data failed.");
        return false;
    }
    // Capacity is 0 until bytes have been stored, so the reservation is tried at the first read
    // and not again once the body has begun to grow. A read of 0 bytes appends nothing and still
    // counts as success.
    if (responseData_.capacity() == 0) reserveDeclaredBody(stream);
    responseData_.insert(responseData_.end(), buf, buf + n);
    return true;
}

// Room for the body its header declares, so that a large reply is not copied as it grows.
void comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS::reserveDeclaredBody(
    const HttpReadStream& stream) {
    const auto head = stream.responseHeader();
    if (!head) return;
    const std::string* length = platform::http::findField(head->headers, "Content-Length");
    if (length == nullptr) return;
    std::size_t declared = 0;
    const auto [end, ec] =
        std::from_chars(length->data(), length->data() + length->size(), declared);
    // The whole field must be a number that fits: "1024" reserves 1024 bytes, while "1024 ", "-5"
    // or an overflowing value reserves nothing. The cap below limits what a declared length can
    // allocate; a longer body still grows as it is read.
    if (ec != std::errc() || end != length->data() + length->size()) return;
    responseData_.reserve(std::min(declared, kMaxReservedReply));
}

void comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS::readResponseHeader() {
    if (!mStream) return;
    auto head = mStream->responseHeader();
    if (!head) return;  // no reply head at all: the status stays 0
    statusCode = head->statusCode;
    responseHeader_ = head->headers;
    if (statusCode < 200 || statusCode > 299)
        MRV_LOG_DEBUGF("MRVHTTPConnectForOldOS end with statusCode = %d",
                       static_cast<int>(statusCode));
}

// Mind the order: timeout comes first here although the name puts it last, and a swap of two
// doubles would compile. With timeout 60 and timeToDataAvailable 20, a silent device is given up
// after 20 seconds and one that has begun to answer after 60.
std::int64_t comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS::
    sendAndResponse_with_timeToDataAvailable_with_timeout(double timeout,
                                                          double timeToDataAvailable,
                                                          double initialTimeout) {
    const auto start = Clock::now();
    const auto dataDeadline = after(start, timeToDataAvailable);
    const auto totalDeadline = after(start, std::max(timeToDataAvailable, timeout));
    long lastRead = 0;

    if (mRunLoop != nullptr) {
        // A cancel from now on ends the run under way; one that came earlier is seen here.
        const MRVCancelWake::Waiting waiting(mCancelWake);
        if (cancelRequested()) return 400;
        // Uses RunLoop::current() and not mRunLoop, because the callbacks set mRunLoop to null
        // while this loop is still going.
        RunResult r = RunLoop::current().runInMode(mRunLoopMode,
                                                   std::chrono::duration<double>(initialTimeout));
        double lastInterval = initialTimeout;
        for (;;) {
            if (cancelRequested()) return 400;
            // A timed-out run is not yet the end. With initialTimeout 5 and timeToDataAvailable
            // 20, a first run without data leaves 15 seconds, which the next run gets; if that
            // times out too, left is 0 or less and the wait ends.
            if (r == RunResult::TimedOut) {
                MRV_LOG_ERROR("sendAndResponse: timeout. (mRunLoop != nil case)");
                MRV_LOG_ERRORF("  mIsDataAvailable = %d", mIsDataAvailable ? 1 : 0);
                MRV_LOG_ERRORF("  initialTimeout = %d", static_cast<int>(initialTimeout));
                MRV_LOG_ERRORF("  timeoutTimeToDataAvailable = %d",
                               static_cast<int>(timeToDataAvailable));
                const auto deadline = mIsDataAvailable ? totalDeadline : dataDeadline;
                const double left = secondsUntil(deadline);
                if (left <= 0) return statusCode;
                lastInterval = left;
                r = RunLoop::current().runInMode(mRunLoopMode, std::chrono::duration<double>(left));
                continue;
            }
            if (mError.code != 0) {
                MRV_LOG_ERRORF("HTTPTransaction: failed. error=%ld, %d",
                               static_cast<long>(mError.domain), mError.code);
                return statusCode;
            }
            const StreamStatus s = mStream->status();
            // Closed counts as a normal end, since EndEncountered() closes the stream before
            // control comes back here.
            if (s == StreamStatus::AtEnd || s == StreamStatus::Closed || s == StreamStatus::Error) {
                readResponseHeader();
                return statusCode;
            }
            if (r == RunResult::Finished) {  // nothing left in the mode that could progress
                readResponseHeader();
                return statusCode;
            }
            // After a handled event the full last interval starts afresh. Deadlines are looked at
            // just when a run times out, so a reply that keeps delivering can go on past
            // totalDeadline.
            r = RunLoop::current().runInMode(mRunLoopMode,
                                             std::chrono::duration<double>(lastInterval));
        }
    }

    // Polling: the stream took no client.
    while (!mStream->hasBytesAvailable()) {
        if (cancelRequested()) return 400;
        if (Clock::now() > dataDeadline) {
            MRV_LOG_ERROR("timeout. (first check bytes available)");
            return statusCode;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(1000));
        MRV_LOG_DEBUG("First (1st) check bytes available (CFReadStreamHasBytesAvailable): retry..");
    }
    if (cancelRequested()) return 400;
    for (;;) {
        if (Clock::now() > totalDeadline) {
            MRV_LOG_ERROR("timeout. (2nd check bytes available)");
            return statusCode;
        }
        if (mStream->hasBytesAvailable()) {
            if (!ReadData_outBytesRead(*mStream, &lastRead)) {
                MRV_LOG_ERRORF("MRVHTTPConnectForOldOS ReadData error: statusCode = %d",
                               static_cast<int>(statusCode));
                return statusCode;
            }
            if (mStream->status() == StreamStatus::AtEnd || lastRead == 0) {
                readResponseHeader();
                return statusCode;
            }
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(5));
            MRV_LOG_DEBUG("2nd check bytes available (CFReadStreamHasBytesAvailable): retry.....");
            // A read of 0 bytes has already returned above, so lastRead is 0 here only if nothing
            // has been read yet: the reply has no body and its header is taken. After a first
            // read, a gap merely means another try until totalDeadline.
            if (lastRead == 0) {
                readResponseHeader();
                return statusCode;
            }
        }
        if (cancelRequested()) return 400;
    }
}
