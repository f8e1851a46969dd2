/*
 * Swaps the progress dialog factory for one whose dialogs write into a single file-wide record,
 * which outlives each dialog so that a test can read it afterwards. Creating a RecordingProgress
 * clears the record, so cancel settings must be made after that.
 */
#include "Listernak/DeviceAccess/testing/RecordingProgress.h"

namespace lstktest {

namespace {

ProgressRecord gRecord;

class RecordingDialog final : public Lstk::ProgressDialogImpl {
public:
    explicit RecordingDialog(const std::string& caption) : ProgressDialogImpl(caption) {
        gRecord.captions.push_back(caption);
    }

private:
    void _BeginModal(bool enableCancel) override {
        ++gRecord.opened;
        gRecord.cancelEnabled.push_back(enableCancel);
        canceled_ = false;
    }
    void _EndModal() override { ++gRecord.closed; }
    bool _IsCanceled() override {
        // A percent report excuses the one poll that follows it. With cancelOnFirstPoll set, a
        // report of 40 and then two polls gives false, then true.
        if (!pendingPercent_ && gRecord.cancelOnFirstPoll && !canceled_) Press();
        pendingPercent_ = false;
        return canceled_;
    }
    double _WhenCanceled() override { return when_; }
    void _SetWhenCanceled(double when) override { when_ = when; }
    void _SetProgressIndicator(int percent) override {
        gRecord.percents.push_back(percent);
        pendingPercent_ = true;
        // An unset cancelAtPercent equals no percent, so nothing is pressed by default.
        if (gRecord.cancelAtPercent == percent) Press();
    }
    void _SetProgressText(const std::string&) override {}
    void _SetRemainText(const std::string&) override {}

    void Press() {
        canceled_ = true;
        when_ = Now();
    }

    bool canceled_ = false;
    bool pendingPercent_ = false;
    double when_ = 0;
};

Lstk::ProgressDialog* MakeDialog(const std::string& caption) {
    return new RecordingDialog(caption);
}

}  // namespace

RecordingProgress::RecordingProgress() {
    gRecord = ProgressRecord();
    Lstk::ProgressDialog::SetFactoryForTesting(MakeDialog);
}

RecordingProgress::~RecordingProgress() { Lstk::ProgressDialog::SetFactoryForTesting(nullptr); }

ProgressRecord& RecordingProgress::Record() { return gRecord; }

}  // namespace lstktest
