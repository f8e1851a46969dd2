// The LstkDevice_ functions and what every device operation shares: the target, the
// connection, the progress window and its idle procedure, and the password lock.
#include "Listernak/DeviceAccess/LstkDevice.h"

#include <cstdlib>
#include <string>

#include "Common/MRVSecureWipe.h"
#include "Listernak/DeviceAccess/LstkAlert.h"
#include "Listernak/DeviceAccess/LstkFrame.h"
#include "Listernak/DeviceAccess/LstkStartup.h"
#include "Listernak/DeviceAccess/PABRecords.h"
#include "platform/cf/CFText.h"

namespace Lstk {

namespace {

constexpr double kEmergencyExitSeconds = 10;
constexpr std::int64_t kResultDeviceNotConfigured = 1004;

// The text of a string, every character that cannot be converted a "?".
std::string TextOf(CFStringRef text) {
    std::string out;
    MacUtilities::CFStringClass(text).GetString(out, kCFStringEncodingUTF8, '?');
    return out;
}

// Connection type 1 uses the stored address; otherwise the USB parameter is built from the "usb"
// entry of the bundle's Info.plist.
std::unique_ptr<Scanner::TransportParameter> DestinationParameter() {
    const DestinationDevice& target = Destination();
    if (target.connectionType == 1) {
        return std::make_unique<Scanner::IPTransportParameter>(target.address, true, false);
    }
    const CFBundleRef bundle = LstkBundle();
    const CFTypeRef usb =
        bundle != nullptr ? CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("usb")) : nullptr;
    // A property list value can have another type, so it is checked before the cast; anything but
    // a dictionary is passed on as null.
    const bool dictionary = usb != nullptr && CFGetTypeID(usb) == CFDictionaryGetTypeID();
    std::unique_ptr<Scanner::TransportParameter> parameter(Scanner::CreateUSBTransportIDParameter(
        dictionary ? static_cast<CFDictionaryRef>(usb) : nullptr, false));
    if (parameter == nullptr) throw Scanner::TransportError(kResultDeviceNotConfigured);
    return parameter;
}

}  // namespace

DestinationDevice& Destination() {
    static DestinationDevice target;
    return target;
}

// The parameter object lives only until the accessor has been constructed.
DeviceAccessor::DeviceAccessor()
    : accessor_(std::make_unique<PAB::Accessor>(*DestinationParameter())) {}

// A null dialog is what an operation run with kFlagNoProgress passes, and it never aborts. A
// cancel 4 seconds old still lets the command finish by itself; from 10 seconds on the wait is
// broken off.
bool PABIdleProc(void* progressDialog) {
    auto* dialog = static_cast<ProgressDialog*>(progressDialog);
    if (dialog == nullptr || !dialog->IsCanceled()) return false;
    if (dialog->TimeIntervalSinceCanceled() < kEmergencyExitSeconds) return false;
    LSTK_LOG(kLogDeviceFailure, "PABIdleProc: emergency exit\n");
    return true;
}

// With kFlagNoProgress dialog_ stays null, which Report and Dialog both allow for.
OperationProgress::OperationProgress(const char* captionKey, std::uint32_t flags,
                                     bool enableCancel) {
    if ((flags & kFlagNoProgress) != 0) return;
    dialog_.reset(ProgressDialog::Create(LocalizedText(captionKey)));
    dialog_->BeginModal(enableCancel);
    open_ = true;
}

OperationProgress::~OperationProgress() { Close(); }

// The flag is cleared first, so the destructor does nothing after an explicit Close. The dialog
// object itself is kept, so a pointer obtained from Dialog() stays valid until destruction.
void OperationProgress::Close() {
    if (!open_) return;
    open_ = false;
    dialog_->EndModal();
}

// Parsing stops at the first character that is not part of the number: "12ab" gives 12. Larger
// values wrap, so "70000" gives 4464. The temporary copy of the password is wiped before
// returning.
std::uint16_t PasscodeOf(CFStringRef password) {
    std::string text = TextOf(password);
    const long value = std::strtol(text.c_str(), nullptr, 10);
    mfp::secureWipe(text.data(), text.size());
    return static_cast<std::uint16_t>(value);
}

// The administrator flag selects both which lock is looked at and which check is handed back, so
// the two always match. The password is only tested for being empty, not compared here, and must
// not be null.
std::uint32_t CheckLock(PAB::Accessor& accessor, std::uint32_t flags, CFStringRef password,
                        std::uint16_t lockPasscode, ProgressDialog* dialog,
                        PAB::SecurityCheck& securityCheck) {
    PAB::Info::list list;
    accessor.GetPABDataEntry(PABIdleProc, dialog, PAB::kSecurityNone, lockPasscode,
                             PAB::kPasswordLock, 1, 1, list);
    bool locked = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The cast below is valid only for a password-lock entry, so the id is tested first. If
        // the list holds none, the device counts as unlocked.
        if (list[i]->GetInfoID() != PAB::kPasswordLock) continue;
        const auto& lock = static_cast<const PAB::PasswordLockInfo&>(*list[i]);
        locked = ((flags & kFlagAdministrator) != 0 ? lock.AdminLock : lock.FaxLock) != 0;
        break;
    }
    // Set before the early returns, so the caller gets a defined value even with LSTKERR_PAB_AUTH.
    securityCheck = PAB::kSecurityNone;
    if (!locked) return LSTKERR_NOERR;
    if (CFStringGetLength(password) == 0) return LSTKERR_PAB_AUTH;
    securityCheck = (flags & kFlagAdministrator) != 0 ? PAB::kSecurityAdmin : PAB::kSecurityFax;
    return LSTKERR_NOERR;
}

// Being held by another user is tested before being offline, so busy wins when both apply. A
// cancel counts only before the device is asked; the result of the final report is ignored.
std::uint32_t DeviceStatus(PAB::Accessor& accessor, std::uint32_t flags) {
    OperationProgress progress("IDS_DEV_STS_GETSTATUS", flags, true);
    if (progress.Report(0)) return LSTKERR_CANCEL;
    std::uint32_t status = LSTKSTATUS_ONLINE;
    if (accessor.IsDeviceGrabbedByOthers()) {
        status = LSTKERR_DEVICE_BUSY;
    } else if (!accessor.IsDeviceOnLine()) {
        status = LSTKERR_OTHER;
    }
    progress.Report(100);
    return status;
}

}  // namespace Lstk

uint32_t LstkDevice_SetDestinationDevice(void*, uint16_t connectionType, CFStringRef address) {
    return Lstk::RunInFrame([&]() -> std::uint32_t {
        // Tested before the target is touched, so a refused type leaves the previous destination
        // in force.
        if (connectionType > 1) return LSTKERR_OTHER;
        Lstk::DestinationDevice& target = Lstk::Destination();
        target.address = address != nullptr ? Lstk::TextOf(address) : std::string();
        target.connectionType = connectionType;
        return LSTKERR_NOERR;
    });
}

uint32_t LstkDevice_GetStatus(void*, uint32_t flags) {
    return Lstk::RunInFrame([&] {
        // Connecting inside the frame means that a TransportError from a missing USB configuration
        // is thrown within RunInFrame, and that the connection is closed before RunInFrame
        // returns.
        Lstk::DeviceAccessor device;
        return Lstk::DeviceStatus(device.Get(), flags);
    });
}

// Null arguments are refused before any connection is opened. An empty password is let through,
// since a device without a lock needs none.
uint32_t LstkDevice_ReadData(void*, LSTKDATA* out, uint32_t flags, CFStringRef password) {
    if (out == nullptr) return LSTKERR_NULL_DATA;
    if (password == nullptr) return LSTKERR_PARAM;
    return Lstk::RunInFrame([&] {
        Lstk::DeviceAccessor device;
        return Lstk::ReadDeviceData(device.Get(), *out, flags, password, true);
    });
}

uint32_t LstkDevice_UpdateData(void*, const LSTKDATA* oldData, const LSTKDATA* newData,
                               LSTKDATA* outNewData, uint32_t flags, CFStringRef password) {
    // A null for any of the three data sets gives the same code, and it takes precedence over a
    // null password.
    if (oldData == nullptr || newData == nullptr || outNewData == nullptr) return LSTKERR_NULL_DATA;
    if (password == nullptr) return LSTKERR_PARAM;
    return Lstk::RunInFrame([&] {
        Lstk::DeviceAccessor device;
        return Lstk::UpdateDeviceData(device.Get(), *oldData, *newData, *outNewData, flags,
                                      password);
    });
}

// The string is mutable because CertifyPassword takes it that way, so the caller should not rely
// on its text being unchanged afterwards.
uint32_t LstkDevice_CertificationPassword(void*, uint32_t flags, CFMutableStringRef password) {
    if (password == nullptr) return LSTKERR_PARAM;
    return Lstk::RunInFrame([&] {
        Lstk::DeviceAccessor device;
        return Lstk::CertifyPassword(device.Get(), flags, password);
    });
}
