/*
 * Sends a modal run or its stop to the right copy of the layer through a small table of function
 * pointers. The application publishes its table as a property of the Qt application object, and a
 * copy without an application looks it up there on each call.
 */
#include "platform/ui/window/ModalRun.h"

#include <QApplication>
#include <QVariant>

#include "platform/ui/window/Application.h"

namespace platform::ui {
namespace {

constexpr char kModalRunProperty[] = "mfpModalRun";

// The entries one copy of the layer offers the others; every copy is built from this source.
struct ModalRunEntries {
    ModalResponse (*run)(QWidget& window);
    void (*stop)(ModalResponse code);
};

ModalResponse runHere(QWidget& window) {
    return Application::sharedApplication().runModalForWindow(window);
}

void stopHere(ModalResponse code) { Application::sharedApplication().stopModalWithCode(code); }

constexpr ModalRunEntries kThisCopy = {runHere, stopHere};

// An application of this copy comes first, then a published table; with neither, this copy's own
// entries make the application on first use.
const ModalRunEntries& entries() {
    if (Application::exists()) return kThisCopy;
    if (QCoreApplication* qt = QCoreApplication::instance()) {
        const QVariant published = qt->property(kModalRunProperty);
        if (published.isValid()) {
            return *static_cast<const ModalRunEntries*>(published.value<void*>());
        }
    }
    return kThisCopy;
}

}  // namespace

ModalResponse runModalForWindowOfHost(QWidget& window) { return entries().run(window); }

void stopModalOfHost(ModalResponse code) { entries().stop(code); }

void publishModalRun() {
    if (QCoreApplication* qt = QCoreApplication::instance()) {
        qt->setProperty(
            kModalRunProperty,
            QVariant::fromValue(static_cast<void*>(const_cast<ModalRunEntries*>(&kThisCopy))));
    }
}

}  // namespace platform::ui
