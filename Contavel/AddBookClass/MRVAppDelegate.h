// The editor's application delegate: registers the editor's default settings, checks that the
// address-book and the communication libraries are there, opens the one untitled document and
// quits once its window has been shown and closed.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/window/Application.h"

// How the library check finds out what is installed; tests replace it to produce each alert.
struct MRVLibraryProbe {
    // Whether the address-book library, and so its facade class, is loaded.
    std::function<bool()> facadeClassPresent;
    // The facade's own answer: whether the communication library is there.
    std::function<bool()> libComIsInstalled;

    // dlopen of the installed library name without loading, then the facade's answer.
    static MRVLibraryProbe installed();
};

class MRVAppDelegate final : public platform::ui::ApplicationDelegate {
public:
    explicit MRVAppDelegate(MRVLibraryProbe probe = MRVLibraryProbe::installed());

    // The program sits in "<bundle>/Contents/MacOS/"; nothing when a main bundle is set.
    static void registerMainBundle();
    // Registers the "MainMenu" layout, which makes the delegate, and names it the main layout.
    static void registerMainMenu();

    // After the main menu is loaded: the registered defaults.
    void awakeFromNib();
    bool applicationOpenUntitledFile(platform::ui::Application& application) override;
    bool applicationShouldTerminateAfterLastWindowClosed(platform::ui::Application&) override;
    bool applicationShouldHandleReopen_hasVisibleWindows(platform::ui::Application&,
                                                         bool visible) override;

    bool inOpenUntitledFile() const { return inOpenUntitledFile_; }
    // The message of the library check; empty when both libraries are there.
    std::string missingLibrariesMessage() const;

private:
    MRVLibraryProbe probe_;
    bool inOpenUntitledFile_ = false;
};
