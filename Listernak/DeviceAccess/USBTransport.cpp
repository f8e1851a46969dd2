/*
 * Turns a command's opcode, body and reply area into a filled parameter block, hands it to the USB
 * worker and waits for the end. The worker comes back through CallCompletion, which settles the
 * result code and then checks and unpacks the reply of the opcodes that need it. The one block is
 * reused for every command, so a command must have ended before the next is prepared, and the
 * destructor waits for a running one.
 */
#include "Listernak/DeviceAccess/USBTransport.h"

#include <ctime>

namespace Scanner {

namespace {
constexpr double kDefaultTimeoutSeconds = 60;

bool HasReplyCheck(std::uint8_t opcode) {
    switch (opcode) {
        case Transport::kInitialize:
        case Transport::kSetWindow:
        case Transport::kSend:
        case Transport::kModeSelect:
        case Transport::kInquiry:
        case Transport::kGetWindow:
        case Transport::kModeSense:
        case Transport::kGetEvent:
        case Transport::kReadBlockHeader:
            return true;
        default:
            return false;
    }
}

void Sleep50Milliseconds() {
    timespec delay{0, 50 * 1000000L};
    // When a signal interrupts the sleep, nanosleep writes the time left into delay: stopped after
    // 20 ms, the next round sleeps the remaining 30.
    while (nanosleep(&delay, &delay) != 0) {
    }
}
}  // namespace

USBTransport::USBTransport(bool isPlov) : Transport(kDefaultTimeoutSeconds, isPlov) {
    auto block = std::make_unique<USBTransportCommand::ParameterBlock>();
    block->completionProc = &CallCompletion;
    // The block keeps a plain pointer to this object, which therefore must stay at its address as
    // long as the block is in use.
    block->completionContext = this;
    block_ = std::move(block);
}

std::unique_ptr<USBTransport> USBTransport::Create(std::uint32_t locationID, bool isPlov) {
    std::unique_ptr<USBTransport> transport(new USBTransport(isPlov));
    transport->caller_ = USBTransportDriverCaller::Open(locationID);
    return transport;
}

std::unique_ptr<USBTransport> USBTransport::Create(const std::vector<USBDeviceID>& ids,
                                                   bool isPlov) {
    std::unique_ptr<USBTransport> transport(new USBTransport(isPlov));
    transport->caller_ = USBTransportDriverCaller::Open(ids);
    return transport;
}

USBTransport::~USBTransport() {
    // If Open threw, there is no worker to abort or close, and Close must not be called without
    // its Open.
    if (caller_ == nullptr) return;
    try {
        // The worker may be in the command: until it has ended it, the block must stay.
        while (GetResult() == kResultPending) {
            // Repeated in each round because one abort can have no effect, for instance before the
            // command has started a transfer or while it is recovering a pipe.
            caller_->AbortCommand(UsbBlock());
            Sleep50Milliseconds();
        }
    } catch (...) {
    }
    USBTransportDriverCaller::Close();
}

bool USBTransport::ExecuteCommand(std::uint8_t opcode, std::uint8_t* body, std::uint32_t bodyLength,
                                  std::uint8_t* replyArea, std::uint32_t replyCapacity) {
    using Block = USBTransportCommand::ParameterBlock;
    Block& block = UsbBlock();
    check_.reset();
    // Chosen before the command is handed over, since the completion may run on the worker before
    // InitiateCommand returns.
    if (HasReplyCheck(opcode)) check_ = opcode;

    const std::uint32_t encrypted = block.GetEncryptedDataLength(bodyLength);
    block.opcode = opcode;
    block.requestOut = nullptr;
    block.requestOutLength = 0;
    // Four cases: body and reply area, body alone, reply area alone, or neither. With both, the
    // body travels as the request and the data fields describe the reply. The header length is the
    // plain body length, while the transfer uses the enciphered one, so body must hold that many
    // bytes.
    if (body != nullptr && replyArea != nullptr) {
        block.headerLength = bodyLength;
        block.requestOut = body;
        block.requestOutLength = encrypted;
        block.ioType = Block::kDataIn;
        block.data = replyArea;
        block.dataLength = replyCapacity;
    } else if (body != nullptr) {
        block.headerLength = bodyLength;
        block.ioType = Block::kDataOut;
        block.data = body;
        block.dataLength = encrypted;
    } else if (replyArea != nullptr) {
        block.headerLength = 0;
        block.ioType = Block::kDataIn;
        block.data = replyArea;
        block.dataLength = replyCapacity;
    } else {
        block.headerLength = 0;
        block.ioType = Block::kNoData;
        block.data = nullptr;
        block.dataLength = 0;
    }
    // Overrides the direction chosen above: an event is read from the interrupt pipe without a
    // command header being sent.
    if (opcode == kGetEvent) block.ioType = Block::kEvent;
    if (body != nullptr) block.EncryptData(body, body, encrypted);

    // Taken once, so the header read and the wait below use the same value.
    const double timeout = GetTimeoutAndReset();
    // Seconds become milliseconds, so 60 gives 60000; 0 leaves the command its own default.
    block.headerInTimeout =
        opcode == kSetPAB && !IsPlov() ? static_cast<std::uint32_t>(timeout * 1000) : 0;
    caller_->InitiateCommand(block);
    WaitCompletion(timeout);
    SetClientID(opcode, block.replyClientID);
    return true;
}

void USBTransport::CallCompletion(USBTransportCommand::ParameterBlock& block) {
    static_cast<USBTransport*>(block.completionContext)->Completion();
}

void USBTransport::Completion() {
    // Comes first because CheckReply looks at the final result code and leaves a failed command's
    // code alone.
    Block().Complete();
    if (!check_) return;
    const std::uint8_t opcode = *check_;
    check_.reset();
    CheckReply(opcode);
}

// Every check needs the whole reply: the act count equal to the data length (GetWindow also a
// zero first byte); a failing one gives 1000, a passing one decodes the reply record.
void USBTransport::CheckReply(std::uint8_t opcode) {
    USBTransportCommand::ParameterBlock& block = UsbBlock();
    if (block.result != kResultSuccess) return;
    bool whole = block.actCount == block.dataLength;
    if (opcode == kGetWindow) whole = whole && block.data != nullptr && block.data[0] == 0;
    if (!whole) {
        block.result = kResultInternalError;
        return;
    }
    UnpackReply(opcode);
}

}  // namespace Scanner
