// Pipes of the USB I/O layer. A pipe creates the commands of its transfers and keeps the one it
// made last until the sequencer reports it finished.
#pragma once

#include <cstdint>
#include <memory>

#include "Listernak/DeviceAccess/USBCommand.h"
#include "Listernak/DeviceAccess/USBDeviceX.h"

class USBPipe : public USBCommandProvider {
public:
    enum Direction : std::uint8_t { kOut = 0, kIn = 1, kNone = 2, kAny = 3 };
    enum Type : std::uint8_t { kControl = 0, kIsochronous = 1, kBulk = 2, kInterrupt = 3 };

    USBPipe(std::uint8_t direction, std::uint8_t type, std::uint16_t maxPacketSize);
    ~USBPipe() override;

    // Destroys the command that has finished.
    void CommandComplete() override;
    virtual std::uint8_t GetDirection() { return direction_; }
    virtual std::uint8_t GetEndpointNumber() { return endpointNumber_; }
    virtual std::uint8_t GetType() { return type_; }
    virtual std::uint16_t GetMaxPacketSize() { return maxPacketSize_; }
    virtual bool IsStalled() = 0;
    virtual void Abort() {}
    virtual void Reset() = 0;
    virtual USBCommand* ControlRequest(const USBRequestSetup& setup);
    // Write for an out pipe, timed Read for an in pipe.
    virtual USBCommand* IO(void* buffer, std::uint32_t size, std::uint32_t noDataTimeout,
                           std::uint32_t completionTimeout);
    virtual USBCommand* Read(void* buffer, std::uint32_t size);
    virtual USBCommand* Read(void* buffer, std::uint32_t size, std::uint32_t noDataTimeout,
                             std::uint32_t completionTimeout);
    virtual USBCommand* Write(const void* buffer, std::uint32_t size, std::uint32_t noDataTimeout,
                              std::uint32_t completionTimeout);
    virtual USBCommand* GetStatus(void* buffer, std::uint32_t noDataTimeout,
                                  std::uint32_t completionTimeout) = 0;
    virtual USBCommand* ClearFeatureEndPointHalt(std::uint32_t noDataTimeout,
                                                 std::uint32_t completionTimeout) = 0;
    virtual USBCommand* Delay() = 0;

    // The endpoint address: the number, with 0x80 for an in pipe.
    std::uint16_t GetWIndex();

protected:
    // The new current command, the previous one destroyed.
    USBCommand* SetCommand(std::unique_ptr<USBCommand> command);

    std::uint8_t direction_;
    std::uint8_t endpointNumber_ = 255;
    std::uint8_t type_;
    std::uint16_t maxPacketSize_;
    std::uint8_t interval_ = 0;

private:
    std::unique_ptr<USBCommand> command_;
};

// One pipe of an opened interface; its properties are read at first use.
class USBPipeX : public USBPipe {
public:
    USBPipeX(USBDeviceX& device, USBInterfaceX& interface, std::uint8_t index);

    std::uint8_t GetDirection() override;
    std::uint8_t GetEndpointNumber() override;
    std::uint8_t GetType() override;
    std::uint16_t GetMaxPacketSize() override;
    // GET_STATUS of the pipe: true when it answers the stall code; other failures are thrown.
    bool IsStalled() override;
    // Ends the pipe's pending transfers; callable from any thread.
    void Abort() override;
    void Reset() override;
    USBCommand* GetStatus(void* buffer, std::uint32_t noDataTimeout,
                          std::uint32_t completionTimeout) override;
    USBCommand* ClearFeatureEndPointHalt(std::uint32_t noDataTimeout,
                                         std::uint32_t completionTimeout) override;
    USBCommand* Delay() override;
    // The halt clearing sent at once on the default pipe, outside the command model.
    void ClearFeatureEndPointHaltImmed(std::uint32_t noDataTimeout,
                                       std::uint32_t completionTimeout);

    std::uint8_t GetIndex() const { return index_; }
    USBInterfaceX& Interface() { return interface_; }

private:
    void ReadProperties();

    USBDeviceX& device_;
    USBInterfaceX& interface_;
    std::uint8_t index_;
    bool propertiesRead_ = false;
};
