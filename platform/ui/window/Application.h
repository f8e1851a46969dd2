// The application object over QApplication: one per process, on the main thread. Its events and
// the main run loop share the main thread: while the application exists, Qt's dispatcher does
// the waiting for RunLoop::main(), so whichever run is innermost (a Qt dialog's, a modal run, a
// plain runInMode) serves Qt's events, the sources of the running mode and work handed over
// with performOnMainThread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/window/ModalResponder.h"
#include "platform/ui/window/ModalResponse.h"

class QApplication;
class QObject;
class QWidget;

namespace platform::ui {

class Application;
class SingleInstance;

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching(Application&) {}
    // Called after launching when no document was opened; answers whether one was.
    virtual bool applicationOpenUntitledFile(Application&) { return false; }
    virtual bool applicationShouldTerminateAfterLastWindowClosed(Application&) { return false; }
    // False refuses the reopen; true leaves it to the usual handling (an untitled document
    // when no window is visible).
    virtual bool applicationShouldHandleReopen_hasVisibleWindows(Application&, bool) {
        return true;
    }
    virtual void applicationWillTerminate(Application&) {}
};

class Application {
public:
    // Made at first use, on the main thread. Without a display the offscreen platform is used
    // (one line on standard error says so).
    static Application& sharedApplication();
    static bool exists();
    // Ends the application; due before main returns, since Qt must go before its own statics.
    static void releaseSharedApplication();

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    ~Application();

    ApplicationDelegate* delegate() const { return delegate_; }
    void setDelegate(ApplicationDelegate* delegate) { delegate_ = delegate; }

    // Finishes launching and serves the main loop until terminate(); answers the exit status.
    // With a main bundle, only one instance per user runs: a later one brings the first to the
    // front (a reopen) and answers 0 at once.
    int run();
    void terminate();
    // What run() answers; 0 unless set.
    void setExitStatus(int status) { exitStatus_ = status; }
    bool isRunning() const { return running_; }
    // A reopen request (the application's icon clicked again).
    void reopen();

    // Shows `window` application-modally and serves the main loop until the run is stopped;
    // answers the stop code. Closing the window aborts the run.
    ModalResponse runModalForWindow(QWidget& window);
    // Ends the innermost modal run; from any thread (handed to the main thread).
    void stopModal() { stopModalWithCode(ModalResponseStop); }
    void stopModalWithCode(ModalResponse code);
    // runModalForWindow for a window shown as a sheet: kept over `parent` (near its top, in
    // front of it) while the run lasts. Modal responders see it as any modal run.
    ModalResponse runModalSheetForWindow(QWidget& sheet, QWidget& parent);
    void abortModal() { stopModalWithCode(ModalResponseAbort); }
    QWidget* modalWindow() const;

    // A modal session its caller drives in place of a modal run: begin shows the window
    // application-modally and returns; each runModalSession serves the pending events once and
    // answers whether the session goes on (not once stopModal, abortModal or closing the window
    // ended it); endModalSession takes it away. Sessions nest with modal runs.
    struct ModalSession;
    ModalSession* beginModalSessionForWindow(QWidget& window);
    bool runModalSession(ModalSession* session);
    void endModalSession(ModalSession* session);

    // Answers alerts, panels and modal runs in place of the user; not owned, nullptr for none.
    void setModalResponder(ModalResponder* responder) { responder_ = responder; }
    ModalResponder* modalResponder() const { return responder_; }

    // Run once the application has finished launching (the UI_SCRIPT front end registers one).
    static void addLaunchHook(std::function<void(Application&)> hook);

    QApplication& qApplication() { return *qt_; }

private:
    Application();
    class LoopHost;
    void lastWindowClosed();
    static bool hasVisibleWindows();

    // Claims the main bundle's identifier; false when another instance runs.
    bool claimSingleInstance();

    std::unique_ptr<QApplication> qt_;
    std::unique_ptr<SingleInstance> instance_;
    std::unique_ptr<LoopHost> host_;
    std::unique_ptr<QObject> lastWindowWatch_;
    ApplicationDelegate* delegate_ = nullptr;
    ModalResponder* responder_ = nullptr;
    std::vector<ModalSession*> modalSessions_;
    bool running_ = false;
    bool terminated_ = false;
    int exitStatus_ = 0;
};

// Alerts the user with the system's sound, or tells the modal responder, which may hear it in
// the user's place.
void beep();

// The program entry of an application on this layer: makes the application, builds the layout
// registered as the main one (its builder makes the delegate) and runs the loop.
int ApplicationMain(int argc, char** argv);

}  // namespace platform::ui
