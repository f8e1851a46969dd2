// What the event being handled says beyond itself: the modifier keys held with it.
#pragma once

#include <cstdint>
#include <optional>

namespace platform::ui {

// The modifier bits of a key or mouse event.
inline constexpr std::uint32_t kShiftKeyMask = 1u << 17;
inline constexpr std::uint32_t kControlKeyMask = 1u << 18;
inline constexpr std::uint32_t kAlternateKeyMask = 1u << 19;
inline constexpr std::uint32_t kCommandKeyMask = 1u << 20;

// The modifier keys of the current (or last) input event.
std::uint32_t currentEventModifierFlags();
// Replaces what the input events say; none goes back to them. For tests.
void setModifierFlagsForTesting(std::optional<std::uint32_t> flags);

}  // namespace platform::ui
