// The base of the command transports: each command's header and body, the cipher of command
// bodies, the wait for completion, the mapping of reply status and sense data to result codes
// and the decoding of reply records. A concrete transport supplies the exchange itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Listernak/Common/MacUtilities/Exceptions.h"
#include "Listernak/DeviceAccess/ScannerRecords.h"

namespace Scanner {

// Result codes of a command.
enum TransportResult : std::int32_t {
    kResultSuccess = 0,
    kResultPending = 1,
    kResultInternalError = 1000,
    kResultCommandBusy = 1001,
    kResultCommandAborted = 1002,
    kResultDeviceOffline = 1003,
};
// The abort code of the USB service.
inline constexpr std::int32_t kIOReturnAborted = static_cast<std::int32_t>(0xE00002EB);

// A failed command; its text is "Transport".
class TransportError : public MacUtilities::ErrorCodeException {
public:
    explicit TransportError(std::int64_t code) : ErrorCodeException(code, "Transport") {}
};

// The system tick counter (1/60 second) and the sleep of the wait; tests install their own.
class WaitClock {
public:
    virtual ~WaitClock() = default;
    virtual std::uint64_t TickCount() = 0;
    virtual void SleepMilliseconds(int milliseconds) = 0;
};
// CLOCK_MONOTONIC in ticks, nanosleep.
WaitClock& SystemWaitClock();

class Transport {
public:
    static constexpr std::size_t kCommandHeaderSize = 8;
    static constexpr std::size_t kReplyHeaderSize = 8;
    static constexpr std::size_t kSenseDataSize = 32;
    static constexpr std::size_t kCommandBufferSize = 280;
    static constexpr std::size_t kReserveBodySize = 272;

    enum Opcode : std::uint8_t {
        kInitialize = 0x07,
        kInquiry = 0x12,
        kReserve = 0x16,
        kRelease = 0x17,
        kScan = 0x1B,
        kSetWindow = 0x24,
        kGetWindow = 0x25,
        kRead = 0x28,
        kSend = 0x2A,
        kModeSelect = 0x55,
        kModeSense = 0x5A,
        kGetEvent = 0xC0,
        kTestUnitReady = 0xC1,
        kReadBlockHeader = 0xC2,
        kGetPAB = 0xD0,
        kSetPAB = 0xD1,
    };

    // The state of the current command.
    class ParameterBlock {
    public:
        static constexpr std::uint16_t kEncryptFlag = 0x0001;

        explicit ParameterBlock(std::size_t extraSenseSize = 0)
            : senseData(kSenseDataSize + extraSenseSize, 0) {}
        virtual ~ParameterBlock() = default;

        // Client id, opcode, command flags, length, big-endian.
        void SetHeader(std::uint8_t* out, std::uint8_t opcode, std::uint32_t length) const;
        // Status byte and device flags from reply header bytes 2 and 3.
        void SetStatus(const std::uint8_t* replyHeader);
        void SetSenseData(const std::uint8_t* data);
        void ClearSenseData();
        // Turns the finished command's result, status byte and sense data into its result code.
        void Complete();
        std::int32_t SenseDataToError() const;

        bool IsEncrypted() const { return (commandFlags & kEncryptFlag) != 0; }
        // n rounded up to whole cipher blocks when the body is enciphered.
        std::uint32_t GetEncryptedDataLength(std::uint32_t n) const;
        // Enciphers n bytes (Blowfish ECB, a short last block completed with zeros, at most n
        // bytes written) or copies them; TransportError 1000 when no usable key is set.
        void EncryptData(std::uint8_t* destination, const std::uint8_t* source,
                         std::uint32_t n) const;
        void DecryptData(std::uint8_t* buffer, std::uint32_t n) const;

        std::int32_t result = kResultSuccess;
        std::uint32_t actCount = 0;
        std::uint8_t status = 0;
        std::uint8_t deviceFlags = 0;
        std::vector<std::uint8_t> senseData;
        std::uint8_t clientID = 0;
        std::uint16_t commandFlags = 0;
    };

    using IdleProc = bool (*)(void* userData);

    Transport(double defaultTimeout, bool isPlov);
    virtual ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    virtual bool IsDeviceConfigured() { return false; }
    virtual bool IsDeviceGrabbedByOthers() { return false; }
    virtual void SetReleasable(bool) {}
    virtual std::int32_t GetResult() { return block_->result; }
    virtual std::uint32_t GetActCount() { return block_->actCount; }
    // Fills the status of the last reply and answers the device status.
    virtual std::uint8_t GetStatus(StatusData& data);

    // Each answers true when the command was carried out, false when refused unsent.
    virtual bool GetEvent(EventData& event, double seconds);
    virtual bool Reserve(ReserveRequestType type, const char* codeSet, const char* hostName,
                         const char* userName, const char* groupName, const char* password);
    virtual bool Inquiry(InquiryData& data);
    virtual bool TestUnitReady();
    // At most three pages; their records are filled from the reply.
    virtual bool ModeSense(std::span<ModePageData* const> pages);
    virtual bool ModeSelect(const ModePageData& page);
    virtual bool SetWindow(const WindowData& window);
    virtual bool GetWindow(WindowData& window);
    virtual bool Send(const std::uint8_t* data);  // 768 bytes
    virtual bool Scan();
    virtual bool ReadBlockHeader(BlockHeaderData& header);
    virtual bool Read(std::uint8_t* buffer, std::uint32_t length);
    virtual bool Release();
    virtual bool Initialize(InitializeReason reason);
    virtual bool GetPAB(std::uint8_t* buffer, std::uint32_t length, std::uint32_t capacity);
    virtual bool SetPAB(std::uint8_t* buffer, std::uint32_t length);
    virtual void AbortCommand() {}
    virtual bool IsBusy() { return GetResult() == kResultPending; }

    void SetIdleProc(IdleProc procedure, void* userData);
    void SetTimeout(double seconds) { timeout_ = seconds; }
    // The next command's time-out, set back to the default.
    double GetTimeoutAndReset();
    void ThrowIfError();
    void SetError(std::int32_t code);
    // Polls every 50 ms until the concrete transport reports a result; aborts past the deadline
    // (seconds x 60 ticks, 0 for none) and when the idle procedure asks to, then throws on a
    // failure.
    void WaitCompletion(double seconds);
    void SetWaitClock(WaitClock* clock) { clock_ = clock != nullptr ? clock : &SystemWaitClock(); }
    bool IsPlov() const { return isPlov_; }
    // The length of a mode page after its 2-byte page header; 0 for a code not known here.
    static std::uint8_t PageLength(std::uint8_t code);

protected:
    // Sends one command and receives its reply, leaving result, act count, status byte and
    // device flags in the block; true once the command was started.
    virtual bool ExecuteCommand(std::uint8_t opcode, std::uint8_t* body, std::uint32_t bodyLength,
                                std::uint8_t* replyArea, std::uint32_t replyCapacity);

    // After every command: the client id given by a successful Reserve, 0 after Release.
    void SetClientID(std::uint8_t opcode, std::uint8_t id);
    // Decodes a finished command's reply data from the command buffer into its destination.
    void UnpackReply(std::uint8_t opcode);

    ParameterBlock& Block() { return *block_; }
    std::uint8_t* CommandBuffer() { return commandBuffer_.data(); }
    WaitClock& Clock() { return *clock_; }

    std::unique_ptr<ParameterBlock> block_;

private:
    // Steps 1 and 2 of every command: refused while busy; the encrypt flag for the address-book
    // and reservation commands.
    bool BeginCommand(bool encrypted);
    void UnpackModePages();
    void UnpackEventScanSettingPage();

    std::array<std::uint8_t, kCommandBufferSize> commandBuffer_{};
    void* replyRecord_ = nullptr;
    std::array<ModePageData*, 4> replyPages_{};
    bool page21Requested_ = false;
    bool page22Requested_ = false;
    bool isPlov_;
    double defaultTimeout_;
    double timeout_;
    IdleProc idleProc_ = nullptr;
    void* idleUserData_ = nullptr;
    std::uint8_t lastComposition_ = 0;
    WaitClock* clock_;
};

}  // namespace Scanner
