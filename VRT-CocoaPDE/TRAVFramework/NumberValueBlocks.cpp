/*
 * Works on the number blocks of a control passed in by reference, using the base class's
 * accessors, so no number subclass is needed. ReadIntoUIBlock stores a reading,
 * CopyUIBlockToControl commits it, and the text and ticket functions work on the committed block.
 * HideByState and DisableByState get both states from the caller, who must take the old one before
 * a new reading replaces it in the UI block.
 */
#include "VRT-CocoaPDE/TRAVFramework/NumberValueBlocks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "VRT-CocoaPDE/TRAVFramework/BasePrintPanelTRAVWatermark.h"
#include "platform/bundle/BundleResources.h"
#include "platform/text/Text.h"

namespace trav::TRAV_BUILD {

// The bytes are in the machine's own order, as SetBlockNumber writes them, so the block is not a
// portable format; the decimal text is what leaves the program.
std::int32_t BlockNumber(const std::uint8_t* block) {
    std::int32_t value = 0;
    if (block != nullptr) std::memcpy(&value, block, sizeof value);
    return value;
}

void SetBlockNumber(std::uint8_t* block, std::int32_t value) {
    if (block != nullptr) std::memcpy(block, &value, sizeof value);
}

bool NumberToText(const BaseControlTRAVWatermark& control, TextBuffer text) {
    const std::uint8_t* block = control.GetControlBlkPtr();
    if (block == nullptr) return false;
    // The whole buffer is zeroed, so -7 leaves "-7" followed by zero bytes only.
    std::fill(text.begin(), text.end(), '\0');
    std::snprintf(text.data(), text.size(), "%d", BlockNumber(block));
    return true;
}

bool NumberFromText(BaseControlTRAVWatermark& control, const char* text) {
    std::uint8_t* block = control.GetControlBlkPtr();
    if (block == nullptr || text == nullptr) return false;
    std::memset(block, 0, kNumberBlockSize);
    // atoi skips leading blanks and stops at the first character that is not a digit, so " 42 mm"
    // stores 42.
    SetBlockNumber(block, std::atoi(text));
    return true;
}

bool NumberFromTicket(BaseControlTRAVWatermark& control) {
    const BasePrintPanelTRAVWatermark* panel = control.GetParentPanel();
    const AccessInfo* info = control.accessInfo();
    // All conditions are tested before the lookup, so a false answer from here has changed
    // nothing.
    if (panel == nullptr || panel->GetCurrentPMPrintSettings() == nullptr || info == nullptr ||
        info->ticketKey == nullptr || control.GetControlBlkPtr() == nullptr) {
        return false;
    }
    std::string value;
    if (platform::print::PMPrintSettingsGetValue(panel->GetCurrentPMPrintSettings(),
                                                 info->ticketKey,
                                                 &value) != platform::print::kPMNoError) {
        return false;
    }
    std::memset(control.GetControlBlkPtr(), 0, kNumberBlockSize);
    // From here the ticket's number replaces the committed one; the UI block still holds the
    // earlier reading.
    SetBlockNumber(control.GetControlBlkPtr(), platform::text::intValue(value));
    return true;
}

void CopyUIBlockToControl(BaseControlTRAVWatermark& control) {
    std::uint8_t* ui = control.GetValueFromUIDataBlk();
    std::uint8_t* committed = control.GetControlBlkPtr();
    // The widget must exist as well as both blocks; otherwise the committed number stays as it
    // was.
    if (ui == nullptr || committed == nullptr || control.GetControlPtr() == nullptr) return;
    std::memcpy(committed, ui, kNumberBlockSize);
}

// The caller reads the widget and passes the result, or none when that failed; none keeps the
// previous number.
std::uint8_t* ReadIntoUIBlock(BaseControlTRAVWatermark& control, std::optional<int> value) {
    std::uint8_t* ui = control.GetValueFromUIDataBlk();
    if (ui != nullptr && value) SetBlockNumber(ui, *value);
    return ui;
}

bool HasDisableTable(const BaseControlTRAVWatermark& control) {
    return control.constrainArray() != nullptr && !control.constrainArray()->disableTable.empty();
}

bool HasHideTable(const BaseControlTRAVWatermark& control) {
    return control.constrainArray() != nullptr && !control.constrainArray()->hideTable.empty();
}

bool HasUpdateTable(const BaseControlTRAVWatermark& control) {
    return control.constrainArray() != nullptr && !control.constrainArray()->updateTable.empty();
}

// Going from 0 to 2 hides list 2 and shows list 0, while list 1 is not touched. Equal states
// return early, so repeated calls do not apply the lists again.
void HideByState(BaseControlTRAVWatermark& control, std::int32_t now, std::int32_t before) {
    if (!HasHideTable(control) || now == before) return;
    const auto& table = control.constrainArray()->hideTable;
    control.HideControlConstrains(ConstrainListAt(table, now));
    if (before >= 0) control.ShowControlConstrains(ConstrainListAt(table, before));
}

void DisableByState(BaseControlTRAVWatermark& control, std::int32_t now, std::int32_t before) {
    if (!HasDisableTable(control) || now == before) return;
    const auto& table = control.constrainArray()->disableTable;
    control.DisableControlConstrains(ConstrainListAt(table, now));
    // Enabling comes after disabling, so it has the last word on a control in both lists; a
    // negative old state has no list to enable.
    if (before >= 0) control.EnableControlConstrains(ConstrainListAt(table, before));
}

std::string LocalizedControlText(const platform::BundleInfo& bundle, const char* key,
                                 const std::string& table) {
    return platform::localizedStringForKey_value_table(bundle, key, kNoTranslation, table);
}

}  // namespace trav::TRAV_BUILD
