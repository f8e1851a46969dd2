#include "platform/ui/window/CurrentEvent.h"

#include <QGuiApplication>

namespace platform::ui {

namespace {
std::optional<std::uint32_t> gTestingFlags;
}  // namespace

std::uint32_t currentEventModifierFlags() {
    if (gTestingFlags) return *gTestingFlags;
    if (QGuiApplication::instance() == nullptr) return 0;
    const Qt::KeyboardModifiers held = QGuiApplication::keyboardModifiers();
    std::uint32_t flags = 0;
    if (held & Qt::ShiftModifier) flags |= kShiftKeyMask;
    // Qt names the Command key Control on the Mac and the Control key Meta.
    if (held & Qt::ControlModifier) flags |= kControlKeyMask;
    if (held & Qt::AltModifier) flags |= kAlternateKeyMask;
    if (held & Qt::MetaModifier) flags |= kCommandKeyMask;
    return flags;
}

void setModifierFlagsForTesting(std::optional<std::uint32_t> flags) { gTestingFlags = flags; }

}  // namespace platform::ui
