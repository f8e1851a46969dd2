// A window made from a named layout and the controller that drives it. The window is built on
// first use; the controller finds its controls by outlet name or tag.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "platform/ui/window/Layout.h"

namespace platform::ui {

class Document;

class WindowController {
public:
    explicit WindowController(std::string layoutName);
    virtual ~WindowController();
    WindowController(const WindowController&) = delete;
    WindowController& operator=(const WindowController&) = delete;

    const std::string& windowNibName() const { return layoutName_; }
    // Builds the window on first call (then windowDidLoad); nullptr when the layout is not
    // registered or made no window.
    QWidget* window();
    bool isWindowLoaded() const { return window_ != nullptr; }
    void showWindow();
    // Closes the window as the user would: windowShouldClose may refuse.
    void close();

    QObject* outlet(const std::string& name);
    template <class Control>
    Control* outlet(const std::string& name) {
        return dynamic_cast<Control*>(outlet(name));
    }
    QWidget* viewWithTag(int tag);

    Document* document() const { return document_; }
    void setDocument(Document* document) { document_ = document; }

protected:
    virtual void windowDidLoad() {}
    // False keeps the window open.
    virtual bool windowShouldClose() { return true; }
    virtual void windowWillClose() {}

private:
    class CloseFilter;
    bool closeRequested();

    std::string layoutName_;
    Layout layout_;
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<CloseFilter> closeFilter_;
    Document* document_ = nullptr;
};

}  // namespace platform::ui
