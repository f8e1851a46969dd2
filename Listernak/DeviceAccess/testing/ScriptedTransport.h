// A concrete transport for tests: records every command header and body as it would travel
// (enciphered where the command asks) and answers each command with the next scripted reply,
// through the base class's completion, client id and reply decoding.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "Listernak/DeviceAccess/Transport.h"

namespace lstktest {

struct ScriptedReply {
    std::array<std::uint8_t, 8> header{};  // client id, opcode, status, device flags, length
    std::vector<std::uint8_t> data;        // reply data, or the 32 bytes of sense data
    std::int32_t ioResult = 0;             // what the exchange itself reports
    int pendingPolls = 0;                  // result polls that still answer "pending"
    bool pendingUntilAborted = false;      // stays pending until abortsToFinish aborts
    int abortsToFinish = 1;
};

struct SentCommand {
    std::array<std::uint8_t, 8> header{};
    std::vector<std::uint8_t> body;
    std::uint32_t replyCapacity = 0;
};

class ScriptedTransport : public Scanner::Transport {
public:
    explicit ScriptedTransport(bool isPlov = false);

    void Queue(ScriptedReply reply) { script_.push_back(std::move(reply)); }
    const std::vector<SentCommand>& Sent() const { return sent_; }
    const std::vector<double>& Waits() const { return waits_; }
    int Aborts() const { return aborts_; }

    std::int32_t GetResult() override;
    void AbortCommand() override;

protected:
    bool ExecuteCommand(std::uint8_t opcode, std::uint8_t* body, std::uint32_t bodyLength,
                        std::uint8_t* replyArea, std::uint32_t replyCapacity) override;

private:
    void Finish();

    std::deque<ScriptedReply> script_;
    std::vector<SentCommand> sent_;
    std::vector<double> waits_;
    int aborts_ = 0;
    bool pending_ = false;
    ScriptedReply current_;
    std::uint8_t opcode_ = 0;
    std::uint8_t* replyArea_ = nullptr;
    std::uint32_t replyCapacity_ = 0;
};

// Ticks move on only by the sleeps of the wait: 50 ms are 3 ticks.
class SteppingClock final : public Scanner::WaitClock {
public:
    std::uint64_t TickCount() override { return ticks_; }
    void SleepMilliseconds(int milliseconds) override {
        ticks_ += static_cast<std::uint64_t>(milliseconds) * 60 / 1000;
        ++sleeps_;
    }
    int Sleeps() const { return sleeps_; }

private:
    std::uint64_t ticks_ = 1000;
    int sleeps_ = 0;
};

}  // namespace lstktest
