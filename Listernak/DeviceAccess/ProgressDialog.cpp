/*
 * Runs the progress session on top of the window operations that a subclass supplies. BeginModal
 * stamps the start, the caller then polls IsCanceled with the percent done, and EndModal closes
 * the session. beginTime_ ties them together: 0 means not running, so early polls and repeated
 * ends do nothing.
 */
#include "Listernak/DeviceAccess/ProgressDialog.h"

#include <cmath>

#include "Listernak/DeviceAccess/LstkAlert.h"
#include "platform/clock/Clock.h"

namespace Lstk {

ProgressDialogImpl::ProgressDialogImpl(std::string caption)
    : caption_(std::move(caption)),
      cancelCaption_(LocalizedText("IDS_DEV_STS_CANCEL")),
      windowTitle_(LocalizedText("IDD_PROGRESS_CAPTION")),
      buttonTitle_(LocalizedText("IDCANCEL")),
      percentFormat_(LocalizedText("IDS_DEV_STS_PERCENT")),
      remainingFormat_(LocalizedText("IDS_DEV_STS_TIME")) {}

double ProgressDialogImpl::Now() {
    const platform::WallTime now = platform::clock().now();
    return static_cast<double>(now.seconds) + now.milliseconds / 1000.0;
}

void ProgressDialogImpl::BeginModal(bool enableCancel) {
    beginTime_ = Now();
    // Clears the cancel time of an earlier session, which would otherwise still count as pressed.
    _SetWhenCanceled(0);
    _BeginModal(enableCancel);
}

bool ProgressDialogImpl::IsCanceled(int percent) {
    if (beginTime_ == 0) return false;
    if (percent >= 0) {
        _SetProgressIndicator(percent);
        _SetProgressText(FillInteger(percentFormat_, percent));
        const double elapsed = Now() - beginTime_;
        if (percent > 0 && (elapsed >= 1 || percent >= 10)) {
            // At 5 percent after 10 seconds this gives 95 * 10 / 5 = 190 seconds. The percent > 0
            // test above keeps the division defined.
            const double remaining = std::ceil((100 - percent) * elapsed / percent);
            _SetRemainText(FillInteger(remainingFormat_, static_cast<std::int32_t>(remaining)));
        }
    }
    return _IsCanceled();
}

double ProgressDialogImpl::TimeIntervalSinceCanceled() {
    const double when = _WhenCanceled();
    return when == 0 ? 0 : Now() - when;
}

void ProgressDialogImpl::EndModal() {
    if (beginTime_ == 0) return;
    _EndModal();
    beginTime_ = 0;
}

}  // namespace Lstk
