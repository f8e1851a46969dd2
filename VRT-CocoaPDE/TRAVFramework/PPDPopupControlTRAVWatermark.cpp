/*
 * Shows one PPD option's choices as a menu and keeps three things in step: the menu index, the
 * 1-based value in the control block, and the choice marked in the PPD. InitializeMenu_withPPD
 * builds the rows and fills the menu in the same order, so a menu index is also a row index, which
 * most of the later steps rely on. A user's choice goes from the menu to the PPD through SetPPD
 * and is taken back when refused; opening the panel runs the other way, from the mark through the
 * block to the menu.
 */
#include "VRT-CocoaPDE/TRAVFramework/PPDPopupControlTRAVWatermark.h"

#include "VRT-CocoaPDE/TRAVFramework/BasePrintPanelTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/TextLists.h"
#include "platform/ui/controls/PopUpButton.h"

namespace trav::TRAV_BUILD {
namespace {

// Item titles and keywords keep at most this many bytes.
constexpr std::size_t kItemTextLimit = 99;

platform::ui::PopUpButton* popUpOf(QWidget* control) {
    return dynamic_cast<platform::ui::PopUpButton*>(control);
}

// Null when the control has no panel or the panel has no PPD. A non-null result therefore proves
// that there is a panel.
ppd_file_s* panelPPD(const BaseControlTRAVWatermark& control) {
    const BasePrintPanelTRAVWatermark* panel = control.GetParentPanel();
    return panel ? panel->GetCurrentPPD() : nullptr;
}

}  // namespace

void PPDPopupControlTRAVWatermark::
    CreateControl_ppdKey_IniData_ConstrainArray_AccessInfo_usernamein_titleControl(
        QWidget* popup, const char* ppdKey, const ListCtrlIniData* ini,
        const ConstrainArray* constrain, const AccessInfo* info, std::optional<std::string> user,
        const std::int32_t* titleControl) {
    CreateControl_IniData_ConstrainArray_AccessInfo_usernamein(popup, ini, constrain, info,
                                                               std::move(user));
    if (ini != nullptr) {
        iniWithPPDDefault = *ini;
        // Turned to the member copy after the base call, which was given the caller's record; the
        // PPD's default can then be written without touching the original. A null record leaves
        // the pointer as the base set it.
        listctrlIniDataPtr = &iniWithPPDDefault;
    }
    binding.SetKeyword(ppdKey);
    binding.ClearRows();
    // Only the pointer is kept, so the tag has to outlive the control.
    ctrlIDTitleExPtr = titleControl;
    titleTextRef.reset();
}

bool PPDPopupControlTRAVWatermark::InitializeMenu_withPPD(const platform::BundleInfo* bundle,
                                                          ppd_file_s* ppd) {
    if (!binding.BuildRows(*this, ppd)) return false;
    ReInitializeMenu(bundle);
    // Gives the menu a selection even when the option turns out to have no usable default.
    SelectIndex(0);
    if (!binding.Rows().empty()) {
        std::optional<std::string> defaultChoice;
        GetUIDefaultFromPPD(ppd, binding.Keyword(), &defaultChoice);
        std::int32_t position = 0;
        if (defaultChoice && GetDefaultValueFromPPD_withValue(defaultChoice->c_str(), &position)) {
            SelectIndex(0);
            // The default goes into the record as a 1-based position while the menu stays on its
            // first item: a default in the third row stores 3, with index 0 still selected.
            if (listctrlIniDataPtr != nullptr) iniWithPPDDefault.head.defaultValue = position;
        }
        std::optional<std::string> title;
        GetUITitleFromPPD(ppd, binding.Keyword(), &title);
        titleTextRef = NSStringCreateWithCFString(title);
        SetTitleWithCFStringEx(titleTextRef);
    }
    binding.FillOption(*this, ppd);
    return true;
}

// Without rows or a pop-up the old items stay and the result is still true. Otherwise the menu is
// emptied first, since adding to the old items would shift every index away from its row.
bool PPDPopupControlTRAVWatermark::ReInitializeMenu(const platform::BundleInfo*) {
    platform::ui::PopUpButton* popup = popUpOf(GetControlPtr());
    if (binding.Rows().empty() || popup == nullptr) return true;
    popup->clear();
    for (const PPDChoiceEntry& row : binding.Rows()) {
        popup->addItemWithTitle_representedObject(CutToUtf8Bytes(row[2], kItemTextLimit),
                                                  CutToUtf8Bytes(row[1], kItemTextLimit));
    }
    return true;
}

// The override of SetValueToTicket_withParam writes nothing, so this is the way to reach the base
// class's writing.
bool PPDPopupControlTRAVWatermark::BaseSetValueToTicket_withParam(
    platform::print::PMPrintSettings settings, bool lock) {
    return BaseControlTRAVWatermark::SetValueToTicket_withParam(settings, lock);
}

bool PPDPopupControlTRAVWatermark::SetTitleWithCFStringEx(const std::optional<std::string>& title) {
    BasePrintPanelTRAVWatermark* panel = GetParentPanel();
    if (!title || ctrlIDTitleExPtr == nullptr || panel == nullptr) return false;
    BaseControlTRAVWatermark* titleControl = panel->GetPanelControl(ctrlIDTitleExPtr);
    if (titleControl == nullptr) return false;
    const std::string text = *title + ":";
    // The size includes the terminating zero: a five-letter title becomes six bytes with the colon
    // and is passed as 7.
    return titleControl->SetExternalValueToUI_size(text.c_str(), text.size() + 1);
}

void PPDPopupControlTRAVWatermark::HideTitleCtrl() {
    BasePrintPanelTRAVWatermark* panel = GetParentPanel();
    if (panel == nullptr || ctrlIDTitleExPtr == nullptr) return;
    if (BaseControlTRAVWatermark* titleControl = panel->GetPanelControl(ctrlIDTitleExPtr)) {
        if (QWidget* widget = titleControl->GetControlPtr()) widget->setHidden(true);
    }
}

int PPDPopupControlTRAVWatermark::GetSummaryText_orderArray(
    platform::PlistValue::Dictionary& summary, platform::PlistValue::Array& order) {
    if (!ToGetSummaryText() || binding.Rows().empty() || GetControlBlkPtr() == nullptr ||
        !titleTextRef) {
        return 0;
    }
    // The block counts from 1, so an unset 0 becomes -1 and is rejected below. The range is tested
    // after GetIndexByControl because a subclass may map the position to another row.
    const int position = GetIndexByControl(BlockNumber(GetControlBlkPtr()) - 1);
    if (position < 0 || static_cast<std::size_t>(position) >= binding.Rows().size()) return 0;
    SetSummaryEntry(summary, *titleTextRef,
                    platform::PlistValue::string(binding.Rows()[position][2]));
    order.push_back(platform::PlistValue::string(*titleTextRef));
    return 0;
}

// The menu already shows the new choice when this runs, so a refusal by SetPPD has to be undone by
// hand. The base handler runs in either case, after the selection is settled.
bool PPDPopupControlTRAVWatermark::UIEventHandler() {
    BasePrintPanelTRAVWatermark* panel = GetParentPanel();
    if (ppd_file_s* ppd = panelPPD(*this)) {
        if (SetPPD(ppd)) {
            panel->UpdateConflictsPanelControlFromPPD(ppd);
            setValueDidChange(true);
        } else {
            // The UI block still supplies the value to go back to: 3 selects index 2, and anything
            // below 1 selects the first item.
            const std::int32_t previous = BlockNumber(GetValueFromUIDataBlk());
            SelectIndex(previous < 1 ? 0 : previous - 1);
        }
    }
    return BaseControlTRAVWatermark::UIEventHandler();
}

bool PPDPopupControlTRAVWatermark::SetDefaultValueToUI() {
    if (!PopupControlTRAVWatermark::SetDefaultValueToUI() || GetParentPanel() == nullptr) {
        return false;
    }
    // The default now selected in the menu is also asked of the PPD, so the two agree; a refusal
    // does not change the result.
    if (ppd_file_s* ppd = panelPPD(*this)) SetPPD(ppd);
    return true;
}

bool PPDPopupControlTRAVWatermark::SetControlValueToUI() {
    platform::ui::PopUpButton* popup = popUpOf(GetControlPtr());
    if (GetControlBlkPtr() == nullptr || popup == nullptr) return false;
    // Remembered so that only a real move of the selection counts as a change; showing the same
    // value again does not set the flag.
    const int before = popup->currentIndex();
    const bool done = SelectIndex(BlockNumber(GetControlBlkPtr()) - 1);
    if (popup->currentIndex() != before) setValueDidChange(true);
    return done;
}

// Without a marked choice the result is false and the block keeps its value.
bool PPDPopupControlTRAVWatermark::GetValueToPreset() {
    const std::optional<int> position = binding.MarkedPosition(*this);
    return position && ConvertFromPresetIndex(*position);
}

bool PPDPopupControlTRAVWatermark::ConvertFromPresetIndex(int position) {
    if (GetControlBlkPtr() == nullptr || binding.Rows().empty() || position < 0 ||
        static_cast<std::size_t>(position) >= binding.Rows().size()) {
        return false;
    }
    // Row 2, the third one, is stored as 3, which leaves 0 free to mean no choice.
    SetBlockNumber(GetControlBlkPtr(), position + 1);
    return true;
}

// Rebuilds the rows for new conflict flags but only enables or disables the existing items, so the
// user's selection stays. Without rows there is nothing to update.
int PPDPopupControlTRAVWatermark::UpdateConflictsPanelControlFromPPD(ppd_file_s* ppd) {
    if (binding.Rows().empty()) return 0;
    binding.BuildRows(*this, ppd);
    platform::ui::PopUpButton* popup = popUpOf(GetControlPtr());
    if (popup == nullptr) return 0;
    int index = 0;
    for (const PPDChoiceEntry& row : binding.Rows()) {
        // Row and item are paired by index alone, so this holds only while the menu has the order
        // ReInitializeMenu gave it.
        popup->setItemEnabled_atIndex(row[3] != kConflictTrue, index++);
    }
    return 0;
}

// The order matters: the rows are renewed before the mark is looked up in them, the block is
// filled before the menu is set from it, and the event handling is simulated last, on the final
// selection.
int PPDPopupControlTRAVWatermark::Open() {
    if (ppd_file_s* ppd = panelPPD(*this)) {
        UpdateConflictsPanelControlFromPPD(ppd);
        GetValueToPreset();
        SetControlValueToUI();
        SimulationUIEventHandler();
    }
    return 0;
}

// On failure a non-null value is still set to 0, which no real choice uses because positions count
// from 1.
bool PPDPopupControlTRAVWatermark::GetDefaultValueFromPPD_withValue(const char* choice,
                                                                    std::int32_t* value) const {
    if (value == nullptr) return false;
    *value = 0;
    if (binding.Rows().empty() || choice == nullptr) return false;
    const int position = GetIndexByStr(choice);
    if (position < 0) return false;
    *value = position + 1;
    return true;
}

bool PPDPopupControlTRAVWatermark::SetPPD(ppd_file_s* ppd) {
    platform::ui::PopUpButton* popup = popUpOf(GetControlPtr());
    if (ppd == nullptr || binding.Keyword() == nullptr) return false;
    // With nothing selected there is nothing to mark, and this counts as success; UIEventHandler
    // would otherwise treat it as a refusal and reset the menu.
    if (popup == nullptr || popup->currentIndex() < 0) return true;
    return PPDMarkOptionByIndex_withIndex(ppd, popup->currentIndex());
}

// Marks from the stored block rather than from the menu, as SetPPD does. A value below 1 stands
// for no choice, so the PPD is left alone and the result is true.
bool PPDPopupControlTRAVWatermark::RestorePPD(ppd_file_s* ppd) {
    if (ppd == nullptr || binding.Keyword() == nullptr || GetControlBlkPtr() == nullptr) {
        return false;
    }
    const std::int32_t value = BlockNumber(GetControlBlkPtr());
    return value < 1 || PPDMarkOptionByIndex_withIndex(ppd, value - 1);
}

// SetPPD and RestorePPD both mark through here, so a subclass that overrides it changes both. The
// position counts from 0.
bool PPDPopupControlTRAVWatermark::PPDMarkOptionByIndex_withIndex(ppd_file_s* ppd, int position) {
    return binding.AskToMark(*this, ppd, position);
}

// Gives the keyword of the stored choice, not the text shown in the menu, and nothing when the
// block's position falls outside the rows.
std::optional<std::string> PPDPopupControlTRAVWatermark::GetUISelectStr() {
    if (binding.Rows().empty() || GetControlBlkPtr() == nullptr) return std::nullopt;
    const int position = GetIndexByControl(BlockNumber(GetControlBlkPtr()) - 1);
    if (position < 0 || static_cast<std::size_t>(position) >= binding.Rows().size()) {
        return std::nullopt;
    }
    return binding.Rows()[position][1];
}

// Compares with the full keyword in the row, not the shortened copy in the menu item. The first
// match wins and -1 means none.
int PPDPopupControlTRAVWatermark::GetIndexByStr(const std::string& choice) const {
    int position = 0;
    for (const PPDChoiceEntry& row : binding.Rows()) {
        if (row[1] == choice) return position;
        ++position;
    }
    return -1;
}

}  // namespace trav::TRAV_BUILD
