// One device command over USB, run on the worker thread as a command tree in five phases:
// command header out, request body out, data, reply header in, sense data in; a failed transfer
// clears the halt of its pipe and of the bulk-out pipe before the error is reported.
#pragma once

#include <atomic>
#include <cstdint>

#include "Listernak/Common/Utilities/PThreadUtils.h"
#include "Listernak/DeviceAccess/Transport.h"
#include "Listernak/DeviceAccess/USBAccess.h"
#include "Listernak/DeviceAccess/USBCommand.h"

namespace Scanner {

// A command whose current phase is a member operation: Initiate starts the phase's transfer
// (finished false), Completion hands it the outcome (finished true).
template <class T>
class USBMultiCommand : public USBCommand {
public:
    using Phase = USBCommand* (T::*)(USBService& service, bool finished);
    USBMultiCommand(USBCommandProvider* provider, Phase first)
        : USBCommand(provider), phase_(first) {}
    USBCommand* Initiate(USBService& service) override {
        return (static_cast<T*>(this)->*phase_)(service, false);
    }
    USBCommand* Completion(USBService& service) override {
        return (static_cast<T*>(this)->*phase_)(service, true);
    }

protected:
    Phase phase_;
};

template <class T>
class IOCounter {
public:
    T Done() const { return done_; }
    T Remaining() const { return remaining_; }

protected:
    T done_ = 0;
    T remaining_ = 0;
};

// A buffer being transferred piecewise.
template <class T>
class IOBuffer : public IOCounter<T> {
public:
    void Reinitialize(std::uint8_t* base, T size) {
        base_ = base;
        size_ = size;
        this->done_ = 0;
        this->remaining_ = size;
    }
    std::uint8_t* Position() const { return base_ + this->done_; }
    void Advance(T count) {
        if (count > this->remaining_) count = this->remaining_;
        this->done_ += count;
        this->remaining_ -= count;
    }

private:
    std::uint8_t* base_ = nullptr;
    T size_ = 0;
};

class USBTransportCommand : public USBMultiCommand<USBTransportCommand> {
public:
    class ParameterBlock : public Transport::ParameterBlock {
    public:
        enum IOType : std::int32_t { kNoData = 0, kDataIn = 1, kDataOut = 2, kEvent = 3 };
        using CompletionProc = void (*)(ParameterBlock& block);

        ParameterBlock() : Transport::ParameterBlock(16) {}

        // The worker's end of a command, under the lock: result and count, the received reply
        // deciphered in place (an out-only body put back to its plain form), then the procedure.
        void CallCompletion(std::int32_t result, std::uint32_t count);
        std::int32_t LockedResult();

        CompletionProc completionProc = nullptr;
        void* completionContext = nullptr;
        std::uint8_t opcode = 0;
        std::uint32_t headerLength = 0;
        std::uint8_t* requestOut = nullptr;
        std::uint32_t requestOutLength = 0;
        IOType ioType = kNoData;
        std::uint8_t* data = nullptr;
        std::uint32_t dataLength = 0;
        std::uint8_t replyClientID = 0;
        std::uint32_t headerInTimeout = 0;  // milliseconds; 0 is 60000
        PThreadMutex lock;
    };

    // OSException -1 for a null block. The block becomes pending.
    USBTransportCommand(USBCommandProvider* provider, USBAccess& access, ParameterBlock* block);

    // Aborts the pending transfer of the pipe in use, unless the stall recovery runs; any thread.
    void Abort();
    // Ends the command without running it.
    void CallUserCompletion(std::int32_t result, std::uint32_t count);
    // True until the command has ended (for that block, when one is given); any thread.
    bool HoldsBlock(const ParameterBlock* block = nullptr) const;

private:
    USBCommand* HeaderOut(USBService& service, bool finished);
    USBCommand* RequestOut(USBService& service, bool finished);
    USBCommand* Data(USBService& service, bool finished);
    USBCommand* ReplyHeaderIn(USBService& service, bool finished);
    USBCommand* SenseIn(USBService& service, bool finished);
    USBCommand* RecoverFailedPipe(USBService& service, bool finished);
    USBCommand* RecoverBulkOut(USBService& service, bool finished);

    // The outcome of the reply header once at least 8 bytes are in.
    USBCommand* ReplyHeaderReceived();
    USBCommand* Next(Phase phase);
    USBCommand* Transfer(USBPipe* pipe, USBCommand* command, std::uint32_t length);
    // True when the transfer failed; the count is kept either way.
    bool Failed(USBService& service);
    USBCommand* StartRecovery();
    USBCommand* End(std::int32_t result, std::uint32_t count);
    ParameterBlock& Block() const { return *block_.load(); }

    USBAccess& access_;
    std::atomic<ParameterBlock*> block_;
    std::uint32_t maxPacketSize_ = 0;
    std::uint8_t header_[520] = {};
    std::uint32_t firstReadSize_ = 0;
    std::uint32_t headerReceived_ = 0;
    std::uint32_t senseReceived_ = 0;
    IOBuffer<unsigned int> io_;
    USBPipe* currentPipe_ = nullptr;
    std::uint32_t transferred_ = 0;
    std::atomic<USBPipe*> lastPipe_{nullptr};
    std::uint32_t lastLength_ = 0;
    std::uint32_t actCount_ = 0;
    std::atomic<bool> inRecovery_{false};
    USBPipe* failedPipe_ = nullptr;
    std::int32_t errorCode_ = 0;
};

}  // namespace Scanner
