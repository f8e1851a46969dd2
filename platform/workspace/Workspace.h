// Opens files with the desktop's default application, and web pages in the browser, by running
// the opener program with the path or URL as its one argument (no shell). The opener is a setting:
// $MFP_FILE_OPENER, else /usr/bin/xdg-open.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::workspace {

// The opener program the shared workspace runs.
std::string fileOpenerSetting();

class Workspace {
public:
    // Starts a program without waiting for it; answers whether it started.
    using Launcher =
        std::function<bool(const std::string& program, const std::vector<std::string>& args)>;

    // The opener of the setting, started through the child runner.
    static Workspace& sharedWorkspace();
    // Replaces what sharedWorkspace answers; nullptr goes back to the opener of the setting.
    static void setSharedWorkspaceForTesting(Workspace* workspace);

    Workspace(std::string opener, Launcher launcher);
    // The program it runs, for telling the user which one did not start.
    const std::string& opener() const { return opener_; }

    // False for a path that does not exist or when the opener cannot be started.
    bool openFile(const std::string& path) const;
    // The file as a "file:" URL ending in "#<anchor>", so the viewer scrolls to the anchor; the
    // plain path for an empty anchor. False as openFile.
    bool openFile(const std::string& path, const std::string& anchor) const;
    // Several files at once, in order. The opener takes one path, so it starts once per file;
    // false when any path is refused as openFile refuses it or an opener does not start.
    bool openFiles(const std::vector<std::string>& paths) const;

    // Only "http:" and "https:" URLs (any case) with a host, free of spaces and control
    // characters, are passed on; false for any other or when the opener cannot be started.
    bool openURL(const std::string& url) const;
    // Identifiers of the user's running applications (RunningApplications.h), in name order.
    std::vector<std::string> runningApplicationIdentifiers() const;
    // The running application with the identifier comes to the front; otherwise its installed
    // executable starts with `args`. False when neither happens.
    bool launchApplicationWithBundleIdentifier(const std::string& identifier,
                                               const std::vector<std::string>& args) const;
    // The installed application bundle ("<Name>.app" with that CFBundleIdentifier in its
    // Info.plist) under the applications folders of the install root; none when there is none.
    static std::optional<std::string> applicationPathForBundleIdentifier(
        const std::string& identifier);
    // "<bundle>/Contents/MacOS/<CFBundleExecutable>"; none without a plain executable name.
    static std::optional<std::string> executablePathOfApplication(const std::string& bundlePath);

private:
    std::string opener_;
    Launcher launcher_;
};

}  // namespace platform::workspace
