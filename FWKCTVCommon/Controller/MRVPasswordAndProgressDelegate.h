// What a device operation of the address-book facade asks of its caller: a password prompt and
// a progress window. Which thread calls what is part of the contract:
// - requestCertificatePassword_andBundle_digitsModeOn_outCancel and
//   progressShowStart_andBundle_enableCancel_isIndeterminate: the facade's caller (the main
//   thread). progressShowStart runs the window application-modally and returns only once
//   progressShowEnd has ended it.
// - waitTillProgressDialogShow, progressShowUpdateWithPercent, progressShowIfHasReqCancel and
//   progressShowEnd: the operation's worker. The update and the end are performed on the main
//   thread before they return; the wait and the cancel poll read the window's state under the
//   process-wide dialog lock.
#pragma once

#include <string>

#include "platform/bundle/Bundle.h"

class MRVPasswordAndProgressDelegate {
public:
    virtual ~MRVPasswordAndProgressDelegate() = default;

    // The typed text; *outCancel becomes true when the user cancelled.
    virtual std::string requestCertificatePassword_andBundle_digitsModeOn_outCancel(
        const std::string& prompt, const platform::BundleInfo& bundle, bool digitsModeOn,
        bool* outCancel) = 0;
    virtual void progressShowStart_andBundle_enableCancel_isIndeterminate(
        const std::string& caption, const platform::BundleInfo& bundle, bool enableCancel,
        bool isIndeterminate) = 0;
    virtual void waitTillProgressDialogShow() = 0;
    virtual void progressShowUpdateWithPercent(float percent) = 0;
    virtual bool progressShowIfHasReqCancel() = 0;
    virtual void progressShowEnd() = 0;
};
