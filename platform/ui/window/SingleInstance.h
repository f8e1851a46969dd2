// One instance of an application per user: the first one claims its bundle identifier (a lock
// and a local socket, RunningApplications.h); a later start asks that one to come to the front
// and ends.
#pragma once

#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

namespace platform::workspace {
class ApplicationClaim;
}

namespace platform::ui {

class SingleInstance {
public:
    // False when another instance holds the identifier: it was asked to come to the front.
    // True otherwise (also when no claim can be made: the application then runs unclaimed);
    // `activate` runs on the main thread whenever a later start asks.
    bool claim(const std::string& identifier, std::function<void()> activate);
    SingleInstance();
    ~SingleInstance();

private:
    std::unique_ptr<workspace::ApplicationClaim> claim_;
    std::unique_ptr<QSocketNotifier> requests_;
};

// Brings the application's visible windows to the front.
void activateApplicationWindows();

}  // namespace platform::ui
