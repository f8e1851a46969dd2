/*
 * Drives one transfer by alternating between a state check and the run loop. The send method
 * creates the connection with this object as delegate and sleeps in the loop; the callbacks, run
 * from that loop, record status, headers and body, and the two final ones also stop it. A cancel
 * arrives separately as a notification: it sets a flag under the lock and wakes the loop, and the
 * flag is then turned into the status 400.
 */
#include "FWKCommunication/Connection/ConnectionNET/comKorvalenNdLoomfieldScannerMRVHttpUrlConnection.h"

#include <string>

#include "FWKCommunication/Connection/ConnectionNET/comKorvalenNdLoomfieldScannerMRVSoapConnect.h"
#include "Logger/Logger.h"
#include "platform/runloop/RunLoop.h"

using platform::notification::NotificationCenter;
using platform::runloop::RunLoop;

comKorvalenNdLoomfieldScannerMRVHttpUrlConnection::
    comKorvalenNdLoomfieldScannerMRVHttpUrlConnection() {
    // The handler captures this, so the registration must not outlive the object; the destructor
    // removes it under the same key.
    NotificationCenter::defaultCenter().addObserver(
        this, std::string(kConnectDialogRequestCancel),
        [this](const platform::notification::Notification& n) { requestCancel(n); });
}

comKorvalenNdLoomfieldScannerMRVHttpUrlConnection::
    ~comKorvalenNdLoomfieldScannerMRVHttpUrlConnection() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

void comKorvalenNdLoomfieldScannerMRVHttpUrlConnection::requestCancel(
    const platform::notification::Notification&) {
    {
        std::lock_guard lock(mLock);
        // Nothing resets this flag, so a cancelled engine answers 400 to later sends as well.
        bNeedCancel = true;
        NotificationCenter::defaultCenter().removeObserver(this);
    }
    // The flag is set before the wake, so the woken loop finds it; the lock is already released,
    // so cancelRequested need not wait for it.
    mCancelWake.wake();
}

std::int64_t comKorvalenNdLoomfieldScannerMRVHttpUrlConnection::
    sendRequest_with_timeoutToDataAvailable_with_timeout(const platform::http::Request& request,
                                                         double timeToDataAvailable,
                                                         double timeout) {
    // Headers and body are not reset here: until callbacks replace them they still show an earlier
    // run.
    responseStatus_ = 0;
    mCurrenStatus_ = kStateNone;
    platform::http::UrlConnection connection(request, this, timeToDataAvailable);
    // A cancel from now on ends the run under way; one that came earlier is seen below.
    const MRVCancelWake::Waiting waiting(mCancelWake);
    for (;;) {
        // Tested before the state, so a cancel wins even over a transfer that has just finished: a
        // recorded 200 is returned as 400.
        if (cancelRequested()) return 400;
        if (mCurrenStatus_ == kStateFinished || mCurrenStatus_ == kStateFailed) break;
        if (mCurrenStatus_ != kStateNone) connection.setTimeoutInterval(timeout);
        RunLoop::current().runUntilStopped(platform::runloop::kDefaultMode);
    }
    return responseStatus_;
}

bool comKorvalenNdLoomfieldScannerMRVHttpUrlConnection::cancelRequested() {
    std::lock_guard lock(mLock);
    if (!bNeedCancel) return false;
    MRV_LOG_DEBUG("network connect cancel by user");
    responseStatus_ = 400;
    return true;
}

void comKorvalenNdLoomfieldScannerMRVHttpUrlConnection::connection_didReceiveResponse(
    platform::http::UrlConnection&, const platform::http::Response& response) {
    mCurrenStatus_ = kStateResponse;
    // A further response on the same connection starts the body afresh, so only bytes after the
    // latest one are kept.
    mReceivedData_.clear();
    responseStatus_ = response.statusCode;
    responseHeader_ = response.headers;
}

void comKorvalenNdLoomfieldScannerMRVHttpUrlConnection::connection_didReceiveData(
    platform::http::UrlConnection&, std::span<const std::uint8_t> data) {
    mCurrenStatus_ = kStateData;
    mReceivedData_.insert(mReceivedData_.end(), data.begin(), data.end());
}

void comKorvalenNdLoomfieldScannerMRVHttpUrlConnection::connectionDidFinishLoading(
    platform::http::UrlConnection&) {
    // This runs inside the loop being stopped, so the state and body set below are in place before
    // the send method looks at them.
    RunLoop::current().stop();
    mCurrenStatus_ = kStateFinished;
    responseData_ = mReceivedData_;
}

void comKorvalenNdLoomfieldScannerMRVHttpUrlConnection::connection_didFailWithError(
    platform::http::UrlConnection&, const platform::http::Error& error) {
    RunLoop::current().stop();
    mCurrenStatus_ = kStateFailed;
    // The error code replaces an HTTP status already recorded: 200 followed by a failure with code
    // -5 ends as -5.
    responseStatus_ = error.code;
    // The description takes the place of the body, which lets the caller report it like an error
    // page.
    responseData_.assign(error.description.begin(), error.description.end());
    MRV_LOG_DEBUGF("network didFailWithError = %d", static_cast<int>(responseStatus_));
    MRV_LOG_DEBUG("\n+++ Connection failed! Error - (" + error.description +
                  ") URL: " + error.failingURL);
}
