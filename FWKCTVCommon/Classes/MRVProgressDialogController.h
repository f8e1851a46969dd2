// The progress window of a device operation (layouts "Progress" and "ProgressIsIndeterminate"):
// caption, bar, percentage, estimated remaining time and Cancel. Window work runs on the main
// thread; the worker reads isShowing and isUserNeedCancel under the process-wide dialog lock.
// Cancel posts "ConnectDialogRequestCancel", which the network connections observe.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <mutex>
#include <string>

#include "platform/bundle/Bundle.h"
#include "platform/ui/controls/Matrix.h"
#include "platform/ui/window/WindowController.h"

class MRVProgressDialogController final : public platform::ui::WindowController {
public:
    // initWithCaption:andBundle:enableCancel:isIndeterminate: — the window is loaded at once.
    MRVProgressDialogController(std::string caption, platform::BundleInfo bundle, bool enableCancel,
                                bool isIndeterminate);

    bool isShowing() const;
    void setIsShowing(bool showing);
    bool userRequestCancel() const;
    void setUserRequestCancel(bool cancel);
    bool isIndeterminate() const { return isIndeterminate_; }
    void setIsIndeterminate(bool indeterminate) { isIndeterminate_ = indeterminate; }

    QLabel* myCaption() const { return myCaption_; }
    platform::ui::ProgressIndicator* myProgressIndicator() const;
    QLabel* myCurrentProcess() const { return myCurrentProcess_; }
    QLabel* myRemainTime() const { return myRemainTime_; }
    QPushButton* btnCancel() const { return btnCancel_; }

    void processExecute(float percent);
    bool isUserNeedCancel() const { return userRequestCancel(); }
    void closeDialogProgress();
    void myCancel();

protected:
    void windowDidLoad() override;

private:
    static double nowSeconds();

    bool isShowing_ = false;
    std::string showCaption_;
    std::string percentFormat_;
    std::string remainFormat_;
    double startTime_ = 0;
    platform::BundleInfo localizeBundle_;
    bool isEnableCancel_;
    bool isIndeterminate_;
    QLabel* myCaption_ = nullptr;
    platform::ui::ProgressIndicator* myProgressIndicator_ = nullptr;
    QLabel* myCurrentProcess_ = nullptr;
    QLabel* myRemainTime_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    bool userRequestCancel_ = false;
    mutable std::mutex indicatorLock_;
};
