/*
 * Shows real password and progress dialogs, each run modally on the calling thread. A worker
 * thread waits for the progress window, sends it percentages, polls for cancel and ends it;
 * updates and closing are passed to the main thread. progress_ is shared between the threads and
 * accessed under mutex_.
 */
#include "FWKCTVCommon/Controller/testing/MRVWindowedDelegate.h"

#include <chrono>
#include <thread>

#include "FWKCTVCommon/Classes/MRVDialogLock.h"
#include "FWKCTVCommon/Classes/MRVPasswordDialogController.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/window/Application.h"

std::string MRVWindowedDelegate::requestCertificatePassword_andBundle_digitsModeOn_outCancel(
    const std::string& prompt, const platform::BundleInfo& bundle, bool digitsModeOn,
    bool* outCancel) {
    MRVPasswordDialogController dialog(prompt, bundle, digitsModeOn);
    const long code =
        platform::ui::Application::sharedApplication().runModalForWindow(*dialog.window());
    *outCancel = code != 1;
    // The window closes first, but the controller lives until the return, so its text field can
    // still be read.
    dialog.window()->close();
    return *outCancel ? std::string() : dialog.passwordTextField()->stringValue();
}

void MRVWindowedDelegate::progressShowStart_andBundle_enableCancel_isIndeterminate(
    const std::string& caption, const platform::BundleInfo& bundle, bool enableCancel,
    bool isIndeterminate) {
    MRVProgressDialogController* shown;
    {
        // The dialog lock is taken before mutex_. Both are released before the modal run, as the
        // worker's calls need mutex_ while the window is up.
        std::lock_guard dialogLock(mrvDialogLock());
        std::lock_guard lock(mutex_);
        progress_ = std::make_unique<MRVProgressDialogController>(caption, bundle, enableCancel,
                                                                  isIndeterminate);
        shown = progress_.get();
    }
    platform::ui::Application::sharedApplication().runModalForWindow(*shown->window());
}

// The pointer stays owned by progress_ and is valid until the next start replaces it.
MRVProgressDialogController* MRVWindowedDelegate::progressWindow() {
    std::lock_guard lock(mutex_);
    return progress_ && progress_->isShowing() ? progress_.get() : nullptr;
}

// Polls without a timeout, so it must not run on the thread that is to show the window.
void MRVWindowedDelegate::waitTillProgressDialogShow() {
    while (progressWindow() == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void MRVWindowedDelegate::progressShowUpdateWithPercent(float percent) {
    platform::runloop::performOnMainThread(
        [this, percent] {
            // Looked up at the time of the update, so a percentage arriving after the window has
            // gone is dropped.
            if (auto* window = progressWindow()) window->processExecute(percent);
        },
        true);
}

bool MRVWindowedDelegate::progressShowIfHasReqCancel() {
    std::lock_guard lock(mutex_);
    return progress_ && progress_->isUserNeedCancel();
}

void MRVWindowedDelegate::progressShowEnd() {
    platform::runloop::performOnMainThread(
        [this] {
            std::lock_guard lock(mutex_);
            // The controller is kept after closing, so the cancel state can still be queried.
            if (progress_) progress_->closeDialogProgress();
        },
        true);
}
