// The address-book editor's device selection window over a fake Bonjour finder fed from a
// property list, and its e-mail, environmental settings and About panels over a fake document.
// Each runs modally: with a UI_SCRIPT playing the script ends the run, otherwise it ends by
// itself once its window has been drawn.
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "Contavel/AddBookClass/PanelController/MRVAboutPanelController.h"
#include "Contavel/AddBookClass/PanelController/MRVCVConnection.h"
#include "Contavel/AddBookClass/PanelController/MRVEmailSubjectSetting.h"
#include "Contavel/AddBookClass/PanelController/MRVPreferencesPanelController.h"
#include "Contavel/AddBookClass/testing/MRVFakeEmailDocument.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVAddressGlobals.h"
#include "GalleryScenes.h"
#include "platform/bonjour/testing/BonjourDouble.h"
#include "platform/bundle/Bundle.h"
#include "platform/plist/PlistValue.h"
#include "platform/ui/window/Application.h"

namespace gallery {

namespace {

using platform::bonjour::testing::FakeService;
using platform::ui::Application;
using platform::ui::ModalResponse;

// Starts as the path fixed at build time. The reference is to a static, so what setDeviceListFile
// assigns holds for later scenes, and it must be called before showDeviceWindow to have an effect.
std::string& deviceListFile() {
    static std::string path = MFP_GALLERY_DEVICES;
    return path;
}

// Sets the bundle only when there is none, so scenes run one after another in the same process
// share the first one.
void useEditorBundle() {
    if (!platform::mainBundle()) {
        platform::setMainBundle({"com.korvalen.nd.loomfield.app.ContavelZU", MFP_CONTAVEL_BUNDLE});
    }
    comKorvalenNdLoomfieldScannerMRVAddressGlobals::initializeGlobals();
}

// Without a script nobody ends the run: it ends once the window has been drawn.
void endUnlessScripted(ModalResponse code) {
    // An empty UI_SCRIPT counts as no script.
    const char* script = std::getenv("UI_SCRIPT");
    if (script != nullptr && *script != '\0') return;
    // The timer fires only when an event loop turns, so this has to be queued before the modal run
    // blocks. The code is captured by value because this function has returned by then.
    QTimer::singleShot(0, [code] { Application::sharedApplication().stopModalWithCode(code); });
}

// A missing key and a value that is not a string both give an empty string, so an incomplete entry
// still becomes a service.
std::string textIn(const platform::PlistValue& entry, std::string_view key) {
    const auto* value = entry.find(key);
    return value && value->asString() ? *value->asString() : std::string();
}

// The services of the list, announced and resolved on the finder's browser.
std::vector<std::shared_ptr<FakeService>> announceDevices(
    platform::bonjour::testing::FakeBrowser& browser) {
    std::vector<std::shared_ptr<FakeService>> services;
    // An unreadable list, or one whose top level is not an array, is reported and yields no
    // services; the window still opens, without devices.
    const auto list = platform::PlistValue::readFile(deviceListFile());
    if (!list || !list->asArray()) {
        std::fprintf(stderr, "ui-gallery: no device list in %s\n", deviceListFile().c_str());
        return services;
    }
    for (const auto& entry : *list->asArray()) {
        // Type and domain are taken from the browser's own search, so the service matches whatever
        // the window is looking for.
        auto service = std::make_shared<FakeService>(textIn(entry, "name"), browser.searchedType(),
                                                     browser.searchedDomain());
        const auto bytes = [](const std::string& text) {
            return std::vector<std::uint8_t>(text.begin(), text.end());
        };
        // The text record and the addresses are filled in before find and resolveNow, so that they
        // are there to be reported.
        service->resolvedTxt =
            platform::bonjour::TxtRecord{{"product", bytes(textIn(entry, "product"))},
                                         {"usb_MDL", bytes(textIn(entry, "model"))}};
        // Without an address array the service has no addresses; array elements that are not
        // strings are skipped.
        if (const auto* addresses = entry.find("addresses"); addresses && addresses->asArray()) {
            for (const auto& address : *addresses->asArray()) {
                if (address.asString()) {
                    service->resolvedAddresses.push_back(
                        platform::bonjour::testing::socketAddress(*address.asString()));
                }
            }
        }
        browser.find(service);
        service->resolveNow();
        services.push_back(std::move(service));
    }
    return services;
}

}  // namespace

void setDeviceListFile(std::string path) { deviceListFile() = std::move(path); }

// The fake finder is made before the connection, so it is in place when the connection starts to
// search, and it is destroyed after it.
void showDeviceWindow(bool) {
    useEditorBundle();
    platform::bonjour::testing::FakeBonjour bonjour;
    MRVCVConnection connection;
    QWidget* window = connection.window();
    // Held here so that the announced services last through the modal run.
    std::vector<std::shared_ptr<FakeService>> services;
    if (auto* browser = bonjour.lastBrowser()) services = announceDevices(*browser);
    endUnlessScripted(platform::ui::ModalResponseCancel);
    const ModalResponse code = Application::sharedApplication().runModalForWindow(*window);
    std::printf("device-window=%ld\n", code);
}

void showSettingsPanels(bool) {
    useEditorBundle();
    MRVFakeEmailDocument document;
    document.subject = "Scanned document";
    document.body = "Please find the scanned pages attached.\nRegards";
    // Each panel gets its own queued stop just before its run. Queuing all three at the start
    // would let the first panel's event loop use them up.
    endUnlessScripted(platform::ui::ModalResponseCancel);
    MRVEmailSubjectSetting::emailPanel().runModalWithDocument(document);
    endUnlessScripted(platform::ui::ModalResponseCancel);
    MRVPreferencesPanelController::preferencesPanel().runModal();
    endUnlessScripted(platform::ui::ModalResponseOK);
    MRVAboutPanelController::aboutPanel().runModal();
}

}  // namespace gallery
