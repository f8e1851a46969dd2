// The progress window of the device operations: percent, remaining time and a Cancel button,
// application-modal while it runs and driven by its caller's polling.
#pragma once

#include <memory>
#include <string>

namespace Lstk {

class ProgressDialog {
public:
    virtual ~ProgressDialog() = default;
    virtual void BeginModal(bool enableCancel) = 0;
    // One event pass; true once Cancel ended the session.
    virtual bool IsCanceled() = 0;
    // Shows the percent (and, once it means something, the remaining time) when it is 0 or
    // more, then as IsCanceled().
    virtual bool IsCanceled(int percent) = 0;
    // Seconds since Cancel was pressed; 0 when it was not.
    virtual double TimeIntervalSinceCanceled() = 0;
    virtual void EndModal() = 0;

    // The window of this process's user interface; the caller deletes it.
    static ProgressDialog* Create(const std::string& caption);
    // Tests make their own windows; null restores the real one.
    using Factory = ProgressDialog* (*)(const std::string& caption);
    static void SetFactoryForTesting(Factory factory);
};

// The operations written once over the platform's window.
class ProgressDialogImpl : public ProgressDialog {
public:
    explicit ProgressDialogImpl(std::string caption);

    void BeginModal(bool enableCancel) override;
    bool IsCanceled() override { return IsCanceled(-1); }
    bool IsCanceled(int percent) override;
    double TimeIntervalSinceCanceled() override;
    void EndModal() override;

protected:
    virtual void _BeginModal(bool enableCancel) = 0;
    virtual void _EndModal() = 0;
    virtual bool _IsCanceled() = 0;
    virtual double _WhenCanceled() = 0;
    virtual void _SetWhenCanceled(double when) = 0;
    virtual void _SetProgressIndicator(int percent) = 0;
    virtual void _SetProgressText(const std::string& text) = 0;
    virtual void _SetRemainText(const std::string& text) = 0;

    // The absolute time in seconds, from the process clock.
    static double Now();

    const std::string caption_;
    const std::string cancelCaption_;
    const std::string windowTitle_;
    const std::string buttonTitle_;
    const std::string percentFormat_;
    const std::string remainingFormat_;
    double beginTime_ = 0;
};

}  // namespace Lstk
