// The static records every dialog control is created with: its keys (AccessInfo) and its
// constraint tables (ConstrainArray). Plug-ins define them as constants; the framework only
// reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "VRT-CocoaPDE/TRAVFramework/SystemVersion.h"

namespace trav {

// A control's value blocks: one signed 32-bit number, or a zero-terminated UTF-8 text of at
// most 255 bytes.
inline constexpr std::size_t kNumberBlockSize = 4;
inline constexpr std::size_t kTextBlockSize = 256;
using TextBuffer = std::span<char, kTextBlockSize>;

inline constexpr std::uint32_t kAccessKindText = FourCharCode("cfst");
inline constexpr std::uint32_t kAccessKindPassword = FourCharCode("pwcf");
inline constexpr std::uint32_t kAccessKindDate = FourCharCode("date");
inline constexpr std::uint32_t kAccessKindNumber = 0;

// A control's value kind (twice) and its keys; a key may be absent (nullptr).
struct AccessInfo {
    std::uint32_t kind;
    std::uint32_t kindAgain;
    const char* ticketKey;      // print-settings key
    const char* preferenceKey;  // per-printer preference key, after the printer id
};

// Control ids (Cocoa tags): a null-terminated array of pointers to the named tag constants.
using ControlIdList = const std::int32_t* const*;

// Tables indexed by a value index of the control; an element is a list or none (nullptr). A
// table carries its length, so an index read from settings is checked before use.
struct ConstrainArray {
    std::span<const ControlIdList> disableTable;  // disabled while the control has the value
    std::span<const ControlIdList> hideTable;     // hidden while the control has the value
    std::span<const ControlIdList> updateTable;   // sent Update when the value changes
    std::span<const ControlIdList> fourthTable;   // not read by the framework
};

// The list at `index` of a table; none for a missing table, a negative index or one past the
// end.
inline ControlIdList ConstrainListAt(std::span<const ControlIdList> table, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= table.size()) return nullptr;
    return table[static_cast<std::size_t>(index)];
}

}  // namespace trav
