/*
 * Builds the body of each device command and hands it to ExecuteCommand, along with the place for
 * the reply. Commands share one parameter block and one command buffer, so BeginCommand refuses a
 * new one while another is busy and forgets the reply targets of the last. Records for decoded
 * replies are registered after that call and before the command goes out. WaitCompletion polls the
 * block's result and turns a failure into a TransportError.
 */
#include "Listernak/DeviceAccess/Transport.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "Common/MRVSecureWipe.h"
#include "Listernak/DeviceAccess/PABBytes.h"

namespace Scanner {

namespace {

constexpr int kPollMilliseconds = 50;
constexpr double kTicksPerSecond = 60.0;

class MonotonicWaitClock final : public WaitClock {
public:
    std::uint64_t TickCount() override {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // Ticks are sixtieths of a second: 2.5 seconds gives 2 * 60 + 500000000 * 60 / 1000000000
        // = 150. Multiplying before dividing keeps the fraction of the second.
        return static_cast<std::uint64_t>(now.tv_sec) * 60 +
               static_cast<std::uint64_t>(now.tv_nsec) * 60 / 1000000000;
    }
    void SleepMilliseconds(int milliseconds) override {
        timespec delay{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
        // A signal can cut the sleep short; nanosleep then stores the time left in delay, and the
        // loop sleeps that remainder.
        while (nanosleep(&delay, &delay) != 0) {
        }
    }
};

// Copies at most limit bytes of text into the field.
void CopyText(std::uint8_t* field, const char* text, std::size_t limit) {
    if (text == nullptr) return;
    std::memcpy(field, text, strnlen(text, limit));
}

bool HasText(const char* text) { return text != nullptr && text[0] != '\0'; }

// The login name of the current user, or "unknown".
void CopyUserName(std::uint8_t* field) {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[1024];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
        found->pw_name != nullptr) {
        // The name points into the local buffer, so it has to be copied before this function
        // returns.
        CopyText(field, found->pw_name, 32);
    } else {
        CopyText(field, "unknown", 32);
    }
}

}  // namespace

WaitClock& SystemWaitClock() {
    // Built on first use and kept until the program ends, so the pointer each Transport takes
    // stays valid.
    static MonotonicWaitClock clock;
    return clock;
}

Transport::Transport(double defaultTimeout, bool isPlov)
    : isPlov_(isPlov),
      defaultTimeout_(defaultTimeout),
      timeout_(defaultTimeout),
      clock_(&SystemWaitClock()) {}

Transport::~Transport() { mfp::secureWipe(commandBuffer_.data(), commandBuffer_.size()); }

// Splits the flag byte: 0xC5 gives device status 5, flag7 and paperOnADF true, and flag5 false.
std::uint8_t Transport::GetStatus(StatusData& data) {
    data.status = block_->status;
    data.deviceStatus = block_->deviceFlags & 0x0F;
    data.flag7 = (block_->deviceFlags & 0x80) != 0;
    data.paperOnADF = (block_->deviceFlags & 0x40) != 0;
    data.flag5 = (block_->deviceFlags & 0x20) != 0;
    return data.deviceStatus;
}

void Transport::SetIdleProc(IdleProc procedure, void* userData) {
    idleProc_ = procedure;
    idleUserData_ = userData;
}

// Makes a changed timeout good for one use: reading it brings back the default.
double Transport::GetTimeoutAndReset() {
    const double timeout = timeout_;
    timeout_ = defaultTimeout_;
    return timeout;
}

void Transport::ThrowIfError() {
    const std::int32_t result = GetResult();
    if (result != kResultSuccess) throw TransportError(result);
}

void Transport::SetError(std::int32_t code) {
    // Stored before the throw, so the block still shows the code after the exception.
    block_->result = code;
    if (code != kResultSuccess) throw TransportError(code);
}

// Polls every 50 milliseconds until the result is no longer pending, then throws if it is a
// failure. An idle procedure that returns true requests an abort, as does a passed deadline.
void Transport::WaitCompletion(double seconds) {
    // The fraction is cut off: 0.5 seconds gives 30 ticks, while anything under a sixtieth gives
    // 0, which means waiting without a deadline.
    const auto ticks = static_cast<std::uint64_t>(seconds * kTicksPerSecond);
    const bool hasDeadline = ticks != 0;
    const std::uint64_t deadline = hasDeadline ? clock_->TickCount() + ticks : 0;
    for (;;) {
        if (hasDeadline && clock_->TickCount() > deadline) AbortCommand();
        if (GetResult() != kResultPending) break;
        if (idleProc_ != nullptr && idleProc_(idleUserData_)) AbortCommand();
        clock_->SleepMilliseconds(kPollMilliseconds);
    }
    ThrowIfError();
}

// Sends nothing; its false becomes the result of the command method that called it.
bool Transport::ExecuteCommand(std::uint8_t, std::uint8_t*, std::uint32_t, std::uint8_t*,
                               std::uint32_t) {
    return false;
}

// Follows the reservation: a successful Reserve stores the ID and a successful Release sets it
// back to 0. Other opcodes leave it alone.
void Transport::SetClientID(std::uint8_t opcode, std::uint8_t id) {
    if (isPlov_ || block_->result != kResultSuccess) return;
    if (opcode == kReserve) block_->clientID = id;
    if (opcode == kRelease) block_->clientID = 0;
}

bool Transport::BeginCommand(bool encrypted) {
    if (IsBusy()) return false;
    block_->commandFlags = 0;
    if (encrypted && !isPlov_) block_->commandFlags |= ParameterBlock::kEncryptFlag;
    // Drops the addresses given for the previous command, whose records may no longer exist.
    replyRecord_ = nullptr;
    replyPages_.fill(nullptr);
    return true;
}

bool Transport::Initialize(InitializeReason reason) {
    if (!BeginCommand(false)) return false;
    std::uint8_t* body = CommandBuffer();
    std::memset(body, 0, 4);
    if (reason == kInitializeCancel) body[0] = 0x80;
    return ExecuteCommand(kInitialize, body, 4, nullptr, 0);
}

// Each name gets a 34-byte slot, at offsets 4, 38, 72 and 106, with at most 32 bytes copied, so
// two zero bytes always follow it. The password starts at 140 and takes up to 127. A missing host
// or user name is filled in from the system.
bool Transport::Reserve(ReserveRequestType type, const char* codeSet, const char* hostName,
                        const char* userName, const char* groupName, const char* password) {
    if (!BeginCommand(true)) return false;
    std::uint8_t* body = CommandBuffer();
    // The body holds the password: wiped whatever the exchange does.
    struct WipeBody {
        std::uint8_t* body;
        ~WipeBody() { mfp::secureWipe(body, kReserveBodySize); }
    } const wipe{body};
    std::memset(body, 0, kReserveBodySize);
    // The type goes into the high four bits, so 1 becomes 0x10.
    body[0] = static_cast<std::uint8_t>(type << 4);
    // In this mode only the first four bytes are sent, without names or password.
    if (isPlov_) return ExecuteCommand(kReserve, body, 4, nullptr, 0);

    CopyText(body + 4, codeSet, 32);
    if (HasText(hostName)) {
        CopyText(body + 38, hostName, 32);
    } else {
        // Zero filling and the size less one keep the name terminated even if it fills the array.
        char host[256] = {};
        if (gethostname(host, sizeof host - 1) != 0) return false;
        CopyText(body + 38, host, 32);
    }
    if (HasText(userName)) {
        CopyText(body + 72, userName, 32);
    } else {
        CopyUserName(body + 72);
    }
    CopyText(body + 106, groupName, 32);
    CopyText(body + 140, password, 127);
    return ExecuteCommand(kReserve, body, kReserveBodySize, nullptr, 0);
}

bool Transport::Release() {
    if (!BeginCommand(false)) return false;
    return ExecuteCommand(kRelease, nullptr, 0, nullptr, 0);
}

bool Transport::Scan() {
    if (!BeginCommand(false)) return false;
    return ExecuteCommand(kScan, nullptr, 0, nullptr, 0);
}

bool Transport::TestUnitReady() {
    if (!BeginCommand(false)) return false;
    return ExecuteCommand(kTestUnitReady, nullptr, 0, nullptr, 0);
}

bool Transport::Inquiry(InquiryData& data) {
    if (!BeginCommand(false)) return false;
    std::memset(CommandBuffer(), 0, 88);
    replyRecord_ = &data;
    return ExecuteCommand(kInquiry, nullptr, 0, CommandBuffer(), 88);
}

bool Transport::GetWindow(WindowData& window) {
    if (!BeginCommand(false)) return false;
    replyRecord_ = &window;
    return ExecuteCommand(kGetWindow, nullptr, 0, CommandBuffer(), 48);
}

bool Transport::Read(std::uint8_t* buffer, std::uint32_t length) {
    if (!BeginCommand(false)) return false;
    // The body is the packed length; the data itself goes straight into the caller's buffer, which
    // must hold that many bytes.
    PAB::Pack(CommandBuffer(), length);
    return ExecuteCommand(kRead, CommandBuffer(), 4, buffer, length);
}

// The caller must supply 768 bytes, as no length is passed.
bool Transport::Send(const std::uint8_t* data) {
    if (!BeginCommand(false)) return false;
    return ExecuteCommand(kSend, const_cast<std::uint8_t*>(data), 768, nullptr, 0);
}

// Asks for up to three pages at once. Pages 3 and 0x21 give the body 03 21 00 00 and an expected
// reply of both page lengths plus two bytes for the header of page 3. The records are filled
// through the stored pointers, so they must outlive the command.
bool Transport::ModeSense(std::span<ModePageData* const> pages) {
    if (pages.size() > 3) return false;
    if (!BeginCommand(false)) return false;
    page21Requested_ = false;
    page22Requested_ = false;
    std::uint8_t* body = CommandBuffer();
    std::memset(body, 0, 4);
    std::uint32_t expected = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::uint8_t code = pages[i]->pageCode;
        body[i] = code;
        replyPages_[i] = pages[i];
        // The scan-button pages come back without a page header.
        const bool headerless = code == 0x21 || code == 0x22;
        expected += PageLength(code) + (headerless ? 0u : 2u);
        page21Requested_ = page21Requested_ || code == 0x21;
        page22Requested_ = page22Requested_ || code == 0x22;
    }
    // Three extended pages would not fit the command buffer the reply is received into.
    if (expected > kCommandBufferSize) return false;
    return ExecuteCommand(kModeSense, body, 4, CommandBuffer(), expected);
}

bool Transport::GetEvent(EventData& event, double seconds) {
    if (!BeginCommand(false)) return false;
    // Set only once the command is accepted, so a refusal while busy leaves the timeout unchanged.
    SetTimeout(seconds);
    replyRecord_ = &event;
    return ExecuteCommand(kGetEvent, nullptr, 0, CommandBuffer(), 0);
}

bool Transport::ReadBlockHeader(BlockHeaderData& header) {
    // Answered from memory, without BeginCommand, so it works even while a command is busy.
    if (isPlov_) {
        header.compression = lastComposition_;
        header.originalSize = 0;
        header.compressedSize = 0;
        return true;
    }
    if (!BeginCommand(false)) return false;
    replyRecord_ = &header;
    return ExecuteCommand(kReadBlockHeader, nullptr, 0, CommandBuffer(), 12);
}

// The same buffer carries the request and receives the reply: length bytes go out, and up to
// capacity bytes may come back over them.
bool Transport::GetPAB(std::uint8_t* buffer, std::uint32_t length, std::uint32_t capacity) {
    if (!BeginCommand(true)) return false;
    return ExecuteCommand(kGetPAB, buffer, length, buffer, capacity);
}

bool Transport::SetPAB(std::uint8_t* buffer, std::uint32_t length) {
    if (!BeginCommand(true)) return false;
    return ExecuteCommand(kSetPAB, buffer, length, nullptr, 0);
}

}  // namespace Scanner
