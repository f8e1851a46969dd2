// What the number kinds (radio buttons, check boxes, pop-up lists, steppers) share: one signed
// 32-bit value in 4-byte blocks, written to the print settings and the per-printer store as
// decimal text, and read back from the print settings as a preset.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "VRT-CocoaPDE/TRAVFramework/BaseControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/IniDataRecords.h"

namespace trav::TRAV_BUILD {

// The value of a 4-byte block; 0 without one.
std::int32_t BlockNumber(const std::uint8_t* block);
void SetBlockNumber(std::uint8_t* block, std::int32_t value);

// The control data block in decimal; false without the block.
bool NumberToText(const BaseControlTRAVWatermark& control, TextBuffer text);
// The block zero-filled, then the text's value as atoi reads it (0 for "abc"); false without a
// text or the block.
bool NumberFromText(BaseControlTRAVWatermark& control, const char* text);
// The print settings' value under the ticket key into the control data block; false without a
// panel, its settings, a ticket key, the block, or a value there.
bool NumberFromTicket(BaseControlTRAVWatermark& control);

// The UI block copied into the control data block, when both and the window's control exist.
void CopyUIBlockToControl(BaseControlTRAVWatermark& control);
// The window's control's value (a button state, a stepper value) into the UI block, which is
// answered, also when it could not be read.
std::uint8_t* ReadIntoUIBlock(BaseControlTRAVWatermark& control, std::optional<int> value);

// The constraint steps of the two-state kinds (radio buttons, check boxes), from the state in
// the UI block (`before`) to the window's (`now`): with a second table, the list at `now` is
// hidden and the one at `before` shown; with a first table, the list at `now` disabled and the
// one at `before` enabled. Nothing without a change.
void HideByState(BaseControlTRAVWatermark& control, std::int32_t now, std::int32_t before);
void DisableByState(BaseControlTRAVWatermark& control, std::int32_t now, std::int32_t before);
// The control has the table (a non-empty one).
bool HasDisableTable(const BaseControlTRAVWatermark& control);
bool HasHideTable(const BaseControlTRAVWatermark& control);
bool HasUpdateTable(const BaseControlTRAVWatermark& control);

// The localised text of a title or item key: the control's string table (empty: the default
// one); kNoTranslation for a missing key.
std::string LocalizedControlText(const platform::BundleInfo& bundle, const char* key,
                                 const std::string& table);

}  // namespace trav::TRAV_BUILD
