// The application-modal run of the process's window layer, reachable from a loadable module
// that carries a copy of this layer of its own (a print-dialog plug-in): the module's copy has
// no application and no main run loop, so the run goes to the host's, which the application
// publishes on the Qt application object that both share. Without a host application the
// calling copy's own application runs the window.
#pragma once

#include "platform/ui/window/ModalResponse.h"

class QWidget;

namespace platform::ui {

// Shows the window application-modally and serves the host's main loop until the run is
// stopped; answers the stop code (Abort when the window is closed).
ModalResponse runModalForWindowOfHost(QWidget& window);
// Ends the innermost modal run of the host.
void stopModalOfHost(ModalResponse code);

// Called by the application when it is made: publishes its modal run on the Qt application.
void publishModalRun();

}  // namespace platform::ui
