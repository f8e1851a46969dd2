/*
 * Implements a pop-up control whose value is the selected item's 1-based number, kept in the value
 * blocks of the number control beneath it. Initialisation fills the menu from the ini record's
 * keys and then allocates the blocks. On a user's choice, the constraint steps compare the
 * pop-up's current item with the number still in the UI block and act only when the two differ.
 * That makes the order matter: the block must keep the old number until those steps have run.
 */
#include "VRT-CocoaPDE/TRAVFramework/PopupControlTRAVWatermark.h"

#include "VRT-CocoaPDE/TRAVFramework/BasePrintPanelTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDConstraints.h"
#include "platform/ui/controls/PopUpButton.h"

namespace trav::TRAV_BUILD {
namespace {

// Yields null for a null widget as well as for one of another type, so callers need a single test.
platform::ui::PopUpButton* popUpOf(QWidget* control) {
    return dynamic_cast<platform::ui::PopUpButton*>(control);
}

}  // namespace

void PopupControlTRAVWatermark::CreateControl_IniData_ConstrainArray_AccessInfo_usernamein(
    QWidget* popup, const ListCtrlIniData* ini, const ConstrainArray* constrain,
    const AccessInfo* info, std::optional<std::string> user) {
    CreateNumberControl(popup, constrain, info, std::move(user));
    listctrlIniDataPtr = ini;
    if (auto* button = popUpOf(popup)) button->setAutoenablesItems(false);
}

bool PopupControlTRAVWatermark::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                       ppd_file_s* ppd) {
    BaseControlTRAVWatermark::InitializeCtrl_withPPD(bundle, ppd);
    // A missing pop-up stops initialisation here, before any block is allocated. The update, hide
    // and disable steps test for a null UI block for their part.
    if (!InitializeMenu_withPPD(bundle, ppd)) return false;
    AllocateValueBlocks(kNumberBlockSize);
    setDataBlkSize(kNumberBlockSize);
    return true;
}

bool PopupControlTRAVWatermark::ReInitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                         ppd_file_s* ppd) {
    return InitializeMenu_withPPD(bundle, ppd);
}

bool PopupControlTRAVWatermark::InitializeMenu_withPPD(const platform::BundleInfo* bundle,
                                                       ppd_file_s*) {
    // A control without a list record keeps whatever items it has, and this counts as success.
    if (listctrlIniDataPtr == nullptr) return true;
    platform::ui::PopUpButton* popup = popUpOf(GetControlPtr());
    if (popup == nullptr) return false;
    popup->clear();
    // The key array ends with a null pointer; a null array gives an empty menu.
    for (const char* const* key = listctrlIniDataPtr->itemKeys; key != nullptr && *key != nullptr;
         ++key) {
        std::string title = *key;
        if (bundle != nullptr) {
            title = LocalizedControlText(*bundle, *key, LocalizeTableName.value_or(""));
            if (title == kNoTranslation) title = *key;
        }
        // The untranslated key travels with the item, so it can be identified whatever the title's
        // language.
        popup->addItemWithTitle_representedObject(title, *key);
    }
    return true;
}

std::uint8_t* PopupControlTRAVWatermark::GetValueFromUI() {
    platform::ui::PopUpButton* popup = popUpOf(GetControlPtr());
    // currentIndex is -1 with nothing selected, which becomes 0, while the first item becomes 1.
    // Without a pop-up there is no number to pass on.
    return ReadIntoUIBlock(*this,
                           popup ? std::optional<int>(popup->currentIndex() + 1) : std::nullopt);
}

bool PopupControlTRAVWatermark::GetValueToPreset() { return NumberFromTicket(*this); }

bool PopupControlTRAVWatermark::SelectIndex(int index) {
    platform::ui::PopUpButton* popup = popUpOf(GetControlPtr());
    if (popup == nullptr) return false;
    // An index outside the items clears the selection, so a stored number beyond a shortened menu
    // does not pick a wrong item.
    popup->setCurrentIndex(index >= 0 && index < popup->count() ? index : -1);
    return true;
}

bool PopupControlTRAVWatermark::SetControlValueToUI() {
    if (GetControlBlkPtr() == nullptr) return false;
    // A block still holding 0 gives index -1 and so shows no selection.
    return SelectIndex(BlockNumber(GetControlBlkPtr()) - 1);
}

bool PopupControlTRAVWatermark::SetExternalValueToUI_size(const void* value, std::size_t) {
    if (value == nullptr) return false;
    const std::int32_t index = BlockNumber(static_cast<const std::uint8_t*>(value)) - 1;
    // Unlike SetControlValueToUI, a number of 0 or less selects the first item here: 0 gives -1,
    // then 0. A number past the end still clears the selection.
    return SelectIndex(index < 0 ? 0 : index);
}

int PopupControlTRAVWatermark::GetCurrentControlArrayNumber() {
    platform::ui::PopUpButton* popup = popUpOf(GetControlPtr());
    return popup ? popup->currentIndex() : -1;
}

std::int32_t PopupControlTRAVWatermark::NewItem() {
    const int index = GetCurrentControlArrayNumber();
    // No selection counts as item 1, so now - 1 is at least 0 when the constraint steps index
    // their tables; GetValueFromUI stores 0 in that case.
    return index < 0 ? 1 : index + 1;
}

std::int32_t PopupControlTRAVWatermark::OldItem() { return BlockNumber(GetValueFromUIDataBlk()); }

int PopupControlTRAVWatermark::DoControlUpdateConstrain() {
    if (!HasUpdateTable(*this) || GetValueFromUIDataBlk() == nullptr) return 0;
    if (NewItem() != OldItem()) BaseControlTRAVWatermark::DoControlUpdateConstrain();
    return 0;
}

// Hides the new item's list first and then shows the old one's, so a control in both lists is
// shown last, the reverse of the order in DoControlConstrain. The block is left alone, so the
// change stays visible to later steps.
int PopupControlTRAVWatermark::DoControlHideConstrain() {
    if (!HasHideTable(*this) || GetValueFromUIDataBlk() == nullptr) return 0;
    const std::int32_t now = NewItem(), before = OldItem();
    if (now == before) return 0;
    const auto& table = constrainArray()->hideTable;
    HideControlConstrains(ConstrainListAt(table, now - 1));
    if (before >= 1) ShowControlConstrains(ConstrainListAt(table, before - 1));
    return 0;
}

// Going from item 2 to item 3 enables list 1, stores 3 and disables list 2. An old number of 0 has
// no list to lift. Since this step stores the new number, an update or hide step run after it
// would see no change.
int PopupControlTRAVWatermark::DoControlConstrain() {
    if (!HasDisableTable(*this) || GetValueFromUIDataBlk() == nullptr) return 0;
    const std::int32_t now = NewItem(), before = OldItem();
    if (now == before) return 0;
    // The old item's list is lifted before the new one's is laid, so a control both list
    // ends disabled.
    const auto& table = constrainArray()->disableTable;
    if (before >= 1) EnableControlConstrains(ConstrainListAt(table, before - 1));
    SetBlockNumber(GetValueFromUIDataBlk(), now);
    DisableControlConstrains(ConstrainListAt(table, now - 1));
    return 0;
}

void PopupControlTRAVWatermark::RequestPopupList(QWidget*) {
    // The handler runs before the block is refreshed; the other way round, OldItem would already
    // equal NewItem for any constraint step it starts.
    UIEventHandler();
    GetValueFromUI();
}

int PopupControlTRAVWatermark::DoBaseControlUpdateConstrain() {
    return BaseControlTRAVWatermark::DoControlUpdateConstrain();
}

bool PopupControlTRAVWatermark::isChoiceConflicted_option_choice_withPPD(std::string_view key,
                                                                         std::string_view option,
                                                                         std::string_view choice,
                                                                         ppd_file_s* ppd) {
    const BasePrintPanelTRAVWatermark* panel = GetParentPanel();
    return IsChoiceListedUnderKey(ppd, panel ? panel->Getxppd() : nullptr, key, option, choice);
}

}  // namespace trav::TRAV_BUILD
