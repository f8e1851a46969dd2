// The engine's connection handling, the command exchange and the one-command operations.
#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVScanExecute.h"

#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#include "FWKCommunication/Commands/MRVCommandOpcodes.h"
#include "FWKCommunication/Commands/comKorvalenNdLoomfieldScannerMRVECBAdderess.h"
#include "FWKCommunication/ScanExecute/MRVScanExecuteVellBlock.h"
#include "Logger/Logger.h"

using Engine = comKorvalenNdLoomfieldScannerMRVScanExecute;
using Builder = comKorvalenNdLoomfieldScannerMRVECBAdderess;
using Header = comKorvalenNdLoomfieldScannerMRVPSCHeader;

namespace {

// These overloads let runCommand treat builder functions that return a plain block and those that
// may return none alike.
std::optional<Builder::Block> asOptional(Builder::Block block) { return block; }
std::optional<Builder::Block> asOptional(std::optional<Builder::Block> block) { return block; }

// Blocks whose body is encrypted carry the device password and are never dumped.
bool isSecretBlock(std::uint8_t command, std::span<const std::uint8_t> block) {
    // Either sign is enough, the opcode or bit 0 of byte 3. The size is tested first so that a
    // shorter block is not read past its end.
    return MRVIsEncryptedCommand(command) || (block.size() >= 4 && (block[3] & 1) != 0);
}

bool isWakeUpRepeatable(std::int32_t result) { return result == MRVResult::DEVICE_BUSY; }

// Polling for readiness also waits out a busy command and a running scan, whereas WakeUp is
// repeated for DEVICE_BUSY alone.
bool isTestUnitReadyRepeatable(std::int32_t result) {
    return result == MRVResult::COMMAND_BUSY || result == MRVResult::DEVICE_BUSY ||
           result == MRVResult::DEVICE_SCANNING;
}

}  // namespace

// Connects at once. If that yields no connection the object is still usable, because the first
// command tries again.
Engine::comKorvalenNdLoomfieldScannerMRVScanExecute(const _MRVDeviceInfor& deviceInfor,
                                                    ConnectionMaker maker)
    : deviceInfor_(deviceInfor), maker_(std::move(maker)) {
    StartConnection();
}

// Sends no command, so a job must give up its reservation before the engine is destroyed.
Engine::~comKorvalenNdLoomfieldScannerMRVScanExecute() { ui_delegate_ = nullptr; }

// Replaces the one-second wait between attempts; an empty function brings the real wait back.
void Engine::setRetryPauseForTesting(std::function<void()> pause) { pause_ = std::move(pause); }

void Engine::setClockForTesting(Clock clock) { clock_ = std::move(clock); }

// The steady clock is used because intervals measured with it are not disturbed when the system
// time is changed.
std::chrono::steady_clock::time_point Engine::now() const {
    return clock_ ? clock_() : std::chrono::steady_clock::now();
}

// Called from the catch handlers of guarded(). It drops the half-fed VELL decoder, records the
// error and cancels an open reservation. The inner try is essential: the function is noexcept, so
// an exception leaving it would end the process.
void Engine::recoverFromException(const char* what) noexcept {
    try {
        MRV_LOG_ERRORF("exception : %s", what);
        vell_.reset();
        errorCode_ = MRVResult::SCANNER_INTERNAL_ERROR;
        // The code passed is an error, so the cancel depends solely on whether a client ID is
        // held.
        checkToCancel_andScanMode(MRVResult::SCANNER_INTERNAL_ERROR, 0);
    } catch (...) {
        // Even the cancel failed; the reservation is given up on this side all the same.
        m_clientID = 0;
    }
}

void Engine::pause() {
    if (pause_) {
        pause_();
    } else {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

// Leaves m_connection as it was when the device type is unknown, no maker was given or the maker
// returns null; callers therefore have to test the pointer afterwards.
void Engine::StartConnection() {
    if (deviceInfor_.type != kMRVDeviceTypeUSB && deviceInfor_.type != kMRVDeviceTypeNetwork) {
        return;
    }
    if (!maker_) return;
    std::unique_ptr<Connection> connection = maker_(deviceInfor_);
    if (connection) m_connection = std::move(connection);
}

bool Engine::getConnectionStatus() { return m_connection && m_connection->IsConnectStatusOK(); }

bool Engine::isDeviceGrabbedByOthers() { return m_connection && m_connection->IsGrabbedByOthers(); }

// One exchange: make sure there is a connection, send the block, then check the form of the reply.
// Every failure gives SCANNER_INTERNAL_ERROR. NO_ERROR means that a complete reply arrived, not
// that the device accepted the command; runCommand reads that from the reply.
std::int32_t Engine::ExecuteCommand_with_commandData_with_OutData(
    std::uint8_t command, std::span<const std::uint8_t> block, Reply* outData) {
    if (!outData) return MRVResult::SCANNER_INTERNAL_ERROR;
    MRV_LOG_DEBUGF("ExecuteCommand (0x%x) start >>>", command);
    if (!m_connection) StartConnection();
    if (!m_connection) return MRVResult::SCANNER_INTERNAL_ERROR;
    // A lost connection fails this command without sending it; it is not repeated on a new
    // connection.
    if (!m_connection->IsConnectStatusOK()) {
        // The next command makes a new connection from the record.
        m_connection.reset();
        return MRVResult::SCANNER_INTERNAL_ERROR;
    }
    if (block.empty()) {
        MRV_LOG_FATAL("ExecuteCommand: no command data");
        return MRVResult::SCANNER_INTERNAL_ERROR;
    }
    // TestUnitReady is polled and Read is sent over and over for page data, so tracing them would
    // swamp the log. Secret blocks are held back whatever their opcode.
    if (command != kMRVOpTestUnitReady && command != kMRVOpRead && !isSecretBlock(command, block)) {
        LogHexData_Trace(block);
    }
    if (!m_connection
             ->sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
                 command, block, outData, ui_delegate_)) {
        MRV_LOG_FATAL(" +++ can not connect to scanner +++");
        return MRVResult::SCANNER_INTERNAL_ERROR;
    }
    MRV_LOG_DEBUGF("ExecuteCommand (0x%x) end >>>", command);

    // Must come before the header is parsed and before kSize is subtracted below, where a shorter
    // reply would wrap round to a huge unsigned length.
    if (outData->size() < static_cast<std::size_t>(Header::kSize)) {
        MRV_LOG_FATAL("+++ receivedData!.length < 8  +++");
        return MRVResult::SCANNER_INTERNAL_ERROR;
    }
    const auto header = GetHeaderInformationFromOutputData(*outData);
    if (!header) {
        MRV_LOG_FATAL("+++ receivedData has invalid header +++");
        return MRVResult::SCANNER_INTERNAL_ERROR;
    }
    const std::uint64_t announced = header->dataLength();
    const std::uint64_t received = outData->size() - Header::kSize;
    // A body shorter than announced is an error, because later readers rely on the length in the
    // header.
    if (announced > received) {
        MRV_LOG_ERRORF(
            "Body length data from device is not enough: [%llu] < [%llu] (header.dataLength)",
            static_cast<unsigned long long>(received), static_cast<unsigned long long>(announced));
        return MRVResult::SCANNER_INTERNAL_ERROR;
    }
    if (announced < received) {
        MRV_LOG_DEBUGF(
            "Body length data from device is bigger than header's dataLength: [%llu] > [%llu] "
            "(header.dataLength)",
            static_cast<unsigned long long>(received), static_cast<unsigned long long>(announced));
        // Cuts surplus bytes so that everything after the header is body: with 100 announced and
        // 120 received, the reply shrinks to kSize + 100.
        outData->resize(Header::kSize + announced);
    }
    return MRVResult::NO_ERROR;
}

// Shared path of nearly all commands: build the block, exchange it, then decode the device's
// result from the reply. exchangeFailed, which may be null, separates "no usable reply" from "the
// device answered with an error", since both come back as a result code.
template <typename Build>
std::int32_t Engine::runCommand(std::uint8_t opcode, Reply* outData, bool* exchangeFailed,
                                Build&& build) {
    if (exchangeFailed) *exchangeFailed = false;
    if (!outData) return MRVResult::SCANNER_INTERNAL_ERROR;
    const Builder builder(deviceInfor_);
    const std::optional<Builder::Block> block = asOptional(build(builder));
    // A block that could not be built counts as a failed exchange and nothing is sent.
    if (!block || block->empty()) {
        if (exchangeFailed) *exchangeFailed = true;
        return MRVResult::SCANNER_INTERNAL_ERROR;
    }
    const std::int32_t exchange =
        ExecuteCommand_with_commandData_with_OutData(opcode, *block, outData);
    if (exchange != MRVResult::NO_ERROR) {
        if (exchangeFailed) *exchangeFailed = true;
        return exchange;
    }
    return GetResultFromData_withInCommandData(*outData, *block);
}

// Sends WakeUp or TestUnitReady until the answer is no longer repeatable or the attempts are used
// up, returning the last result. The pause comes before a repeat and not after the last try, so 3
// attempts mean at most 2 pauses.
std::int32_t Engine::runRetried(std::uint8_t opcode, int attempts, Reply* outData,
                                bool (*repeatable)(std::int32_t), const char* retryLine,
                                const char* failLine) {
    // Returned unchanged if attempts is below 1.
    std::int32_t result = MRVResult::SCANNER_INTERNAL_ERROR;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        if (attempt > 1) {
            pause();
            MRV_LOG_DEBUGF("%s %d", retryLine, attempt);
        }
        bool exchangeFailed = false;
        // Builds a new block for each attempt; any opcode but WakeUp is built as TestUnitReady.
        result = runCommand(opcode, outData, &exchangeFailed, [this, opcode](const Builder& b) {
            return opcode == kMRVOpWakeUp ? b.makeCommand_WakeUp(m_clientID)
                                          : b.makeCommand_TestUnitReady(m_clientID);
        });
        // A communication failure ends the loop at once; waiting is meant for a device that
        // answers but is busy.
        if (exchangeFailed) {
            MRV_LOG_FATALF("ExecuteCommand communication error: %d", result);
            return result;
        }
        // Leaves the loop on success and equally on an error that waiting would not cure.
        if (!repeatable(result)) break;
    }
    if (result != MRVResult::NO_ERROR) MRV_LOG_FATALF("%s %d", failLine, result);
    return result;
}

std::int32_t Engine::RunCommand_WakeUp(Reply* outData) {
    if (!outData) return MRVResult::SCANNER_INTERNAL_ERROR;
    return runRetried(kMRVOpWakeUp, kWakeUpAttempts, outData, isWakeUpRepeatable,
                      "WakeUp retry times:", "Wakeup is error, timeout -> stop:");
}

std::int32_t Engine::RunCommand_TestUnitReady(Reply* outData) {
    if (!outData) return MRVResult::SCANNER_INTERNAL_ERROR;
    return runRetried(kMRVOpTestUnitReady, kTestUnitReadyAttempts, outData,
                      isTestUnitReadyRepeatable,
                      "TestUnitReady retry times:", "TestUnitReady is error, timeout -> stop:");
}

// Opens the reservation. The client ID in the request is 0 because the device has not assigned one
// yet.
std::int32_t Engine::RunCommand_ReserveUnit_withParam_outData(int requestType,
                                                              const _MRVCommandReserveParam& param,
                                                              Reply* outData) {
    bool exchangeFailed = false;
    const std::int32_t result =
        runCommand(kMRVOpReserveUnit, outData, &exchangeFailed, [&](const Builder& b) {
            return b.makeCommand_ReserveUnit_withRequestType_withParam(0, requestType, param);
        });
    // The assigned ID is the first byte of the reply and is taken over on success alone. A
    // non-zero m_clientID is what tells checkToCancel_andScanMode that there is something to
    // cancel.
    if (result == MRVResult::NO_ERROR) m_clientID = (*outData)[0];
    return result;
}

// Does not go through runCommand because the ID has to be cleared between the exchange and the
// decoding of its result. The block is built first, while the ID is still known.
std::int32_t Engine::RunCommand_ReleaseUnit(Reply* outData) {
    if (!outData) return MRVResult::SCANNER_INTERNAL_ERROR;
    const Builder builder(deviceInfor_);
    const Builder::Block block = builder.makeCommand_ReleaseUnit(m_clientID);
    const std::int32_t exchange =
        ExecuteCommand_with_commandData_with_OutData(kMRVOpReleaseUnit, block, outData);
    // Whatever the device answered, the reservation is given up.
    m_clientID = 0;
    if (exchange != MRVResult::NO_ERROR) return exchange;
    return GetResultFromData_withInCommandData(*outData, block);
}

// Like the wrappers below, passes null for exchangeFailed: its callers see just the result code,
// whichever stage failed.
std::int32_t Engine::RunCommand_Inquiry(Reply* outData) {
    return runCommand(kMRVOpInquiry, outData, nullptr,
                      [this](const Builder& b) { return b.makeCommand_Inquiry(m_clientID); });
}

// Shares its opcode with the SDP variant; the builder call makes the difference. Capturing param
// by reference is fine because runCommand calls the lambda before it returns.
std::int32_t Engine::RunCommand_ModeSelectMUP_outData(const _MRVCommandSelectMUPParam& param,
                                                      Reply* outData) {
    return runCommand(kMRVOpModeSelect, outData, nullptr, [&](const Builder& b) {
        return b.makeCommand_ModeSelectMUP_withParam(m_clientID, param);
    });
}

std::int32_t Engine::RunCommand_ModeSelectSDP_outData(const _MRVCommandSelectSDPParam& param,
                                                      Reply* outData) {
    return runCommand(kMRVOpModeSelect, outData, nullptr, [&](const Builder& b) {
        return b.makeCommand_ModeSelectSDP_withParam(m_clientID, param);
    });
}

// The four ModeSense wrappers send the same opcode for different pages, so the caller must decode
// the reply according to the wrapper it used.
std::int32_t Engine::RunCommand_ModeSenseSettingPage(Reply* outData) {
    return runCommand(kMRVOpModeSense, outData, nullptr, [this](const Builder& b) {
        return b.makeCommand_ModeSenseSettingPage(m_clientID);
    });
}

std::int32_t Engine::RunCommand_ModeSenseSettingExtendedPage(Reply* outData) {
    return runCommand(kMRVOpModeSense, outData, nullptr, [this](const Builder& b) {
        return b.makeCommand_ModeSenseSettingExtendedPage(m_clientID);
    });
}

std::int32_t Engine::RunCommand_ModeSenseMUP(Reply* outData) {
    return runCommand(kMRVOpModeSense, outData, nullptr,
                      [this](const Builder& b) { return b.makeCommand_ModeSenseMUP(m_clientID); });
}

std::int32_t Engine::RunCommand_ModeSenseSDP(Reply* outData) {
    return runCommand(kMRVOpModeSense, outData, nullptr,
                      [this](const Builder& b) { return b.makeCommand_ModeSenseSDP(m_clientID); });
}

std::int32_t Engine::RunCommand_SetWindow_outData(const _MRVCommandSetWindowParam& param,
                                                  Reply* outData) {
    return runCommand(kMRVOpSetWindow, outData, nullptr, [&](const Builder& b) {
        return b.makeCommand_SetWindow_withParam(m_clientID, param);
    });
}

// The array type fixes the table at 768 bytes, so no length check is needed here.
std::int32_t Engine::RunCommand_Send_outData(const std::array<std::uint8_t, 768>& lut,
                                             Reply* outData) {
    return runCommand(kMRVOpSend, outData, nullptr, [&](const Builder& b) {
        return b.makeCommand_Send_withLUT(m_clientID, lut);
    });
}

std::int32_t Engine::RunCommand_Scan(Reply* outData) {
    return runCommand(kMRVOpScan, outData, nullptr,
                      [this](const Builder& b) { return b.makeCommand_Scan(m_clientID); });
}

std::int32_t Engine::RunCommand_ReadBlockHeader(Reply* outData) {
    return runCommand(kMRVOpReadBlockHeader, outData, nullptr, [this](const Builder& b) {
        return b.makeCommand_ReadBlockHeader(m_clientID);
    });
}

// On success outData still begins with the reply header; the data follows after kSize bytes.
std::int32_t Engine::RunCommand_Read_outData(std::uint32_t requestSize, Reply* outData) {
    return runCommand(kMRVOpRead, outData, nullptr, [&](const Builder& b) {
        return b.makeCommand_Read_withRequestSize(m_clientID, requestSize);
    });
}

std::int32_t Engine::RunCommand_InitializeNormal(Reply* outData) {
    return runCommand(kMRVOpInitialize, outData, nullptr, [this](const Builder& b) {
        return b.makeCommand_InitializeNormal(m_clientID);
    });
}

// Same opcode as InitializeNormal. CancelScanJob sends this form to stop a job before releasing
// the unit.
std::int32_t Engine::RunCommand_InitializeCancel(Reply* outData) {
    return runCommand(kMRVOpInitialize, outData, nullptr, [this](const Builder& b) {
        return b.makeCommand_InitializeCancel(m_clientID);
    });
}

// The order matters: both commands carry m_clientID, and RunCommand_ReleaseUnit clears it, so
// Initialize(Cancel) has to go first. Both results are ignored, so the release is attempted even
// when the cancel fails.
void Engine::CancelScanJob() {
    MRV_LOG_DEBUGF("+++ (0x%x) Initialize(Cancel) +++", m_clientID);
    Reply initializeReply;
    // Sets aside capacity only; the size stays 0, so a reply that was never filled still fails the
    // length check.
    initializeReply.reserve(kReplyCapacity);
    RunCommand_InitializeCancel(&initializeReply);
    MRV_LOG_DEBUGF("+++ (0x%x) ReleaseUnit +++", m_clientID);
    Reply releaseReply;
    releaseReply.reserve(kReplyCapacity);
    RunCommand_ReleaseUnit(&releaseReply);
    m_clientID = 0;
}

// Hands code back unchanged, so callers can return the original error whatever became of the
// cancel. A second call after a cancel sends nothing, because the client ID is 0 by then. The scan
// mode has no influence.
std::int32_t Engine::checkToCancel_andScanMode(std::int32_t code, std::int32_t /*scanMode*/) {
    if (code != MRVResult::NO_ERROR && m_clientID != 0) CancelScanJob();
    return code;
}

// Answers false for network devices without asking the connection.
bool Engine::GetInterruptEventScanToPC() {
    if (deviceInfor_.type != kMRVDeviceTypeUSB || !m_connection) return false;
    return m_connection->GetInterruptEventScanToPC();
}

// Does nothing without a connection, as no wait can be running on one then.
void Engine::abortScanButtonWait() {
    if (m_connection) m_connection->abortScanButtonWait();
}
