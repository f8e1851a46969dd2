// The scan-to-PC window: the job controller with its progress window from the "ScanToPC"
// layout. Loading the window starts the job; its progress and end come back on the main thread;
// an error ends in one alert sheet; the device's closing is noticed. Kept apart from the job so
// that the job and its tests need no window layer; the module's core installs its factory.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Vantriel/ScanToPC/MRVScanToPCController.h"
#include "platform/ui/window/Alert.h"
#include "platform/ui/window/ModalResponse.h"

class QProgressBar;
class QPushButton;
class QWidget;

class MRVScanToPCWindowController final : public MRVScanToPCController {
public:
    explicit MRVScanToPCWindowController(std::string windowNibName = "ScanToPC");
    // Stops observing, drops the alert, cancels and waits for the worker.
    ~MRVScanToPCWindowController() override;

    // Registers the "ScanToPC" layout and makes this class the process's controller factory.
    static void installFactory();

    // --- window ---
    bool window() override;
    void runModalForWindow() override;
    void closeWindow() override;
    void btnCancel(bool fromCancelButton) override;
    void threadInform_Progress(double value) override;
    // The sheet's end (also its completion): the dialog closes.
    void alertDidEnd(platform::ui::ModalResponse returnCode);
    // Stops (from the Cancel button) or aborts the modal run and closes the window.
    void stopDialogModal(bool fromCancelButton);
    // The "deviceClosed" notice, from any thread: no alert any more; a sheet on show ends.
    void deviceClosed();

    // The alert for a job's result code; none for codes without a message.
    static std::unique_ptr<platform::ui::Alert> ShowErrorCodeMessage(std::int32_t resultCode);

    QWidget* windowWidget() const;
    QProgressBar* progressIndicator() const { return progressIndicator_; }
    QPushButton* progressCancelButton() const { return progressCancelButton_; }
    bool bDeviceClosed() const;
    bool hasAlertOnShow() const;

private:
    class Window;
    void awakeFromNib();
    void windowDidLoad();
    void endSheet();

    std::unique_ptr<Window> window_;
    QProgressBar* progressIndicator_ = nullptr;
    QPushButton* progressCancelButton_ = nullptr;
    bool bDidCancelDialog_ = false;
    // Both under the main bundle lock (mainBundleLock).
    std::shared_ptr<platform::ui::Alert> currentAlert_;
    bool bDeviceClosed_ = false;
};

// The process-wide lock around the error sheet and the device-closed handling.
std::recursive_mutex& mainBundleLock();
