/*
 * Builds a window from its named layout on first use and lets the controller decide whether it may
 * close. An event filter on the window turns close events into closeRequested, so a click on the
 * title bar and a call to close() take the same path.
 */
#include "platform/ui/window/WindowController.h"

#include <QCloseEvent>

#include "platform/ui/window/Document.h"

namespace platform::ui {

class WindowController::CloseFilter final : public QObject {
public:
    explicit CloseFilter(WindowController& owner) : owner_(owner) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Close) return false;
        // Allowed closes go on to the window itself; a refused one is ignored and stopped here.
        if (owner_.closeRequested()) return false;
        event->ignore();
        return true;
    }

private:
    WindowController& owner_;
};

WindowController::WindowController(std::string layoutName) : layoutName_(std::move(layoutName)) {}

WindowController::~WindowController() {
    // The filter refers to this controller, so it comes off before the window is destroyed.
    if (window_ && closeFilter_) window_->removeEventFilter(closeFilter_.get());
    window_.reset();
}

QWidget* WindowController::window() {
    if (window_) return window_.get();
    if (!buildLayout(layoutName_, layout_)) return nullptr;
    window_ = layout_.takeWindow();
    if (!window_) return nullptr;
    closeFilter_ = std::make_unique<CloseFilter>(*this);
    window_->installEventFilter(closeFilter_.get());
    // Called with the window stored and the filter in place, so an override can use window() and
    // outlets without building again.
    windowDidLoad();
    return window_.get();
}

void WindowController::showWindow() {
    if (auto* w = window()) {
        w->show();
        w->raise();
        w->activateWindow();
    }
}

void WindowController::close() {
    if (window_) window_->close();
}

bool WindowController::closeRequested() {
    // The document is asked first. windowWillClose runs after both have agreed, so a refused close
    // leaves no trace.
    if (document_ != nullptr && !document_->windowControllerShouldClose(*this)) return false;
    if (!windowShouldClose()) return false;
    windowWillClose();
    return true;
}

QObject* WindowController::outlet(const std::string& name) {
    window();
    return layout_.outlet(name);
}

QWidget* WindowController::viewWithTag(int tag) {
    auto* w = window();
    return w == nullptr ? nullptr : findViewWithTag(*w, tag);
}

}  // namespace platform::ui
