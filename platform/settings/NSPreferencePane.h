// The base class of a settings pane, as the settings host drives it: made by the factory its
// bundle's principal class names, initialised with its bundle, its layout loaded with the pane
// as owner, asked for its main view and told each time it is about to show.
//
// A pane module carries its own copy of the window layer, so every call the host makes is
// virtual: it runs the module's code, which finds the module's layouts.
#pragma once

#include <QWidget>

#include "platform/bundle/Bundle.h"
#include "platform/ui/window/NibLoading.h"

namespace platform::settings {

class NSPreferencePane : public ui::NibOwner {
public:
    ~NSPreferencePane() override;

    // Keeps the bundle; false refuses the pane.
    virtual bool initWithBundle(const BundleInfo& bundle);
    const BundleInfo& bundle() const { return bundle_; }

    // Loads the layout named by the bundle's "NSMainNibFile" with the pane as owner, then
    // asks assignMainView; answers the main view, nullptr without a layout or a view.
    virtual QWidget* loadMainView();
    // Sets the main view from what the layout connected; answers it.
    virtual QWidget* assignMainView() { return mainView_; }
    QWidget* mainView() const { return mainView_; }
    void setMainView(QWidget* view) { mainView_ = view; }
    // The owner's outlets; the base class has none.
    void connectOutlet(const std::string& name, QObject& object) override;

    virtual void willSelect() {}
    virtual void didSelect() {}

    // The control that has the focus first, and the first and last of the tab order.
    void setInitialKeyView(QWidget* view) { initialKeyView_ = view; }
    QWidget* initialKeyView() const { return initialKeyView_; }
    void setFirstKeyView(QWidget* view) { firstKeyView_ = view; }
    void setLastKeyView(QWidget* view) { lastKeyView_ = view; }

protected:
    // What the layout made (its window holds the main view).
    ui::TopLevelObjects topLevelObjects_;

private:
    BundleInfo bundle_;
    QWidget* mainView_ = nullptr;
    QWidget* initialKeyView_ = nullptr;
    QWidget* firstKeyView_ = nullptr;
    QWidget* lastKeyView_ = nullptr;
};

// The C symbol a pane module exports under its principal class's name.
using NSPreferencePaneFactory = NSPreferencePane* (*)();

}  // namespace platform::settings

// A pane module defines its factory with this, once, at global scope: `symbol` is the module's
// NSPrincipalClass, `make` an expression giving the new pane (owned by the caller).
#define MFP_PREFERENCE_PANE_FACTORY(symbol, make)                                           \
    namespace {                                                                             \
    platform::settings::NSPreferencePane* mfpMakePrincipalObject() { return make; }         \
    }                                                                                       \
    extern "C" __attribute__((visibility("default"))) platform::settings::NSPreferencePane* \
    symbol() noexcept {                                                                     \
        try {                                                                               \
            return mfpMakePrincipalObject();                                                \
        } catch (...) {                                                                     \
            return nullptr;                                                                 \
        }                                                                                   \
    }
