// The editor's entry: the shared values first, then the window layer's application main, which
// builds the main menu layout and with it the application delegate.
#include "Contavel/AddBookClass/MRVAppDelegate.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVAddressGlobals.h"
#include "platform/ui/window/Application.h"

int main(int argc, char** argv) {
    MRVAppDelegate::registerMainBundle();
    comKorvalenNdLoomfieldScannerMRVAddressGlobals::initializeGlobals();
    MRVAppDelegate::registerMainMenu();
    return platform::ui::ApplicationMain(argc, argv);
}
