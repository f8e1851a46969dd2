// The scan-button settings application: the window layer's application main builds the main
// layout, which makes the window, the menu bar and the controller.
#include "Keyporter/MRVSetupController.h"
#include "platform/ui/window/Application.h"

int main(int argc, char** argv) {
    MRVSetupController::registerMainBundle();
    MRVSetupController::registerMainMenu();
    return platform::ui::ApplicationMain(argc, argv);
}
