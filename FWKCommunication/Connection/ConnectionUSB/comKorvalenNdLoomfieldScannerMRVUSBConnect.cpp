/*
 * Exchanges commands with a USB scanner over bulk pipes and waits for its scan button on an
 * interrupt pipe. Construction opens the device at the stored location, picks an interface and
 * notes the pipe numbers; a command is then written and its reply read up to the length its header
 * gives. The button wait uses two run loops, the caller's for the interrupt read and a listener
 * thread's for device notices, and each side can end the other. These threads share the handles,
 * flags and loop pointer under mLock. A wait that has started its listener closes the connection
 * before it returns.
 */
#include "FWKCommunication/Connection/ConnectionUSB/comKorvalenNdLoomfieldScannerMRVUSBConnect.h"

#include <cstring>
#include <exception>
#include <new>
#include <semaphore>
#include <thread>

#include "FWKCommunication/Commands/comKorvalenNdLoomfieldScannerMRVPSCHeader.h"
#include "Logger/Logger.h"

using platform::usb::IOReturn;
using platform::usb::kIOReturnAborted;
using platform::usb::kIOReturnSuccess;

namespace {

class SystemTiming : public MRVUSBTiming {
public:
    // A steady clock keeps the read deadline unaffected by changes to the wall clock.
    std::chrono::steady_clock::time_point now() override {
        return std::chrono::steady_clock::now();
    }
    void sleepFor(std::chrono::milliseconds duration) override {
        std::this_thread::sleep_for(duration);
    }
};

}  // namespace

MRVUSBTiming& MRVUSBTiming::system() {
    // Built on first use and kept until the program ends, so connections may hold a reference to
    // it.
    static SystemTiming timing;
    return timing;
}

// Opens the connection at once. Failure does not throw for standard exceptions but shows in
// mConnectStatusOK. A timing object passed in is kept by reference and has to outlive the
// connection.
comKorvalenNdLoomfieldScannerMRVUSBConnect::comKorvalenNdLoomfieldScannerMRVUSBConnect(
    const _MRVDeviceInfor& deviceInfor, MRVUSBTiming* timing)
    : mDeviceInfor(deviceInfor), timing_(timing != nullptr ? *timing : MRVUSBTiming::system()) {
    mConnectStatusOK = StartConnection();
}

comKorvalenNdLoomfieldScannerMRVUSBConnect::~comKorvalenNdLoomfieldScannerMRVUSBConnect() {
    {
        // This lock has its own scope because releaseMemory below takes mLock itself.
        std::lock_guard lock(mLock);
        mGetEventScanToPC_ = false;
    }
    releaseMemory();
}

bool comKorvalenNdLoomfieldScannerMRVUSBConnect::mGetEventScanToPC() const {
    std::lock_guard lock(mLock);
    return mGetEventScanToPC_;
}

// --- Opening ---------------------------------------------------------------------------------

bool comKorvalenNdLoomfieldScannerMRVUSBConnect::StartConnection() {
    mConnectStatusOK = false;
    mIsGrabbedByOthers = false;
    usbInterface.reset();
    usbDevice.reset();
    bool ok = false;
    // Exceptions derived from std::exception thrown while opening are turned into a plain false.
    try {
        ok = open();
    } catch (const std::exception& e) {
        MRV_LOG_ERRORF("exception : %s", e.what());
        MRV_LOG_FATAL(" ERROR: connect usb exception");
        mConnectStatusOK = false;
        ok = false;
    }
    // open may give up halfway and leave handles set, so they are closed and dropped here.
    if (!ok) closeAll();
    return ok;
}

bool comKorvalenNdLoomfieldScannerMRVUSBConnect::open() {
    auto host = platform::usb::host();
    std::vector<std::unique_ptr<platform::usb::Device>> devices;
    if (host) devices = host->devices();
    for (auto& device : devices) {
        std::uint32_t location = 0;
        // Location 0 never matches, so a stored location that is still 0 cannot pick an arbitrary
        // device.
        if (device->getLocationID(location) == kIOReturnSuccess && location != 0 &&
            location == mDeviceInfor.usbLocationID) {
            usbDevice = std::move(device);
            break;
        }
    }
    // Lets go of the devices that did not match before the chosen one is opened.
    devices.clear();
    if (!usbDevice) {
        MRV_LOG_FATAL(" Device not found");
        return false;
    }

    // Only an exclusive-access error is retried, with a pause before each attempt to seize the
    // device. That makes at most kOpenRetries + 1 attempts, and another error or a success ends
    // the loop at once.
    IOReturn kr = usbDevice->open();
    for (int attempt = 0; kr == kExclusiveAccess && attempt < kOpenRetries; ++attempt) {
        timing_.sleepFor(kOpenRetryPause);
        kr = usbDevice->openSeize();
    }
    if (kr == kExclusiveAccess) {
        MRV_LOG_FATAL(" Could not open device after re-try (error: kIOReturnExclusiveAccess)");
        // Lets the caller tell a device held by another program from one that is absent or broken.
        mIsGrabbedByOthers = true;
        return false;
    }
    if (kr != kIOReturnSuccess) {
        MRV_LOG_FATALF(" Could not open device (error: %x)", kr);
        return false;
    }

    platform::usb::ConfigurationDescriptor config;
    kr = usbDevice->getConfigurationDescriptor(0, config);
    if (kr != kIOReturnSuccess) {
        MRV_LOG_FATALF(" Could not set active configuration (error: %x)", kr);
        return false;
    }
    // The configuration is set only when it differs, because setting it again resets the endpoint
    // state of the device even if the value is unchanged.
    std::uint8_t current = 0;
    if (usbDevice->getConfiguration(current) == kIOReturnSuccess &&
        current != config.bConfigurationValue) {
        usbDevice->setConfiguration(config.bConfigurationValue);
    }

    std::vector<std::unique_ptr<platform::usb::Interface>> interfaces;
    usbDevice->interfaces(interfaces);
    std::uint8_t endpoints = 0;
    for (auto& candidate : interfaces) {
        std::uint8_t interfaceClass = 0;
        kr = candidate->getInterfaceClass(interfaceClass);
        if (kr != kIOReturnSuccess) {
            MRV_LOG_FATALF(" Could not get interface class (error: %x)", kr);
            return false;
        }
        // The first interface that is not of the printer class is taken, so on a combined device
        // the printing side is left alone.
        if (interfaceClass == kPrinterInterfaceClass) continue;
        usbInterface = std::move(candidate);
        break;
    }
    interfaces.clear();
    if (!usbInterface) {
        MRV_LOG_FATAL(" Error interface interator index wrong!");
        return false;
    }
    kr = usbInterface->open();
    if (kr != kIOReturnSuccess) {
        MRV_LOG_FATALF(" Could not open interface (error: %x)", kr);
        usbInterface.reset();  // not open: nothing to close
        return false;
    }
    kr = usbInterface->getNumEndpoints(endpoints);
    if (kr != kIOReturnSuccess) {
        MRV_LOG_FATALF(" GetNumEndpoints error (error: %x)", kr);
        return false;
    }

    // Pipe numbers start at 1, as 0 is the control pipe. The test against 0 is needed for 255
    // endpoints: the 8-bit counter goes from 255 to 0, which is still <= 255, and the loop would
    // not end.
    for (std::uint8_t pipeRef = 1; pipeRef <= endpoints && pipeRef != 0; ++pipeRef) {
        platform::usb::PipeProperties pipe;
        kr = usbInterface->getPipeProperties(pipeRef, pipe);
        if (kr != kIOReturnSuccess) {
            MRV_LOG_ERRORF(" Unable to get properties of pipe (error: %x)", kr);
            return false;
        }
        if (pipe.transferType == platform::usb::kUSBBulk) {
            // If several pipes share a kind and direction, the last one is used.
            if (pipe.direction == platform::usb::kUSBOut) m_bulkOutNum = pipeRef;
            if (pipe.direction == platform::usb::kUSBIn) m_bulkInNum = pipeRef;
        } else if (pipe.transferType == platform::usb::kUSBInterrupt &&
                   pipe.direction == platform::usb::kUSBIn) {
            m_interuptNum = pipeRef;
        }
    }
    mConnectStatusOK = true;
    return true;
}

// The interface is closed before the device it belongs to. Handles are cleared on the way, so a
// second call does nothing.
void comKorvalenNdLoomfieldScannerMRVUSBConnect::closeAll() {
    if (usbInterface) {
        usbInterface->close();
        usbInterface.reset();
    }
    if (usbDevice) {
        usbDevice->close();
        usbDevice.reset();
    }
}

void comKorvalenNdLoomfieldScannerMRVUSBConnect::releaseMemory() {
    std::lock_guard lock(mLock);
    // The notification has to be removed while usbDevice still exists, since closeAll drops it.
    // Zeroing notify_obj makes repeated calls harmless, which matters because giveUp and the
    // button wait may both come here.
    if (notify_obj != 0 && usbDevice) usbDevice->removeInterestNotification(notify_obj);
    notify_obj = 0;
    if (mConnectStatusOK) closeAll();
}

// --- Round trip ------------------------------------------------------------------------------

bool comKorvalenNdLoomfieldScannerMRVUSBConnect::readInto(std::vector<std::uint8_t>& out,
                                                          std::uint8_t* buffer,
                                                          std::uint32_t request, bool remain) {
    // An empty read is tried again, but not for longer than a read's own time-out.
    const auto deadline = timing_.now() + std::chrono::milliseconds(kReadTimeoutMs);
    // Appends the bytes of one non-empty read to out. The buffer must hold at least request bytes.
    // The deadline is looked at only after an empty read, so at least one read is made and data
    // that arrives late is still taken.
    for (;;) {
        if (remain) {
            MRV_LOG_DEBUGF("ReadPipe (remain) request %u", request);
        } else {
            MRV_LOG_DEBUGF("ReadPipe request %u", request);
        }
        // readPipe takes the wanted size and returns the received size in the same variable, so it
        // is set anew each round.
        std::uint32_t size = request;
        const IOReturn kr =
            usbInterface->readPipe(m_bulkInNum, buffer, size, kReadTimeoutMs, kReadTimeoutMs);
        if (kr != kIOReturnSuccess) {
            if (remain) {
                MRV_LOG_FATALF(" Read failed (error: 0x%x)", kr);
            } else {
                MRV_LOG_FATALF("Error: ReadPipe failed (error: 0x%x)", kr);
            }
            return false;
        }
        // Keeps the insert below within the buffer even if a larger count is reported.
        if (size > request) size = request;
        if (remain) {
            MRV_LOG_DEBUGF("ReadPipe (remain) return data len %u", size);
        } else {
            MRV_LOG_DEBUGF("ReadPipe return data len %u", size);
        }
        if (size > 0) {
            out.insert(out.end(), buffer, buffer + size);
            return true;
        }
        MRV_LOG_DEBUG(remain ? "Warning: ReadPipe (remain) return empty data"
                             : "Warning: ReadPipe return empty data");
        if (timing_.now() >= deadline) {
            MRV_LOG_FATALF("Error: ReadPipe returned no data for %u ms", kReadTimeoutMs);
            return false;
        }
    }
}

// Sends one command and collects the whole reply, header included. Success means that at least the
// announced number of bytes arrived; after a failure outData may hold part of a reply.
bool comKorvalenNdLoomfieldScannerMRVUSBConnect::
    sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
        std::uint8_t, std::span<const std::uint8_t> commandData, std::vector<std::uint8_t>* outData,
        ScannerUI*) {
    if (commandData.empty() || outData == nullptr) {
        MRV_LOG_FATAL(" *** ERROR *** 6");
        return false;
    }
    // Old bytes would be counted as the start of the reply and read as its header.
    outData->clear();
    try {
        // Held for the whole exchange, so two commands cannot mix their bytes on the pipes and the
        // handles cannot be closed in between.
        std::lock_guard lock(mLock);
        if (!mConnectStatusOK || !usbDevice || !usbInterface) {
            MRV_LOG_FATAL(" *** ERROR : connect not yet init ok ***");
            return false;
        }
        if (commandData.size() < kHeaderSize) {
            MRV_LOG_FATALF("Error: : command length is too short : %d (expect >=: %d) ***",
                           static_cast<int>(commandData.size()), static_cast<int>(kHeaderSize));
            return false;
        }
        if (commandData.data() == nullptr) {
            MRV_LOG_FATAL("Error: : writeBuffer is NULL ***");
            return false;
        }

        MRV_LOG_DEBUGF("WritePipe = %d", static_cast<int>(kHeaderSize));
        // Header and remaining data go out as two separate writes. A command that is just a header
        // gets one write.
        IOReturn kr = usbInterface->writePipe(m_bulkOutNum, commandData.first(kHeaderSize),
                                              kWriteTimeoutMs, kWriteTimeoutMs);
        if (kr == kIOReturnSuccess && commandData.size() > kHeaderSize) {
            const auto body = commandData.subspan(kHeaderSize);
            MRV_LOG_DEBUGF("WritePipe = %d", static_cast<int>(body.size()));
            kr = usbInterface->writePipe(m_bulkOutNum, body, kWriteTimeoutMs, kWriteTimeoutMs);
        }
        if (kr != kIOReturnSuccess) {
            MRV_LOG_FATALF("Error: WritePipe failed (error: %x)", kr);
            return false;
        }

        std::uint8_t first[kFirstReadSize];
        // A read may deliver less than a full header, so reading goes on until the length field
        // can be relied on to be present.
        while (outData->size() < kHeaderSize) {
            if (!readInto(*outData, first, kFirstReadSize, false)) return false;
        }

        const comKorvalenNdLoomfieldScannerMRVPSCHeader header(*outData);
        const std::uint32_t bodyLength = header.dataLength();
        // Checked before any memory is sized by a number that comes from the device.
        if (bodyLength > kMaxReplyBody) {
            MRV_LOG_FATALF("Error: reply body length %u is above the limit %u", bodyLength,
                           kMaxReplyBody);
            return false;
        }
        // Added in 64 bits so that the sum cannot wrap, whatever limit is set.
        const std::uint64_t expected = std::uint64_t{bodyLength} + kHeaderSize;
        // The first reads ask for a fixed size and may bring more than the header announces. The
        // surplus is kept in outData.
        if (outData->size() > expected) {
            MRV_LOG_DEBUG(
                "Warning: totalExpectedReadPipeLength is smaller than real data get from device. "
                "still allow to accept this result");
            MRV_LOG_DEBUGF("totalExpectedReadPipeLength = %llu",
                           static_cast<unsigned long long>(expected));
            MRV_LOG_DEBUGF("real data from device = %zu", outData->size());
            return true;
        }
        if (outData->size() == expected) return true;

        // With an announced body of 100 bytes, of which 40 came along with the header, 60 are
        // missing here.
        const auto missing = static_cast<std::uint32_t>(expected - outData->size());
        std::vector<std::uint8_t> buffer;
        // A failed allocation gets its own message here instead of the general one below.
        try {
            buffer.resize(std::size_t{missing} + 1);
            outData->reserve(expected);
        } catch (const std::bad_alloc&) {
            MRV_LOG_FATAL("Error: memory allocate problem");
            return false;
        }
        // The request shrinks with each read: with 60 bytes missing and 25 received, the next asks
        // for 35. It therefore always fits the buffer, and the reply cannot grow past the expected
        // size.
        while (outData->size() < expected) {
            const auto request = static_cast<std::uint32_t>(expected - outData->size());
            if (!readInto(*outData, buffer.data(), request, true)) return false;
        }
        return true;
    } catch (const std::exception& e) {
        MRV_LOG_ERRORF("exception : %s", e.what());
        MRV_LOG_FATAL(" ERROR: send command via usb exception");
        return false;
    }
}

// --- Scan-button wait and device watch -------------------------------------------------------

namespace {

// The count is tested first, so bytes 1 and 4 are known to have been received. The bytes 00 C0 00
// 00 01 00 00 00 qualify; with a zero in the fifth place they do not.
bool isButtonMessage(const std::uint8_t* message, std::uint32_t count) {
    return count >= 8 && message[1] == 0xC0 && message[4] != 0;
}

}  // namespace

// The caller must hold mLock. The flag covers a listener that has not registered its loop yet, and
// the posted stop covers one that has.
void comKorvalenNdLoomfieldScannerMRVUSBConnect::stopListenerLocked() {
    mListenerStopRequested = true;
    if (notify_ListenerRunLoop != nullptr && notify_runLoopSource) {
        // A stop posted through the listener's own port reaches its loop even when the loop
        // has not begun to run yet.
        platform::runloop::RunLoop* loop = notify_ListenerRunLoop;
        notify_runLoopSource->post([loop] { loop->stop(); });
    }
    // Once cleared, a second call posts no further stop. This happens regularly, as both the read
    // callback and the waiting method call here.
    notify_ListenerRunLoop = nullptr;
}

// Blocks the calling thread on its own run loop until the interrupt read completes or is aborted,
// and returns true only for a button message. It must be called without mLock held.
bool comKorvalenNdLoomfieldScannerMRVUSBConnect::GetInterruptEventScanToPC() {
    {
        std::lock_guard lock(mLock);
        if (!mConnectStatusOK || !usbDevice || !usbInterface || mScanButtonWaitAborted)
            return false;
        // A button event already noted is used up at once, without a new read.
        if (mGetEventScanToPC_) {
            mGetEventScanToPC_ = false;
            std::memset(m_InterruptData, 0, sizeof m_InterruptData);
            return true;
        }
        // Reset before the listener starts, or a stop left from an earlier wait would end the new
        // one immediately.
        mListenerStopRequested = false;
    }

    std::binary_semaphore listenerDone(0);
    // The thread uses a semaphore on this stack frame, so the method must not return before the
    // join.
    std::thread listener([this, &listenerDone] {
        usb_notifyListenerInit();
        listenerDone.release();
    });

    auto eventSource = platform::usb::NotificationPort::create();
    platform::runloop::RunLoop& loop = platform::runloop::RunLoop::current();
    // The starting value makes a failed port creation take the same clean-up path as a failed
    // read.
    IOReturn kr = platform::usb::kIOReturnNoMemory;
    if (eventSource) {
        eventSource->addToRunLoop(loop);
        std::lock_guard lock(mLock);
        // Tested under the lock that also covers issuing the read. An abort from another thread is
        // thus either seen here or finds the read already issued and aborts its pipe.
        if (mScanButtonWaitAborted) {
            kr = kIOReturnAborted;  // aborted before the read was issued
        } else if (usbInterface) {
            kr = usbInterface->readPipeAsync(
                m_interuptNum, m_InterruptData, kInterruptReadSize,
                [this, eventSource](IOReturn result, std::uint32_t count) {
                    // Posting moves the handling to the loop of the waiting thread, which is the
                    // loop the callback has to stop. The captured port stays alive until the read
                    // completes.
                    eventSource->post([this, result, count] {
                        CallBackDone_InterruptEvent(this, result, count);
                    });
                });
        } else {
            kr = platform::usb::kIOReturnNotOpen;  // given up meanwhile
        }
    }
    // The loop runs only if a read is pending, as otherwise no completion would arrive to stop it.
    if (kr == kIOReturnSuccess) loop.runUntilStopped(platform::runloop::kDefaultMode);

    {
        // The lock must be released again before the wait below, because the listener needs mLock
        // to finish.
        std::lock_guard lock(mLock);
        stopListenerLocked();
    }
    listenerDone.acquire();
    listener.join();
    // Runs after the listener has ended, so the notification and handles are released with no
    // listener loop left to use them.
    abortInterruptPipe();
    releaseMemory();
    if (eventSource) eventSource->removeFromRunLoop();

    // Reached only when the abort came before the read was issued. An abort during the read stops
    // the loop instead, and the result is then false because no button event was noted.
    if (kr == kIOReturnAborted) return false;
    if (kr != kIOReturnSuccess) {
        MRV_LOG_ERRORF("Read failed (error: %x)", kr);
        return false;
    }
    std::lock_guard lock(mLock);
    if (mGetEventScanToPC_) {
        mGetEventScanToPC_ = false;
        std::memset(m_InterruptData, 0, sizeof m_InterruptData);
        return true;
    }
    return false;
}

// Runs on the waiting thread's loop. Every outcome stops that loop, including a message that is
// not from the button, so one wait covers one interrupt read.
void CallBackDone_InterruptEvent(comKorvalenNdLoomfieldScannerMRVConnection* refCon,
                                 IOReturn result, std::uint32_t count) {
    auto* self = dynamic_cast<comKorvalenNdLoomfieldScannerMRVUSBConnect*>(refCon);
    platform::runloop::RunLoop& current = platform::runloop::RunLoop::current();
    if (result != kIOReturnSuccess || count == 0 || self == nullptr) {
        current.stop();
        return;
    }
    try {
        {
            std::lock_guard lock(self->mLock);
            if (isButtonMessage(self->m_InterruptData, count)) self->mGetEventScanToPC_ = true;
        }
        current.stop();
        std::lock_guard lock(self->mLock);
        self->stopListenerLocked();
    } catch (const std::exception& e) {
        MRV_LOG_ERRORF("exception : %s", e.what());
        current.stop();
    }
}

// Body of the listener thread. It publishes its port and loop, watches for device notices until
// stopped, and then withdraws both.
void comKorvalenNdLoomfieldScannerMRVUSBConnect::usb_notifyListenerInit() {
    MRV_LOG_DEBUG("usb_notifyListenerInit START");
    auto port = platform::usb::NotificationPort::create();
    platform::runloop::RunLoop& loop = platform::runloop::RunLoop::current();
    bool run = false;
    {
        // The stop flag is tested and the loop published under one lock, so a stop request cannot
        // fall between the two.
        std::lock_guard lock(mLock);
        notify_runLoopSource = port;
        // A stop that came before this point is seen here, so the loop is not run at all.
        if (port && !mListenerStopRequested && usbDevice) {
            notify_ListenerRunLoop = &loop;
            port->addToRunLoop(loop);
            // A weak reference lets the port go away while the notification is still registered; a
            // late notice then does nothing.
            std::weak_ptr<platform::usb::NotificationPort> weakPort = port;
            notify_obj = usbDevice->addInterestNotification([this, weakPort](std::uint32_t type) {
                if (auto p = weakPort.lock()) {
                    p->post(
                        [this, type] { CallBack_USBNotifyEvent(this, nullptr, type, nullptr); });
                }
            });
            run = true;
        }
    }
    // Run without the lock, because the notice handler takes mLock itself.
    if (run) loop.runUntilStopped(platform::runloop::kDefaultMode);
    std::lock_guard lock(mLock);
    if (notify_runLoopSource) {
        notify_runLoopSource->removeFromRunLoop();
        // With the source gone, notices that are handled later return without acting.
        notify_runLoopSource.reset();
    }
    notify_ListenerRunLoop = nullptr;
    port.reset();
    MRV_LOG_DEBUG("usb_notifyListenerInit DONE");
}

void comKorvalenNdLoomfieldScannerMRVUSBConnect::abortInterruptPipe() {
    std::lock_guard lock(mLock);
    if (notify_obj != 0 && usbDevice) usbDevice->removeInterestNotification(notify_obj);
    notify_obj = 0;
    // Aborting the pipe completes the pending read with an error, and that completion stops the
    // waiting thread's loop.
    if (mConnectStatusOK && usbInterface) usbInterface->abortPipe(m_interuptNum);
}

// Meant to be called from another thread than the waiting one. It closes nothing; the waiting
// thread does that once its read has ended.
void comKorvalenNdLoomfieldScannerMRVUSBConnect::abortScanButtonWait() {
    std::lock_guard lock(mLock);
    mScanButtonWaitAborted = true;
    if (mConnectStatusOK && usbInterface) usbInterface->abortPipe(m_interuptNum);
}

// Ends a wait from the listener side. It must be entered without mLock, since each step takes it.
// The stop of the listener's own loop is posted, so this call can finish first; then the read is
// aborted before the handles are closed.
void comKorvalenNdLoomfieldScannerMRVUSBConnect::giveUp() {
    {
        std::lock_guard lock(mLock);
        stopListenerLocked();
    }
    abortInterruptPipe();
    releaseMemory();
}

// Handles device notices on the listener's loop. Termination, a close request, an open attempt and
// a close end the connection, while suspend, resume and busy changes are only logged.
void CallBack_USBNotifyEvent(comKorvalenNdLoomfieldScannerMRVConnection* refCon,
                             platform::usb::Device*, std::uint32_t messageType, void*) {
    auto* self = dynamic_cast<comKorvalenNdLoomfieldScannerMRVUSBConnect*>(refCon);
    if (self == nullptr) return;
    {
        std::lock_guard lock(self->mLock);
        // A missing source means the listener has already been torn down.
        if (!self->notify_runLoopSource) return;
    }
    bool giveUp = false;
    switch (messageType) {
        case platform::usb::kIOMessageServiceIsTerminated:
            MRV_LOG_DEBUG("USB::DeviceNotification : kIOMessageServiceIsTerminated");
            giveUp = true;
            break;
        case platform::usb::kIOMessageServiceIsSuspended:
            MRV_LOG_DEBUG("USB::DeviceNotification : kIOMessageServiceIsSuspended");
            break;
        case platform::usb::kIOMessageServiceIsResumed:
            MRV_LOG_DEBUG("USB::DeviceNotification : kIOMessageServiceIsResumed");
            break;
        case platform::usb::kIOMessageServiceIsRequestingClose:
            MRV_LOG_DEBUG("USB::DeviceNotification : kIOMessageServiceIsRequestingClose");
            giveUp = true;
            break;
        case platform::usb::kIOMessageServiceIsAttemptingOpen:
            MRV_LOG_DEBUG("USB::DeviceNotification : kIOMessageServiceIsAttemptingOpen");
            giveUp = true;
            break;
        case platform::usb::kIOMessageServiceWasClosed:
            MRV_LOG_DEBUG("USB::DeviceNotification : kIOMessageServiceWasClosed");
            giveUp = true;
            break;
        case platform::usb::kIOMessageServiceBusyStateChange:
            MRV_LOG_DEBUG("USB::DeviceNotification : kIOMessageServiceBusyStateChange");
            break;
        default:
            break;
    }
    // Called after the lock above has been released, as giveUp locks mLock again.
    if (giveUp) self->giveUp();
}
