// The scan-button watch of a USB scanner: a loop on the default-priority queue waits on the
// device's interrupt pipe and posts each press; the press is handled on the main thread, which
// hands it to the scan-to-PC start the scan-to-PC side installed. Also the host's button record.
#include <exception>
#include <mutex>
#include <thread>

#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVScanExecute.h"
#include "Logger/Logger.h"
#include "Vantriel/ImageCapture/MRVVirtualScanner/comKorvalenNdLoomfieldScannerMRVVirtualScanner.h"
#include "platform/notification/DarwinNotifyCenter.h"
#include "platform/runloop/RunLoop.h"

using VirtualScanner = comKorvalenNdLoomfieldScannerMRVVirtualScanner;
namespace pn = platform::notification;

namespace {

std::mutex gScanToPCStartMutex;
VirtualScanner::ScanToPCStart& scanToPCStartSlot() {
    static auto* start = new VirtualScanner::ScanToPCStart();
    return *start;
}

}  // namespace

void VirtualScanner::setScanToPCStart(ScanToPCStart start) {
    std::lock_guard lock(gScanToPCStartMutex);
    scanToPCStartSlot() = std::move(start);
}

void virtualButtonCallback(pn::NotificationCenter*, void* observer, const std::string& name,
                           const void*, const void*) {
    if (name != kScanButtonPressedNotification) {
        MRV_LOG_ERRORF("virtualButtonCallback does not support notification name = %s",
                       name.c_str());
        return;
    }
    auto* scanner = static_cast<VirtualScanner*>(observer);
    // Read here, on the posting thread: the stop removes the observer (which waits for this
    // callback) before it drops the hand-off.
    std::weak_ptr<bool> alive = scanner->scanButtonHandOff_;
    platform::runloop::performOnMainThread([scanner, alive] {
        // A scanner closed since the post is gone; the close runs on the main thread too.
        if (alive.lock()) scanner->buttonPressed(kScanButtonType);
    });
}

void VirtualScanner::startReceivingButtonPressesFromDevice() {
    if (usbLocationID_ == 0 || !bSupportScanToPC_) return;
    auto* center = pn::CFNotificationCenterGetDarwinNotifyCenter();
    MRV_LOG_DEBUG(
        "register callback then Start ScanToPC thread in startReceivingButtonPressesFromDevice "
        "function \n");
    scanButtonHandOff_ = std::make_shared<bool>(true);
    pn::CFNotificationCenterAddObserver(center, this, virtualButtonCallback,
                                        kScanButtonPressedNotification);
    bScanToPCNotificationObserveIsActive_ = true;
    {
        std::lock_guard lock(lock_);
        bThread_ScanToPC_ReqScan_ = false;
        bThread_ScanToPC_ReqCancel_ = false;
        bThread_ScanToPC_Running_ = true;
    }
    // A thread of its own, not a task of the global queue: the loop lasts as long as the
    // scanner, and the queue's fixed pool must stay free for page jobs. The thread does not own
    // the scanner: the stop, first step of its destruction, waits for the loop's end.
    try {
        std::thread([this] { thread_ScanToPC_Run(); }).detach();
    } catch (const std::exception& e) {
        MRV_LOG_ERRORF("scan button watch not started: %s", e.what());
        std::lock_guard lock(lock_);
        bThread_ScanToPC_Running_ = false;
    }
}

void VirtualScanner::stopReceivingButtonPressesFromDevice() {
    if (usbLocationID_ == 0 || !bSupportScanToPC_ || !bScanToPCNotificationObserveIsActive_) return;
    pn::CFNotificationCenterRemoveEveryObserver(pn::CFNotificationCenterGetDarwinNotifyCenter(),
                                                this);
    scanButtonHandOff_.reset();
    std::shared_ptr<comKorvalenNdLoomfieldScannerMRVScanExecute> waiting;
    {
        std::lock_guard lock(lock_);
        bThread_ScanToPC_ReqCancel_ = true;
        waiting = scanButtonWaitEngine_;
        scanButtonWake_.notify_all();
    }
    // The interrupt wait has no time-out of its own: end it, so the loop sees the request now.
    if (waiting) waiting->abortScanButtonWait();
    waiting.reset();
    std::unique_lock lock(lock_);
    scanButtonWake_.wait(lock, [this] { return !bThread_ScanToPC_Running_; });
    bScanToPCNotificationObserveIsActive_ = false;
}

void VirtualScanner::thread_ScanToPC_Run() {
    {
        std::lock_guard lock(lock_);
        bThread_ScanToPC_Running_ = true;
    }
    for (;;) {
        {
            std::unique_lock lock(lock_);
            if (bThread_ScanToPC_ReqCancel_) break;
            if (scanBusyCommunication_ || bThread_ScanToPC_ReqScan_) {
                lock.unlock();
                pauseScanButtonWatch(true);
                continue;
            }
        }
        const bool pressed = waitForScanButton();
        {
            std::lock_guard lock(lock_);
            if (bThread_ScanToPC_ReqCancel_) break;
        }
        if (pressed) announceScanButtonPress();
        pauseScanButtonWatch(false);
    }
    // Notified under the lock: once the stop sees the flag, the loop touches nothing more.
    std::lock_guard lock(lock_);
    bThread_ScanToPC_Running_ = false;
    scanButtonWake_.notify_all();
}

bool VirtualScanner::waitForScanButton() {
    try {
        std::shared_ptr<comKorvalenNdLoomfieldScannerMRVScanExecute> engine =
            GetScanExecuteObject();
        if (!engine) return false;
        {
            std::lock_guard lock(lock_);
            if (bThread_ScanToPC_ReqCancel_) return false;
            scanButtonWaitEngine_ = engine;
        }
        const bool pressed = engine->GetInterruptEventScanToPC();
        std::lock_guard lock(lock_);
        scanButtonWaitEngine_.reset();
        return pressed;
    } catch (const std::exception& e) {
        MRV_LOG_ERRORF("exception : %s", e.what());
        std::lock_guard lock(lock_);
        scanButtonWaitEngine_.reset();
        return false;
    }
}

void VirtualScanner::announceScanButtonPress() {
    {
        // Marked first, so the main thread always finds the mark of its own press.
        std::lock_guard lock(lock_);
        bThread_ScanToPC_ReqScan_ = true;
    }
    pn::CFNotificationCenterPostNotification(pn::CFNotificationCenterGetDarwinNotifyCenter(),
                                             kScanButtonPressedNotification);
}

void VirtualScanner::pauseScanButtonWatch(bool busyPoll) {
    std::unique_lock lock(lock_);
    const auto pause = busyPoll ? scanButtonBusyPoll_ : scanButtonAfterWait_;
    scanButtonWake_.wait_for(lock, pause, [this] { return bThread_ScanToPC_ReqCancel_; });
}

void VirtualScanner::buttonPressed(std::optional<std::uint32_t> button) {
    if (!button) {
        MRV_LOG_ERROR("buttonPressed: invalid param");
        return;
    }
    if (*button != kScanButtonType) {
        MRV_LOG_ERRORF("buttonPressed: function does not support button type = %d",
                       static_cast<int>(*button));
        return;
    }
    if (!bSupportScanToPC_ || usbLocationID_ == 0) return;
    {
        std::lock_guard lock(lock_);
        if (scanBusyCommunication_) {
            // Busy with another scan: the press is dropped and the loop resumes.
            bThread_ScanToPC_ReqScan_ = false;
            return;
        }
        // Not marked: the press belongs to another scanner.
        if (!bThread_ScanToPC_ReqScan_) return;
        scanBusyCommunication_ = true;
    }
    startScanToPCJob();
    std::lock_guard lock(lock_);
    scanBusyCommunication_ = false;
    bThread_ScanToPC_ReqScan_ = false;
    scanButtonWake_.notify_all();
}

void VirtualScanner::startScanToPCJob() {
    std::unique_ptr<comKorvalenNdLoomfieldScannerMRVScanExecute> engine = GetScanExecuteObject();
    if (!engine) return;
    if (deviceReadSetupInforError_) {
        deviceReadSetupInforError_ = !getDeviceInformation_ForScanningProcess(engine.get());
        if (deviceReadSetupInforError_)
            MRV_LOG_FATAL("can not scan because driver can not get right information from device");
    }
    MRV_LOG_DEBUG("acquireButtonPress: ScanToPC");
    ScanToPCStart start;
    {
        std::lock_guard lock(gScanToPCStartMutex);
        start = scanToPCStartSlot();
    }
    if (!start) {
        MRV_LOG_ERROR("no scan-to-PC controller in this process");
        return;
    }
    start(std::move(engine), *this);
}

bool VirtualScanner::bThread_ScanToPC_Running() {
    std::lock_guard lock(lock_);
    return bThread_ScanToPC_Running_;
}

bool VirtualScanner::bThread_ScanToPC_ReqScan() {
    std::lock_guard lock(lock_);
    return bThread_ScanToPC_ReqScan_;
}

void VirtualScanner::setScanButtonPausesForTesting(std::chrono::milliseconds busyPoll,
                                                   std::chrono::milliseconds afterWait) {
    std::lock_guard lock(lock_);
    scanButtonBusyPoll_ = busyPoll;
    scanButtonAfterWait_ = afterWait;
}

void VirtualScanner::setLastButtonPressed(std::uint32_t value) {
    if (!deviceObjectInfo_) {
        MRV_LOG_ERROR("Error: invalid param");
        return;
    }
    lastButtonPressed_ = value;
    platform::PlistValue dict = platform::PlistValue::dictionary(
        {{kICANotificationICAObjectKey,
          platform::PlistValue::integer(deviceObjectInfo_->icaObject)},
         {kICANotificationTypeKey,
          platform::PlistValue::string(kICANotificationTypeScannerButtonPressed)},
         {kICANotificationScannerButtonTypeKey, platform::PlistValue::integer(value)}});
    ICD_ScannerSendNotificationPB pb;
    pb.notificationDictionary = &dict;
    ICDSendNotification(&pb);
}
