// ui-gallery [--stay] [--devices FILE] [watermark-preview options] [NAME...]: shows one window of
// each kind the window layer makes (or the named ones), each writing its screenshot under
// UI_SCREENSHOT_DIR, then exits. With --stay the windows stay open until the application is ended
// (a UI_SCRIPT "quit", or closing the last). --devices names the device list the device window's
// fake finder announces.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

#include "GalleryScenes.h"
#include "platform/ui/window/Application.h"
#include "platform/ui/window/Layout.h"

namespace {

using namespace platform::ui;

class GalleryDelegate final : public ApplicationDelegate {
public:
    GalleryDelegate(std::vector<const gallery::Scene*> chosen, bool stay)
        : chosen_(std::move(chosen)), stay_(stay) {}

    void applicationDidFinishLaunching(Application& app) override {
        QTimer::singleShot(0, [this, &app] {
            for (const auto* scene : chosen_) scene->show(stay_);
            if (!stay_) app.terminate();
        });
    }
    bool applicationShouldTerminateAfterLastWindowClosed(Application&) override { return stay_; }
    // What a script typed is the gallery's result.
    void applicationWillTerminate(Application&) override {
        for (auto* widget : QApplication::topLevelWidgets()) {
            for (auto* field : widget->findChildren<QLineEdit*>()) {
                if (!field->objectName().isEmpty()) {
                    std::printf("%s=%s\n", qPrintable(field->objectName()),
                                qPrintable(field->text()));
                }
            }
        }
        gallery::closeKeptWindows();
    }

private:
    std::vector<const gallery::Scene*> chosen_;
    bool stay_;
};

const gallery::Scene* sceneNamed(const char* name) {
    for (const auto& scene : gallery::scenes()) {
        if (scene.name == name) return &scene;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    bool stay = false;
    std::vector<const gallery::Scene*> chosen;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--stay") == 0) {
            stay = true;
        } else if (std::strcmp(argv[i], "--devices") == 0 && i + 1 < argc) {
            gallery::setDeviceListFile(argv[++i]);
        } else if (std::strncmp(argv[i], "--", 2) == 0 && i + 1 < argc) {
            if (!gallery::setWatermarkPreviewOption(argv[i], argv[i + 1])) {
                std::fprintf(stderr, "ui-gallery: bad option %s %s\n", argv[i], argv[i + 1]);
                return 2;
            }
            ++i;
        } else if (const auto* scene = sceneNamed(argv[i])) {
            chosen.push_back(scene);
        } else {
            std::fprintf(stderr, "ui-gallery: no window named %s\n", argv[i]);
            return 2;
        }
    }
    if (chosen.empty()) {
        for (const auto& scene : gallery::scenes()) chosen.push_back(&scene);
    }
    registerLayout("Gallery", [chosen, stay](Layout& layout) {
        auto delegate = std::make_shared<GalleryDelegate>(chosen, stay);
        Application::sharedApplication().setDelegate(delegate.get());
        layout.keep(delegate);
    });
    setMainLayoutName("Gallery");
    return ApplicationMain(argc, argv);
}
