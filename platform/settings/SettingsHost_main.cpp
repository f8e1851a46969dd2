// SettingsHost: plays the system settings application for one pane bundle.
//
//   SettingsHost --pane NAME [--devices FILE]
//
// Loads "<install root>/PreferencePanes/NAME.prefPane", makes its principal class, loads its
// layout, sends willSelect and shows the main view in a window titled by the bundle's name
// (UI_SCRIPT drives it). With --devices the USB devices of the file are plugged into the USB
// double and its Bonjour services put on the Bonjour double, which the pane's searches then
// report (testing/DevicesFile.h). Closing the window ends the host. Exit status: 0 once the window ran, 1 when the pane cannot be loaded, 2 a bad command
// line.
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/bundle/BundleResources.h"
#include "platform/bundle/LoadableModule.h"
#include "platform/paths/InstallPaths.h"
#include "platform/settings/NSPreferencePane.h"
#include "platform/settings/testing/DevicesFile.h"
#include "platform/ui/window/Application.h"

namespace {

using platform::settings::NSPreferencePane;

int usage(const std::string& why) {
    std::fprintf(stderr, "SettingsHost: %s\nusage: SettingsHost --pane NAME [--devices FILE]\n",
                 why.c_str());
    return 2;
}

// The pane, made and initialised; none with the reason on standard error.
std::unique_ptr<NSPreferencePane> loadPane(const std::string& name) {
    const std::string folder =
        platform::paths::installRoot() + "/PreferencePanes/" + name + ".prefPane";
    std::string why;
    auto loaded = platform::loadPrincipalClassModule(folder, &why);
    if (!loaded) {
        std::fprintf(stderr, "SettingsHost: %s\n", why.c_str());
        return nullptr;
    }
    platform::registerLoadedFramework(loaded->bundle.bundle);
    auto factory = reinterpret_cast<platform::settings::NSPreferencePaneFactory>(loaded->factory);
    std::unique_ptr<NSPreferencePane> pane(factory());
    if (!pane || !pane->initWithBundle(loaded->bundle.bundle)) {
        std::fprintf(stderr, "SettingsHost: the pane %s refused to start\n", name.c_str());
        return nullptr;
    }
    return pane;
}

class LastWindowQuits final : public platform::ui::ApplicationDelegate {
public:
    bool applicationShouldTerminateAfterLastWindowClosed(platform::ui::Application&) override {
        return true;
    }
};

int runPane(NSPreferencePane& pane) {
    QWidget* view = pane.loadMainView();
    if (view == nullptr) {
        std::fprintf(stderr, "SettingsHost: the pane has no main view\n");
        return 1;
    }
    QWidget window;
    window.setWindowTitle(QString::fromStdString(
        platform::infoDictionaryText(pane.bundle(), "CFBundleName").value_or("Settings")));
    auto* column = new QVBoxLayout(&window);
    pane.willSelect();
    column->addWidget(view);
    window.resize(view->sizeHint().expandedTo(QSize(480, 200)));
    window.show();
    if (QWidget* first = pane.initialKeyView()) first->setFocus();
    return platform::ui::Application::sharedApplication().run();
}

}  // namespace

int main(int argc, char** argv) {
    if ((argc != 3 && argc != 5) || std::string(argv[1]) != "--pane") {
        return usage("--pane NAME is needed");
    }
    std::unique_ptr<platform::settings::testing::PublishedDevices> devices;
    if (argc == 5) {
        if (std::string(argv[3]) != "--devices")
            return usage("unknown argument " + std::string(argv[3]));
        std::string why;
        devices = platform::settings::testing::PublishedDevices::fromFile(argv[4], &why);
        if (!devices) return usage(why);
    }
    int status = 1;
    {
        auto& application = platform::ui::Application::sharedApplication();
        LastWindowQuits delegate;
        application.setDelegate(&delegate);
        if (auto pane = loadPane(argv[2])) status = runPane(*pane);
        application.setDelegate(nullptr);
    }
    platform::ui::Application::releaseSharedApplication();
    return status;
}
