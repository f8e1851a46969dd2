/*
 * Passes each device command on to the transport the accessor owns and turns a refusal to send
 * into an exception. Require does this for almost all commands: a false result becomes a
 * TransportError with the busy code, so callers handle a refused command and a busy device alike.
 * The two TestUnitReady loops build on that, catching busy and scanning codes and trying again
 * after a pause on the accessor's clock.
 */
#include "Listernak/DeviceAccess/PlovAccess/ScannerAccessor.h"

#include <cstdio>

#include "Listernak/DeviceAccess/IPTransport.h"
#include "Listernak/DeviceAccess/LstkFrame.h"
#include "Listernak/DeviceAccess/USBTransport.h"

namespace Scanner {

namespace {

constexpr const char* kThrowSourceName = "DeviceAccess/PlovAccess/ScannerAccessor";
// The line the original source threw the cancel from; kept so that logs read the same.
constexpr int kCancelThrowLine = 547;
constexpr int kTestUnitReadyAttempts = 30;
constexpr int kRetryMilliseconds = 1000;
constexpr std::int32_t kResultDeviceBusy = 1005;
constexpr std::int32_t kResultDeviceScanning = 1007;

// The casts are unchecked, so GetKind must agree with the real class of the parameter. Any kind
// other than the two named is taken as a USB ID list.
std::unique_ptr<Transport> CreateTransport(const TransportParameter& parameter) {
    switch (parameter.GetKind()) {
        case TransportParameter::kNetwork: {
            const auto& ip = static_cast<const IPTransportParameter&>(parameter);
            return std::make_unique<IPTransport>(ip.GetAddress().c_str(), ip.IsAddressBook(),
                                                 parameter.IsPlov());
        }
        case TransportParameter::kUSBByLocationID:
            return USBTransport::Create(
                static_cast<const USBTransportLocationParameter&>(parameter).GetLocationID(),
                parameter.IsPlov());
        default:
            return USBTransport::Create(
                static_cast<const USBTransportIDParameter&>(parameter).GetIDs(),
                parameter.IsPlov());
    }
}

// Covers both a command that could not be sent and a device that reports itself busy. Scanning is
// left out because the callers treat it separately.
bool IsBusy(std::int64_t code) { return code == kResultCommandBusy || code == kResultDeviceBusy; }

}  // namespace

Accessor::Accessor(const TransportParameter& parameter) : transport_(CreateTransport(parameter)) {}

// Takes ownership. The transport must not be null, since the methods use it without a check.
Accessor::Accessor(std::unique_ptr<Transport> transport) : transport_(std::move(transport)) {}

Accessor::~Accessor() = default;

// Null selects the system clock here, while the transport gets the pointer as passed. The clock is
// not owned and must stay alive as long as it is set.
void Accessor::SetWaitClock(WaitClock* clock) {
    clock_ = clock != nullptr ? clock : &SystemWaitClock();
    transport_->SetWaitClock(clock);
}

// A command the transport refused unsent (an earlier one still pending) is a busy command.
void Accessor::Require(bool sent) {
    if (!sent) throw TransportError(kResultCommandBusy);
}

void Accessor::SleepBeforeRetry() { clock_->SleepMilliseconds(kRetryMilliseconds); }

void Accessor::Reserve(ReserveRequestType type, const char* codeSet, const char* hostName,
                       const char* userName, const char* groupName, const char* password) {
    Require(transport_->Reserve(type, codeSet, hostName, userName, groupName, password));
}

void Accessor::Initialize(InitializeReason reason) { Require(transport_->Initialize(reason)); }

// The transport's result is ignored as well as its exceptions, so cleanup code, destructors
// included, can call this without handling a failure.
void Accessor::Release() {
    try {
        transport_->Release();
    } catch (...) {
    }
}

void Accessor::Scan() { Require(transport_->Scan()); }

void Accessor::Send(const std::uint8_t* data) { Require(transport_->Send(data)); }

void Accessor::SetWindow(const WindowData& window) { Require(transport_->SetWindow(window)); }

void Accessor::GetWindow(WindowData& window) { Require(transport_->GetWindow(window)); }

void Accessor::Inquiry(InquiryData& data) { Require(transport_->Inquiry(data)); }

void Accessor::ModeSelect(BasicMesurementUnit unit, std::uint16_t divisor, S_Mode sMode,
                          bool both) {
    MesurementUnitPage measurement;
    measurement.basicMesurementUnit = unit;
    measurement.divisor = divisor;
    // The first page is already sent when the second command fails, so an exception does not mean
    // that nothing changed.
    Require(transport_->ModeSelect(measurement));
    SubDevicePage subDevice;
    subDevice.sMode = sMode;
    subDevice.bothSides = both;
    Require(transport_->ModeSelect(subDevice));
}

void Accessor::ModeSense(MesurementUnitPage& measurementUnitPage, SubDevicePage& subDevicePage) {
    // A Plov transport gets both pages in one command. Otherwise each page needs its own, and a
    // failure of the second leaves the first page already read.
    if (IsPlov()) {
        ModePageData* const pages[] = {&measurementUnitPage, &subDevicePage};
        Require(transport_->ModeSense(pages));
        return;
    }
    ModePageData* const first[] = {&measurementUnitPage};
    Require(transport_->ModeSense(first));
    ModePageData* const second[] = {&subDevicePage};
    Require(transport_->ModeSense(second));
}

void Accessor::GetEventScanSettingPage(EventScanSettingPage& page) {
    ModePageData* const pages[] = {&page};
    Require(transport_->ModeSense(pages));
}

void Accessor::GetEventScanSettingExtendedPage(EventScanSettingExtendedPage& page) {
    ModePageData* const pages[] = {&page};
    Require(transport_->ModeSense(pages));
}

EventData Accessor::GetEvent(double timeout) {
    EventData event;
    Require(transport_->GetEvent(event, timeout));
    return event;
}

bool Accessor::IsPaperExistsOnADF() {
    StatusData status;
    transport_->GetStatus(status);
    return status.paperOnADF;
}

// Sleeps between attempts but not after the last: 30 attempts mean at most 29 pauses of 1000 ms,
// and the 30th failure is passed on unchanged. Errors other than busy or scanning are passed on at
// once.
void Accessor::TestUnitReady(bool returnWhileScanning) {
    for (int attempt = 1;; ++attempt) {
        try {
            // Require is inside the try so that a refused command is retried like a busy reply.
            Require(transport_->TestUnitReady());
            return;
        } catch (const MacUtilities::ErrorCodeException& e) {
            const std::int64_t code = e.GetErrorCode();
            // Here scanning counts as success; without the flag it is retried like busy.
            if (code == kResultDeviceScanning && returnWhileScanning) return;
            const bool retry = IsBusy(code) || code == kResultDeviceScanning;
            if (!retry || attempt == kTestUnitReadyAttempts) throw;
        }
        SleepBeforeRetry();
    }
}

void Accessor::TestUnitReady(Transport::IdleProc idleProc, void* userData) {
    for (;;) {
        // Asked before each attempt, the first included, so a cancel can come before anything is
        // sent. With a null procedure the loop ends only on success or another error. The throw is
        // outside the try, so the handlers below do not see it.
        if (idleProc != nullptr && idleProc(userData)) {
            MacUtilities::WriteThrowDiagnostic(kThrowSourceName, kCancelThrowLine);
            throw TransportError(kResultUserCanceled);
        }
        try {
            Require(transport_->TestUnitReady());
            return;
        } catch (const MacUtilities::ErrorCodeException& e) {
            const std::int64_t code = e.GetErrorCode();
            // Rethrowing from this handler skips the catch below, so these errors are not logged
            // there.
            if (!IsBusy(code) && code != kResultDeviceScanning) throw;
        } catch (...) {
            LSTK_LOG(kLogAccessor, "TestUnitReady : Some exception occured.\n");
            throw;
        }
        SleepBeforeRetry();
        // Prints one mark for each pause, as a sign of progress while the wait has no limit.
        std::fputs("+", stderr);
        std::fflush(stderr);
    }
}

}  // namespace Scanner
