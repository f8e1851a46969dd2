// The USB side of the connection interface: finds the device by location id and opens it at
// construction, carries each command block as bulk-out writes and its reply as bulk-in reads,
// and waits for the scan button on the interrupt pipe while watching the device for removal
// and for other clients trying to open it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "FWKCommunication/MRVDeviceInfor.h"
#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVConnection.h"
#include "platform/runloop/RunLoop.h"
#include "platform/usb/NotificationPort.h"
#include "platform/usb/Usb.h"

// Time of the open retries and of the reply reads; tests install one that does not sleep.
class MRVUSBTiming {
public:
    virtual ~MRVUSBTiming() = default;
    virtual std::chrono::steady_clock::time_point now() = 0;
    virtual void sleepFor(std::chrono::milliseconds duration) = 0;
    // The real clock.
    static MRVUSBTiming& system();
};

class comKorvalenNdLoomfieldScannerMRVUSBConnect
    : public comKorvalenNdLoomfieldScannerMRVConnection {
public:
    static constexpr platform::usb::IOReturn kExclusiveAccess =
        platform::usb::kIOReturnExclusiveAccess;
    static constexpr int kOpenRetries = 11;
    static constexpr std::chrono::milliseconds kOpenRetryPause{1500};
    static constexpr std::uint8_t kPrinterInterfaceClass = 7;
    static constexpr std::uint32_t kFirstReadSize = 512;
    static constexpr std::uint32_t kReadTimeoutMs = 60000;
    static constexpr std::uint32_t kWriteTimeoutMs = 60000;
    static constexpr std::uint32_t kHeaderSize = 8;
    // Largest reply body accepted; a Read returns at most 0x40000 bytes.
    static constexpr std::uint32_t kMaxReplyBody = 0x1000000;
    static constexpr std::uint32_t kInterruptReadSize = 8;

    // initWithDevice: copies the record and opens the device at once. timing: nullptr for the
    // real clock; not owned.
    explicit comKorvalenNdLoomfieldScannerMRVUSBConnect(const _MRVDeviceInfor& deviceInfor,
                                                        MRVUSBTiming* timing = nullptr);
    ~comKorvalenNdLoomfieldScannerMRVUSBConnect() override;

    bool StartConnection();
    bool IsConnectStatusOK() override { return mConnectStatusOK; }
    bool IsGrabbedByOthers() override { return mIsGrabbedByOthers; }
    // The opcode and the delegate are not used.
    bool sendRequestAndReceiveWithCommand_with_commandData_with_OutData_withDelegateUI(
        std::uint8_t command, std::span<const std::uint8_t> commandData,
        std::vector<std::uint8_t>* outData, ScannerUI* delegateUI) override;
    // Blocks until a scan-button message, removal or close of the device, or another client's
    // attempt to open it; the device is given up afterwards. Once per connection.
    bool GetInterruptEventScanToPC() override;
    // Aborts the interrupt pipe's read, so the wait answers false without its error line.
    void abortScanButtonWait() override;
    void releaseMemory();

    std::uint8_t* GetInterruptDatBuffer() { return m_InterruptData; }
    void usb_notifyListenerInit();
    void abortInterruptPipe();

    bool mGetEventScanToPC() const;
    std::uint8_t bulkOutPipe() const { return m_bulkOutNum; }
    std::uint8_t bulkInPipe() const { return m_bulkInNum; }
    std::uint8_t interruptPipe() const { return m_interuptNum; }

private:
    friend void CallBackDone_InterruptEvent(comKorvalenNdLoomfieldScannerMRVConnection* refCon,
                                            platform::usb::IOReturn result, std::uint32_t count);
    friend void CallBack_USBNotifyEvent(comKorvalenNdLoomfieldScannerMRVConnection* refCon,
                                        platform::usb::Device* service, std::uint32_t messageType,
                                        void* messageArgument);

    bool open();
    void closeAll();
    bool readInto(std::vector<std::uint8_t>& out, std::uint8_t* buffer, std::uint32_t request,
                  bool remain);
    // Stops the listener's run loop, also when it has not started yet. Caller holds mLock.
    void stopListenerLocked();
    void giveUp();

    _MRVDeviceInfor mDeviceInfor;
    MRVUSBTiming& timing_;
    // The matched device's client object: registry entry and device interface in one here.
    std::unique_ptr<platform::usb::Device> usbDevice;
    std::unique_ptr<platform::usb::Interface> usbInterface;
    std::uint8_t m_bulkOutNum = 1;
    std::uint8_t m_bulkInNum = 2;
    std::uint8_t m_interuptNum = 3;
    bool mConnectStatusOK = false;
    bool mIsGrabbedByOthers = false;

    mutable std::recursive_mutex mLock;
    std::uint8_t m_InterruptData[9] = {};
    bool mGetEventScanToPC_ = false;
    std::shared_ptr<platform::usb::NotificationPort> notify_runLoopSource;
    std::uint64_t notify_obj = 0;
    platform::runloop::RunLoop* notify_ListenerRunLoop = nullptr;
    // Set once the wait wants the listener gone; a listener that has not started yet sees it.
    bool mListenerStopRequested = false;
    bool mScanButtonWaitAborted = false;
};

// Completion of the interrupt read, on the waiting thread's run loop.
void CallBackDone_InterruptEvent(comKorvalenNdLoomfieldScannerMRVConnection* refCon,
                                 platform::usb::IOReturn result, std::uint32_t count);
// Device message handler, on the listener's run loop.
void CallBack_USBNotifyEvent(comKorvalenNdLoomfieldScannerMRVConnection* refCon,
                             platform::usb::Device* service, std::uint32_t messageType,
                             void* messageArgument);
