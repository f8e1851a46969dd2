// What the driver sees of the module's scan-to-PC job: the process's controller factory makes
// the module's window controller and keeps it in view; the user in the driver's place presses
// the alert's button, and when the job's window goes the job's outcome is taken.
#pragma once

#include <QObject>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/window/ModalResponder.h"

class MRVScanToPCController;

namespace scan_to_pc_driver {

struct Outcome {
    bool ended = false;
    std::int32_t result = 0;          // the job's result code (scanToPcErrorCode at its end)
    std::vector<std::string> files;   // the finished files, in page order
    std::vector<std::string> alerts;  // the messages of the alerts shown
};

class JobWatch final : public QObject, public platform::ui::ModalResponder {
public:
    // Installs the module's window factory, wrapped, and this as the application's responder.
    JobWatch();
    ~JobWatch() override;
    JobWatch(const JobWatch&) = delete;
    JobWatch& operator=(const JobWatch&) = delete;

    const Outcome& outcome() const { return outcome_; }

    std::optional<platform::ui::ModalResponse> answerAlert(
        const platform::ui::ShownAlert& alert) override;
    std::optional<platform::ui::PanelAnswer> answerPanel(
        const platform::ui::ShownPanel& panel) override;
    std::optional<platform::ui::ModalResponse> answerModalWindow(QWidget& window) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MRVScanToPCController* controller_ = nullptr;  // main thread only
    QWidget* window_ = nullptr;
    Outcome outcome_;
};

}  // namespace scan_to_pc_driver
