/*
 * Prepares the application and decides whether its first document may open. Building the
 * registered main layout creates the delegate, installs it and runs its setup, which supplies the
 * factory for new documents. When an untitled file is asked for, two libraries are probed first:
 * if one is missing, an alert says so and the program terminates, otherwise a new document is
 * made. The probes are passed in as functions, so the same check can run with others than the
 * installed ones.
 */
#include "Contavel/AddBookClass/MRVAppDelegate.h"

#include <dlfcn.h>

#include <filesystem>
#include <memory>

#include "Contavel/AddBookClass/MRVAddressDocument.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"
#include "platform/bundle/Bundle.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/plist/PlistValue.h"
#include "platform/text/Text.h"
#include "platform/ui/window/Alert.h"
#include "platform/ui/window/Document.h"
#include "platform/ui/window/Layout.h"

#ifndef MFP_QUANDREL_LIBRARY_NAME
// Defined only if the build has not already chosen another library name.
#define MFP_QUANDREL_LIBRARY_NAME "libQUANDRELZU.so"
#endif

namespace {

std::string notInstalled(const char* framework) {
    return std::string(framework) + " not Installed";
}

}  // namespace

MRVLibraryProbe MRVLibraryProbe::installed() {
    return {[] {
                // Only asks whether the loader already brought it in with the program.
                void* handle = dlopen(MFP_QUANDREL_LIBRARY_NAME, RTLD_LAZY | RTLD_NOLOAD);
                // RTLD_NOLOAD yields a handle only for a library already loaded. A successful call
                // still adds a reference, which dlclose gives back.
                if (handle == nullptr) return false;
                dlclose(handle);
                return true;
            },
            [] { return comKorvalenNdLoomfieldScannerMRVAddressBookCommon::libComIsInstalled(); }};
}

MRVAppDelegate::MRVAppDelegate(MRVLibraryProbe probe) : probe_(std::move(probe)) {}

// Does nothing if a main bundle is already set, and leaves it unset if the link cannot be read.
// The bundle path is three levels above the executable: /apps/one/two/three/prog gives /apps/one.
void MRVAppDelegate::registerMainBundle() {
    if (platform::mainBundle()) return;
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return;
    platform::setMainBundle({"com.korvalen.nd.loomfield.app.ContavelZU",
                             exe.parent_path().parent_path().parent_path().string()});
}

void MRVAppDelegate::registerMainMenu() {
    platform::ui::registerLayout("MainMenu", [](platform::ui::Layout& layout) {
        auto delegate = std::make_shared<MRVAppDelegate>();
        platform::ui::Application::sharedApplication().setDelegate(delegate.get());
        delegate->awakeFromNib();
        // The application was given only a raw pointer, so the layout holds the shared one that
        // keeps the delegate alive.
        layout.keep(delegate);
    });
    platform::ui::setMainLayoutName("MainMenu");
}

void MRVAppDelegate::awakeFromNib() {
    using platform::PlistValue;
    // Names are checked as characters of a UTF-8 locale ("Zoë" is one the device holds); the
    // toolkit has read the user's locale by now.
    platform::text::useUtf8CharacterClasses();
    platform::defaults::UserDefaults::standardUserDefaults().registerDefaults(
        {{"AllocateNumberFromLargest", PlistValue::string("NO")},
         {"ToolbarSendsWholeSearchString", PlistValue::string("NO")},
         {"ConfigMyFaxFileNameKey", PlistValue::string("default_zu.pxd")},
         {"ConnectPrinterKey", PlistValue::integer(3)}});
    platform::ui::DocumentController::sharedDocumentController().setDocumentFactory(
        [] { return std::make_unique<MRVAddressDocument>(); });
}

// Returns an empty string when both libraries are present. The second is probed only after the
// first was found, so a missing first library lists both, on two lines, while a missing second
// gives one line. A probe function that is not set counts as a missing library.
std::string MRVAppDelegate::missingLibrariesMessage() const {
    std::string message;
    const bool facade = probe_.facadeClassPresent && probe_.facadeClassPresent();
    if (!facade) message += notInstalled("QUANDRELZU.framework");
    const bool communication = facade && probe_.libComIsInstalled && probe_.libComIsInstalled();
    if (!communication) {
        if (!message.empty()) message += "\n";
        message += notInstalled("TELVARINZU.framework");
    }
    return message;
}

bool MRVAppDelegate::applicationOpenUntitledFile(platform::ui::Application& application) {
    const std::string message = missingLibrariesMessage();
    if (message.size() > 1) {
        platform::ui::Alert alert;
        alert.addButtonWithTitle(mrvMessageText("IDOK"));
        alert.setMessageText(message);
        alert.setInformativeText("");
        alert.setAlertStyle(platform::ui::AlertStyle::Warning);
        alert.runModal();
        application.terminate();
        // The request counts as handled even though no document was opened.
        return true;
    }
    // Marks the time during which newDocument() runs; a reopen request arriving then is answered
    // with false by applicationShouldHandleReopen_hasVisibleWindows.
    inOpenUntitledFile_ = true;
    platform::ui::DocumentController::sharedDocumentController().newDocument();
    inOpenUntitledFile_ = false;
    return true;
}

bool MRVAppDelegate::applicationShouldTerminateAfterLastWindowClosed(platform::ui::Application&) {
    // As long as firstDocumentOpened() is false, closing the last window does not end the program.
    return MRVAddressDocument::firstDocumentOpened();
}

bool MRVAppDelegate::applicationShouldHandleReopen_hasVisibleWindows(platform::ui::Application&,
                                                                     bool) {
    return !inOpenUntitledFile_;
}
