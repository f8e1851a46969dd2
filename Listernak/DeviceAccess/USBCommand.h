// The command model of the USB I/O layer: a transfer is a command that a pipe creates and a
// service carries out; commands form trees, and a sequencer runs a tree on one service, going
// from a finished command to its parent, which learns the outcome in its own Completion.
#pragma once

#include <cstdint>

class USBPipe;
class USBService;

// Told when a command it created has finished.
class USBCommandProvider {
public:
    virtual ~USBCommandProvider() = default;
    virtual void CommandComplete() {}
};

class USBCommand {
public:
    explicit USBCommand(USBCommandProvider* provider) : provider_(provider) {}
    virtual ~USBCommand() = default;
    USBCommand(const USBCommand&) = delete;
    USBCommand& operator=(const USBCommand&) = delete;

    // Answers this command while its operation is pending, a sub-command to run first, or
    // null once it has finished.
    virtual USBCommand* Initiate(USBService& service) = 0;
    // After the pending operation or a sub-command ended: this command (to go on), another
    // command, or null (finished).
    virtual USBCommand* Completion(USBService&) { return nullptr; }
    virtual bool IsBusy() { return false; }

    USBCommandProvider* Provider() const { return provider_; }
    USBCommand* Parent() const { return parent_; }
    void SetParent(USBCommand* parent) { parent_ = parent; }

private:
    USBCommandProvider* provider_;
    USBCommand* parent_ = nullptr;
};

class ReadWritePipeCommand : public USBCommand {
public:
    ReadWritePipeCommand(USBPipe& pipe, void* buffer, std::uint32_t size, bool isWrite,
                         std::uint32_t noDataTimeout, std::uint32_t completionTimeout);
    // Without time-outs.
    ReadWritePipeCommand(USBPipe& pipe, void* buffer, std::uint32_t size, bool isWrite);

protected:
    USBPipe& pipe_;
    void* buffer_;
    std::uint32_t size_;
    bool isWrite_;
    bool noTimeout_;
    std::uint32_t noDataTimeout_;
    std::uint32_t completionTimeout_;
};

class ReadPipeCommand : public ReadWritePipeCommand {
public:
    ReadPipeCommand(USBPipe& pipe, void* buffer, std::uint32_t size, std::uint32_t noDataTimeout,
                    std::uint32_t completionTimeout)
        : ReadWritePipeCommand(pipe, buffer, size, false, noDataTimeout, completionTimeout) {}
    ReadPipeCommand(USBPipe& pipe, void* buffer, std::uint32_t size)
        : ReadWritePipeCommand(pipe, buffer, size, false) {}
    USBCommand* Initiate(USBService& service) override;
};

class WritePipeCommand : public ReadWritePipeCommand {
public:
    WritePipeCommand(USBPipe& pipe, const void* buffer, std::uint32_t size,
                     std::uint32_t noDataTimeout, std::uint32_t completionTimeout)
        : ReadWritePipeCommand(pipe, const_cast<void*>(buffer), size, true, noDataTimeout,
                               completionTimeout) {}
    USBCommand* Initiate(USBService& service) override;
};

struct USBRequestSetup {
    std::uint8_t requestType = 0;
    std::uint8_t request = 0;
    std::uint16_t value = 0;
    std::uint16_t index = 0;
    void* data = nullptr;
    std::uint32_t length = 0;
    std::uint32_t noDataTimeout = 0;
    std::uint32_t completionTimeout = 0;
};

// A request on a control pipe of the interface.
class ControlRequestCommand : public USBCommand {
public:
    ControlRequestCommand(USBPipe& pipe, const USBRequestSetup& setup);
    USBCommand* Initiate(USBService& service) override;

private:
    USBPipe& pipe_;
    USBRequestSetup setup_;
};

// A standard request on the device's default pipe whose index is the pipe's endpoint address.
class DeviceRequestCommand : public USBCommand {
public:
    DeviceRequestCommand(USBPipe& pipe, std::uint8_t requestType, std::uint16_t request,
                         std::uint16_t value, void* data, std::uint32_t length,
                         std::uint32_t noDataTimeout, std::uint32_t completionTimeout);
    USBCommand* Initiate(USBService& service) override;

private:
    USBPipe& pipe_;
    std::uint8_t requestType_;
    std::uint16_t request_;
    std::uint16_t value_;
    void* data_;
    std::uint32_t length_;
    std::uint32_t noDataTimeout_;
    std::uint32_t completionTimeout_;
};

class DoNothingCommand : public USBCommand {
public:
    explicit DoNothingCommand(USBCommandProvider* provider) : USBCommand(provider) {}
    USBCommand* Initiate(USBService&) override { return nullptr; }
};

class USBServiceClient {
public:
    virtual ~USBServiceClient() = default;
    virtual void Completion(USBService& service) = 0;
};

// Carries out single transfers. Results: 0 success, an IOKit return code, or -1.
class USBService {
public:
    virtual ~USBService() = default;
    bool IsBusy() const { return client_ != nullptr; }
    void SetClient(USBServiceClient* client) { client_ = client; }

    virtual std::int32_t GetResult() = 0;
    // Each answers true while the operation is pending, false once it has finished; a failure
    // is recorded as the result and thrown.
    virtual bool ControlRequest(USBPipe& pipe, const USBRequestSetup& setup) = 0;
    // The run-loop read, without time-outs.
    virtual bool Read(USBPipe& pipe, void* buffer, std::uint32_t size) = 0;
    virtual bool Read(USBPipe& pipe, void* buffer, std::uint32_t size, std::uint32_t noDataTimeout,
                      std::uint32_t completionTimeout) = 0;
    virtual bool Write(USBPipe& pipe, const void* buffer, std::uint32_t size,
                       std::uint32_t noDataTimeout, std::uint32_t completionTimeout) = 0;
    virtual std::uint32_t GetActCount() = 0;

protected:
    // Tells the client that a pending operation has finished.
    void Completion() {
        if (client_ != nullptr) client_->Completion(*this);
    }

private:
    USBServiceClient* client_ = nullptr;
};

class USBCommandSequencer : public USBServiceClient {
public:
    explicit USBCommandSequencer(USBService& service) : service_(service) {}

    // False when the service is busy; otherwise runs the tree from the command.
    bool Initiate(USBCommand* command);
    void Completion(USBService& service) override;

private:
    void Run(USBCommand* command);
    USBCommand* CompletionStep();
    USBCommand* FinishingStep(USBCommand* finished);

    USBService& service_;
    USBCommand* current_ = nullptr;
};
