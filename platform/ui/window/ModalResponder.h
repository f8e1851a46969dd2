// What an alert, a panel or a modal run shows, and a seam that may answer it in place of the
// user (the scripted user of the tests and of UI_SCRIPT).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/window/ModalResponse.h"

class QWidget;

namespace platform::ui {

struct ShownAlert {
    bool asSheet = false;
    std::string message;
    std::string informativeText;
    std::vector<std::string> buttons;
    std::string iconPath;
    bool warningStyle = true;
};

struct ShownPanel {
    bool isSave = false;
    bool asSheet = false;
    std::string title;
    std::string prompt;
    std::string directory;
    std::string nameFieldValue;
    std::vector<std::string> fileTypes;  // empty: every file
};

struct PanelAnswer {
    ModalResponse response = ModalResponseCancel;
    std::vector<std::string> paths;
};

// A colour of the colour panel: calibrated RGB with alpha, each from 0 to 1.
struct PanelColor {
    double red = 0, green = 0, blue = 0, alpha = 1;
    bool operator==(const PanelColor&) const = default;
};

struct ColorAnswer {
    ModalResponse response = ModalResponseCancel;
    PanelColor color;
};

class ModalResponder {
public:
    virtual ~ModalResponder() = default;
    // None: the alert, panel or window is shown to the user.
    virtual std::optional<ModalResponse> answerAlert(const ShownAlert& alert) = 0;
    virtual std::optional<PanelAnswer> answerPanel(const ShownPanel& panel) = 0;
    virtual std::optional<ModalResponse> answerModalWindow(QWidget& window) = 0;
    // The colour panel opened on the colour shown; none: it is shown to the user.
    virtual std::optional<ColorAnswer> answerColorPanel(const PanelColor&) { return std::nullopt; }
    // True: the responder heard the beep in place of the user, and no sound is made.
    virtual bool answerBeep() { return false; }
};

}  // namespace platform::ui
