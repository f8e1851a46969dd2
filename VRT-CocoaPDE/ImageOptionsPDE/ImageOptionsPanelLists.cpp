/*
 * Implements the behaviour special to three of the panel's lists. The RGB correction list leaves
 * "None" out of its menu, so its methods translate between menu positions and PPD choice indexes
 * through menuChoices_, which ReInitializeMenu fills along with the menu. A change there sends
 * Update to the screen list, which returns to its default. The plug-in type list writes the
 * product type into a start record that it shares with another list.
 */
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsPanelLists.h"

#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsRSLWTRAVPDEmrdak15.h"
#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDOptions.h"
#include "platform/ui/controls/PopUpButton.h"

namespace trav::TRAV_BUILD {
namespace {

constexpr char kNoneChoice[] = "None";
constexpr char kPerceptualChoice[] = "Perceptual";
// Item titles and keywords keep at most this many bytes, as in the framework's lists.
constexpr std::size_t kItemTextLimit = 99;

// Null when the control has no parent panel or one of another class, so callers must check the
// result.
ImageOptionsRSLWTRAVPDEmrdak15* imageOptionsPanel(const BaseControlTRAVWatermark& control) {
    return dynamic_cast<ImageOptionsRSLWTRAVPDEmrdak15*>(control.GetParentPanel());
}

}  // namespace

// Resetting during a restore would overwrite the screen choice just restored, hence the status
// check. Without a panel of the expected class nothing happens either.
int ScreenListCtrlTRAV::Update() {
    ImageOptionsRSLWTRAVPDEmrdak15* panel = imageOptionsPanel(*this);
    if (panel != nullptr && !panel->GetPDEStatus()) SetDefaultValueToUI();
    return 0;
}

int RGBCorrectionListCtrlTRAV::NoneIndex() const { return GetIndexByStr(kNoneChoice); }

// The base class fills the rows first; the menu is then rebuilt without "None" and a default
// chosen. An option without rows counts as success and gets no menu. Example: with the choices
// Colour, None, Perceptual, menuChoices_ is {0, 2}; "Perceptual" is choice 2, found at m = 1, so
// the default becomes 2 and item 1 is selected.
bool RGBCorrectionListCtrlTRAV::InitializeMenu_withPPD(const platform::BundleInfo* bundle,
                                                       ppd_file_s* ppd) {
    if (!GPPDListCtrlTRAV::InitializeMenu_withPPD(bundle, ppd)) return false;
    if (ctrlPPDInfoArrayRef().empty()) return true;
    ReInitializeMenu(bundle);
    // The default as a menu position: the PPD's, or "Perceptual" when the option has it.
    std::optional<std::string> defaultChoice;
    GetUIDefaultFromPPD(ppd, kPPDMainKey(), &defaultChoice);
    const int perceptual = GetIndexByStr(kPerceptualChoice);
    const int preferred = perceptual >= 0 ? perceptual
                          : defaultChoice ? GetIndexByStr(*defaultChoice)
                                          : -1;
    for (std::size_t m = 0; m < menuChoices_.size(); ++m) {
        if (menuChoices_[m] == preferred) {
            // The record counts items from 1, SelectIndex from 0.
            iniWithPPDDefault.head.defaultValue = static_cast<std::int32_t>(m) + 1;
            SelectIndex(static_cast<int>(m));
            return true;
        }
    }
    // Reached when no preferred choice is known or when it is the hidden "None": the first item
    // then serves as default.
    iniWithPPDDefault.head.defaultValue = 1;
    SelectIndex(0);
    return true;
}

bool RGBCorrectionListCtrlTRAV::ReInitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                         ppd_file_s*) {
    return ReInitializeMenu(bundle);
}

// Rebuilds from the rows already held, without reading the PPD again. The menu and menuChoices_
// must change together, since a position in one is looked up in the other.
bool RGBCorrectionListCtrlTRAV::ReInitializeMenu(const platform::BundleInfo*) {
    auto* popup = dynamic_cast<platform::ui::PopUpButton*>(GetControlPtr());
    if (ctrlPPDInfoArrayRef().empty() || popup == nullptr) return true;
    popup->clear();
    menuChoices_.clear();
    const int none = NoneIndex();
    int index = 0;
    for (const PPDChoiceEntry& row : ctrlPPDInfoArrayRef()) {
        // Without a "None" choice the value is -1, which no index equals, so every row gets an
        // item.
        if (index != none) {
            popup->addItemWithTitle_representedObject(CutToUtf8Bytes(row[2], kItemTextLimit),
                                                      CutToUtf8Bytes(row[1], kItemTextLimit));
            // The size before push_back is the position of the item just added, so this has to
            // come first.
            popup->setItemEnabled_atIndex(row[3] != kConflictTrue,
                                          static_cast<int>(menuChoices_.size()));
            menuChoices_.push_back(index);
        }
        // Counts the skipped row too, so that the stored numbers remain PPD choice indexes.
        ++index;
    }
    return true;
}

// Rebuilds the rows to get fresh conflict marks, then only switches items on or off; the menu's
// items stay in place.
int RGBCorrectionListCtrlTRAV::UpdateConflictsPanelControlFromPPD(ppd_file_s* ppd) {
    if (ctrlPPDInfoArrayRef().empty()) return 0;
    binding.BuildRows(*this, ppd);
    auto* popup = dynamic_cast<platform::ui::PopUpButton*>(GetControlPtr());
    if (popup == nullptr) return 0;
    const auto& rows = ctrlPPDInfoArrayRef();
    for (std::size_t m = 0; m < menuChoices_.size(); ++m) {
        const auto choice = static_cast<std::size_t>(menuChoices_[m]);
        // The map dates from the last menu build, so an index is checked against the rows as they
        // are now.
        if (choice < rows.size()) {
            popup->setItemEnabled_atIndex(rows[choice][3] != kConflictTrue, static_cast<int>(m));
        }
    }
    return 0;
}

int RGBCorrectionListCtrlTRAV::GetIndexByControl(int position) {
    if (position < 0 || static_cast<std::size_t>(position) >= menuChoices_.size()) return -1;
    return menuChoices_[static_cast<std::size_t>(position)];
}

bool RGBCorrectionListCtrlTRAV::PPDMarkOptionByIndex_withIndex(ppd_file_s* ppd, int position) {
    const int choice = GetIndexByControl(position);
    // The test comes first so that a position outside the menu never reaches AskToMark as -1.
    return choice >= 0 && binding.AskToMark(*this, ppd, choice);
}

bool RGBCorrectionListCtrlTRAV::SetValueToTicket_withParam(platform::print::PMPrintSettings, bool) {
    ImageOptionsRSLWTRAVPDEmrdak15* panel = imageOptionsPanel(*this);
    if (GetControlBlkPtr() == nullptr || panel == nullptr) return false;
    // Block numbers count from 1; a block number of 0 becomes position -1, which yields no choice
    // and so false.
    int choice = GetIndexByControl(BlockNumber(GetControlBlkPtr()) - 1);
    const int none = NoneIndex();
    if (panel->IsPrinting() && none >= 0 &&
        (!panel->IsAdvancedSettingAvailable() || !panel->IsColorModeAvailable())) {
        // Replaces only the reported choice. The block keeps its number, so the user's selection
        // survives the print job.
        choice = none;
    }
    return choice >= 0 && ReportPPDChoice(*this, kPPDMainKey(), choice);
}

// Goes the opposite way through the map: with {0, 2}, marked choice 2 becomes position 2. A marked
// "None" has no menu position, so the result is false and the value stays as it was.
bool RGBCorrectionListCtrlTRAV::GetValueToPreset() {
    const std::optional<int> marked = binding.MarkedPosition(*this);
    if (!marked) return false;
    for (std::size_t m = 0; m < menuChoices_.size(); ++m) {
        if (menuChoices_[m] == *marked) return ConvertFromPresetIndex(static_cast<int>(m) + 1);
    }
    return false;
}

bool RGBCorrectionListCtrlTRAV::ConvertFromPresetIndex(int position) {
    if (GetControlBlkPtr() == nullptr || position < 1 ||
        static_cast<std::size_t>(position) > ctrlPPDInfoArrayRef().size()) {
        return false;
    }
    SetBlockNumber(GetControlBlkPtr(), position);
    return true;
}

int RGBCorrectionListCtrlTRAV::DoControlUpdateConstrain() {
    BasePrintPanelTRAVWatermark* panel = GetParentPanel();
    if (!HasUpdateTable(*this) || GetValueFromUIDataBlk() == nullptr || panel == nullptr) return 0;
    const int current = GetCurrentControlArrayNumber();
    // The current number counts from 0 and the block from 1, hence the added 1. With -1, meaning
    // no selection, or with an unchanged value, no updates are sent.
    if (current + 1 != 0 && current + 1 != BlockNumber(GetValueFromUIDataBlk())) {
        for (ControlIdList id = constrainArray()->updateTable[0]; id && *id; ++id) {
            // A tag without a control on this panel is skipped.
            if (BaseControlTRAVWatermark* control = panel->GetPanelControl(*id)) {
                control->Update();
            }
        }
    }
    return 0;
}

void PluginTypeListCtrlTRAV::CreateControl_IniData_usernamein(QWidget* popup, ListCtrlIniData* ini,
                                                              std::optional<std::string> user) {
    CreateControl_IniData_ConstrainArray_AccessInfo_usernamein(popup, ini, nullptr, nullptr,
                                                               std::move(user));
    // Keeps a bare pointer without owning the record, which must therefore outlive this list.
    sharedIni_ = ini;
}

// Writes to the shared record, so a list created from it later starts with this type. Before
// CreateControl_IniData_usernamein has run there is no record, and the call has no effect.
void PluginTypeListCtrlTRAV::SetPluginType(int type) {
    if (type >= 1 && sharedIni_ != nullptr) sharedIni_->head.defaultValue = type;
}

}  // namespace trav::TRAV_BUILD
