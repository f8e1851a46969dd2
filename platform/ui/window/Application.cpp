#include "platform/ui/window/Application.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

#include "platform/bundle/Bundle.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/clipboard/SystemClipboard.h"
#include "platform/ui/window/CloseWatch.h"
#include "platform/ui/window/Document.h"
#include "platform/ui/window/Layout.h"
#include "platform/ui/window/LoopHost.h"
#include "platform/ui/window/ModalRun.h"
#include "platform/ui/window/PanelKeys.h"
#include "platform/ui/window/Screenshot.h"
#include "platform/ui/window/SingleInstance.h"

namespace platform::ui {

using runloop::RunLoop;

namespace {

// QApplication keeps references to both for its whole life.
int gArgc = 1;
char gProgramName[] = "mfp";
char* gDefaultArgv[] = {gProgramName, nullptr};
char** gArgv = gDefaultArgv;

// A window the program never placed opens over the window in front of it (a plug-in's set-up
// window over the print dialog) rather than where the window manager puts new windows.
void centreOnWindowInFront(QWidget& window) {
    if (window.isVisible() || window.testAttribute(Qt::WA_Moved)) return;
    QWidget* front = QApplication::activeWindow();
    if (front == nullptr || front == &window) return;
    if (!window.testAttribute(Qt::WA_Resized)) window.adjustSize();
    window.move(front->geometry().center() - QPoint(window.width() / 2, window.height() / 2));
}

std::vector<std::function<void(Application&)>>& launchHooks() {
    static std::vector<std::function<void(Application&)>> hooks;
    return hooks;
}

bool hasEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// The host's Qt application when this copy of the layer borrowed it (one Application a copy).
QPointer<QObject> gBorrowedQt;
bool gBorrowing = false;

// A headless machine (the scanner module serving clients) must not abort for want of a display.
void chooseOffscreenWithoutDisplay() {
    if (hasEnvironment("DISPLAY") || hasEnvironment("WAYLAND_DISPLAY") ||
        hasEnvironment("QT_QPA_PLATFORM")) {
        return;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::fprintf(stderr, "Application: no display, windows are drawn offscreen\n");
}

// Qt takes a window off its modal stack only when it hides while still modal: a modality
// changed on a shown window blocks every other window for good. A window shown when its run
// ends stays shown, now as an ordinary window.
void endModality(QWidget& window) {
    const bool shown = window.isVisible();
    window.hide();
    window.setWindowModality(Qt::NonModal);
    if (shown) window.show();
}

}  // namespace

struct Application::ModalSession {
    QPointer<QWidget> window;
    ModalResponse code = ModalResponseAbort;
    bool done = false;
    // A session its caller drives: ending it stops no run loop.
    bool driven = false;
    std::unique_ptr<QObject> closeWatch;
    std::unique_ptr<PanelKeys> keys;
};

Application::Application() {
    chooseOffscreenWithoutDisplay();
    // A library carrying its own copy of this layer (the interface library inside the print
    // dialog) finds the host's Qt application: a second one is not allowed, so it is borrowed,
    // and the host's published modal run stays the host's.
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qt_.reset(existing);
        gBorrowedQt = existing;
        gBorrowing = true;
    } else {
        qt_ = std::make_unique<QApplication>(gArgc, gArgv);
    }
    qt_->setQuitOnLastWindowClosed(false);
    // Qt tells of the last window only inside its own exec(), which this loop never runs.
    lastWindowWatch_ = std::make_unique<CloseWatch>([this](QObject& closing) {
        // Each window's platform window is told too: only widgets count.
        if (!closing.isWidgetType()) return;
        QTimer::singleShot(0, qt_.get(), [this] {
            if (!hasVisibleWindows()) lastWindowClosed();
        });
    });
    qt_->installEventFilter(lastWindowWatch_.get());
    host_ = std::make_unique<LoopHost>(RunLoop::main());
    attachGeneralPasteboardToSystemClipboard();
    installFirstShowScreenshots();
    if (!gBorrowing) publishModalRun();
}

Application::~Application() {
    instance_.reset();
    // A borrowed application may have gone with its host's layer before this one.
    const bool alive = !gBorrowing || !gBorrowedQt.isNull();
    if (alive) qt_->removeEventFilter(lastWindowWatch_.get());
    detachGeneralPasteboardFromSystemClipboard();
    host_.reset();
    if (gBorrowing) static_cast<void>(qt_.release());
    qt_.reset();
    gBorrowing = false;
}

namespace {
std::unique_ptr<Application>& sharedSlot() {
    static std::unique_ptr<Application> app;
    return app;
}
}  // namespace

Application& Application::sharedApplication() {
    auto& slot = sharedSlot();
    if (!slot) slot.reset(new Application());
    return *slot;
}

bool Application::exists() { return sharedSlot() != nullptr; }

void Application::releaseSharedApplication() { sharedSlot().reset(); }

void Application::addLaunchHook(std::function<void(Application&)> hook) {
    launchHooks().push_back(std::move(hook));
}

bool Application::claimSingleInstance() {
    const auto bundle = mainBundle();
    if (!bundle || bundle->identifier.empty()) return true;
    instance_ = std::make_unique<SingleInstance>();
    return instance_->claim(bundle->identifier, [this] {
        activateApplicationWindows();
        reopen();
    });
}

int Application::run() {
    if (!claimSingleInstance()) return 0;
    running_ = true;
    if (delegate_ != nullptr) delegate_->applicationDidFinishLaunching(*this);
    for (auto& hook : launchHooks()) hook(*this);
    if (delegate_ != nullptr && !terminated_) delegate_->applicationOpenUntitledFile(*this);
    while (!terminated_) RunLoop::main().runUntilStopped(runloop::kDefaultMode);
    running_ = false;
    return exitStatus_;
}

void Application::terminate() {
    if (terminated_) return;
    if (delegate_ != nullptr) delegate_->applicationWillTerminate(*this);
    terminated_ = true;
    for (auto* session : modalSessions_) session->done = true;
    RunLoop::main().stop();
}

bool Application::hasVisibleWindows() {
    for (auto* widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        if (widget->isVisible() && type != Qt::Popup && type != Qt::ToolTip) return true;
    }
    return false;
}

void Application::reopen() {
    const bool visible = hasVisibleWindows();
    if (delegate_ == nullptr ||
        !delegate_->applicationShouldHandleReopen_hasVisibleWindows(*this, visible)) {
        return;
    }
    if (!visible) delegate_->applicationOpenUntitledFile(*this);
}

void Application::lastWindowClosed() {
    if (running_ && !terminated_ && delegate_ != nullptr &&
        delegate_->applicationShouldTerminateAfterLastWindowClosed(*this)) {
        terminate();
    }
}

ModalResponse Application::runModalForWindow(QWidget& window) {
    if (responder_ != nullptr) {
        if (auto answer = responder_->answerModalWindow(window)) return *answer;
    }
    ModalSession session;
    session.window = &window;
    modalSessions_.push_back(&session);
    // Closing the window ends its run, so that the run never outlives its window.
    CloseWatch closeFilter([&session](QObject&) {
        if (!session.done) {
            session.code = ModalResponseAbort;
            session.done = true;
            RunLoop::main().stop();
        }
    });
    window.installEventFilter(&closeFilter);
    const PanelKeys keys(window);
    window.setWindowModality(Qt::ApplicationModal);
    centreOnWindowInFront(window);
    window.show();
    window.raise();
    writeScreenshot(window, "modal");
    while (!session.done) RunLoop::main().runUntilStopped(runloop::kDefaultMode);
    if (session.window) {
        session.window->removeEventFilter(&closeFilter);
        endModality(*session.window);
    }
    modalSessions_.pop_back();
    // The stop that ended this run was meant for the application's own run as well.
    if (terminated_) RunLoop::main().stop();
    return session.code;
}

ModalResponse Application::runModalSheetForWindow(QWidget& sheet, QWidget& parent) {
    sheet.winId();
    parent.winId();
    QWindow* sheetWindow = sheet.windowHandle();
    if (sheetWindow != nullptr) sheetWindow->setTransientParent(parent.windowHandle());
    const QRect frame = parent.geometry();
    sheet.move(frame.center().x() - sheet.width() / 2, frame.top());
    const ModalResponse code = runModalForWindow(sheet);
    if (QWindow* handle = sheet.windowHandle()) handle->setTransientParent(nullptr);
    return code;
}

void Application::stopModalWithCode(ModalResponse code) {
    if (!RunLoop::isMainThread()) {
        runloop::performOnMainThread([this, code] { stopModalWithCode(code); });
        return;
    }
    if (modalSessions_.empty()) return;
    auto* session = modalSessions_.back();
    if (session->done) return;
    session->code = code;
    session->done = true;
    if (!session->driven) RunLoop::main().stop();
}

Application::ModalSession* Application::beginModalSessionForWindow(QWidget& window) {
    auto owned = std::make_unique<ModalSession>();
    ModalSession* session = owned.get();
    session->window = &window;
    session->driven = true;
    session->closeWatch = std::make_unique<CloseWatch>([session](QObject&) {
        session->code = ModalResponseAbort;
        session->done = true;
    });
    window.installEventFilter(session->closeWatch.get());
    session->keys = std::make_unique<PanelKeys>(window);
    modalSessions_.push_back(session);
    window.setWindowModality(Qt::ApplicationModal);
    centreOnWindowInFront(window);
    window.show();
    window.raise();
    writeScreenshot(window, "modal");
    return owned.release();
}

bool Application::runModalSession(ModalSession* session) {
    QCoreApplication::processEvents();
    return !session->done;
}

void Application::endModalSession(ModalSession* session) {
    const std::unique_ptr<ModalSession> owned(session);
    if (session->window) {
        session->window->removeEventFilter(session->closeWatch.get());
        endModality(*session->window);
    }
    std::erase(modalSessions_, session);
}

QWidget* Application::modalWindow() const {
    return modalSessions_.empty() ? nullptr : modalSessions_.back()->window.data();
}

void beep() {
    if (Application::exists()) {
        if (auto* responder = Application::sharedApplication().modalResponder();
            responder != nullptr && responder->answerBeep()) {
            return;
        }
    }
    QApplication::beep();
}

int ApplicationMain(int argc, char** argv) {
    if (argc > 0 && argv != nullptr) {
        gArgc = argc;
        gArgv = argv;
    }
    auto& app = Application::sharedApplication();
    int status = 1;
    {
        Layout mainLayout;
        if (buildMainLayout(mainLayout)) {
            status = app.run();
            // Documents go before the main layout and the application they use, not with the
            // statics after main.
            DocumentController::sharedDocumentController().closeAllDocuments();
        } else {
            std::fprintf(stderr, "Application: no main layout is registered\n");
        }
    }
    Application::releaseSharedApplication();
    return status;
}

}  // namespace platform::ui
