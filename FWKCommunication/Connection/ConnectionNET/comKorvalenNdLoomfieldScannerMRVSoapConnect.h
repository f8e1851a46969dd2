// The network connection: every command block goes to the device as one SOAP request over
// HTTP and the reply command block comes back from the reply's XOP attachment.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FWKCommunication/Connection/MRVConnectNotifications.h"
#include "FWKCommunication/MRVDeviceInfor.h"
#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVConnection.h"
#include "platform/http/HttpMessage.h"
#include "platform/notification/NotificationCenter.h"

// Seconds allowed for one try of a command.
struct MRVSoapTimeouts {
    double timeToDataAvailable;
    double initialTimeout;
    double overallTimeout;
};

// A part of a reply: location and length; location kMRVNotFound when there is none.
struct MRVRange {
    std::int64_t location;
    std::int64_t length;
};
inline constexpr std::int64_t kMRVNotFound = std::numeric_limits<std::int64_t>::max();

class comKorvalenNdLoomfieldScannerMRVSoapConnect final
    : public comKorvalenNdLoomfieldScannerMRVConnection {
public:
    // Retries of one command while the device answers "Session Full".
    static constexpr int kSessionFullMaxRetry = 60;

    // initWithDevice: copies the record and listens for the cancel notification.
    explicit comKorvalenNdLoomfieldScannerMRVSoapConnect(const _MRVDeviceInfor& deviceInfo);
    ~comKorvalenNdLoomfieldScannerMRVSoapConnect() override;

    void requestCancel(const platform::notification::Notification& notification);

    bool IsConnectStatusOK() override;
    bool sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
        std::uint8_t command, std::span<const std::uint8_t> commandData,
        std::vector<std::uint8_t>* outData, ScannerUI* delegateUI) override;

    // The complete POST for one command block; none when the address gives no URL.
    std::optional<platform::http::Request> setHttpRequest_ScanCommand_deviceInfo(
        std::string_view address, std::span<const std::uint8_t> command,
        const _MRVDeviceInfor& deviceInfo);
    // Appends the reply command block to outData; appends nothing when any step fails.
    void getCommandsData_with_receivedData_out_Data(const platform::http::HeaderFields* header,
                                                    const std::vector<std::uint8_t>* received,
                                                    std::vector<std::uint8_t>* outData);
    // The content id named by the first part's xop:Include, or none.
    std::optional<std::string> getCIDFromMIMEPart(std::span<const std::uint8_t> mimeData);
    // The body of the second part when its Content-Id is <cid>, or none.
    std::optional<std::vector<std::uint8_t>> getBinaryDataFromMIMEPart_cidvalue(
        std::span<const std::uint8_t> mimeData, std::string_view cid);
    // The body of one part: after the first blank line, up to its last CR LF "--".
    MRVRange getBodyRangeFromMIMEPart(std::span<const std::uint8_t> mimeData);

    // Time-outs of a command by its opcode.
    static MRVSoapTimeouts timeoutsForCommand(std::uint8_t command);
    // Whether the stream engine carries the requests of this connection.
    bool usesStreamEngine() const;

    // The platform version number the engine choice compares with 1187 (a build setting).
    static void setPlatformVersionForTesting(int version);
    // Replaces the 1-second pause between "Session Full" retries (nullptr restores it).
    static void setSessionFullPauseForTesting(std::function<void()> pause);
    // Replaces the time-outs of every command (nullopt restores the table).
    static void setTimeoutsForTesting(std::optional<MRVSoapTimeouts> timeouts);

private:
    bool exchange(std::uint8_t command, std::span<const std::uint8_t> commandData,
                  std::vector<std::uint8_t>* outData, ScannerUI* delegateUI);

    _MRVDeviceInfor mDeviceInfo;
    std::optional<std::string> m_IPAddress;
    bool bNeedCancel = false;
    std::recursive_mutex mLock;
};
