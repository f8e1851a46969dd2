/*
 * Saves pictures of windows as numbered PNG files in the folder named by an environment variable,
 * and does nothing when that is unset or empty. An event filter on the application watches for the
 * first show of a top-level widget and calls writeScreenshot, which other code can also call for a
 * moment of its own.
 */
#include "platform/ui/window/Screenshot.h"

#include <QApplication>
#include <QEvent>
#include <QPixmap>
#include <QWidget>
#include <atomic>
#include <cstdlib>

namespace platform::ui {

namespace {

// The mark is a property of the widget itself, so it goes with the window and needs no list kept
// beside it.
constexpr char kShotTakenProperty[] = "mfpFirstShowShotTaken";

std::string fileSafe(const QString& text) {
    std::string out;
    for (QChar c : text) {
        const bool keep = c.isLetterOrNumber() && c.unicode() < 128;
        if (keep) {
            out.push_back(static_cast<char>(c.unicode()));
        } else if (!out.empty() && out.back() != '_') {
            out.push_back('_');
        }
        if (out.size() >= 40) break;
    }
    return out.empty() ? "window" : out;
}

class FirstShowFilter final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isWindow() || widget->property(kShotTakenProperty).toBool()) return false;
        // Marked before the grab, so that another show event in the meantime takes no second
        // picture.
        widget->setProperty(kShotTakenProperty, true);
        writeScreenshot(*widget, "shown");
        return false;
    }
};

}  // namespace

std::optional<std::string> screenshotDirectory() {
    const char* dir = std::getenv("UI_SCREENSHOT_DIR");
    if (dir == nullptr || *dir == '\0') return std::nullopt;
    return std::string(dir);
}

std::optional<std::string> writeScreenshot(QWidget& window, const std::string& moment) {
    auto dir = screenshotDirectory();
    if (!dir) return std::nullopt;
    static std::atomic<int> sequence{0};
    // The title as the title bar shows it, without the place of the edited mark.
    const QString shown = window.windowTitle().remove("[*]");
    const QString title = shown.isEmpty() ? window.objectName() : shown;
    char number[16];
    // Counts from 1 across the process: a window titled "Export" shown first gives
    // "001-Export-shown.png". The number keeps names apart when titles repeat.
    std::snprintf(number, sizeof number, "%03d", ++sequence);
    const std::string path = *dir + "/" + number + "-" + fileSafe(title) + "-" + moment + ".png";
    if (!window.grab().save(QString::fromStdString(path), "PNG")) return std::nullopt;
    return path;
}

void installFirstShowScreenshots() {
    static FirstShowFilter* filter = nullptr;
    if (filter != nullptr || !screenshotDirectory()) return;
    // The application owns the filter. The static pointer keeps a second call from installing
    // another, which would see the same events again.
    filter = new FirstShowFilter(qApp);
    qApp->installEventFilter(filter);
}

}  // namespace platform::ui
