/*
 * Moves a control's number between its UI block (the last reading of the widget), its control
 * block (the committed value), the print settings and decimal text. GetValueFromUI fills the first
 * block, SetValueFromUIToControl copies it into the second, and the text conversions use the
 * second alone. The two-state kinds find a change by comparing the live button with the UI block.
 * Their constraint methods must therefore run before GetValueFromUI refreshes that block, or old
 * and new state are equal and nothing is applied.
 */
#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"

#include <QAbstractButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "VRT-CocoaPDE/TRAVFramework/BasePrintPanelTRAVWatermark.h"
#include "platform/bundle/BundleResources.h"
#include "platform/text/Text.h"
#include "platform/ui/controls/ButtonState.h"

namespace trav::TRAV_BUILD {

// memcpy is used because a byte block need not be aligned for a 32-bit read. A missing block and a
// stored 0 give the same answer, so callers that must tell them apart test the block first.
std::int32_t BlockNumber(const std::uint8_t* block) {
    std::int32_t value = 0;
    if (block != nullptr) std::memcpy(&value, block, sizeof value);
    return value;
}

void SetBlockNumber(std::uint8_t* block, std::int32_t value) {
    if (block != nullptr) std::memcpy(block, &value, sizeof value);
}

bool NumberFromTicket(BaseControlTRAVWatermark& control) {
    const BasePrintPanelTRAVWatermark* panel = control.GetParentPanel();
    const AccessInfo* info = control.accessInfo();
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
    // Reached only after the lookup has succeeded, so a failed read leaves the earlier number in
    // the block.
    std::memset(control.GetControlBlkPtr(), 0, kNumberBlockSize);
    SetBlockNumber(control.GetControlBlkPtr(), platform::text::intValue(value));
    return true;
}

std::uint8_t* ReadIntoUIBlock(BaseControlTRAVWatermark& control, std::optional<int> value) {
    std::uint8_t* ui = control.GetValueFromUIDataBlk();
    // With no value the block keeps its last reading, so a non-null answer does not prove that the
    // widget was read just now.
    if (ui != nullptr && value) SetBlockNumber(ui, *value);
    return ui;
}

// Also the guard for the callers, which dereference constrainArray() once this has answered true.
bool HasDisableTable(const BaseControlTRAVWatermark& control) {
    return control.constrainArray() != nullptr && !control.constrainArray()->disableTable.empty();
}

bool HasHideTable(const BaseControlTRAVWatermark& control) {
    return control.constrainArray() != nullptr && !control.constrainArray()->hideTable.empty();
}

bool HasUpdateTable(const BaseControlTRAVWatermark& control) {
    return control.constrainArray() != nullptr && !control.constrainArray()->updateTable.empty();
}

std::string LocalizedControlText(const platform::BundleInfo& bundle, const char* key,
                                 const std::string& table) {
    return platform::localizedStringForKey_value_table(bundle, key, kNoTranslation, table);
}

void NumberControlTRAVWatermark::CreateNumberControl(QWidget* control,
                                                     const ConstrainArray* constrain,
                                                     const AccessInfo* info,
                                                     std::optional<std::string> user) {
    CreateControl(control);
    setConstrainArray(constrain);
    setAccessInfo(info);
    // Without a user the setter is not called, so an absent user does not overwrite the base's
    // setting.
    if (user) setPreferenceUser(std::move(*user));
    // Only the size is set here; the initialisers call AllocateValueBlocks to make the blocks.
    setDataBlkSize(kNumberBlockSize);
}

void NumberControlTRAVWatermark::SetValueFromUIToControl() {
    std::uint8_t* ui = GetValueFromUIDataBlk();
    std::uint8_t* committed = GetControlBlkPtr();
    if (ui == nullptr || committed == nullptr || !ControlPtr) return;
    std::memcpy(committed, ui, kNumberBlockSize);
}

// Points into the ini record itself, so it is valid only as long as that record.
// GetDefaultDataSize reports the block size even when this is null, so test the pointer and not
// the size.
const void* NumberControlTRAVWatermark::GetDefaultDataBlk() const {
    const NumberIniDataHead* head = NumberIniHead();
    return head ? &head->defaultValue : nullptr;
}

const void* NumberControlTRAVWatermark::GetIniDataBlk() const {
    const NumberIniDataHead* head = NumberIniHead();
    return head ? &head->initialValue : nullptr;
}

bool NumberControlTRAVWatermark::ConvertToTickectData(TextBuffer text) {
    const std::uint8_t* block = GetControlBlkPtr();
    if (block == nullptr) return false;
    // Clears the whole buffer, so no old characters remain behind a shorter number. The longest
    // text, "-2147483648", needs 12 bytes with its zero.
    std::fill(text.begin(), text.end(), '\0');
    std::snprintf(text.data(), text.size(), "%d", BlockNumber(block));
    return true;
}

// Shares the ticket's format, so the same block gives the same text in both places.
bool NumberControlTRAVWatermark::ConvertToPreferenceString(TextBuffer text) {
    return ConvertToTickectData(text);
}

bool NumberControlTRAVWatermark::ConvertFromPreferenceString(const char* text) {
    std::uint8_t* block = GetControlBlkPtr();
    if (block == nullptr || text == nullptr) return false;
    std::memset(block, 0, kNumberBlockSize);
    SetBlockNumber(block, std::atoi(text));
    return true;
}

bool TwoStateControlTRAVWatermark::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                          ppd_file_s* ppd) {
    BaseControlTRAVWatermark::InitializeCtrl_withPPD(bundle, ppd);
    // A failed title ends the initialisation before this method allocates the value blocks.
    if (!InitializeTitle(bundle)) return false;
    AllocateValueBlocks(kNumberBlockSize);
    return true;
}

// Neither the base nor the blocks are touched, so the committed value survives, unlike in the
// stepper, which clears its blocks.
bool TwoStateControlTRAVWatermark::ReInitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                            ppd_file_s*) {
    return InitializeTitle(bundle);
}

bool TwoStateControlTRAVWatermark::InitializeTitle(const platform::BundleInfo* bundle) {
    // Tested first, so a control without a record succeeds even when there is no bundle or button.
    if (NumberIniHead() == nullptr) return true;
    auto* button = qobject_cast<QAbstractButton*>(GetControlPtr());
    if (bundle == nullptr || TitleKey() == nullptr || button == nullptr) return false;
    button->setText(
        QString::fromStdString(LocalizedControlText(*bundle, TitleKey(), TitleTable())));
    return true;
}

std::uint8_t* TwoStateControlTRAVWatermark::GetValueFromUI() {
    return ReadIntoUIBlock(*this,
                           ControlPtr ? platform::ui::buttonState(*ControlPtr) : std::nullopt);
}

// A missing control or an unreadable state counts as 0 and cannot be told from a button that is
// really in state 0.
std::int32_t TwoStateControlTRAVWatermark::NewState() const {
    return ControlPtr ? platform::ui::buttonState(*ControlPtr).value_or(0) : 0;
}

std::int32_t TwoStateControlTRAVWatermark::OldState() {
    return BlockNumber(GetValueFromUIDataBlk());
}

int TwoStateControlTRAVWatermark::DoControlUpdateConstrain() {
    if (GetValueFromUIDataBlk() == nullptr || !HasUpdateTable(*this)) return 0;
    // The base method applies the list; this override only holds it back while the state is
    // unchanged. The answer is 0 either way and does not tell whether anything was done.
    if (NewState() != OldState()) BaseControlTRAVWatermark::DoControlUpdateConstrain();
    return 0;
}

// Going from state 0 to state 1 hides the list at index 1 and then shows the one at index 0; lists
// at other indexes are left alone.
int TwoStateControlTRAVWatermark::DoControlHideConstrain() {
    const std::int32_t now = NewState(), before = OldState();
    if (GetValueFromUIDataBlk() == nullptr || !HasHideTable(*this) || now == before) return 0;
    const auto& table = constrainArray()->hideTable;
    HideControlConstrains(ConstrainListAt(table, now));
    // A negative old state has no list to show again. The show call comes second, so it has the
    // last word on a control named in both lists.
    if (before >= 0) ShowControlConstrains(ConstrainListAt(table, before));
    return 0;
}

// Both states are read before anything is disabled or enabled, so the comparison rests on the
// situation before the lists are applied.
int TwoStateControlTRAVWatermark::DoControlConstrain() {
    const std::int32_t now = NewState(), before = OldState();
    if (GetValueFromUIDataBlk() == nullptr || !HasDisableTable(*this) || now == before) return 0;
    const auto& table = constrainArray()->disableTable;
    DisableControlConstrains(ConstrainListAt(table, now));
    if (before >= 0) EnableControlConstrains(ConstrainListAt(table, before));
    return 0;
}

}  // namespace trav::TRAV_BUILD
