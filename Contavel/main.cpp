// The editor's entry: the shared values first, then the window layer's application main, which
// builds the main menu layout and with it the application delegate.
#include "Contavel/AddBookClass/MRVAppDelegate.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVAddressGlobals.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/ui/window/Application.h"

int main(int argc, char** argv) {
    // The argument domain of the user defaults: the direct-fax plug-in names the device so.
    platform::defaults::setProcessArguments({argv + (argc > 0 ? 1 : 0), argv + argc});
    MRVAppDelegate::registerMainBundle();
    comKorvalenNdLoomfieldScannerMRVAddressGlobals::initializeGlobals();
    MRVAppDelegate::registerMainMenu();
    return platform::ui::ApplicationMain(argc, argv);
}
