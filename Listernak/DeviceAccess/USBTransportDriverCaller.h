// The one USB worker of the process: it owns the configured access object, the pipe service and
// its sequencer, and the command in progress, and runs every command of every USB transport on
// its own thread. Commands are handed over with a mutex, a condition variable and a request word.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Listernak/Common/Utilities/PThreadUtils.h"
#include "Listernak/DeviceAccess/USBAccess.h"
#include "Listernak/DeviceAccess/USBServiceX.h"
#include "Listernak/DeviceAccess/USBTransportCommand.h"

namespace Scanner {

class USBTransportDriverCaller {
public:
    using Block = USBTransportCommand::ParameterBlock;

    virtual ~USBTransportDriverCaller() = default;
    virtual bool IsConfigured() { return false; }
    virtual bool IsGrabbedByOthers() { return false; }
    virtual void SetReleasable(bool) {}
    // Starts the command of the block; a refused command is completed at once.
    virtual void InitiateCommand(Block& block) = 0;
    // Aborts the command in progress when it runs for this block.
    virtual void AbortCommand(Block& block) = 0;

    // The process's instance, made by the first open for its device; counted.
    static USBTransportDriverCaller* Open(std::uint32_t locationID);
    static USBTransportDriverCaller* Open(const std::vector<USBDeviceID>& ids);
    // The last close destroys the instance.
    static void Close();

protected:
    // Opens and closes come from one thread.
    static USBTransportDriverCaller* sInstance;
    static std::int32_t sOpenCount;
};

class USBTransportDriverCallerImplX : public USBTransportDriverCaller, public USBCommandProvider {
public:
    // Configures a device whatever comes of it: an unconfigured caller refuses every command.
    static USBTransportDriverCallerImplX* Create(std::uint32_t locationID);
    static USBTransportDriverCallerImplX* Create(const std::vector<USBDeviceID>& ids);

    explicit USBTransportDriverCallerImplX(std::unique_ptr<USBAccessX> access);
    ~USBTransportDriverCallerImplX() override;

    bool IsConfigured() override;
    bool IsGrabbedByOthers() override;
    void SetReleasable(bool releasable) override;
    void InitiateCommand(Block& block) override;
    void AbortCommand(Block& block) override;
    // Whatever block the command runs for.
    void AbortCommand();
    static void CallAbortCommand(void* argument);
    // The sequencer's end of a command tree: the finished command goes.
    void CommandComplete() override;

    // Asks the worker to quit and waits for it; later commands end at once with 1003.
    void EndWorker();

private:
    class RequestManager {
    public:
        enum Request : std::int32_t { kNothing = 0, kRun = 1, kQuit = 2 };
        // False for quit (which stays), true for run (taken).
        bool Wait();
        void Request(std::int32_t request);
        // With the mutex held.
        void RequestLocked(std::int32_t request);
        PThreadMutex& Mutex() { return mutex_; }

    private:
        PThreadMutex mutex_;
        PThreadCondition condition_;
        std::int32_t request_ = kNothing;
    };

    static void* CallThreadEntry(void* argument);
    void ThreadEntry();
    void RunCurrentCommand();
    // After the worker's loop: a command handed over but never started is ended with 1003.
    void WorkerEnded();

    std::unique_ptr<USBAccessX> access_;
    USBServiceX service_;
    USBCommandSequencer sequencer_;
    RequestManager requests_;
    PThread thread_;
    // The slot: the command handed over last, the one the worker runs, and one it still ran
    // when a newer one replaced it. Guarded by the request manager's mutex, which is never held
    // while a block's lock is taken.
    std::unique_ptr<USBTransportCommand> current_;
    std::unique_ptr<USBTransportCommand> retired_;
    USBTransportCommand* running_ = nullptr;
    bool workerEnded_ = false;
};

}  // namespace Scanner
