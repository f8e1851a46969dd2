// The address-book editor's main window over a fake document holding a built-in sample book in
// which every third entry has changed since it was read.
#include <QApplication>
#include <memory>

#include "Contavel/AddBookClass/MainWindow/MRVMainWindowController.h"
#include "Contavel/AddBookClass/testing/MRVSampleAddressBook.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVAddressGlobals.h"
#include "GalleryScenes.h"
#include "platform/bundle/Bundle.h"

namespace gallery {

namespace {

struct MainWindowScene {
    MRVFakeMainWindowDocument document;
    std::unique_ptr<MRVMainWindowController> window;
};

}  // namespace

void showMainWindow(bool stay) {
    if (!platform::mainBundle()) {
        platform::setMainBundle({"com.korvalen.nd.loomfield.app.ContavelZU", MFP_CONTAVEL_BUNDLE});
    }
    comKorvalenNdLoomfieldScannerMRVAddressGlobals::initializeGlobals();
    auto scene = std::make_shared<MainWindowScene>();
    mrvFillSampleAddressBook(scene->document, 8);
    scene->window = MRVMainWindowController::init(&scene->document, nullptr);
    scene->window->window()->resize(900, 560);
    scene->window->selectTypes(2);
    scene->window->showWindow();
    QApplication::processEvents();
    if (stay) {
        keepUntilQuit(scene);
    } else {
        scene->window->close();
    }
}

}  // namespace gallery
