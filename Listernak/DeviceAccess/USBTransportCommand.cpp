/*
 * Runs one scanner command as a chain of phases on the bulk and interrupt pipes. A phase is
 * entered with finished false to start its transfer and with finished true to judge it; it then
 * repeats, moves on through Next, or stops through End. The usual path is header, body or outgoing
 * data, reply header, then incoming data or sense data, while an event starts at the reply header.
 * A failed transfer goes through pipe recovery before its code is reported. End gives up the block
 * and completes it, so no phase may use the block afterwards.
 */
#include "Listernak/DeviceAccess/USBTransportCommand.h"

#include <algorithm>
#include <cstring>

#include "Listernak/DeviceAccess/PABBytes.h"
#include "Listernak/DeviceAccess/USBPipe.h"

namespace Scanner {

namespace {
constexpr std::uint32_t kTransferTimeoutMs = 60000;
constexpr std::uint32_t kHeaderSize = 8;
constexpr std::uint32_t kSenseSize = 32;
// The 8 header bytes and the 32 sense bytes together, so a failing command can deliver both in one
// read.
constexpr std::uint32_t kMinimumFirstRead = 40;
constexpr std::uint32_t kHeaderBufferSize = 520;
constexpr std::uint8_t kStatusGood = 0;
constexpr std::uint8_t kStatusCheckCondition = 2;
}  // namespace

void USBTransportCommand::ParameterBlock::CallCompletion(std::int32_t r, std::uint32_t count) {
    // Held until completionProc has returned, so LockedResult shows either the pending state or
    // the fully checked result, not one in between.
    PThreadMutexLocker locked(lock);
    result = r;
    actCount = count;
    try {
        // An out-only body was enciphered in place whole, whatever part of it was sent.
        if (ioType == kDataOut) {
            DecryptData(data, dataLength);
        } else if (data != nullptr && count != 0) {
            DecryptData(data, count);
        }
    } catch (...) {
        // A failure to decipher turns a success into an error but does not hide an earlier
        // transfer error.
        if (result == kResultSuccess) result = kResultInternalError;
    }
    if (completionProc != nullptr) completionProc(*this);
}

std::int32_t USBTransportCommand::ParameterBlock::LockedResult() {
    PThreadMutexLocker locked(lock);
    return result;
}

USBTransportCommand::USBTransportCommand(USBCommandProvider* provider, USBAccess& access,
                                         ParameterBlock* block)
    : USBMultiCommand(provider, &USBTransportCommand::HeaderOut), access_(access), block_(block) {
    if (block == nullptr) {
        throw MacUtilities::OSException("USBTransportCommand::USBTransportCommand : m_PB == 0", -1);
    }
    // The caller's thread, before the worker can see the block.
    block->result = kResultPending;
    block->actCount = 0;
    // An event has no command to send, so the chain skips the header and begins by listening.
    if (block->ioType == ParameterBlock::kEvent) phase_ = &USBTransportCommand::ReplyHeaderIn;
}

void USBTransportCommand::Abort() {
    // The recovery transfers are left to finish, as aborting them would keep the pipes from being
    // made usable again.
    if (inRecovery_) return;
    USBPipe* pipe = lastPipe_;
    // No transfer has been started yet, so there is nothing to end.
    if (pipe == nullptr) return;
    try {
        pipe->Abort();
    } catch (...) {
    }
}

void USBTransportCommand::CallUserCompletion(std::int32_t result, std::uint32_t count) {
    End(result, count);
}

bool USBTransportCommand::HoldsBlock(const ParameterBlock* block) const {
    // Loaded once, so both tests see the same pointer even if End gives the block up meanwhile. A
    // null argument asks whether any block is held.
    const ParameterBlock* held = block_.load();
    return held != nullptr && (block == nullptr || held == block);
}

USBCommand* USBTransportCommand::Next(Phase phase) {
    phase_ = phase;
    return this;
}

USBCommand* USBTransportCommand::Transfer(USBPipe* pipe, USBCommand* command,
                                          std::uint32_t length) {
    // Remembered for Abort, which ends the transfers of this pipe, and for StartRecovery, which
    // has to know where the failure was.
    lastPipe_ = pipe;
    lastLength_ = length;
    return command;
}

bool USBTransportCommand::Failed(USBService& service) {
    actCount_ = service.GetActCount();
    // Kept in the command because the recovery transfers overwrite the service's result;
    // RecoverBulkOut reports this code at the end.
    errorCode_ = service.GetResult();
    return errorCode_ != 0;
}

USBCommand* USBTransportCommand::End(std::int32_t result, std::uint32_t count) {
    inRecovery_ = false;
    // The exchange lets the block be completed once only, even if CallUserCompletion and a phase
    // both come here; the later call finds null.
    if (ParameterBlock* block = block_.exchange(nullptr)) block->CallCompletion(result, count);
    return nullptr;
}

// 1. The 8-byte command header on the bulk-out pipe.
USBCommand* USBTransportCommand::HeaderOut(USBService& service, bool finished) {
    ParameterBlock& block = Block();
    USBPipe* out = access_.BulkOutPipe();
    if (!finished) {
        block.SetHeader(header_, block.opcode, block.headerLength);
        return Transfer(out,
                        out->Write(header_, kHeaderSize, kTransferTimeoutMs, kTransferTimeoutMs),
                        kHeaderSize);
    }
    if (Failed(service)) return StartRecovery();
    // A short write is not a pipe failure, so the command ends without recovery: 5 of 8 bytes sent
    // give the internal error.
    if (actCount_ < kHeaderSize) return End(kResultInternalError, transferred_);
    // Tested before the data direction, since a separate request body must be sent before any
    // reply is read.
    if (block.requestOutLength != 0) return Next(&USBTransportCommand::RequestOut);
    // Outgoing data of length 0 has no transfer of its own and goes straight to the reply header.
    if (block.ioType == ParameterBlock::kDataOut && block.dataLength != 0) {
        io_.Reinitialize(block.data, block.dataLength);
        currentPipe_ = out;
        return Next(&USBTransportCommand::Data);
    }
    return Next(&USBTransportCommand::ReplyHeaderIn);
}

// 2. The (enciphered) body of a command that also receives data, in one transfer.
USBCommand* USBTransportCommand::RequestOut(USBService& service, bool finished) {
    ParameterBlock& block = Block();
    USBPipe* out = access_.BulkOutPipe();
    if (!finished) {
        return Transfer(out,
                        out->Write(block.requestOut, block.requestOutLength, kTransferTimeoutMs,
                                   kTransferTimeoutMs),
                        block.requestOutLength);
    }
    if (Failed(service)) return StartRecovery();
    if (actCount_ < block.requestOutLength) return End(kResultInternalError, transferred_);
    return Next(&USBTransportCommand::ReplyHeaderIn);
}

// 3. The remaining bytes of the data buffer, as many transfers as it takes.
USBCommand* USBTransportCommand::Data(USBService& service, bool finished) {
    ParameterBlock& block = Block();
    if (!finished) {
        if (block.ioType == ParameterBlock::kEvent) {
            // Read without a time-out; a pipe abort can end the wait.
            return Transfer(currentPipe_, currentPipe_->Read(io_.Position(), io_.Remaining()),
                            io_.Remaining());
        }
        return Transfer(currentPipe_,
                        currentPipe_->IO(io_.Position(), io_.Remaining(), kTransferTimeoutMs,
                                         kTransferTimeoutMs),
                        io_.Remaining());
    }
    if (Failed(service)) return StartRecovery();
    // A transfer that moved nothing would repeat for ever.
    if (actCount_ == 0) return End(kResultInternalError, transferred_);
    // Limits the count to the room left, so Remaining cannot wrap below zero.
    const std::uint32_t moved = std::min(actCount_, io_.Remaining());
    io_.Advance(moved);
    transferred_ += moved;
    // Repeats this phase for the rest: with 100000 bytes left and 65536 moved, the next transfer
    // asks for 34464.
    if (io_.Remaining() != 0) return this;
    // Outgoing data still has to be answered by a reply header, while for incoming data the header
    // came first and the command is done.
    if (block.ioType == ParameterBlock::kDataOut) {
        return Next(&USBTransportCommand::ReplyHeaderIn);
    }
    return End(kResultSuccess, transferred_);
}

// 4. The reply header: a first read of up to one packet (at least 40 bytes), so that a short
// reply or the sense data comes with it, repeated while fewer than 8 bytes are in.
USBCommand* USBTransportCommand::ReplyHeaderIn(USBService& service, bool finished) {
    ParameterBlock& block = Block();
    const bool event = block.ioType == ParameterBlock::kEvent;
    USBPipe* pipe = event ? access_.InterruptPipe() : access_.BulkInPipe();
    if (!finished) {
        // The size is fixed on the first pass only; repeats fill up the same read.
        if (headerReceived_ == 0) {
            if (event) {
                firstReadSize_ = kHeaderSize;
            } else if (block.ioType == ParameterBlock::kDataIn) {
                maxPacketSize_ = pipe->GetMaxPacketSize();
                // Added in 64 bits, because a data length of 0xFFFFFFFF plus 8 would wrap to 7 in
                // 32 bits.
                const std::uint64_t wanted = std::uint64_t{kHeaderSize} + block.dataLength;
                firstReadSize_ =
                    static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, maxPacketSize_));
                // With 512-byte packets, 4 data bytes want 12 and are raised to 40, 100 want 108,
                // and 4096 are cut to 512. With 1024-byte packets the same 4096 are cut to 520.
                firstReadSize_ = std::clamp(firstReadSize_, kMinimumFirstRead, kHeaderBufferSize);
            } else {
                firstReadSize_ = kMinimumFirstRead;
            }
        }
        std::uint8_t* at = header_ + headerReceived_;
        // Continues behind the bytes already in: after 5 of 40 the next read asks for 35.
        const std::uint32_t size = firstReadSize_ - headerReceived_;
        if (event) return Transfer(pipe, pipe->Read(at, size), size);
        const std::uint32_t timeout =
            block.headerInTimeout != 0 ? block.headerInTimeout : kTransferTimeoutMs;
        return Transfer(pipe, pipe->Read(at, size, timeout, timeout), size);
    }
    if (Failed(service)) return StartRecovery();
    if (actCount_ == 0) return End(kResultInternalError, transferred_);
    headerReceived_ += std::min(actCount_, firstReadSize_ - headerReceived_);
    if (headerReceived_ < kHeaderSize) return this;
    return ReplyHeaderReceived();
}

USBCommand* USBTransportCommand::ReplyHeaderReceived() {
    ParameterBlock& block = Block();
    const bool event = block.ioType == ParameterBlock::kEvent;
    // An event packet carries the event in bytes 4 to 7, not a length.
    const std::uint32_t replyLength = event ? 0 : PAB::Scaler<std::uint32_t>(header_, 4);
    // Bytes that came behind the header in the same read: 40 received leave 32.
    const std::uint32_t extra = headerReceived_ - kHeaderSize;
    // Stored before any of the ends below, so the block's completion finds the status byte.
    block.SetStatus(header_);
    const std::uint8_t status = header_[2];

    if (status == kStatusGood) {
        if (block.opcode == Transport::kGetEvent) {
            std::memcpy(block.data, header_, kHeaderSize);
            return End(kResultSuccess, transferred_);
        }
        block.replyClientID = header_[0];
        if (block.ioType == ParameterBlock::kDataIn || event) {
            // A reply longer than the caller's buffer is refused before anything is copied.
            if (replyLength > block.dataLength) return End(kResultInternalError, transferred_);
            io_.Reinitialize(block.data, replyLength);
            // A reply of 1000 bytes after a 512-byte first read has 504 copied here and 496 left
            // for the Data phase. A surplus beyond the announced length is dropped.
            const std::uint32_t copied = std::min(extra, replyLength);
            if (copied != 0) std::memcpy(block.data, header_ + kHeaderSize, copied);
            io_.Advance(copied);
            transferred_ = copied;
            if (io_.Remaining() == 0) return End(kResultSuccess, transferred_);
            currentPipe_ = event ? access_.InterruptPipe() : access_.BulkInPipe();
            return Next(&USBTransportCommand::Data);
        }
        // A command that expects no data must not announce any.
        if (replyLength != 0) return End(kResultInternalError, transferred_);
        return End(kResultSuccess, transferred_);
    }
    if (status == kStatusCheckCondition) {
        if (replyLength != kSenseSize) return End(kResultInternalError, transferred_);
        // Sense data comes either in a read of its own or whole behind the header; a part of it,
        // such as 10 of 32 bytes, is an error.
        if (extra == 0) return Next(&USBTransportCommand::SenseIn);
        if (extra < kSenseSize) return End(kResultInternalError, transferred_);
        block.SetSenseData(header_ + kHeaderSize);
        // Success here means that the transfers worked; the block's completion derives the
        // command's error from the status and sense data.
        return End(kResultSuccess, transferred_);
    }
    // Complete() turns the status byte into its code.
    return End(kResultSuccess, transferred_);
}

// 5. Sense data that did not come with the header.
USBCommand* USBTransportCommand::SenseIn(USBService& service, bool finished) {
    ParameterBlock& block = Block();
    USBPipe* in = access_.BulkInPipe();
    if (!finished) {
        // Cleared on the first pass only, or a repeat would wipe the part already received: after
        // 20 bytes the next read asks for the other 12.
        if (senseReceived_ == 0) block.ClearSenseData();
        const std::uint32_t size = kSenseSize - senseReceived_;
        return Transfer(in,
                        in->Read(block.senseData.data() + senseReceived_, size, kTransferTimeoutMs,
                                 kTransferTimeoutMs),
                        size);
    }
    if (Failed(service)) return StartRecovery();
    if (actCount_ == 0) return End(kResultInternalError, transferred_);
    senseReceived_ += std::min(actCount_, kSenseSize - senseReceived_);
    if (senseReceived_ < kSenseSize) return this;
    return End(kResultSuccess, transferred_);
}

USBCommand* USBTransportCommand::StartRecovery() {
    // Set before the first recovery transfer, so that Abort leaves the recovery alone.
    inRecovery_ = true;
    failedPipe_ = lastPipe_;
    return Next(&USBTransportCommand::RecoverFailedPipe);
}

namespace {
// Reset the pipe and clear its endpoint halt; a failure of the reset does not stop the clearing.
USBCommand* ResetAndClearHalt(USBPipe& pipe) {
    try {
        pipe.Reset();
    } catch (...) {
    }
    return pipe.ClearFeatureEndPointHalt(kTransferTimeoutMs, kTransferTimeoutMs);
}
}  // namespace

// Stall recovery, first the pipe of the failed transfer ...
USBCommand* USBTransportCommand::RecoverFailedPipe(USBService& service, bool finished) {
    // The outcome is not examined: the bulk-out pipe gets its turn even if this pipe could not be
    // cleared.
    if (finished) return Next(&USBTransportCommand::RecoverBulkOut);
    if (failedPipe_ != nullptr) return ResetAndClearHalt(*failedPipe_);
    // Without a failed pipe there is no transfer to wait for, so the next phase is started
    // directly. phase_ is moved first so that the finished call reaches RecoverBulkOut.
    phase_ = &USBTransportCommand::RecoverBulkOut;
    return RecoverBulkOut(service, false);
}

// ... then the bulk-out pipe, then the recorded code.
USBCommand* USBTransportCommand::RecoverBulkOut(USBService&, bool finished) {
    if (!finished) return ResetAndClearHalt(*access_.BulkOutPipe());
    // Reports the code of the original failure and the bytes moved before it, whatever the
    // recovery gave.
    return End(errorCode_, transferred_);
}

}  // namespace Scanner
