/*
 * Runs the progress window of a scan-to-PC job from loading to closing. Loading the layout
 * connects the button and the device notice, resets the state and starts the worker, so asking for
 * the window is what starts the job. The job's end and the Cancel button both go through
 * btnCancel(), which closes the dialog at once or first shows an error sheet whose end closes it.
 * Callbacks hold a weak token and do nothing once the controller is gone. The alert and the
 * device-closed flag are shared between threads under mainBundleLock().
 */
#include "Vantriel/ScanToPC/MRVScanToPCWindowController.h"

#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "Logger/Logger.h"
#include "Vantriel/ScanToPC/MRVScanToPCStrings.h"
#include "platform/notification/NotificationCenter.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/window/Application.h"
#include "platform/ui/window/Layout.h"
#include "platform/ui/window/WindowController.h"
#include "ui_ScanToPC.h"

using platform::notification::NotificationCenter;
using platform::ui::Application;

namespace {

const std::string kDeviceClosed = "deviceClosed";
// The bar counts in thousandths of the page.
constexpr int kBarSteps = 1000;

// Above ordinary windows, at the level of the main menu.
void putAtMenuLevel(QWidget& window) {
    // Changing a window flag makes Qt hide the window, hence the show() below when it was visible.
    // Leaving early when the flag is already set spares later calls that hiding and showing.
    if (window.windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return;
    const bool shown = window.isVisible();
    window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (shown) window.show();
}

// Callbacks hold the job controller's token; every controller they reach is a window one.
MRVScanToPCWindowController& windowControllerOf(MRVScanToPCController& controller) {
    // The cast is unchecked, so only tokens taken from a window controller may come here.
    return static_cast<MRVScanToPCWindowController&>(controller);
}

}  // namespace

// The platform window controller of the layout; its load is the controller's.
class MRVScanToPCWindowController::Window final : public platform::ui::WindowController {
public:
    Window(MRVScanToPCWindowController& owner, std::string layoutName)
        : WindowController(std::move(layoutName)), owner_(owner) {}

protected:
    // The order matters: awakeFromNib() resets the job state and connects the notice,
    // windowDidLoad() starts the worker. The other way round the reset would hit a running job.
    void windowDidLoad() override {
        owner_.awakeFromNib();
        owner_.windowDidLoad();
    }

private:
    MRVScanToPCWindowController& owner_;
};

void MRVScanToPCWindowController::installFactory() {
    // Keeps a repeated call from registering the layout twice; the factory is simply set again.
    if (!platform::ui::hasLayout("ScanToPC"))
        platform::ui::registerDesignerLayout<Ui::ScanToPC>("ScanToPC");
    setFactory([](const std::string& windowNibName) -> std::unique_ptr<MRVScanToPCController> {
        return std::make_unique<MRVScanToPCWindowController>(windowNibName);
    });
}

// Makes the window object without loading its layout, so no job runs until window() is called.
MRVScanToPCWindowController::MRVScanToPCWindowController(std::string windowNibName)
    : window_(std::make_unique<Window>(*this, std::move(windowNibName))) {}

MRVScanToPCWindowController::~MRVScanToPCWindowController() {
    // The notice, the button and the sheet's completion reach this controller only while it
    // stands: the window and its sheet may go while it goes.
    dropPendingWork();
    NotificationCenter::defaultCenter().removeObserver(this);
    {
        std::lock_guard lock(mainBundleLock());
        currentAlert_.reset();
    }
    requestCancelScanThread();
    // The window (and a sheet on it) goes now, while the job part still stands; the job part
    // then deletes the temporary files.
    window_.reset();
}

QWidget* MRVScanToPCWindowController::windowWidget() const {
    // Asking window_ for its window would load the layout and so start a job; this getter gives
    // null instead, and its callers treat that as nothing to do.
    return window_->isWindowLoaded() ? window_->window() : nullptr;
}

bool MRVScanToPCWindowController::window() {
    if (window_->isWindowLoaded()) return true;
    // The module has no application of its own until its first window: made here, on the
    // main thread, offscreen without a display.
    Application::sharedApplication();
    return window_->window() != nullptr;
}

void MRVScanToPCWindowController::awakeFromNib() {
    {
        std::lock_guard lock(mainBundleLock());
        currentAlert_.reset();
        bDeviceClosed_ = false;
    }
    // Both callbacks capture this token instead of the controller, so neither keeps it alive nor
    // reaches it after its end.
    const auto self = aliveToken();
    NotificationCenter::defaultCenter().addObserver(this, kDeviceClosed, [self](const auto&) {
        if (auto alive = self.lock()) windowControllerOf(**alive).deviceClosed();
    });
    QWidget& window = *window_->window();
    progressIndicator_ = window_->outlet<QProgressBar>("progressIndicator");
    progressCancelButton_ = window_->outlet<QPushButton>("progressCancelButton");
    window.setWindowTitle(QString::fromStdString(
        scanToPCLocalizedString("UpperAppName.ProgressTitle", "Quillmere", "UI")));
    // A layout without the button or the bar is accepted: the job then runs without that control.
    if (progressCancelButton_) {
        progressCancelButton_->setText(
            QString::fromStdString(scanToPCLocalizedString("Cancel.ButtonTitle", "Cancel", "UI")));
        QObject::connect(progressCancelButton_, &QPushButton::clicked, progressCancelButton_,
                         [self] {
                             if (auto alive = self.lock())
                                 windowControllerOf(**alive).btnCancel(true);
                         });
        progressCancelButton_->setEnabled(true);
        progressCancelButton_->update();
    }
    if (progressIndicator_) {
        progressIndicator_->setRange(0, kBarSteps);
        progressIndicator_->setValue(0);
    }
    bDidCancelDialog_ = false;
    resetJobState();
}

void MRVScanToPCWindowController::windowDidLoad() {
    setProcessBusy(true);
    // Must come before startWorker(), or a cancel request left from before would still stand for
    // the new job.
    setUserRequestCancel(false);
    QWidget& window = *window_->window();
    putAtMenuLevel(window);
    window.activateWindow();
    startWorker();
}

void MRVScanToPCWindowController::runModalForWindow() {
    if (QWidget* window = windowWidget())
        Application::sharedApplication().runModalForWindow(*window);
}

void MRVScanToPCWindowController::closeWindow() {
    if (QWidget* window = windowWidget(); window && window->isVisible()) window_->close();
}

// 0.5 sets the bar to 500, and anything above 1 stops at 1000. Values within 0.01 of -1 mean busy;
// other negative ones, such as -0.5, leave the bar as it is.
void MRVScanToPCWindowController::threadInform_Progress(double value) {
    if (!progressIndicator_) return;
    if (value >= 0) {
        // A maximum of 0 is left by the busy state; the range has to return before a value can
        // show.
        if (progressIndicator_->maximum() == 0) progressIndicator_->setRange(0, kBarSteps);
        progressIndicator_->setValue(
            static_cast<int>(std::lround(std::min(value, 1.0) * kBarSteps)));
    } else if (std::abs(value + 1) <= 0.01) {
        progressIndicator_->setRange(0, 0);  // indeterminate while the pages are merged
    }
}

void MRVScanToPCWindowController::btnCancel(bool fromCancelButton) {
    // The first call wins. A second click, or the job's end arriving after a click, must not open
    // a sheet or close the dialog again.
    if (bDidCancelDialog_) return;
    bDidCancelDialog_ = true;
    requestCancelScanThread();
    std::shared_ptr<platform::ui::Alert> alert;
    // The Cancel button skips the alert even when an error code is set. A code without a message
    // gives null, so 1039 closes the dialog at once while 1027 opens a sheet.
    if (scanToPcErrorCode() != 0 && !fromCancelButton)
        alert = ShowErrorCodeMessage(scanToPcErrorCode());
    {
        // The lock spans both the test of the flag and the storing of the alert. A device notice
        // therefore either comes first and prevents the sheet, or comes later and finds
        // currentAlert_ set.
        std::lock_guard lock(mainBundleLock());
        if (alert && bDeviceClosed_) {
            MRV_LOG_ERROR("ScanToPC: bDeviceClosed == true; do not show error alert -> quit now");
        } else if (alert) {
            currentAlert_ = alert;
            alert->beginSheetModalForWindow(*window_->window(), [self = aliveToken()](auto code) {
                if (auto alive = self.lock()) windowControllerOf(**alive).alertDidEnd(code);
            });
            // The dialog stays open under the sheet; alertDidEnd() closes it later.
            return;
        }
    }
    stopDialogModal(fromCancelButton);
}

void MRVScanToPCWindowController::alertDidEnd(platform::ui::ModalResponse) {
    {
        std::lock_guard lock(mainBundleLock());
        currentAlert_.reset();
    }
    stopDialogModal(false);
}

void MRVScanToPCWindowController::stopDialogModal(bool fromCancelButton) {
    QWidget* window = windowWidget();
    if (window) putAtMenuLevel(*window);
    auto& app = Application::sharedApplication();
    // Only the Cancel button ends the modal run with a code, 0; the job's own end and the end of a
    // sheet abort it.
    if (fromCancelButton)
        app.stopModalWithCode(0);
    else
        app.abortModal();
    if (window) {
        window->lower();
        window_->close();
    }
}

void MRVScanToPCWindowController::deviceClosed() {
    bool endSheetNow = false;
    {
        std::lock_guard lock(mainBundleLock());
        MRV_LOG_DEBUG("ScanToPC: deviceClosed is called. device will closed shortly");
        bDeviceClosed_ = true;
        // Widgets belong to the main thread, so the sheet is taken down from here only when the
        // notice arrives there. The choice is made under the lock, the deletion after its release.
        endSheetNow = currentAlert_ && platform::runloop::RunLoop::isMainThread();
    }
    if (endSheetNow) endSheet();
}

// The sheet's box is a child of the window; taking it away ends the sheet, whose completion
// closes the window.
void MRVScanToPCWindowController::endSheet() {
    QWidget* window = windowWidget();
    if (!window) return;
    // Qt returns a separate list, so deleting a box, which changes the window's children, does not
    // disturb the loop.
    const auto boxes = window->findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly);
    for (QMessageBox* box : boxes) delete box;
}

bool MRVScanToPCWindowController::bDeviceClosed() const {
    std::lock_guard lock(mainBundleLock());
    return bDeviceClosed_;
}

bool MRVScanToPCWindowController::hasAlertOnShow() const {
    std::lock_guard lock(mainBundleLock());
    return currentAlert_ != nullptr;
}
