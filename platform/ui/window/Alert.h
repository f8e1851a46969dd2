// An alert: a message, an informative text and up to three buttons answering 1000, 1001 and
// 1002 in the order they were added. Run application-modally, or as a sheet on a window.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/window/ModalResponse.h"

class QWidget;

namespace platform::ui {

enum class AlertStyle { Warning, Informational, Critical };

class Alert {
public:
    void setMessageText(std::string text) { message_ = std::move(text); }
    const std::string& messageText() const { return message_; }
    void setInformativeText(std::string text) { informative_ = std::move(text); }
    const std::string& informativeText() const { return informative_; }
    void setAlertStyle(AlertStyle style) { style_ = style; }
    AlertStyle alertStyle() const { return style_; }
    // An image file shown in place of the style's icon; empty for the style's.
    void setIconPath(std::string path) { iconPath_ = std::move(path); }
    const std::string& iconPath() const { return iconPath_; }
    // A fourth and later button is refused (false).
    bool addButtonWithTitle(std::string title);
    const std::vector<std::string>& buttonTitles() const { return buttons_; }

    // Answers the code of the button pressed (1000 when the alert has no button of its own,
    // which shows one "OK").
    ModalResponse runModal();
    // Shows the alert on `window` and returns; `completion` gets the code once: the button's,
    // or ModalResponseAbort when the window closes or goes away first.
    void beginSheetModalForWindow(QWidget& window, std::function<void(ModalResponse)> completion);

private:
    std::string message_;
    std::string informative_;
    std::vector<std::string> buttons_;
    AlertStyle style_ = AlertStyle::Warning;
    std::string iconPath_;
};

}  // namespace platform::ui
