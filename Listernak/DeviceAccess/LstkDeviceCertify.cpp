// Proving a passcode against the administrator or the fax lock, asking the user for it when
// told to, at most three attempts.
#include <memory>
#include <string>

#include "Common/MRVSecureWipe.h"
#include "Listernak/Common/MacUtilities/CFWrappers.h"
#include "Listernak/DeviceAccess/LstkAlert.h"
#include "Listernak/DeviceAccess/LstkDevice.h"
#include "Listernak/DeviceAccess/LstkFrame.h"
#include "Listernak/DeviceAccess/PasswordDialog.h"

namespace Lstk {

namespace {

constexpr int kMaxAttempts = 3;
constexpr std::int64_t kResultAuthError = 1013;

void ReplaceText(CFMutableStringRef string, const std::string& text) {
    CFStringDelete(string, CFRangeMake(0, CFStringGetLength(string)));
    CFStringAppendCString(string, text.c_str(), kCFStringEncodingUTF8);
}

// Asks for the passcode into the string; false when the user dismissed the dialog.
bool AskPasscode(CFMutableStringRef password) {
    const std::unique_ptr<PasswordDialog> dialog(
        PasswordDialog::Create(LocalizedText("IDS_PWD_ADMIN"), true));
    std::string entered;
    MacUtilities::CFMutableStringClass(password).GetString(entered, kCFStringEncodingUTF8, '?');
    const bool confirmed = dialog->RunModal(entered);
    if (confirmed) ReplaceText(password, entered);
    mfp::secureWipe(entered.data(), entered.size());
    return confirmed;
}

// One attempt: the password-lock entry read under the lock's security check with the passcode.
std::uint32_t Attempt(PAB::Accessor& accessor, std::uint32_t flags, CFStringRef password) {
    OperationProgress progress("IDS_DEV_STS_PASSWORD", flags, true);
    if (progress.Report(0)) return LSTKERR_CANCEL;
    const PAB::SecurityCheck check =
        (flags & kFlagAdministrator) != 0 ? PAB::kSecurityAdmin : PAB::kSecurityFax;
    PAB::Info::list list;
    try {
        accessor.GetPABDataEntry(PABIdleProc, progress.Dialog(), check, PasscodeOf(password),
                                 PAB::kPasswordLock, 1, 1, list);
    } catch (const MacUtilities::ErrorCodeException& e) {
        // Any other failure ends the call through the frame.
        if (e.GetErrorCode() != kResultAuthError) throw;
        return LSTKERR_PAB_AUTH;
    }
    progress.Report(100);
    return LSTKERR_NOERR;
}

}  // namespace

std::uint32_t CertifyPassword(PAB::Accessor& accessor, std::uint32_t flags,
                              CFMutableStringRef password) {
    if ((flags & kFlagCertify) == 0 || (flags & (kFlagUseGivenPasscode | kFlagAskPasscode)) == 0)
        return LSTKERR_NOERR;
    if ((flags & kFlagUseGivenPasscode) == 0) ReplaceText(password, std::string());
    const bool retry = (flags & kFlagAskPasscode) != 0 && (flags & kFlagRetryPasscode) != 0;
    for (int attempt = 1;; ++attempt) {
        if ((flags & kFlagAskPasscode) != 0 && !AskPasscode(password)) return LSTKERR_CANCEL;
        const std::uint32_t status = Attempt(accessor, flags, password);
        if (status != LSTKERR_PAB_AUTH || !retry || attempt >= kMaxAttempts) return status;
        RunAlert(LocalizedText("IDS_GBK_WRN_IGNORE_PASSWORD (part 1)").c_str(),
                 LocalizedText("IDS_GBK_WRN_IGNORE_PASSWORD (part 2)").c_str(), false);
    }
}

}  // namespace Lstk
