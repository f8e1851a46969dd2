// The library's door to one device: owns one command transport, offers every command of the
// device command set and turns address-book requests and replies into GetPAB and SetPAB.
//
// Every command failure comes out as an ErrorCodeException carrying the transport's result
// code; the accessor adds 1018 for a reply whose checksum does not match, 1000 for a reply that
// runs past the bytes received and -128 for a cancelled TestUnitReady.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>

#include "Listernak/Common/MacUtilities/Exceptions.h"
#include "Listernak/DeviceAccess/PABInfo.h"
#include "Listernak/DeviceAccess/PABRequest.h"
#include "Listernak/DeviceAccess/ScannerRecords.h"
#include "Listernak/DeviceAccess/Transport.h"
#include "Listernak/DeviceAccess/TransportParameter.h"
#include "Listernak/DeviceAccess/USBAccess.h"
#include "platform/cf/CFRuntime.h"

namespace Scanner {

// A failure the accessor itself detects; its text is fixed.
class AccessorError : public MacUtilities::ErrorCodeException {
public:
    AccessorError(std::int64_t code, const char* text) : ErrorCodeException(code, text) {}
};

inline constexpr std::int32_t kResultChecksumError = 1018;
inline constexpr std::int32_t kResultUserCanceled = -128;
// The accessor's own log lines: DEVICE, INFO.
inline constexpr int kLogAccessor = 0x100A0;

class Accessor {
public:
    // Kind 2 a network transport, kind 3 USB by location id, any other USB by its id list.
    explicit Accessor(const TransportParameter& parameter);
    // Over a transport made elsewhere (tests).
    explicit Accessor(std::unique_ptr<Transport> transport);
    ~Accessor();
    Accessor(const Accessor&) = delete;
    Accessor& operator=(const Accessor&) = delete;

    bool IsPlov() const { return transport_->IsPlov(); }

    void Reserve(ReserveRequestType type, const char* codeSet, const char* hostName,
                 const char* userName, const char* groupName, const char* password);
    void Initialize(InitializeReason reason);
    // Failures are swallowed.
    void Release();
    void Scan();
    void Send(const std::uint8_t* data);  // 768 bytes
    void SetWindow(const WindowData& window);
    void GetWindow(WindowData& window);
    void Inquiry(InquiryData& data);
    // The measurement unit page, then the sub-device page: two commands.
    void ModeSelect(BasicMesurementUnit unit, std::uint16_t divisor, S_Mode sMode, bool both);
    void ModeSense(MesurementUnitPage& measurementUnitPage, SubDevicePage& subDevicePage);
    void GetEventScanSettingPage(EventScanSettingPage& page);
    void GetEventScanSettingExtendedPage(EventScanSettingExtendedPage& page);
    EventData GetEvent(double timeout);
    // The paper flag of the last reply; sends nothing.
    bool IsPaperExistsOnADF();
    // Up to 30 attempts; busy (and, unless returnWhileScanning, scanning) waits 1000 ms.
    void TestUnitReady(bool returnWhileScanning);
    // Without a limit while busy or scanning; an idle procedure answering true cancels (-128).
    void TestUnitReady(Transport::IdleProc idleProc, void* userData);

    // The raw address-book commands on an already framed buffer.
    void GetPAB(std::uint8_t* buffer, std::uint32_t requestLength, std::uint32_t replyCapacity);
    void SetPAB(std::uint8_t* buffer, std::uint32_t length);

    // One get exchange; the decoded records are appended to list, which owns them.
    void GetPAB(PAB::SecurityCheck securityCheck, std::uint16_t password, std::uint8_t infoType,
                std::uint8_t infoID, std::uint16_t startNo, std::uint16_t number,
                PAB::Info::list& list);
    void GetPABDataEntry(PAB::SecurityCheck securityCheck, std::uint16_t password,
                         std::uint8_t infoID, std::uint16_t startNo, std::uint16_t number,
                         PAB::Info::list& list);
    // 1000 when the reply holds no book information.
    void GetPABSpecInfo(PAB::SecurityCheck securityCheck, std::uint16_t password,
                        std::uint8_t infoID, int& maxEntry, int& currentEntry);
    // Frames and sends a built request.
    void SetPAB(PAB::Request& request);
    void SetPABDataEntry(PAB::SecurityCheck securityCheck, std::uint16_t password,
                         const PAB::Info::list& list);
    void DeletePABDataEntry(PAB::SecurityCheck securityCheck, std::uint16_t password,
                            std::uint8_t infoID, const PAB::IDList& idList);
    // One SetPAB: the deletion block first, the entries block second.
    void DeleteAndSetPABDataEntry(PAB::SecurityCheck securityCheck, std::uint16_t password,
                                  std::uint8_t infoID, const PAB::IDList& idList,
                                  const PAB::Info::list& list);

    void SetIdleProc(Transport::IdleProc procedure, void* userData) {
        transport_->SetIdleProc(procedure, userData);
    }
    bool IsDeviceConfigured() { return transport_->IsDeviceConfigured(); }
    bool IsDeviceGrabbedByOthers() { return transport_->IsDeviceGrabbedByOthers(); }
    void SetReleasable(bool flag) { transport_->SetReleasable(flag); }
    void AbortCommand() { transport_->AbortCommand(); }
    // The clock of the transport's waits and of the retries' sleeps.
    void SetWaitClock(WaitClock* clock);
    WaitClock& GetWaitClock() { return *clock_; }

private:
    void Require(bool sent);
    // Decodes the reply block of the buffer's first `received` bytes into list.
    void DecodeReply(const std::uint8_t* buffer, std::size_t received, PAB::Info::list& list);
    void SleepBeforeRetry();

    std::unique_ptr<Transport> transport_;
    WaitClock* clock_ = &SystemWaitClock();
};

// Reserves the device for a scope; when reserved, its end sends Initialize (reason 0) and
// Release, swallowing their failures. Three reservation conflicts pass the last one (1008) on.
class Reserver {
public:
    Reserver(Accessor& accessor, ReserveRequestType type, const char* codeSet, const char* hostName,
             const char* userName, const char* groupName, const char* password);
    ~Reserver();
    Reserver(const Reserver&) = delete;
    Reserver& operator=(const Reserver&) = delete;

    bool IsReserved() const { return reserved_; }

private:
    Accessor& accessor_;
    InitializeReason reason_ = kInitializeNormal;
    bool reserved_ = false;
};

// Hexadecimal first (a leading "0x" accepted), decimal when that gives 0; 0 when neither reads.
std::uint32_t StringToNumber(const char* text);
std::uint32_t StringToNumber(CFStringRef text);

// A USB parameter over the dictionary's "IOUSBDevice" list of "vendor" and "product" texts;
// null for a null dictionary. The caller owns it.
USBTransportIDParameter* CreateUSBTransportIDParameter(CFDictionaryRef deviceInfo, bool isPlov);

// The name of a result code; null for a code without one.
const char* GetErrorString(int code);

// Diagnostic printing of the reply records, one labelled line per field.
std::ostream& operator<<(std::ostream& out, const InquiryData& data);
std::ostream& operator<<(std::ostream& out, const WindowData& data);
std::ostream& operator<<(std::ostream& out, const MesurementUnitPage& page);
std::ostream& operator<<(std::ostream& out, const SubDevicePage& page);
std::ostream& operator<<(std::ostream& out, const EventScanSettingPage& page);
std::ostream& operator<<(std::ostream& out, const EventScanSettingExtendedPage& page);
std::ostream& operator<<(std::ostream& out, const BlockHeaderData& header);

}  // namespace Scanner
