// Finding, opening and configuring the device on the USB bus, and watching it while in use: a
// configurator looks for it on a matching-notification thread while the opening thread waits;
// the access object then holds the opened device, its interface and the four pipes.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Listernak/Common/MacUtilities/DeviceNotificator.h"
#include "Listernak/Common/Utilities/PThreadUtils.h"
#include "Listernak/DeviceAccess/TransportParameter.h"
#include "Listernak/DeviceAccess/USBDeviceX.h"
#include "Listernak/DeviceAccess/USBPipe.h"

namespace Scanner {

// One entry of a device-id list; 0xFFFF in a field means any value.
struct USBDeviceID {
    static constexpr std::uint16_t kAny = 0xFFFF;
    std::uint16_t vendorID = 0;
    std::uint16_t productID = 0;
    std::uint16_t releaseNumber = kAny;  // bcdDevice
    std::uint16_t interfaceClass = kAny;
    std::uint16_t interfaceSubClass = kAny;
    std::uint16_t interfaceProtocol = kAny;
};

class USBTransportIDParameter : public TransportParameter {
public:
    USBTransportIDParameter(const USBDeviceID* ids, std::size_t count, bool isPlov);
    ~USBTransportIDParameter() override;
    const std::vector<USBDeviceID>& GetIDs() const { return ids_; }

private:
    std::vector<USBDeviceID> ids_;
};

class USBAccess {
public:
    enum ConfigrationStatus : std::int32_t {
        kNotConfigured = 0,
        kConfiguring = 1,
        kConfigured = 2,
        kConfigurationFailed = 3,
        kGrabbedByOthers = 4,
        kTerminated = 5,
    };

    USBAccess() = default;
    virtual ~USBAccess();
    USBAccess(const USBAccess&) = delete;
    USBAccess& operator=(const USBAccess&) = delete;

    std::int32_t GetStatus() const { return status_; }
    // Final: marks the object terminated and, when it was configured, aborts the pipes' transfers.
    void Terminated();

    USBPipe* ControlPipe() const { return controlPipe_.get(); }
    USBPipe* BulkInPipe() const { return bulkInPipe_.get(); }
    USBPipe* BulkOutPipe() const { return bulkOutPipe_.get(); }
    USBPipe* InterruptPipe() const { return interruptPipe_.get(); }

protected:
    // Interrupt, bulk-out, bulk-in and control pipe, then the interface, then the device.
    void ReleaseObjects();

    std::atomic<std::int32_t> status_{kNotConfigured};
    std::unique_ptr<USBDevice> device_;
    std::unique_ptr<USBInterface> interface_;
    std::unique_ptr<USBPipe> controlPipe_;
    std::unique_ptr<USBPipe> bulkInPipe_;
    std::unique_ptr<USBPipe> bulkOutPipe_;
    std::unique_ptr<USBPipe> interruptPipe_;
};

class USBAccessX : public USBAccess {
public:
    using AbortProc = void (*)(void* argument);

    // Waits out the re-open guard: never sooner than 3 seconds after the previous access object
    // let its device go.
    USBAccessX(AbortProc abortProc, void* abortArgument);
    ~USBAccessX() override;

    // Takes the device and interface out of the holders when the interface has a bulk-in, a
    // bulk-out and an interrupt pipe and no device is held yet; starts the removal watch.
    bool Setup(const MacUtilities::io_service_t& service, std::unique_ptr<USBDeviceX>& device,
               std::unique_ptr<USBInterfaceX>& interface);
    void SetReleasable(bool releasable) { releasable_ = releasable; }
    // Replaces the procedure; once this returns, the previous one is no longer running.
    void SetAbortProc(AbortProc procedure, void* argument);

    // The interest thread's entry: refcon is the access object; catches everything.
    static void CallDeviceNotification(void* refcon, MacUtilities::io_service_t service,
                                       std::uint32_t messageType, void* argument);
    void DeviceNotification(const MacUtilities::io_service_t& service, std::uint32_t messageType,
                            void* argument);

    // Null until configured.
    USBDeviceX* DeviceX() const { return static_cast<USBDeviceX*>(device_.get()); }
    USBInterfaceX* InterfaceX() const { return static_cast<USBInterfaceX*>(interface_.get()); }

    class Configurator;
    class ConfiguratorWithDeviceID;
    class ConfiguratorWithLocationID;

private:
    friend class Configurator;
    // Tick count of the re-open guard (64-bit, so that it never wraps).
    static std::atomic<std::uint64_t> sNextOpenableTicks;

    std::atomic<bool> releasable_{false};
    std::mutex abortMutex_;  // held while the procedure runs, so replacing it waits for the call
    AbortProc abortProc_;
    void* abortArgument_;
    MacUtilities::mach_port_t masterPort_;
    MacUtilities::DeviceNotificator notificator_;
    MacUtilities::io_service_t service_;
    std::unique_ptr<MacUtilities::GeneralInterestDeviceNotificatorThread> interestThread_;
};

class USBAccessX::Configurator {
public:
    explicit Configurator(USBAccessX& access);
    virtual ~Configurator();
    Configurator(const Configurator&) = delete;
    Configurator& operator=(const Configurator&) = delete;

    // Looks for the device on a matching thread and waits, at most 10 seconds at a time, for the
    // outcome, which is the access object's status.
    void DoConfiguration();

    static void CallDeviceAdded(void* refcon, MacUtilities::io_iterator_t iterator);
    void DeviceAdded(const MacUtilities::io_iterator_t& iterator);

protected:
    // A new array of matching dictionaries; the caller owns it.
    virtual CFMutableArrayRef CreateMatchingDictionaries() = 0;
    virtual bool IsDeviceMatch(USBDeviceX& device, USBDeviceID& id) = 0;

private:
    MacUtilities::io_service_t SelectDevice(const MacUtilities::io_iterator_t& iterator,
                                            std::unique_ptr<USBDeviceX>& device, USBDeviceID& id);
    void Open(USBDeviceX& device);
    std::unique_ptr<USBInterfaceX> SelectInterface(USBDeviceX& device, const USBDeviceID& id);
    void Open(USBInterfaceX& interface);
    void SetConfigurationStatus(std::int32_t status);

    USBAccessX& access_;
    PThreadCondition condition_;
    PThreadMutex mutex_;
};

class USBAccessX::ConfiguratorWithDeviceID : public USBAccessX::Configurator {
public:
    // The list must outlive the configuration.
    ConfiguratorWithDeviceID(USBAccessX& access, const std::vector<USBDeviceID>& ids)
        : Configurator(access), ids_(ids) {}

protected:
    CFMutableArrayRef CreateMatchingDictionaries() override;
    bool IsDeviceMatch(USBDeviceX& device, USBDeviceID& id) override;

private:
    const std::vector<USBDeviceID>& ids_;
};

class USBAccessX::ConfiguratorWithLocationID : public USBAccessX::Configurator {
public:
    ConfiguratorWithLocationID(USBAccessX& access, std::uint32_t locationID)
        : Configurator(access), locationID_(locationID) {}

protected:
    CFMutableArrayRef CreateMatchingDictionaries() override;
    bool IsDeviceMatch(USBDeviceX& device, USBDeviceID& id) override;

private:
    std::uint32_t locationID_;
};

}  // namespace Scanner
