// The progress window on the window layer.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "Listernak/DeviceAccess/ProgressDialog.h"
#include "platform/ui/window/Application.h"

namespace {

using platform::ui::Application;

// Holds the widgets and the modal session. A click on Cancel is handled during an event pass of
// runModal: abortModal changes the caption, notes the time and aborts the session, and the caller
// learns of it from runModal's result.
class ComKorvalenNdScanTessalinerk730tqListernakProgressDialogControl {
public:
    ComKorvalenNdScanTessalinerk730tqListernakProgressDialogControl() {
        auto* layout = new QVBoxLayout(&window_);
        for (QWidget* part : std::initializer_list<QWidget*>{
                 captionField_, progressIndicator_, percentField_, remainField_, cancelButton_}) {
            layout->addWidget(part);
        }
        // With this range the percent goes to the bar unscaled.
        progressIndicator_->setRange(0, 100);
        cancelButton_->setObjectName("cancel");
        QObject::connect(cancelButton_, &QPushButton::clicked, [this] { abortModal(); });
    }

    // Resets the bar and both text fields, so nothing of an earlier session shows, and then opens
    // the session. The cancel caption is kept as a pointer, unlike the other texts, so that string
    // must outlive the session.
    void beginModal(const std::string& caption, const std::string* captionInCancel,
                    const std::string& windowTitle, const std::string& buttonTitle,
                    bool enableCancel) {
        window_.setWindowTitle(QString::fromStdString(windowTitle));
        captionField_->setText(QString::fromStdString(caption));
        cancelCaption_ = captionInCancel;
        progressIndicator_->setValue(0);
        percentField_->clear();
        remainField_->clear();
        cancelButton_->setText(QString::fromStdString(buttonTitle));
        cancelButton_->setEnabled(enableCancel);
        session_ = Application::sharedApplication().beginModalSessionForWindow(window_);
    }
    bool runModal() { return Application::sharedApplication().runModalSession(session_); }
    void endModal() {
        Application::sharedApplication().endModalSession(session_);
        session_ = nullptr;
        window_.close();
    }
    // Needs the clock from setClock and the caption from beginModal to be in place, as it uses
    // both pointers unchecked. The window stays open with the cancel caption until endModal closes
    // it.
    void abortModal() {
        captionField_->setText(QString::fromStdString(*cancelCaption_));
        whenCanceled_ = now_();
        Application::sharedApplication().abortModal();
    }
    void setProgressIndicator(int percent) { progressIndicator_->setValue(percent); }
    void setProgressText(const std::string& text) {
        percentField_->setText(QString::fromStdString(text));
    }
    void setRemainText(const std::string& text) {
        remainField_->setText(QString::fromStdString(text));
    }
    double whenCanceled() const { return whenCanceled_; }
    void setWhenCanceled(double when) { whenCanceled_ = when; }
    void setClock(double (*now)()) { now_ = now; }

private:
    QWidget window_;
    QLabel* captionField_ = new QLabel(&window_);
    QProgressBar* progressIndicator_ = new QProgressBar(&window_);
    QLabel* percentField_ = new QLabel(&window_);
    QLabel* remainField_ = new QLabel(&window_);
    QPushButton* cancelButton_ = new QPushButton(&window_);
    const std::string* cancelCaption_ = nullptr;
    // 0 stands for not canceled; BeginModal puts it back to 0 through _SetWhenCanceled.
    double whenCanceled_ = 0;
    double (*now_)() = nullptr;
    Application::ModalSession* session_ = nullptr;
};

// Connects the shared dialog logic to the Qt control. It passes the address of its own
// cancelCaption_, which lives as long as the control needs it.
class QtProgressDialogImpl final : public Lstk::ProgressDialogImpl {
public:
    explicit QtProgressDialogImpl(std::string caption) : ProgressDialogImpl(std::move(caption)) {
        // The application object has to exist before the control creates its widgets.
        Application::sharedApplication();
        control_ =
            std::make_unique<ComKorvalenNdScanTessalinerk730tqListernakProgressDialogControl>();
        // The cancel time comes from the same clock that TimeIntervalSinceCanceled reads later, so
        // their difference is a true interval, under a test clock too.
        control_->setClock(&Now);
    }
    // Ends a session that is still running. This must happen here, not in the base destructor:
    // EndModal calls the virtual _EndModal, which needs this class and its control still alive.
    // Without a running session it returns at once.
    ~QtProgressDialogImpl() override { EndModal(); }

private:
    void _BeginModal(bool enableCancel) override {
        control_->beginModal(caption_, &cancelCaption_, windowTitle_, buttonTitle_, enableCancel);
    }
    void _EndModal() override { control_->endModal(); }
    // runModal tells whether the session goes on, so the answer is inverted.
    bool _IsCanceled() override { return !control_->runModal(); }
    double _WhenCanceled() override { return control_->whenCanceled(); }
    void _SetWhenCanceled(double when) override { control_->setWhenCanceled(when); }
    void _SetProgressIndicator(int percent) override { control_->setProgressIndicator(percent); }
    void _SetProgressText(const std::string& text) override { control_->setProgressText(text); }
    void _SetRemainText(const std::string& text) override { control_->setRemainText(text); }

    std::unique_ptr<ComKorvalenNdScanTessalinerk730tqListernakProgressDialogControl> control_;
};

}  // namespace

namespace Lstk {

namespace {
// Null selects the real window in Create.
ProgressDialog::Factory gFactoryForTesting = nullptr;
}  // namespace

ProgressDialog* ProgressDialog::Create(const std::string& caption) {
    if (gFactoryForTesting != nullptr) return gFactoryForTesting(caption);
    return new QtProgressDialogImpl(caption);
}

void ProgressDialog::SetFactoryForTesting(Factory factory) { gFactoryForTesting = factory; }

}  // namespace Lstk
