/*
 * Shows the progress of an operation and passes the user's wish to cancel on to the worker.
 * Construction loads the window, and windowDidLoad sets up the widgets, notes the start time and
 * only then reports the window as shown. Each processExecute call raises the window and updates
 * bar, percentage and estimate until closeDialogProgress clears the indicator pointer and the
 * shown state. These two states have separate locks: the pointer its own mutex, the shown and
 * cancel flags the process-wide dialog lock. Cancelling sets its flag before posting the
 * notification.
 */
#include "FWKCTVCommon/Classes/MRVProgressDialogController.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

#include "FWKCTVCommon/Classes/MRVBundleTexts.h"
#include "FWKCTVCommon/Classes/MRVDialogLock.h"
#include "FWKCommunication/Connection/MRVConnectNotifications.h"
#include "platform/clock/Clock.h"
#include "platform/notification/NotificationCenter.h"
#include "platform/text/StringFormat.h"
#include "platform/ui/window/Application.h"

namespace {

// The outlet names are the contract with windowDidLoad. Both labels of the row and the caption
// start empty and get their text there.
void buildProgressLayout(platform::ui::Layout& layout) {
    auto window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    column->addWidget(layout.addOutlet("myCaption", new QLabel));
    column->addWidget(layout.addOutlet("myProgressIndicator", new platform::ui::ProgressIndicator));
    auto* row = new QHBoxLayout;
    row->addWidget(layout.addOutlet("myCurrentProcess", new QLabel));
    row->addStretch();
    row->addWidget(layout.addOutlet("myRemainTime", new QLabel));
    column->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(layout.addOutlet("btnCancel", new QPushButton("Cancel")));
    column->addLayout(buttons);
    window->setMinimumWidth(360);
    layout.setWindow(std::move(window));
}

// Both names must be registered before a window is built, as the constructor picks one of them by
// its isIndeterminate argument.
const bool kLayoutsRegistered = [] {
    // One builder: the indeterminate window differs only in how its bar is set up.
    platform::ui::registerLayout("Progress", buildProgressLayout);
    platform::ui::registerLayout("ProgressIsIndeterminate", buildProgressLayout);
    return true;
}();

}  // namespace

// The base class is initialized before the members, so the layout name is chosen from the
// parameter and not from isIndeterminate_.
MRVProgressDialogController::MRVProgressDialogController(std::string caption,
                                                         platform::BundleInfo bundle,
                                                         bool enableCancel, bool isIndeterminate)
    : WindowController(isIndeterminate ? "ProgressIsIndeterminate" : "Progress"),
      showCaption_(std::move(caption)),
      localizeBundle_(std::move(bundle)),
      isEnableCancel_(enableCancel),
      isIndeterminate_(isIndeterminate) {
    (void)kLayoutsRegistered;
    setUserRequestCancel(false);
    // Comes last, since loading runs windowDidLoad, which reads the caption, the bundle and both
    // flags.
    window();
}

// Dividing by 1000.0 keeps the fraction: 1000 seconds and 500 milliseconds give 1000.5.
double MRVProgressDialogController::nowSeconds() {
    const platform::WallTime now = platform::clock().now();
    return static_cast<double>(now.seconds) + now.milliseconds / 1000.0;
}

bool MRVProgressDialogController::isShowing() const {
    std::lock_guard lock(mrvDialogLock());
    return isShowing_;
}

// State and notification change under one lock, so a worker that tests the state and then waits
// with the lock held cannot miss the change in between.
void MRVProgressDialogController::setIsShowing(bool showing) {
    std::lock_guard lock(mrvDialogLock());
    isShowing_ = showing;
    mrvDialogStateChanged().notify_all();
}

bool MRVProgressDialogController::userRequestCancel() const {
    std::lock_guard lock(mrvDialogLock());
    return userRequestCancel_;
}

void MRVProgressDialogController::setUserRequestCancel(bool cancel) {
    std::lock_guard lock(mrvDialogLock());
    userRequestCancel_ = cancel;
}

// The mutex covers reading the pointer, not using the indicator; it is released on return.
platform::ui::ProgressIndicator* MRVProgressDialogController::myProgressIndicator() const {
    std::lock_guard lock(indicatorLock_);
    return myProgressIndicator_;
}

void MRVProgressDialogController::windowDidLoad() {
    QWidget* shown = window();
    shown->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Each load starts without a cancel request and with a new start time for the estimate.
    setUserRequestCancel(false);
    startTime_ = nowSeconds();
    myCaption_ = outlet<QLabel>("myCaption");
    myProgressIndicator_ = outlet<platform::ui::ProgressIndicator>("myProgressIndicator");
    myCurrentProcess_ = outlet<QLabel>("myCurrentProcess");
    myRemainTime_ = outlet<QLabel>("myRemainTime");
    btnCancel_ = outlet<QPushButton>("btnCancel");
    shown->setWindowTitle(
        QString::fromStdString(mrvTextOrEmpty(localizeBundle_, "IDD_PROGRESS_CAPTION")));
    btnCancel_->setText(QString::fromStdString(mrvTextOrEmpty(localizeBundle_, "IDCANCEL")));
    btnCancel_->setEnabled(isEnableCancel_);
    QObject::connect(btnCancel_, &QPushButton::clicked, [this] { myCancel(); });
    myCaption_->setText(QString::fromStdString(showCaption_));
    // The determinate bar runs from 0 to 100, so processExecute can pass its percentage on
    // unchanged.
    if (isIndeterminate_) {
        myProgressIndicator_->setIndeterminate(true);
        myProgressIndicator_->startAnimation();
    } else {
        myProgressIndicator_->setMinValue(0);
        myProgressIndicator_->setMaxValue(100);
    }
    // The two formats are fetched once here and reused for each update.
    percentFormat_ = mrvTextOrEmpty(localizeBundle_, "IDS_DEV_STS_PERCENT");
    remainFormat_ = mrvTextOrEmpty(localizeBundle_, "IDS_DEV_STS_TIME");
    myCurrentProcess_->setText(
        QString::fromStdString(platform::text::formatString(percentFormat_, {0})));
    myRemainTime_->setText(
        QString::fromStdString(platform::text::formatString(remainFormat_, {0})));
    // Announced only after the widgets and texts are ready, because this wakes workers that wait
    // for the window and may report progress straight away.
    setIsShowing(true);
    shown->raise();
}

// Takes a percentage from 0 to 100. A negative value, or any value in an indeterminate window,
// only brings the window to the front.
void MRVProgressDialogController::processExecute(float percent) {
    platform::ui::ProgressIndicator* indicator = myProgressIndicator();
    // Once the window is closed the pointer is null and the shown state false, so late reports
    // from a worker are dropped.
    if (indicator == nullptr || !isShowing()) return;
    window()->raise();
    if (isIndeterminate_ || percent < 0) return;
    indicator->setIndeterminate(false);
    indicator->setDoubleValue(percent);
    // The label drops the fraction, so 5.9 reads as 5, while the bar gets the exact value.
    myCurrentProcess_->setText(QString::fromStdString(
        platform::text::formatString(percentFormat_, {static_cast<int>(percent)})));
    const double elapsed = nowSeconds() - startTime_;
    // Early estimates jump about, so below 10% one second must have passed. Requiring percent > 0
    // also keeps the division below from dividing by zero.
    if (percent >= 10 || (percent > 0 && elapsed >= 1.0)) {
        // Assumes the rest goes at the average speed so far: 2 seconds for 5% give 2 * 95 / 5 =
        // 38. Rounding up keeps a started second from showing as 0.
        const auto remaining =
            static_cast<long long>(std::ceil(elapsed * (100 - percent) / percent));
        myRemainTime_->setText(
            QString::fromStdString(platform::text::formatString(remainFormat_, {remaining})));
    }
}

void MRVProgressDialogController::myCancel() {
    startTime_ = 0;
    // Disabled at once, so a second click cannot post the notification again.
    btnCancel_->setEnabled(false);
    myCaption_->setText(
        QString::fromStdString(mrvTextOrEmpty(localizeBundle_, "IDS_DEV_STS_CANCEL")));
    // Set before the post: a connection it wakes fails its request at once, and the worker
    // then asks whether the user cancelled.
    setUserRequestCancel(true);
    platform::notification::NotificationCenter::defaultCenter().post(
        std::string(kConnectDialogRequestCancel));
}

void MRVProgressDialogController::closeDialogProgress() {
    {
        // This scope frees the indicator mutex before the dialog lock is taken; the two are not
        // held together here, which leaves no lock order to get wrong.
        std::lock_guard lock(indicatorLock_);
        myProgressIndicator_ = nullptr;
    }
    // Held while the window is hidden and closed. The lock is recursive, so handlers run by those
    // calls on this thread can still ask isShowing().
    std::lock_guard lock(mrvDialogLock());
    isShowing_ = false;
    // Checked first because window() would load a window that is not there yet.
    if (QWidget* shown = isWindowLoaded() ? window() : nullptr) {
        shown->hide();
        // Ends the modal run, if the window was run modally, so that its caller gets control back.
        platform::ui::Application::sharedApplication().abortModal();
        shown->close();
    }
}
