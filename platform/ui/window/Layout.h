// Named window layouts: a builder (C++ code, or the class uic makes of a Designer file) creates
// a window's controls and names the ones its controller uses, by outlet name and integer tag.
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {

// Tags are kept as a property of the control, so any widget of any window can be found by one.
void setTag(QObject& control, int tag);
// 0 when the control has none.
int tagOf(const QObject& control);
// The first widget inside `root` (or `root` itself) that was given the tag.
QWidget* findViewWithTag(QWidget& root, int tag);

// What a builder made: the window (none for the main layout, which makes menus and the
// delegate), the named controls and the objects that live as long as the layout.
class Layout {
public:
    Layout() = default;
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;
    ~Layout();

    // The window; owned by the layout until taken.
    void setWindow(std::unique_ptr<QWidget> window);
    QWidget* window() const { return window_.get(); }
    std::unique_ptr<QWidget> takeWindow() { return std::move(window_); }

    // Names a control; the name also becomes its object name.
    template <class Control>
    Control* addOutlet(const std::string& name, Control* control) {
        nameOutlet(name, control);
        return control;
    }
    QObject* outlet(const std::string& name) const;
    const std::map<std::string, QObject*>& outlets() const { return outlets_; }
    // Every named widget inside `root` becomes an outlet of its name (a Designer form names them
    // all).
    void addNamedChildrenAsOutlets(QWidget& root);
    void keep(std::shared_ptr<void> object) { kept_.push_back(std::move(object)); }
    std::vector<std::shared_ptr<void>> takeKept() { return std::move(kept_); }

private:
    void nameOutlet(const std::string& name, QObject* control);

    std::unique_ptr<QWidget> window_;
    std::map<std::string, QObject*> outlets_;
    std::vector<std::shared_ptr<void>> kept_;
};

using LayoutBuilder = std::function<void(Layout&)>;

// Registers (or replaces) the builder of a named layout.
void registerLayout(const std::string& name, LayoutBuilder builder);
bool hasLayout(const std::string& name);
// False when no layout of the name is registered.
bool buildLayout(const std::string& name, Layout& into);

// A layout from a Designer file: `Form` is the class uic makes of it (Ui::Name), `Window` the
// form's base class. Its named widgets are the outlets; a dynamic property "mfpTag" is a tag.
template <class Form, class Window = QWidget>
void registerDesignerLayout(const std::string& name) {
    registerLayout(name, [](Layout& layout) {
        auto window = std::make_unique<Window>();
        Form form;
        form.setupUi(window.get());
        layout.addNamedChildrenAsOutlets(*window);
        layout.setWindow(std::move(window));
    });
}

// The main layout, which ApplicationMain builds.
void setMainLayoutName(const std::string& name);
bool buildMainLayout(Layout& into);

}  // namespace platform::ui
