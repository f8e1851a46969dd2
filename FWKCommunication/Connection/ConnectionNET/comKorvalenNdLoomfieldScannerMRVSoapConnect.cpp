/*
 * Carries one command to the device and back, over either of two HTTP engines. The public send
 * call wraps exchange, which checks its arguments, fixes engine and time-outs once, and then
 * loops: look for a cancel, send with a fresh engine, judge the status. Only a "Session Full"
 * fault leads to another pass; every other outcome returns. The overrides at the top are shared by
 * all connections under gSettingsLock, while the cancel flag belongs to one connection under
 * mLock.
 */
#include "FWKCommunication/Connection/ConnectionNET/comKorvalenNdLoomfieldScannerMRVSoapConnect.h"

#include <cstring>
#include <exception>
#include <memory>
#include <thread>

#include "Common/MRVSecureWipe.h"
#include "FWKCommunication/Commands/MRVCommandOpcodes.h"
#include "FWKCommunication/Connection/ConnectionNET/MRVSoapRequestFormat.h"
#include "FWKCommunication/Connection/ConnectionNET/MRVUtf8.h"
#include "FWKCommunication/Connection/ConnectionNET/comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS.h"
#include "FWKCommunication/Connection/ConnectionNET/comKorvalenNdLoomfieldScannerMRVHttpUrlConnection.h"
#include "FWKCommunication/Connection/ConnectionNET/comKorvalenNdLoomfieldScannerMRVSoapParser.h"
#include "FWKCommunication/ScanExecute/ScannerUI.h"
#include "Logger/Logger.h"

using platform::notification::NotificationCenter;

namespace {

// Systems whose platform version number is above this have the URL-connection engine.
constexpr int kUrlConnectionMinVersion = 1187;

std::mutex gSettingsLock;
int gPlatformVersion = MRV_PLATFORM_VERSION_NUMBER;
// Empty means the built-in one-second sleep.
std::function<void()> gSessionFullPause;
std::optional<MRVSoapTimeouts> gTimeoutOverride;

void pauseBeforeRetry() {
    std::function<void()> pause;
    {
        std::lock_guard lock(gSettingsLock);
        // Copied under the lock but called after its release: a long pause then blocks no other
        // connection, and the function may itself call the setters, which would deadlock on this
        // non-recursive mutex.
        pause = gSessionFullPause;
    }
    if (pause) {
        pause();
    } else {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

bool isSessionFullFault(const std::vector<std::uint8_t>& body) {
    comKorvalenNdLoomfieldScannerMRVSoapParser parser;
    // Both texts must match exactly; a receiver fault with another reason is final and is not
    // retried.
    return parser.getElementText_with_element(body, "soap:Value") == "soap:Receiver" &&
           parser.getElementText_with_element(body, "soap:Text") == "Session Full";
}

}  // namespace

comKorvalenNdLoomfieldScannerMRVSoapConnect::comKorvalenNdLoomfieldScannerMRVSoapConnect(
    const _MRVDeviceInfor& deviceInfo)
    : mDeviceInfo(deviceInfo) {
    // The record's text is cut at its terminator, or at its end when it has none.
    const std::string_view ip(mDeviceInfo.ip, strnlen(mDeviceInfo.ip, sizeof mDeviceInfo.ip));
    // Text that is not UTF-8 leaves m_IPAddress without a value, and exchange then refuses every
    // command before any engine is made.
    if (MRVIsUtf8(ip)) m_IPAddress = std::string(ip);
    NotificationCenter::defaultCenter().addObserver(
        this, std::string(kConnectDialogRequestCancel),
        [this](const platform::notification::Notification& n) { requestCancel(n); });
}

comKorvalenNdLoomfieldScannerMRVSoapConnect::~comKorvalenNdLoomfieldScannerMRVSoapConnect() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

// This flag only stops the next try. A transfer under way is ended by its engine, which handles
// the cancel itself. As exchange reads the flag without clearing it, later commands on the
// connection are refused too.
void comKorvalenNdLoomfieldScannerMRVSoapConnect::requestCancel(
    const platform::notification::Notification&) {
    std::lock_guard lock(mLock);
    bNeedCancel = true;
    NotificationCenter::defaultCenter().removeObserver(this);
}

// Answers without contacting the device, so an unreachable address first shows up as a failed
// command.
bool comKorvalenNdLoomfieldScannerMRVSoapConnect::IsConnectStatusOK() { return true; }

MRVSoapTimeouts comKorvalenNdLoomfieldScannerMRVSoapConnect::timeoutsForCommand(
    std::uint8_t command) {
    {
        std::lock_guard lock(gSettingsLock);
        // An override applies to every opcode, before the table is consulted.
        if (gTimeoutOverride) return *gTimeoutOverride;
    }
    switch (command) {
        case kMRVOpSetPAB:
        case kMRVOpPabUpload:
            return {60, 60, 60};
        case kMRVOpReserveUnit:
        case kMRVOpInquiry:
        case kMRVOpGetPAB:
        case kMRVOpPabDownload:
            // The order is time to data available, initial time-out, overall time-out: an inquiry
            // gets 10 seconds for data to appear and 60 overall.
            return {10, 10, 60};
        default:
            return {29, 10, 60};
    }
}

bool comKorvalenNdLoomfieldScannerMRVSoapConnect::usesStreamEngine() const {
    // The device record's setting wins whatever the platform version.
    if (mDeviceInfo.isUseConnMthdZU != 0) return true;
    std::lock_guard lock(gSettingsLock);
    // The limit itself still belongs to the stream engine: 1187 uses it, 1188 uses the URL
    // connection.
    return gPlatformVersion <= kUrlConnectionMinVersion;
}

std::optional<platform::http::Request>
comKorvalenNdLoomfieldScannerMRVSoapConnect::setHttpRequest_ScanCommand_deviceInfo(
    std::string_view address, std::span<const std::uint8_t> command,
    const _MRVDeviceInfor& deviceInfo) {
    // The URL follows this connection's own address-book flag; the deviceInfo argument only goes
    // into the request built below. In exchange both are the same record.
    auto url = MRVSoapServiceURL(address, mDeviceInfo.isForAddressBook != 0);
    if (!url) {
        MRV_LOG_FATAL("address not valid: " + std::string(address));
        return std::nullopt;
    }
    if (!platform::http::parseURL(*url)) return std::nullopt;
    return MRVSoapPostRequest(std::move(*url), address, command, deviceInfo);
}

bool comKorvalenNdLoomfieldScannerMRVSoapConnect::
    sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
        std::uint8_t command, std::span<const std::uint8_t> commandData,
        std::vector<std::uint8_t>* outData, ScannerUI* delegateUI) {
    // Nothing thrown on the way (the delegate's answer included) reaches the engine.
    try {
        return exchange(command, commandData, outData, delegateUI);
    } catch (const std::exception& e) {
        MRV_LOG_ERROR(std::string("exception : ") + e.what());
        return false;
    }
}

bool comKorvalenNdLoomfieldScannerMRVSoapConnect::exchange(
    std::uint8_t command, std::span<const std::uint8_t> commandData,
    std::vector<std::uint8_t>* outData, ScannerUI* delegateUI) {
    // Chosen once per command, so all retries use the same engine even if the version setting
    // changes meanwhile.
    const bool stream = usesStreamEngine();
    MRV_LOG_DEBUG(std::string("Network use method: ") + (stream ? "CFStream" : "NSURLConnection"));
    std::string errorText;
    std::vector<std::uint8_t> received;

    if (outData == nullptr || commandData.empty() || !m_IPAddress) {
        MRV_LOG_FATAL(" *** ERROR *** params nil");
        return false;
    }
    // The decoding step appends, so old content must go first. The checks above leave the caller's
    // buffer untouched; the failure returns below leave it empty.
    outData->clear();
    const MRVSoapTimeouts t = timeoutsForCommand(command);
    int retryCount = 0;

    for (;;) {
        {
            // Checked before each try, so a cancel during the retry pause prevents the next send.
            // The lock is held just for the look, otherwise requestCancel would wait for a whole
            // transfer.
            std::lock_guard lock(mLock);
            if (bNeedCancel) {
                MRV_LOG_DEBUG(" *** MRVSoapConnect user cancel request*** ");
                return false;
            }
        }
        received.clear();
        std::int64_t status;
        platform::http::HeaderFields header;
        if (!stream) {
            auto request =
                setHttpRequest_ScanCommand_deviceInfo(*m_IPAddress, commandData, mDeviceInfo);
            if (!request) {
                MRV_LOG_FATAL(" *** ERROR *** urlRequest nil");
                return false;
            }
            comKorvalenNdLoomfieldScannerMRVHttpUrlConnection engine;
            status = engine.sendRequest_with_timeoutToDataAvailable_with_timeout(
                *request, t.timeToDataAvailable, t.overallTimeout);
            // The body holds the command block; the HTTP layer wipes only the copy it sent.
            mfp::secureWipe(request->body);
            header = engine.responseHeader();
            received = engine.responseData();
        } else {
            comKorvalenNdLoomfieldScannerMRVHTTPConnectForOldOS engine;
            status =
                engine
                    .sendRequestAndResponseData_withIPAddress_withCommandData_with_timeout_with_timeoutToDataAvailable_with_initialTimeout_with_deviceInfo(
                        command, *m_IPAddress, commandData, t.overallTimeout, t.timeToDataAvailable,
                        t.initialTimeout, mDeviceInfo);
            header = engine.responseHeader();
            // Taken by move, as the engine is destroyed at the end of this block.
            received = engine.takeResponseData();
        }

        if (status == 500) {
            if (!header.empty()) {
                std::string fields;
                for (const auto& [n, v] : header) fields += n + " = " + v + "; ";
                MRV_LOG_DEBUG("ERROR: SOAP == 500; retHeader = " + fields);
            }
            if (isSessionFullFault(received)) {
                MRV_LOG_DEBUGF("ERROR: SOAP == 500 : Session Full ; need retry (retryCount == %d)",
                               retryCount);
                pauseBeforeRetry();
                // Asked after the pause, so a cancel made while waiting counts. With no delegate
                // the answer is no; a yes falls through to the fault report and returns false.
                const bool userCancel =
                    delegateUI != nullptr && delegateUI->CheckUserRequestCancel();
                if (!userCancel) {
                    // The first try is not counted as a retry: 60 retries make 61 tries. The 61st
                    // fault finds retryCount at 60, is logged as 61 and ends the command, having
                    // also gone through the pause.
                    if (retryCount < kSessionFullMaxRetry) {
                        ++retryCount;
                        continue;
                    }
                    MRV_LOG_FATALF(
                        "ERROR: SOAP == 500 : Session Full ; retry max -> need cancel job "
                        "(retryCount == %d)",
                        retryCount + 1);
                }
            }
            // Reached by other faults, a user's cancel and exhausted retries alike.
            errorText += std::to_string(status) + "\r\n";
            comKorvalenNdLoomfieldScannerMRVSoapParser parser;
            const std::string code = parser.getElementText_with_element(received, "soap:Value");
            const std::string reason = parser.getElementText_with_element(received, "soap:Text");
            errorText +=
                "+++ Soap Error!  soapCode = (" + code + ")  soapReason = (" + reason + ") +++";
            MRV_LOG_FATAL(errorText);
            return false;
        }

        errorText += std::to_string(status) + "\r\n";
        // Engine results that are no HTTP success also end here: 400 after a cancel, 0 for a
        // stream time-out, negative codes from the URL connection.
        if (status < 200 || status > 299) {
            MRV_LOG_ERRORF("Error: nRetCode (==%d) is invalid (must >=200 and <300)",
                           static_cast<int>(status));
            const std::string_view text(reinterpret_cast<const char*>(received.data()),
                                        received.size());
            // The body may be binary, so it joins the log text only when it is valid UTF-8.
            if (MRVIsUtf8(text)) errorText += text;
            MRV_LOG_ERROR("     resString == " + errorText);
            return false;
        }
        if (header.empty()) {
            MRV_LOG_ERROR("Error: retHeader or nRetCode is NULL");
            return false;
        }
        getCommandsData_with_receivedData_out_Data(&header, &received, outData);
        // The decoder returns nothing, so an empty buffer is the sign that some step of it failed.
        if (outData->empty()) {
            MRV_LOG_ERROR("Error: outData.length is Zero");
            return false;
        }
        return true;
    }
}

void comKorvalenNdLoomfieldScannerMRVSoapConnect::setPlatformVersionForTesting(int version) {
    std::lock_guard lock(gSettingsLock);
    // Read when a command starts; one already running keeps its engine.
    gPlatformVersion = version;
}

void comKorvalenNdLoomfieldScannerMRVSoapConnect::setSessionFullPauseForTesting(
    std::function<void()> pause) {
    std::lock_guard lock(gSettingsLock);
    // Fetched anew at each pause, so a change also reaches a command that is already retrying.
    gSessionFullPause = std::move(pause);
}

void comKorvalenNdLoomfieldScannerMRVSoapConnect::setTimeoutsForTesting(
    std::optional<MRVSoapTimeouts> timeouts) {
    std::lock_guard lock(gSettingsLock);
    // Looked up once per command, so a new value applies from the next one on.
    gTimeoutOverride = timeouts;
}
