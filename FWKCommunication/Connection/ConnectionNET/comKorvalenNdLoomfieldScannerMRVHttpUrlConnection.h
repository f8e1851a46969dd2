// HTTP engine over the platform's URL connection: runs one prepared request on the calling
// thread's run loop (default mode) and keeps the reply.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "FWKCommunication/Connection/ConnectionNET/MRVCancelWake.h"
#include "platform/http/UrlConnection.h"
#include "platform/notification/NotificationCenter.h"

// The object is both the caller's handle on a transfer and the delegate that receives its events.
// The send call blocks while the callbacks move the state from none through response and data to
// finished or failed. The accessors take no lock, so they are meant for the sending thread once
// that call has returned; the mutex protects the cancel flag, not the reply.
class comKorvalenNdLoomfieldScannerMRVHttpUrlConnection final
    : public platform::http::UrlConnectionDelegate {
public:
    // Transfer states.
    static constexpr std::int64_t kStateNone = 0;
    static constexpr std::int64_t kStateResponse = 2;
    static constexpr std::int64_t kStateData = 3;
    // Finished means the transfer is complete, not that the device accepted it: a reply with
    // status 500 ends here too. Only this state, kStateFailed or a cancel ends the send loop.
    static constexpr std::int64_t kStateFinished = 10;
    static constexpr std::int64_t kStateFailed = -10;

    comKorvalenNdLoomfieldScannerMRVHttpUrlConnection();
    ~comKorvalenNdLoomfieldScannerMRVHttpUrlConnection() override;

    void requestCancel(const platform::notification::Notification& notification);

    // The HTTP status; 400 after a cancel; the transfer's (negative) error code after a failure.
    std::int64_t sendRequest_with_timeoutToDataAvailable_with_timeout(
        const platform::http::Request& request, double timeToDataAvailable, double timeout);

    void connection_didReceiveResponse(platform::http::UrlConnection& connection,
                                       const platform::http::Response& response) override;
    void connection_didReceiveData(platform::http::UrlConnection& connection,
                                   std::span<const std::uint8_t> data) override;
    void connectionDidFinishLoading(platform::http::UrlConnection& connection) override;
    void connection_didFailWithError(platform::http::UrlConnection& connection,
                                     const platform::http::Error& error) override;

    std::int64_t responseStatus() const { return responseStatus_; }
    std::int64_t mCurrenStatus() const { return mCurrenStatus_; }
    const platform::http::HeaderFields& responseHeader() const { return responseHeader_; }
    // Filled only at the end: the whole body after a finish, the error's description after a
    // failure. A cancel leaves it untouched.
    const std::vector<std::uint8_t>& responseData() const { return responseData_; }
    // Bytes gathered so far, which remain readable when a transfer breaks off midway.
    const std::vector<std::uint8_t>& mReceivedData() const { return mReceivedData_; }

private:
    // True after a cancel, with the status 400.
    bool cancelRequested();

    std::int64_t responseStatus_ = 0;
    std::int64_t mCurrenStatus_ = kStateNone;
    platform::http::HeaderFields responseHeader_;
    std::vector<std::uint8_t> responseData_;
    std::vector<std::uint8_t> mReceivedData_;
    // Guarded by mLock and never cleared, so one engine object serves no further request after a
    // cancel.
    bool bNeedCancel = false;
    std::recursive_mutex mLock;
    MRVCancelWake mCancelWake;
};
