/*
 * Lets a scan-to-PC job run without a user and records how it ended. The constructor hooks the
 * controller factory and the modal responder; the factory keeps a pointer to the newest
 * controller, answerModalWindow begins to watch the window, and eventFilter takes the outcome when
 * it hides. Both hooks refer to this object, so the destructor clears them.
 */
#include "tools/scan-to-pc/JobWatch.h"

#include <QEvent>
#include <QWidget>
#include <memory>

#include "Vantriel/ScanToPC/MRVScanToPCWindowController.h"
#include "platform/ui/window/Application.h"

namespace scan_to_pc_driver {

using platform::ui::Application;

JobWatch::JobWatch() {
    MRVScanToPCWindowController::installFactory();
    MRVScanToPCController::setFactory([this](const std::string& windowNibName) {
        auto controller = std::make_unique<MRVScanToPCWindowController>(windowNibName);
        // The pointer is taken before ownership moves to the caller and is only borrowed.
        controller_ = controller.get();
        return std::unique_ptr<MRVScanToPCController>(std::move(controller));
    });
    Application::sharedApplication().setModalResponder(this);
}

JobWatch::~JobWatch() {
    MRVScanToPCController::setFactory(nullptr);
    if (Application::exists()) Application::sharedApplication().setModalResponder(nullptr);
}

std::optional<platform::ui::ModalResponse> JobWatch::answerAlert(
    const platform::ui::ShownAlert& alert) {
    outcome_.alerts.push_back(alert.message);
    return platform::ui::AlertFirstButtonReturn;
}

std::optional<platform::ui::PanelAnswer> JobWatch::answerPanel(const platform::ui::ShownPanel&) {
    return platform::ui::PanelAnswer{};  // cancelled
}

// The job's window runs for real; its hiding, before the controller is released, ends the job.
std::optional<platform::ui::ModalResponse> JobWatch::answerModalWindow(QWidget& window) {
    window_ = &window;
    window.installEventFilter(this);
    return std::nullopt;
}

bool JobWatch::eventFilter(QObject* watched, QEvent* event) {
    // A hide during a busy job is ignored, and ended lets only the first finishing hide count. The
    // results are read before the controller pointer is dropped.
    if (watched == window_ && event->type() == QEvent::Hide && controller_ && !outcome_.ended &&
        !controller_->mProcessIsBusy()) {
        outcome_.ended = true;
        outcome_.result = controller_->scanToPcErrorCode();
        outcome_.files = controller_->finalSaveFileList();
        window_->removeEventFilter(this);
        window_ = nullptr;
        controller_ = nullptr;
    }
    return false;
}

}  // namespace scan_to_pc_driver
