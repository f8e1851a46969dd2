/*
 * Hands device commands from calling threads to one worker thread, with a single instance shared
 * by counted opens. InitiateCommand puts a command in the slot and posts a run request under the
 * request mutex; the worker wakes in Wait, marks the command as running and passes it to the
 * sequencer, which reports the end of the tree through CommandComplete. The mutex guards the slot,
 * the running mark and the ended flag, and is released before a block's completion is called,
 * because that takes the block's own lock.
 */
#include "Listernak/DeviceAccess/USBTransportDriverCaller.h"

namespace Scanner {

USBTransportDriverCaller* USBTransportDriverCaller::sInstance = nullptr;
std::int32_t USBTransportDriverCaller::sOpenCount = 0;

USBTransportDriverCaller* USBTransportDriverCaller::Open(std::uint32_t locationID) {
    // Just the open that finds no instance uses its location; later ones share what exists. The
    // count rises after Create, so an exception there leaves nothing to close.
    if (sInstance == nullptr) sInstance = USBTransportDriverCallerImplX::Create(locationID);
    ++sOpenCount;
    return sInstance;
}

USBTransportDriverCaller* USBTransportDriverCaller::Open(const std::vector<USBDeviceID>& ids) {
    if (sInstance == nullptr) sInstance = USBTransportDriverCallerImplX::Create(ids);
    ++sOpenCount;
    return sInstance;
}

void USBTransportDriverCaller::Close() {
    // A surplus close must not take the count below zero, or the next open would be miscounted.
    if (sOpenCount == 0) return;
    if (--sOpenCount != 0) return;
    delete sInstance;
    sInstance = nullptr;
}

// ---------------------------------------------------------------------------------------------

USBTransportDriverCallerImplX* USBTransportDriverCallerImplX::Create(std::uint32_t locationID) {
    auto access = std::make_unique<USBAccessX>(nullptr, nullptr);
    {
        // The inner scope ends the configurator before the access object changes owner and the
        // worker starts.
        USBAccessX::ConfiguratorWithLocationID configurator(*access, locationID);
        configurator.DoConfiguration();
    }
    return new USBTransportDriverCallerImplX(std::move(access));
}

USBTransportDriverCallerImplX* USBTransportDriverCallerImplX::Create(
    const std::vector<USBDeviceID>& ids) {
    auto access = std::make_unique<USBAccessX>(nullptr, nullptr);
    {
        USBAccessX::ConfiguratorWithDeviceID configurator(*access, ids);
        configurator.DoConfiguration();
    }
    return new USBTransportDriverCallerImplX(std::move(access));
}

USBTransportDriverCallerImplX::USBTransportDriverCallerImplX(std::unique_ptr<USBAccessX> access)
    : access_(std::move(access)),
      service_(access_->DeviceX(), access_->InterfaceX()),
      sequencer_(service_) {
    // The thread starts in the body, once the members it uses, down to the slot, are constructed.
    thread_.Create(&CallThreadEntry, this);
    access_->SetAbortProc(&CallAbortCommand, this);
}

USBTransportDriverCallerImplX::~USBTransportDriverCallerImplX() {
    // No abort through a caller on its way out.
    access_->SetAbortProc(nullptr, nullptr);
    // The worker must be joined before the slot is emptied, since it may still be inside one of
    // those commands.
    try {
        EndWorker();
    } catch (...) {
    }
    retired_.reset();
    current_.reset();
}

void USBTransportDriverCallerImplX::EndWorker() {
    requests_.Request(RequestManager::kQuit);
    thread_.Join();
}

bool USBTransportDriverCallerImplX::IsConfigured() {
    return access_->GetStatus() == USBAccess::kConfigured;
}

bool USBTransportDriverCallerImplX::IsGrabbedByOthers() {
    return access_->GetStatus() == USBAccess::kGrabbedByOthers;
}

void USBTransportDriverCallerImplX::SetReleasable(bool releasable) {
    access_->SetReleasable(releasable);
}

void USBTransportDriverCallerImplX::InitiateCommand(Block& block) {
    std::int32_t refusal = kResultSuccess;
    {
        PThreadMutexLocker lock(requests_.Mutex());
        // One command at a time: a slot whose block has not ended refuses the new one instead of
        // replacing it.
        if (current_ && current_->HoldsBlock()) {
            refusal = kResultCommandBusy;
        } else if (workerEnded_) {
            refusal = kResultDeviceOffline;
        } else {
            // Built before the slot is touched, so a throwing constructor leaves the slot as it
            // was.
            auto command = std::make_unique<USBTransportCommand>(this, *access_, &block);
            // The worker may still be leaving the tree of the command it last ran.
            if (current_ && current_.get() == running_) retired_ = std::move(current_);
            current_ = std::move(command);
            requests_.RequestLocked(RequestManager::kRun);
        }
    }
    if (refusal != kResultSuccess) block.CallCompletion(refusal, 0);
}

void USBTransportDriverCallerImplX::AbortCommand(Block& block) {
    PThreadMutexLocker lock(requests_.Mutex());
    // The block is compared so that a late abort cannot hit a newer command, and the mutex keeps
    // the command from being destroyed during the call.
    if (current_ && current_->HoldsBlock(&block)) current_->Abort();
}

void USBTransportDriverCallerImplX::AbortCommand() {
    PThreadMutexLocker lock(requests_.Mutex());
    if (current_ && current_->HoldsBlock()) current_->Abort();
}

void USBTransportDriverCallerImplX::CallAbortCommand(void* argument) {
    static_cast<USBTransportDriverCallerImplX*>(argument)->AbortCommand();
}

void USBTransportDriverCallerImplX::CommandComplete() {
    PThreadMutexLocker lock(requests_.Mutex());
    // If command A has ended its block and B is handed over before A's tree is left, A sits in
    // retired_ and B in current_; then A goes and B stays.
    if (running_ != nullptr && running_ == current_.get()) {
        current_.reset();
    } else {
        retired_.reset();
    }
    running_ = nullptr;
}

void* USBTransportDriverCallerImplX::CallThreadEntry(void* argument) {
    auto* self = static_cast<USBTransportDriverCallerImplX*>(argument);
    try {
        self->ThreadEntry();
    } catch (...) {
    }
    try {
        self->WorkerEnded();
    } catch (...) {
    }
    return nullptr;
}

void USBTransportDriverCallerImplX::ThreadEntry() {
    while (requests_.Wait()) RunCurrentCommand();
}

void USBTransportDriverCallerImplX::RunCurrentCommand() {
    USBTransportCommand* command = nullptr;
    {
        PThreadMutexLocker lock(requests_.Mutex());
        command = current_.get();
        if (command == nullptr || !command->HoldsBlock()) return;
        running_ = command;
    }
    if (access_->GetStatus() != USBAccess::kConfigured) {
        command->CallUserCompletion(kResultDeviceOffline, 0);
    } else if (!sequencer_.Initiate(command)) {
        command->CallUserCompletion(kResultCommandBusy, 0);
    }
    // A command ended without its tree stays in the slot as the last one run.
    PThreadMutexLocker lock(requests_.Mutex());
    // The command may already be destroyed here, so its pointer is compared but not followed.
    if (running_ == command) running_ = nullptr;
}

void USBTransportDriverCallerImplX::WorkerEnded() {
    USBTransportCommand* unstarted = nullptr;
    {
        PThreadMutexLocker lock(requests_.Mutex());
        // Set under the mutex InitiateCommand holds for its check, so a late command is either
        // found below or refused there.
        workerEnded_ = true;
        if (current_ && current_->HoldsBlock() && current_.get() != running_) {
            unstarted = current_.get();
        }
    }
    // Its caller waits for it, so no new command can replace it meanwhile.
    if (unstarted != nullptr) unstarted->CallUserCompletion(kResultDeviceOffline, 0);
}

bool USBTransportDriverCallerImplX::RequestManager::Wait() {
    PThreadMutexLocker lock(mutex_);
    while (request_ == kNothing) condition_.Wait(mutex_);
    if (request_ == kQuit) return false;
    request_ = kNothing;
    return true;
}

void USBTransportDriverCallerImplX::RequestManager::Request(std::int32_t request) {
    PThreadMutexLocker lock(mutex_);
    RequestLocked(request);
}

void USBTransportDriverCallerImplX::RequestManager::RequestLocked(std::int32_t request) {
    if (request_ == kQuit) return;  // final
    // One word, not a queue: two run requests before a wakeup merge into one, which is enough for
    // a slot of one command.
    request_ = request;
    condition_.Signal();
}

}  // namespace Scanner
