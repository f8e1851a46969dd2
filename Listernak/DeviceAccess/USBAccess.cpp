/*
 * Keeps an opened USB device, its interface and its pipes together and tracks their state in one
 * atomic status. Setup builds the pipes and takes ownership only once the needed ones are found,
 * then starts a thread that brings removal and open-attempt messages to DeviceNotification.
 * Teardown marks the status terminated, frees the parts and stamps a shared tick deadline, which
 * the next USBAccessX constructor sleeps out.
 */
#include "Listernak/DeviceAccess/USBAccess.h"

#include "Listernak/DeviceAccess/USBClock.h"

namespace Scanner {

namespace {
constexpr std::uint64_t kReopenGuardTicks = 180;  // 3 seconds
constexpr std::uint32_t kHaltClearTimeoutMs = 5000;
constexpr std::uint32_t kMessageServiceIsTerminated = 0xE0000010;
constexpr std::uint32_t kMessageServiceIsAttemptingOpen = 0xE0000101;
}  // namespace

USBTransportIDParameter::USBTransportIDParameter(const USBDeviceID* ids, std::size_t count,
                                                 bool isPlov)
    : TransportParameter(kUSBByDeviceIDs, isPlov) {
    if (ids != nullptr) ids_.assign(ids, ids + count);
}

USBTransportIDParameter::~USBTransportIDParameter() = default;

USBAccess::~USBAccess() {
    try {
        Terminated();
    } catch (...) {
    }
    ReleaseObjects();
}

void USBAccess::Terminated() {
    std::int32_t old = status_.load();
    // A failed exchange reloads old, so the loop ends either with this call having made the change
    // or with another having done so; the pipes are thus aborted at most once.
    do {
        if (old == kTerminated) return;
    } while (!status_.compare_exchange_weak(old, kTerminated));
    if (old != kConfigured) return;
    for (USBPipe* pipe :
         {controlPipe_.get(), bulkInPipe_.get(), bulkOutPipe_.get(), interruptPipe_.get()}) {
        if (pipe != nullptr) pipe->Abort();
    }
}

void USBAccess::ReleaseObjects() {
    interruptPipe_.reset();
    bulkOutPipe_.reset();
    bulkInPipe_.reset();
    controlPipe_.reset();
    interface_.reset();
    device_.reset();
}

std::atomic<std::uint64_t> USBAccessX::sNextOpenableTicks{0};

USBAccessX::USBAccessX(AbortProc abortProc, void* abortArgument)
    : abortProc_(abortProc),
      abortArgument_(abortArgument),
      masterPort_(MacUtilities::IOMasterPortClass::MasterPort()),
      notificator_(masterPort_) {
    USBClock& clock = CurrentUSBClock();
    const std::uint64_t now = clock.TickCount();
    const std::uint64_t openable = sNextOpenableTicks.load();
    // Ticks run at 60 a second: a deadline 90 ticks ahead gives 90 * 1000000 / 60 = 1,500,000
    // microseconds. The deadline starts at 0, so the first object does not wait.
    if (now < openable) clock.SleepMicroseconds((openable - now) * 1000000 / 60);
}

USBAccessX::~USBAccessX() {
    USBClock& clock = CurrentUSBClock();
    clock.SleepMicroseconds(1000);
    // Waits for a running procedure to end, so the caller's argument is no longer used once
    // teardown goes on.
    SetAbortProc(nullptr, nullptr);
    try {
        Terminated();
    } catch (...) {
    }
    controlPipe_.reset();
    bulkInPipe_.reset();
    bulkOutPipe_.reset();
    interruptPipe_.reset();
    interface_.reset();
    device_.reset();
    // Stamped after the device is released, so the guard counts from that moment: at tick 1000 the
    // deadline becomes 1180.
    sNextOpenableTicks = clock.TickCount() + kReopenGuardTicks;
    interestThread_.reset();
    service_.reset();
}

void USBAccessX::SetAbortProc(AbortProc procedure, void* argument) {
    std::lock_guard lock(abortMutex_);
    abortProc_ = procedure;
    abortArgument_ = argument;
}

bool USBAccessX::Setup(const MacUtilities::io_service_t& service,
                       std::unique_ptr<USBDeviceX>& device,
                       std::unique_ptr<USBInterfaceX>& interface) {
    if (device_ || !device || !interface) return false;
    auto control = std::make_unique<USBPipeX>(*device, *interface, 0);
    std::unique_ptr<USBPipeX> bulkIn, bulkOut, interrupt;
    const std::uint8_t endpoints = interface->GetNumEndpoints();
    // Index 0 is the control pipe made above. With 255 endpoints ++index wraps to 0, where the
    // second condition stops the loop.
    for (std::uint8_t index = 1; index <= endpoints && index != 0; ++index) {
        auto pipe = std::make_unique<USBPipeX>(*device, *interface, index);
        const std::uint8_t type = pipe->GetType();
        const std::uint8_t direction = pipe->GetDirection();
        if (type == USBPipe::kBulk && direction == USBPipe::kIn && !bulkIn) {
            bulkIn = std::move(pipe);
        } else if (type == USBPipe::kBulk && direction == USBPipe::kOut && !bulkOut) {
            bulkOut = std::move(pipe);
        } else if (type == USBPipe::kInterrupt && !interrupt) {
            interrupt = std::move(pipe);
        }
    }
    // Nothing has been moved yet, so a false return leaves device and interface with the caller.
    if (!bulkIn || !bulkOut || !interrupt) return false;
    for (USBPipeX* pipe : {bulkIn.get(), bulkOut.get()}) {
        pipe->Reset();
        pipe->ClearFeatureEndPointHaltImmed(kHaltClearTimeoutMs, kHaltClearTimeoutMs);
    }
    device_ = std::move(device);
    interface_ = std::move(interface);
    controlPipe_ = std::move(control);
    bulkInPipe_ = std::move(bulkIn);
    bulkOutPipe_ = std::move(bulkOut);
    interruptPipe_ = std::move(interrupt);
    service_ = service;
    interestThread_ = std::make_unique<MacUtilities::GeneralInterestDeviceNotificatorThread>(
        service_, &CallDeviceNotification, this, notificator_);
    interestThread_->Start();
    return true;
}

void USBAccessX::CallDeviceNotification(void* refcon, MacUtilities::io_service_t service,
                                        std::uint32_t messageType, void* argument) {
    try {
        static_cast<USBAccessX*>(refcon)->DeviceNotification(service, messageType, argument);
    } catch (...) {
    }
}

void USBAccessX::DeviceNotification(const MacUtilities::io_service_t&, std::uint32_t messageType,
                                    void*) {
    if (messageType == kMessageServiceIsTerminated) {
        // Removal must not undo termination: the loop gives up once old is kTerminated and
        // otherwise replaces whatever status it finds.
        std::int32_t old = status_.load();
        while (old != kTerminated && !status_.compare_exchange_weak(old, kNotConfigured)) {
        }
        return;
    }
    if (messageType != kMessageServiceIsAttemptingOpen || !releasable_) return;
    // The mutex is not recursive and stays locked during the call, so the procedure must not call
    // SetAbortProc on this object.
    std::lock_guard lock(abortMutex_);
    if (abortProc_ == nullptr) return;
    try {
        abortProc_(abortArgument_);
    } catch (...) {
    }
}

}  // namespace Scanner
