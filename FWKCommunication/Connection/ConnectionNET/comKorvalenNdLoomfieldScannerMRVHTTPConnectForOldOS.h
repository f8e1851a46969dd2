// HTTP engine over an HTTP read stream: builds the SOAP request itself, runs the stream in the
// private run-loop mode "ScanIPTrans" (or polls it when it takes no client) with deadlines of
// its own, and keeps the reply.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FWKCommunication/Connection/ConnectionNET/MRVCancelWake.h"
#include "FWKCommunication/MRVDeviceInfor.h"
#include "platform/http/HttpReadStream.h"
#include "platform/notification/NotificationCenter.h"
#include "platform/runloop/RunLoop.h"

class comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS {
public:
    // Largest single read from the stream: what one receive on the socket brings.
    static constexpr std::size_t kReadChunk = 16384;
    // The reply body is kept in room reserved for the length its header declares, up to this.
    static constexpr std::size_t kMaxReservedReply = 0x100000;

    comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS();
    ~comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS();
    comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS(
        const comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS&) = delete;
    comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS& operator=(
        const comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS&) = delete;

    void requestCancel(const platform::notification::Notification& notification);

    // One try: the HTTP status; 0 for a time-out, an open failure or no address; 400 after a
    // cancel or for an address that gives no URL. Time-outs in seconds.
    std::int64_t
    sendRequestAndResponseData_withIPAddress_withCommandData_with_timeout_with_timeoutToDataAvailable_with_initialTimeout_with_deviceInfo(
        std::uint8_t command, std::string_view address, std::span<const std::uint8_t> commandData,
        double timeout, double timeToDataAvailable, double initialTimeout,
        const _MRVDeviceInfor& deviceInfo);
    // Transfer of the open stream (overall time-out, time to data available, initial time-out).
    std::int64_t sendAndResponse_with_timeToDataAvailable_with_timeout(double timeout,
                                                                       double timeToDataAvailable,
                                                                       double initialTimeout);

    bool ScheduleWithRunLoop();
    void UnscheduleFromRunLoop();
    bool Open();
    void Close();
    void HasBytesAvailable();
    void ErrorOccurred();
    void EndEncountered();
    bool ReadData_outBytesRead(platform::http::HttpReadStream& stream, long* outBytesRead);
    static void CallbackEntry(platform::http::HttpReadStream& stream, unsigned eventType,
                              void* clientCallBackInfo);

    const platform::http::HeaderFields& responseHeader() const { return responseHeader_; }
    const std::vector<std::uint8_t>& responseData() const { return responseData_; }
    std::vector<std::uint8_t> takeResponseData() { return std::move(responseData_); }

private:
    void readResponseHeader();
    void reserveDeclaredBody(const platform::http::HttpReadStream& stream);
    bool cancelRequested();

    struct StreamError {
        std::int64_t domain = 0;
        std::int32_t code = 0;
    };

    std::unique_ptr<platform::http::HttpReadStream> mStream;
    StreamError mError;
    const std::string mRunLoopMode = "ScanIPTrans";
    platform::runloop::RunLoop* mRunLoop = nullptr;
    bool mOpened = false;
    bool mIsDataAvailable = false;
    platform::http::HeaderFields responseHeader_;
    std::vector<std::uint8_t> responseData_;
    std::int64_t statusCode = 0;
    bool bNeedCancel = false;
    std::recursive_mutex mLock;
    MRVCancelWake mCancelWake;
};
