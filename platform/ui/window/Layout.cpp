/*
 * Keeps one process-wide table of layout builders by name and runs them on request. A builder
 * fills the Layout it is given with a window, outlets and kept objects, which the caller then
 * reads or takes. Registration must come before building, and the table's lock is held only for
 * lookups and changes, not while a builder runs.
 */
#include "platform/ui/window/Layout.h"

#include <QVariant>
#include <mutex>

namespace platform::ui {

namespace {

constexpr char kTagProperty[] = "mfpTag";

struct Registry {
    std::mutex mutex;
    std::map<std::string, LayoutBuilder> builders;
    std::string mainName;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

void setTag(QObject& control, int tag) { control.setProperty(kTagProperty, tag); }

int tagOf(const QObject& control) { return control.property(kTagProperty).toInt(); }

QWidget* findViewWithTag(QWidget& root, int tag) {
    // Only a view given a tag has one: an untagged view is not tag 0.
    auto hasTag = [tag](const QWidget& view) {
        const QVariant value = view.property(kTagProperty);
        return value.isValid() && value.toInt() == tag;
    };
    if (hasTag(root)) return &root;
    for (auto* child : root.findChildren<QWidget*>()) {
        if (hasTag(*child)) return child;
    }
    return nullptr;
}

// Members are destroyed in reverse order of declaration, which would release the kept objects
// before the window.
Layout::~Layout() {
    // The window goes first: its controls may point at kept objects.
    window_.reset();
}

void Layout::setWindow(std::unique_ptr<QWidget> window) { window_ = std::move(window); }

// A name used twice keeps the later control. The pointer is not owned.
void Layout::nameOutlet(const std::string& name, QObject* control) {
    control->setObjectName(QString::fromStdString(name));
    outlets_[name] = control;
}

QObject* Layout::outlet(const std::string& name) const {
    auto it = outlets_.find(name);
    return it == outlets_.end() ? nullptr : it->second;
}

// The root itself is not added, and among children of equal name the last one found wins.
void Layout::addNamedChildrenAsOutlets(QWidget& root) {
    for (auto* child : root.findChildren<QWidget*>()) {
        if (!child->objectName().isEmpty()) outlets_[child->objectName().toStdString()] = child;
    }
}

void registerLayout(const std::string& name, LayoutBuilder builder) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.builders[name] = std::move(builder);
}

bool hasLayout(const std::string& name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.builders.count(name) != 0;
}

bool buildLayout(const std::string& name, Layout& into) {
    LayoutBuilder builder;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.builders.find(name);
        if (it == r.builders.end()) return false;
        // The builder is copied so that it runs after the lock is released: it may build or
        // register other layouts, and the mutex is not recursive.
        builder = it->second;
    }
    builder(into);
    return true;
}

void setMainLayoutName(const std::string& name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.mainName = name;
}

// False also when no main name was set. The name is copied out first because buildLayout takes the
// same lock.
bool buildMainLayout(Layout& into) {
    std::string name;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        name = r.mainName;
    }
    return !name.empty() && buildLayout(name, into);
}

}  // namespace platform::ui
