// The command transport for a USB device: prepares the command's parameter block, hands it to
// the process's USB worker, waits, and checks and decodes the reply.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Listernak/DeviceAccess/Transport.h"
#include "Listernak/DeviceAccess/USBTransportDriverCaller.h"

namespace Scanner {

class USBTransport : public Transport {
public:
    // Opens the worker for the device (whatever device it is already open for); the device may
    // turn out unconfigured, which IsDeviceConfigured tells.
    static std::unique_ptr<USBTransport> Create(std::uint32_t locationID, bool isPlov);
    static std::unique_ptr<USBTransport> Create(const std::vector<USBDeviceID>& ids, bool isPlov);
    // A command still running is aborted and waited for before the block goes.
    ~USBTransport() override;

    bool IsDeviceConfigured() override { return caller_->IsConfigured(); }
    bool IsDeviceGrabbedByOthers() override { return caller_->IsGrabbedByOthers(); }
    void SetReleasable(bool releasable) override { caller_->SetReleasable(releasable); }
    std::int32_t GetResult() override { return UsbBlock().LockedResult(); }
    void AbortCommand() override { caller_->AbortCommand(UsbBlock()); }

protected:
    bool ExecuteCommand(std::uint8_t opcode, std::uint8_t* body, std::uint32_t bodyLength,
                        std::uint8_t* replyArea, std::uint32_t replyCapacity) override;

private:
    explicit USBTransport(bool isPlov);
    USBTransportCommand::ParameterBlock& UsbBlock() {
        return static_cast<USBTransportCommand::ParameterBlock&>(Block());
    }
    // The worker's completion, under the block's lock: status and sense data to the result
    // code, then the reply check chosen for the opcode.
    static void CallCompletion(USBTransportCommand::ParameterBlock& block);
    void Completion();
    void CheckReply(std::uint8_t opcode);

    USBTransportDriverCaller* caller_ = nullptr;
    std::optional<std::uint8_t> check_;
};

}  // namespace Scanner
