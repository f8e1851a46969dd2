// The scan job engine: the one object through which the rest of the system talks to a scanner.
// One engine serves one device: it owns the connection (USB or network), holds the client id of
// its reservation and runs commands one at a time, each returning a scanner result code
// (MRVResult). Never throws: an exception from a delegate or a failed allocation is caught at
// the operation, logged, and ends the device-side job like any other failure. One thread at a
// time; the retry pauses block that thread.
//
// The reply-status operations (GetResultFromData_withInCommandData, m_Paper, ...) are the
// engine's own through its base class.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "FWKCommunication/Commands/MRVCommandParams.h"
#include "FWKCommunication/Commands/comKorvalenNdLoomfieldScannerMRVReplyStatus.h"
#include "FWKCommunication/MRVDeviceInfor.h"
#include "FWKCommunication/ScanExecute/MRVScanParams.h"
#include "FWKCommunication/ScanExecute/MRVScanSettingPages.h"
#include "FWKCommunication/ScanExecute/ScannerUI.h"
#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVConnection.h"

class comKorvalenNdLoomfieldScannerMRVDeviceCapacity;

class comKorvalenNdLoomfieldScannerMRVScanExecute
    : public comKorvalenNdLoomfieldScannerMRVReplyStatus {
public:
    using Connection = comKorvalenNdLoomfieldScannerMRVConnection;
    using Reply = std::vector<std::uint8_t>;
    // Makes the connection for a record; null when the record names none.
    using ConnectionMaker = std::function<std::unique_ptr<Connection>(const _MRVDeviceInfor&)>;

    // Attempts of the retry loops; one pause (1 second) before every repeat.
    static constexpr int kWakeUpAttempts = 30;
    static constexpr int kTestUnitReadyAttempts = 10;
    static constexpr int kReserveUnitAttempts = 3;
    // Initial capacity of the reply buffers the engine makes.
    static constexpr std::size_t kReplyCapacity = 1000;
    // A device that sends this many Read replies in a row without image data, or none with
    // data for this long, is taken as hung and the job fails.
    static constexpr int kMaxEmptyReads = 1000;
    static constexpr std::chrono::seconds kMaxEmptyReadTime{60};
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // initWithDeviceInfor: type 1 makes the USB connection, type 0 the network connection,
    // any other value none. Defined with the transports (target fwk_scanexecute_transports).
    explicit comKorvalenNdLoomfieldScannerMRVScanExecute(const _MRVDeviceInfor& deviceInfor);
    // The same with another way of making connections (test doubles, in-process peers).
    comKorvalenNdLoomfieldScannerMRVScanExecute(const _MRVDeviceInfor& deviceInfor,
                                                ConnectionMaker maker);
    ~comKorvalenNdLoomfieldScannerMRVScanExecute();
    comKorvalenNdLoomfieldScannerMRVScanExecute(
        const comKorvalenNdLoomfieldScannerMRVScanExecute&) = delete;
    comKorvalenNdLoomfieldScannerMRVScanExecute& operator=(
        const comKorvalenNdLoomfieldScannerMRVScanExecute&) = delete;

    // The connection the one-argument constructor makes (fwk_scanexecute_transports).
    static std::unique_ptr<Connection> makeTransportConnection(const _MRVDeviceInfor& record);

    // Makes the connection from the record (only called when there is none).
    void StartConnection();
    bool getConnectionStatus();
    bool isDeviceGrabbedByOthers();

    // One exchange: 0 when a well-framed reply arrived (a longer one is cut to its header's
    // length), 1000 otherwise. What the device said is judged afterwards.
    std::int32_t ExecuteCommand_with_commandData_with_OutData(std::uint8_t command,
                                                              std::span<const std::uint8_t> block,
                                                              Reply* outData);
    // Initialize (cancel) then ReleaseUnit; results ignored, the client id is 0 afterwards.
    void CancelScanJob();
    // Cancels on the device when code is not 0 and a reservation is held; returns code.
    std::int32_t checkToCancel_andScanMode(std::int32_t code, std::int32_t scanMode);

    // Commands: the reply buffer receives the device's reply block.
    std::int32_t RunCommand_WakeUp(Reply* outData);  // repeats while DEVICE_BUSY
    std::int32_t RunCommand_ReserveUnit_withParam_outData(int requestType,
                                                          const _MRVCommandReserveParam& param,
                                                          Reply* outData);
    std::int32_t RunCommand_Inquiry(Reply* outData);
    std::int32_t RunCommand_ModeSelectMUP_outData(const _MRVCommandSelectMUPParam& param,
                                                  Reply* outData);
    std::int32_t RunCommand_ModeSelectSDP_outData(const _MRVCommandSelectSDPParam& param,
                                                  Reply* outData);
    std::int32_t RunCommand_ModeSenseSettingPage(Reply* outData);
    std::int32_t RunCommand_ModeSenseSettingExtendedPage(Reply* outData);
    std::int32_t RunCommand_ModeSenseMUP(Reply* outData);
    std::int32_t RunCommand_ModeSenseSDP(Reply* outData);
    std::int32_t RunCommand_SetWindow_outData(const _MRVCommandSetWindowParam& param,
                                              Reply* outData);
    std::int32_t RunCommand_Send_outData(const std::array<std::uint8_t, 768>& lut, Reply* outData);
    std::int32_t RunCommand_Scan(Reply* outData);
    std::int32_t RunCommand_ReadBlockHeader(Reply* outData);
    std::int32_t RunCommand_Read_outData(std::uint32_t requestSize, Reply* outData);
    std::int32_t RunCommand_InitializeNormal(Reply* outData);
    std::int32_t RunCommand_InitializeCancel(Reply* outData);
    std::int32_t RunCommand_ReleaseUnit(Reply* outData);
    std::int32_t RunCommand_TestUnitReady(Reply* outData);  // repeats while busy or scanning

    // Address-book commands (client id as held; the library that uses them reserves nothing).
    // The output object receives the decrypted reply body.
    std::int32_t RunCommand_GetPAB_with_OutData(const _MRVCommandGetPABParam& param,
                                                Reply* outData);
    std::int32_t RunCommand_SetPAB(const _MRVCommandSetPABParam& param);
    std::int32_t RunCommand_DelAndSetPAB(const _MRVCommandDelAndSetPABParam& param);
    std::int32_t RunCommand_PABDOWNLOAD_outData(const _MRVCommandPABDOWNLOADParam& param,
                                                Reply* outData);
    std::int32_t RunCommand_PABUPLOAD(const _MRVCommandPABUPLOADParam& param);

    // The whole scan job: 0 when it ended normally or the user cancelled, else the first
    // failure. The delegate must outlive the call.
    std::int32_t doScan_withDelegateUI(_MRVScanParams params, ScannerUI* delegateUI);
    // Reads one block of a page; used by doScan_withDelegateUI.
    std::int32_t ReadOutData(const _MRVScanParams& params, std::int32_t composition,
                             std::uint32_t compressedSize, ScannerUI* delegateUI,
                             std::uint32_t* pageByteCount, bool isPageFirstData, bool* needCancel,
                             bool* blockEnd, bool* imageEnd);
    static void CreateSetWindowParamFromScanParam_setWindowParam(
        const _MRVScanParams& params, _MRVCommandSetWindowParam* setWindowParam);

    // Measure unit, feeder, sizes and formats from the two mode pages.
    bool getDeviceInformation(comKorvalenNdLoomfieldScannerMRVDeviceCapacity* capacity);
    // The scan settings chosen on the device's panel.
    std::int32_t getScanSettingPage_with_outExtenedSetting_with_outAdfPaperExists(
        _MRVEventScanSettingPage* page, _MRVEventScanSettingExtendedPage* extended,
        bool* adfPaperExists);
    // Blocks until the scan button of a USB device is pressed; false at once for the network.
    bool GetInterruptEventScanToPC();
    // Ends that wait from another thread (the connection's abort); later waits answer false.
    void abortScanButtonWait();

    _MRVDeviceInfor deviceInfor() const { return deviceInfor_; }
    void setDeviceInfor(const _MRVDeviceInfor& value) { deviceInfor_ = value; }
    std::int32_t errorCode() const { return errorCode_; }
    void setErrorCode(std::int32_t value) { errorCode_ = value; }
    ScannerUI* ui_delegate() const { return ui_delegate_; }
    void setUi_delegate(ScannerUI* value) { ui_delegate_ = value; }

    // Replaces the 1-second pause of the retry loops (null restores it).
    void setRetryPauseForTesting(std::function<void()> pause);
    // Replaces the clock that bounds a run of empty Read replies (null restores it).
    void setClockForTesting(Clock clock);

private:
    template <typename Build>
    std::int32_t runCommand(std::uint8_t opcode, Reply* outData, bool* exchangeFailed,
                            Build&& build);
    std::int32_t runRetried(std::uint8_t opcode, int attempts, Reply* outData,
                            bool (*repeatable)(std::int32_t), const char* retryLine,
                            const char* failLine);
    std::int32_t runAddressBookCommand(std::uint8_t opcode,
                                       const std::optional<std::vector<std::uint8_t>>& block,
                                       bool checkEmptyBlock, Reply* decryptedOut);
    std::int32_t handOver(const _MRVScanParams& params, std::int32_t composition,
                          std::span<const std::uint8_t> data, ScannerUI* delegateUI,
                          std::uint32_t* pageByteCount, bool* first, bool pageFinish,
                          bool* needCancel, bool blockContinues);
    // One piece of the page's rows to the delegate, after the page's byte count is checked.
    std::int32_t deliver(const _MRVScanParams& params, std::span<const std::uint8_t> piece,
                         ScannerUI* delegateUI, std::uint32_t* pageByteCount, bool* first,
                         bool pageFinish, bool* needCancel);
    std::int32_t failBlock(std::int32_t code);
    void pause();
    std::chrono::steady_clock::time_point now() const;

    // Steps of doScan_withDelegateUI; each failure after the reservation cancels on the device.
    std::int32_t runScanJob(_MRVScanParams& params, ScannerUI* delegateUI);
    std::int32_t reserveDevice(_MRVScanParams& params);
    std::int32_t checkDeviceReady(const _MRVScanParams& params);
    std::int32_t setUpPage(const _MRVScanParams& params);
    std::int32_t readPage(const _MRVScanParams& params, ScannerUI* delegateUI, bool* needCancel);
    std::int32_t endJob();
    bool readDeviceCapacity(comKorvalenNdLoomfieldScannerMRVDeviceCapacity* capacity);
    std::int32_t readScanSettingPages(_MRVEventScanSettingPage* page,
                                      _MRVEventScanSettingExtendedPage* extended,
                                      bool* adfPaperExists);
    std::int32_t failCommand(const char* command, std::int32_t code, const Reply& reply);
    // Counts a Read reply of the page; false once the device has sent no data for too long.
    bool noteReadReply(std::size_t bytes);

    // Runs body; an exception is logged, ends the device-side job and gives failure.
    template <typename Result, typename Body>
    Result guarded(Result failure, Body&& body) noexcept;
    void recoverFromException(const char* what) noexcept;

    std::uint8_t m_clientID = 0;
    std::unique_ptr<Connection> m_connection;
    _MRVDeviceInfor deviceInfor_;
    std::int32_t errorCode_ = 0;
    ScannerUI* ui_delegate_ = nullptr;

    ConnectionMaker maker_;
    std::function<void()> pause_;
    Clock clock_;
    // The page's current run of Read replies without data.
    int emptyReads_ = 0;
    std::chrono::steady_clock::time_point firstEmptyRead_{};
    // The VELL decoder of the block being read; a new one for every block.
    struct VellBlock;
    std::unique_ptr<VellBlock> vell_;
    // The rows decoded from the last VELL reply, a piece at a time.
    Reply vellRows_;
};
