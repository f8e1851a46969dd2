// A delegate of the facade that shows the library's real windows, as the editor's document
// does: the passcode dialog and the progress window run application-modally on the main
// thread; the worker's calls are performed there and wait for it.
#pragma once

#include <memory>
#include <mutex>

#include "FWKCTVCommon/Classes/MRVProgressDialogController.h"
#include "FWKCTVCommon/Controller/MRVPasswordAndProgressDelegate.h"

class MRVWindowedDelegate final : public MRVPasswordAndProgressDelegate {
public:
    std::string requestCertificatePassword_andBundle_digitsModeOn_outCancel(
        const std::string& prompt, const platform::BundleInfo& bundle, bool digitsModeOn,
        bool* outCancel) override;
    void progressShowStart_andBundle_enableCancel_isIndeterminate(
        const std::string& caption, const platform::BundleInfo& bundle, bool enableCancel,
        bool isIndeterminate) override;
    void waitTillProgressDialogShow() override;
    void progressShowUpdateWithPercent(float percent) override;
    bool progressShowIfHasReqCancel() override;
    void progressShowEnd() override;

    // The window of the run in progress, once it shows; none before and after.
    MRVProgressDialogController* progressWindow();

private:
    std::mutex mutex_;
    std::unique_ptr<MRVProgressDialogController> progress_;
};
