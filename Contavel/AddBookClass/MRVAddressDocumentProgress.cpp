// The document as the facade's password and progress delegate. The progress window runs
// application-modally on the main thread while the operation's worker waits for it to show,
// updates it and ends it from its own thread.
#include "Contavel/AddBookClass/MRVAddressDocument.h"
#include "FWKCTVCommon/Classes/MRVDialogLock.h"
#include "FWKCTVCommon/Classes/MRVPasswordDialogController.h"
#include "FWKCTVCommon/Classes/MRVProgressDialogController.h"
#include "Logger/Logger.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/window/Application.h"

std::string MRVAddressDocument::requestCertificatePassword_andBundle_digitsModeOn_outCancel(
    const std::string& prompt, const platform::BundleInfo& bundle, bool digitsModeOn,
    bool* outCancel) {
    if (bundle.path.empty() || outCancel == nullptr) {
        MRV_LOG_ERROR("input param invalid");
        return std::string();
    }
    MRVPasswordDialogController dialog(prompt, bundle, digitsModeOn);
    QWidget* window = dialog.window();
    if (window == nullptr) {
        *outCancel = true;
        return std::string();
    }
    const auto code = platform::ui::Application::sharedApplication().runModalForWindow(*window);
    *outCancel = code != platform::ui::ModalResponseOK;
    window->close();
    auto* field = dialog.passwordTextField();
    return field != nullptr ? field->stringValue() : std::string();
}

void MRVAddressDocument::progressShowStart_andBundle_enableCancel_isIndeterminate(
    const std::string& caption, const platform::BundleInfo& bundle, bool enableCancel,
    bool isIndeterminate) {
    std::shared_ptr<MRVProgressDialogController> dialog;
    QWidget* window = nullptr;
    {
        std::lock_guard lock(mrvDialogLock());
        if (!bundle.path.empty()) {
            processDialog_ = std::make_shared<MRVProgressDialogController>(
                caption, bundle, enableCancel, isIndeterminate);
            window = processDialog_->window();
            if (window == nullptr) processDialog_.reset();
            dialog = processDialog_;  // kept for the run: the end drops the shared one
        }
        // Without a window the worker must not wait for one, nor hand its end to this
        // thread, which then waits for the worker.
        if (window == nullptr) {
            MRV_LOG_ERROR("input param invalid");
            progressStartFailed_ = true;
            mrvDialogStateChanged().notify_all();
            return;
        }
    }
    platform::ui::Application::sharedApplication().runModalForWindow(*window);
    window->hide();
}

void MRVAddressDocument::waitTillProgressDialogShow() {
    std::unique_lock lock(mrvDialogLock());
    mrvDialogStateChanged().wait(lock, [this] {
        return progressStartFailed_ || (processDialog_ && processDialog_->isShowing());
    });
}

void MRVAddressDocument::progressShowUpdateWithPercent(float percent) {
    {
        std::lock_guard lock(mrvDialogLock());
        if (!processDialog_) return;
    }
    platform::runloop::performOnMainThread(
        [this, percent] {
            std::lock_guard lock(mrvDialogLock());
            if (processDialog_) processDialog_->processExecute(percent);
        },
        true);
}

bool MRVAddressDocument::progressShowIfHasReqCancel() {
    std::lock_guard lock(mrvDialogLock());
    return processDialog_ && processDialog_->isUserNeedCancel();
}

void MRVAddressDocument::progressShowEnd() {
    bool hasWindow = false;
    {
        std::lock_guard lock(mrvDialogLock());
        hasWindow = processDialog_ != nullptr;
        progressStartFailed_ = false;
    }
    // A newer platform: the window layer refreshes the tree itself, so no deviceDidChange.
    if (!hasWindow) return;
    platform::runloop::performOnMainThread(
        [this] {
            std::lock_guard lock(mrvDialogLock());
            if (processDialog_) processDialog_->closeDialogProgress();
            processDialog_.reset();
        },
        true);
}
