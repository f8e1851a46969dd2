/*
 * Plays a device from a queue of replies. ExecuteCommand records the command, takes the next reply
 * and waits; Finish then delivers that reply, either at once, from a later GetResult poll or from
 * AbortCommand. The reply area is the caller's memory and must stay valid until Finish has run.
 */
#include "Listernak/DeviceAccess/testing/ScriptedTransport.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace lstktest {

ScriptedTransport::ScriptedTransport(bool isPlov) : Scanner::Transport(60, isPlov) {
    block_ = std::make_unique<ParameterBlock>();
}

bool ScriptedTransport::ExecuteCommand(std::uint8_t opcode, std::uint8_t* body,
                                       std::uint32_t bodyLength, std::uint8_t* replyArea,
                                       std::uint32_t replyCapacity) {
    // Running out of replies is a mistake in the test, so it throws rather than reporting a device
    // error.
    if (script_.empty()) throw std::logic_error("no scripted reply left");
    ParameterBlock& block = Block();
    SentCommand sent;
    sent.replyCapacity = replyCapacity;
    block.SetHeader(sent.header.data(), opcode, bodyLength);
    const std::uint32_t travelling = block.GetEncryptedDataLength(bodyLength);
    sent.body.resize(travelling);
    if (travelling != 0) block.EncryptData(sent.body.data(), body, travelling);
    sent_.push_back(std::move(sent));

    // The previous command's result, count and sense data are cleared before the new reply can
    // finish.
    block.result = Scanner::kResultPending;
    block.actCount = 0;
    block.ClearSenseData();

    current_ = std::move(script_.front());
    script_.pop_front();
    opcode_ = opcode;
    replyArea_ = replyArea;
    replyCapacity_ = replyCapacity;
    pending_ = true;
    if (current_.pendingPolls == 0 && !current_.pendingUntilAborted) Finish();

    const double timeout = GetTimeoutAndReset();
    waits_.push_back(timeout);
    WaitCompletion(timeout);
    return true;
}

std::int32_t ScriptedTransport::GetResult() {
    // With pendingPolls at 2, two polls still answer pending and the third finishes the command.
    if (pending_ && !current_.pendingUntilAborted && current_.pendingPolls-- <= 0) Finish();
    return Transport::GetResult();
}

void ScriptedTransport::AbortCommand() {
    ++aborts_;
    // Only a reply marked pendingUntilAborted reacts to aborts; for others the call is just
    // counted.
    if (pending_ && current_.pendingUntilAborted && --current_.abortsToFinish <= 0) {
        current_.ioResult = Scanner::kIOReturnAborted;
        current_.pendingUntilAborted = false;
        Finish();
    }
}

void ScriptedTransport::Finish() {
    pending_ = false;
    ParameterBlock& block = Block();
    block.result = current_.ioResult;
    block.SetStatus(current_.header.data());
    if (block.result == 0 && block.status == 2) {
        // Sense data is always handed over at full size: a shorter script is filled up with zeros,
        // a longer one cut.
        std::vector<std::uint8_t> sense(Scanner::Transport::kSenseDataSize, 0);
        std::copy_n(current_.data.begin(), std::min(current_.data.size(), sense.size()),
                    sense.begin());
        block.SetSenseData(sense.data());
    } else if (block.result == 0 && opcode_ == kGetEvent) {
        // The event packet is laid out like a reply header and is the whole reply.
        std::memcpy(replyArea_, current_.header.data(), current_.header.size());
        block.actCount = static_cast<std::uint32_t>(current_.header.size());
    } else if (block.result == 0 && !current_.data.empty()) {
        // A reply too large for the caller's area copies nothing and turns into an internal error.
        if (current_.data.size() > replyCapacity_) {
            block.result = Scanner::kResultInternalError;
        } else {
            std::memcpy(replyArea_, current_.data.data(), current_.data.size());
            block.actCount = static_cast<std::uint32_t>(current_.data.size());
            // Deciphering happens in place after the copy, so scripts hold the data as it travels.
            block.DecryptData(replyArea_, block.actCount);
        }
    }
    block.Complete();
    SetClientID(opcode_, current_.header[0]);
    if (block.result == 0) UnpackReply(opcode_);
}

}  // namespace lstktest
