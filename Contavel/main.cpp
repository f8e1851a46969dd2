// The editor's entry: the shared values first, then the window layer's application main.
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVAddressGlobals.h"
#include "platform/ui/window/Application.h"

int main(int argc, char** argv) {
    comKorvalenNdLoomfieldScannerMRVAddressGlobals::initializeGlobals();
    return platform::ui::ApplicationMain(argc, argv);
}
