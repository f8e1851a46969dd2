// The device address-book operations behind the LstkDevice_ functions: the process-wide target,
// the connection each operation opens, the progress window's idle procedure and the read that
// the update reuses.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Listernak/DeviceAccess/LSTKDataSet.h"
#include "Listernak/DeviceAccess/PABAccessor.h"
#include "Listernak/DeviceAccess/ProgressDialog.h"

namespace Lstk {

// Flags of the operations.
inline constexpr std::uint32_t kFlagCertify = 0x1;
inline constexpr std::uint32_t kFlagUseGivenPasscode = 0x2;
inline constexpr std::uint32_t kFlagAskPasscode = 0x4;
inline constexpr std::uint32_t kFlagAdministrator = 0x8;
inline constexpr std::uint32_t kFlagRetryPasscode = 0x10;
inline constexpr std::uint32_t kFlagReadOnly = 0x40;
inline constexpr std::uint32_t kFlagNoProgress = 0x800;

inline constexpr int kLogDeviceProgress = 0x10064;  // DEVICE, DEBUG
inline constexpr int kLogDeviceFailure = 0x100A0;   // DEVICE, INFO

// Set by LstkDevice_SetDestinationDevice; 0 USB, 1 network.
struct DestinationDevice {
    std::uint16_t connectionType = 0;
    std::string address;
};
DestinationDevice& Destination();

// One device connection for the length of an operation, to the current target.
class DeviceAccessor {
public:
    DeviceAccessor();
    PAB::Accessor& Get() { return *accessor_; }

private:
    std::unique_ptr<PAB::Accessor> accessor_;
};

// The transports' idle procedure, with the progress window as context: true (abort the
// waiting command) once the user's cancel is at least 10 seconds old.
bool PABIdleProc(void* progressDialog);

// A progress window for one operation, closed on every way out. With flag 0x800 there is none:
// a window never opened shows nothing and reports no cancel, so none is made (a host without a
// user interface needs no application object for it).
class OperationProgress {
public:
    OperationProgress(const char* captionKey, std::uint32_t flags, bool enableCancel);
    ~OperationProgress();
    OperationProgress(const OperationProgress&) = delete;
    OperationProgress& operator=(const OperationProgress&) = delete;

    // Shows the percent; true when the user cancelled.
    bool Report(int percent) { return dialog_ != nullptr && dialog_->IsCanceled(percent); }
    void Close();
    ProgressDialog* Dialog() { return dialog_.get(); }

private:
    std::unique_ptr<ProgressDialog> dialog_;
    bool open_ = false;
};

// The passcode the device compares: the text's integer value cut to 16 bits, 0 for no number.
std::uint16_t PasscodeOf(CFStringRef password);

// The security check the later commands use, from the password-lock entry read with the
// passcode; LSTKERR_PAB_AUTH when the lock that matters is on and the password is empty.
std::uint32_t CheckLock(PAB::Accessor& accessor, std::uint32_t flags, CFStringRef password,
                        std::uint16_t lockPasscode, ProgressDialog* dialog,
                        PAB::SecurityCheck& securityCheck);

// Reads the device's seven kinds into data, each replacing that kind's records.
std::uint32_t ReadDeviceData(PAB::Accessor& accessor, LSTKDATA& data, std::uint32_t flags,
                             CFStringRef password, bool enableCancel);
std::uint32_t UpdateDeviceData(PAB::Accessor& accessor, const LSTKDATA& oldData,
                               const LSTKDATA& newData, LSTKDATA& outNewData, std::uint32_t flags,
                               CFStringRef password);
std::uint32_t CertifyPassword(PAB::Accessor& accessor, std::uint32_t flags,
                              CFMutableStringRef password);
std::uint32_t DeviceStatus(PAB::Accessor& accessor, std::uint32_t flags);

}  // namespace Lstk
