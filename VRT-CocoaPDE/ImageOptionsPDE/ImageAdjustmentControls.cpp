/*
 * Ties the lists of an adjustment window to the image-options panel behind it, which each control
 * reaches through its window's parent. The correction lists copy the panel's selection when shown
 * and fall back to their own value without it. The target paper list asks the panel whether it
 * belongs in the summary, and Cancel restores the window's PPD marks before closing it.
 */
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageAdjustmentControls.h"

#include "VRT-CocoaPDE/ImageOptionsPDE/ImageAdjustmentWindows.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsRSLWTRAVPDEmrdak15.h"
#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"
#include "platform/ui/controls/PopUpButton.h"

namespace trav::TRAV_BUILD {
namespace {

constexpr char kNoneChoice[] = "None";
const std::int32_t* const kTargetPaperList[] = {&::imageoptions::kIATargetPaperListTag,
                                                &::imageoptions::kIATargetPaperTitleTag, nullptr};

// The image-options panel of a control of one of its windows.
ImageOptionsRSLWTRAVPDEmrdak15* WindowsPanel(const BaseControlTRAVWatermark& control) {
    BasePrintPanelTRAVWatermark* window = control.GetParentPanel();
    return window ? dynamic_cast<ImageOptionsRSLWTRAVPDEmrdak15*>(window->GetParentWnd()) : nullptr;
}

// The source's selection shown as this list's value (kept to 16 bits, as the dialog's items
// are counted); false without the source or this list's pop-up.
bool ShowSelectionOf(BaseControlTRAVWatermark& list, const BaseControlTRAVWatermark* source) {
    auto* from =
        source ? dynamic_cast<platform::ui::PopUpButton*>(source->GetControlPtr()) : nullptr;
    auto* to = dynamic_cast<platform::ui::PopUpButton*>(list.GetControlPtr());
    if (from == nullptr || to == nullptr || list.GetControlBlkPtr() == nullptr) return false;
    // Stored values start at 1 and pop-up indexes at 0: a source index of 2 is stored as 3 and
    // shown as index 2 again.
    const auto value = static_cast<std::int16_t>(from->currentIndex() + 1);
    SetBlockNumber(list.GetControlBlkPtr(), value);
    to->setCurrentIndex(value - 1);
    return true;
}

}  // namespace

bool RGBCorrectionListCtrlIATRAV::SetControlValueToUI() {
    ImageOptionsRSLWTRAVPDEmrdak15* panel = WindowsPanel(*this);
    if (panel != nullptr && ShowSelectionOf(*this, panel->getrgbccPopupList())) return true;
    return RGBCorrectionListCtrlTRAV::SetControlValueToUI();
}

bool CMYKCorrectionListCtrlIATRAV::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                          ppd_file_s* ppd) {
    // The base call comes first because the search for "None" and the table's size depend on the
    // rows it reads.
    const bool initialized = GPPDListCtrlTRAV::InitializeCtrl_withPPD(bundle, ppd);
    const int none = GetIndexByStr(kNoneChoice);
    if (none >= 0) {
        // One entry per choice, null except at "None", so picking another choice disables nothing
        // through this table.
        disableTable_.assign(ctrlPPDInfoArrayRef().size(), nullptr);
        disableTable_[static_cast<std::size_t>(none)] = kTargetPaperList;
        // The copy keeps the other constraints given at creation. The address check skips it on a
        // repeated call, when the member is already in use; the table is assigned afterwards so
        // that the copy cannot replace it.
        if (constrainArray() != nullptr && constrainArray() != &constraints_) {
            constraints_ = *constrainArray();
        }
        constraints_.disableTable = disableTable_;
        setConstrainArray(&constraints_);
    }
    return initialized;
}

bool CMYKCorrectionListCtrlIATRAV::SetControlValueToUI() {
    // The panel has no CMYK list: the window's list shows its own marked choice.
    ImageOptionsRSLWTRAVPDEmrdak15* panel = WindowsPanel(*this);
    if (panel != nullptr && ShowSelectionOf(*this, panel->getcmykccPopupList())) return true;
    return GPPDListCtrlTRAV::SetControlValueToUI();
}

bool CMYKTargetMediaListCtrlIATRAV::ToGetSummaryText() {
    if (hideCount() >= 1) return false;
    ImageOptionsRSLWTRAVPDEmrdak15* panel = WindowsPanel(*this);
    if (panel == nullptr || !panel->IsAdvancedSettingAvailable()) return false;
    GPPDListCtrlTRAV* cmyk = panel->getcmykccPopupList();
    if (cmyk == nullptr) return false;
    // The panel's CMYK list decides, not the window's own. No selection there counts like "None".
    const std::optional<std::string> selected = cmyk->GetUISelectStr();
    return selected && *selected != kNoneChoice;
}

bool GImageAdjCancelButtonTRAV::UIEventHandler() {
    auto* window = dynamic_cast<ImageAdjustmentWindowTRAV*>(GetParentPanel());
    if (window == nullptr) return false;
    window->RestoreMarkedPPD();
    window->DeactivateWindow();
    return true;
}

}  // namespace trav::TRAV_BUILD
