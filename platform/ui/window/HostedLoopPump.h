// A module loaded by a host program carries its own copy of this layer and of the run loop:
// nobody runs that copy's loop, so its sources (a Bonjour resolve, say) would never be served.
// While started, a pump serves the calling thread's loop of this copy from the host's Qt event
// loop. Where this copy's application runs the loop itself, the pump does nothing.
#pragma once

#include <memory>

class QTimer;

namespace platform::ui {

class HostedLoopPump {
public:
    HostedLoopPump();
    ~HostedLoopPump();
    HostedLoopPump(const HostedLoopPump&) = delete;
    HostedLoopPump& operator=(const HostedLoopPump&) = delete;

    // Safe to call from work the pump itself serves.
    void start();
    void stop();
    bool pumping() const;

private:
    std::unique_ptr<QTimer> timer_;
};

}  // namespace platform::ui
