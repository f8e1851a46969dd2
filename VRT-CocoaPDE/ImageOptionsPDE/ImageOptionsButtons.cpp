/*
 * Handles the clicks of the buttons on the image-options panel and in its popup windows. An
 * opening button finds the panel that owns it and activates one of the panel's windows; the
 * buttons inside a window reach it as their parent panel and close it again. The OK handlers copy
 * the widgets' values into the controls before closing, and the one for image adjustment also
 * carries two lists over to the panel. PPD initialization must come before the first click, since
 * it decides which adjustment window opens and which help page is shown.
 */
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsButtons.h"

#include <cups/ppd.h>

#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionKeywords.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsRSLWTRAVPDEmrdak15.h"
#include "VRT-CocoaPDE/TRAVFramework/HelpBook.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDAttributes.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDOptions.h"
#include "platform/ui/controls/ControlAction.h"
#include "platform/ui/controls/PopUpButton.h"

namespace trav::TRAV_BUILD {
namespace {

constexpr char kSettingsKeyword[] = "ZRXImageOptionsSettings";
constexpr char kHelpBookKey[] = "Help Viewer Title for Image Options";

struct HelpRow {
    const char* prefix;
    const char* page;
};
// Pages are compared by their whole name. A renamed page such as "Graphics_Default00.htm" matches
// no row, so initializing the same button again leaves its name as it is.
constexpr HelpRow kHelpRows[] = {{"Graphics_", "Graphics.htm"},
                                 {"ColorBalance_", "ColorBalance.htm"},
                                 {"ImageAdj_", "ImageAdj.htm"}};

// The image-options panel of a control of the panel or of one of its windows.
ImageOptionsRSLWTRAVPDEmrdak15* OwningPanel(const BaseControlTRAVWatermark& control) {
    // A button on the panel finds it directly, one in a popup window through the window's parent.
    // Only this one step up is tried; anything else gives null, which callers must handle.
    BasePrintPanelTRAVWatermark* panel = control.GetParentPanel();
    if (auto* own = dynamic_cast<ImageOptionsRSLWTRAVPDEmrdak15*>(panel)) return own;
    return panel ? dynamic_cast<ImageOptionsRSLWTRAVPDEmrdak15*>(panel->GetParentWnd()) : nullptr;
}

bool HasVendorOption(ppd_file_s* ppd, const char* keyword) {
    // Room for 63 characters and the terminator. The buffer starts zeroed, so it is an empty
    // string until the call fills it.
    char fixed[64] = {};
    FixPPDKeywordAccordingToType(ppd, keyword, fixed, sizeof fixed);
    return CheckPPDKeyIsExist(ppd, fixed);
}

}  // namespace

bool GColorBalanceButtonTRAV::UIEventHandler() {
    ImageOptionsRSLWTRAVPDEmrdak15* panel = OwningPanel(*this);
    PopupWinInPanelTRAVWatermark* window = panel ? panel->getColorBalanceWnd() : nullptr;
    if (window == nullptr) return false;
    window->ActivateWindow();
    return true;
}

void GImageSettingsButtonTRAV::GImageSettingsButton_withTitle(QWidget* button,
                                                              std::optional<std::string> titleKey) {
    CreateControl_withTitle(button, std::move(titleKey));
    bIsBlackOverPrint = false;
    bIsInvalidateColorProfile = false;
}

bool GImageSettingsButtonTRAV::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                      ppd_file_s* ppd) {
    if (!BaseButtonTRAVWatermark::InitializeCtrl_withPPD(bundle, ppd)) return false;
    // Set anew from each PPD, and a null PPD clears both flags. If the base initialization fails,
    // the flags keep their earlier values.
    bIsBlackOverPrint = ppd != nullptr && HasVendorOption(ppd, ::imageoptions::kBlackOverprint);
    bIsInvalidateColorProfile =
        ppd != nullptr && HasVendorOption(ppd, ::imageoptions::kInvalidateColorProfile);
    return true;
}

bool GImageSettingsButtonTRAV::UIEventHandler() {
    ImageOptionsRSLWTRAVPDEmrdak15* panel = OwningPanel(*this);
    if (panel == nullptr) return false;
    // Either flag leads to the same window. The choice has to agree with the window the panel
    // built, because the getter of the other one returns null and the click then opens nothing.
    PopupWinInPanelTRAVWatermark* window = bIsBlackOverPrint || bIsInvalidateColorProfile
                                               ? panel->getImageAdjustmentBlackOverWnd()
                                               : panel->getImageAdjustmentWnd();
    if (window == nullptr) return false;
    window->ActivateWindow();
    return true;
}

PopupWinInPanelTRAVWatermark* GOKButtonTRAV::Window() const {
    return dynamic_cast<PopupWinInPanelTRAVWatermark*>(GetParentPanel());
}

bool GOKButtonTRAV::UIEventHandler() {
    PopupWinInPanelTRAVWatermark* window = Window();
    if (window == nullptr) return false;
    // The field being edited commits its text first, as when the click takes the focus.
    if (QWidget* view = window->GetPanelControlPtr()) platform::ui::endEditingFor(*view);
    // All controls are asked before anything is copied, so one refusal leaves every control with
    // its old value. The click still counts as handled, hence true.
    for (const auto& control : window->getCtrlGroupArrayRef()) {
        // The refusing control has shown its message; the window stays open.
        if (!control->InvalidateData()) return true;
    }
    window->SetValueFromUIToControl();
    window->DeactivateWindow();
    return true;
}

// Closes the window without copying any widget value into the controls.
bool GCancelButtonTRAV::UIEventHandler() {
    auto* window = dynamic_cast<PopupWinInPanelTRAVWatermark*>(GetParentPanel());
    if (window == nullptr) return false;
    window->DeactivateWindow();
    return true;
}

// Unlike the plain OK button, this one does not ask the controls to check their entries, and it
// does nothing without a current PPD. The panel's conflicts are updated after both lists are
// synced, so that they reflect the new marks.
bool GOKButtonIATRAV::UIEventHandler() {
    PopupWinInPanelTRAVWatermark* window = Window();
    ImageOptionsRSLWTRAVPDEmrdak15* panel = OwningPanel(*this);
    if (window == nullptr || window->GetCurrentPPD() == nullptr) return false;
    window->SetValueFromUIToControl();
    if (panel != nullptr) {
        DoPanelControlSync_syncSrcCtrl_syncTrgCtrl(panel, ::imageoptions::kIACMYKCorrectionListTag,
                                                   ::imageoptions::kCMYKCorrectionListTag);
        DoPanelControlSync_syncSrcCtrl_syncTrgCtrl(panel, ::imageoptions::kIARGBCorrectionListTag,
                                                   ::imageoptions::kRGBCorrectionListTag);
        panel->UpdateConflictsPanelControlFromPPD(window->GetCurrentPPD());
    }
    window->DeactivateWindow();
    return true;
}

void GOKButtonIATRAV::DoPanelControlSync_syncSrcCtrl_syncTrgCtrl(
    BasePrintPanelTRAVWatermark* target, std::int32_t source, std::int32_t targetTag) {
    PopupWinInPanelTRAVWatermark* window = Window();
    if (window == nullptr || target == nullptr) return;
    BaseControlTRAVWatermark* from = window->GetPanelControl(&source);
    BaseControlTRAVWatermark* to = target->GetPanelControl(&targetTag);
    auto* fromList =
        from ? dynamic_cast<platform::ui::PopUpButton*>(from->GetControlPtr()) : nullptr;
    auto* toList = to ? dynamic_cast<platform::ui::PopUpButton*>(to->GetControlPtr()) : nullptr;
    if (fromList == nullptr || toList == nullptr) return;
    // Both indexes are narrowed to 16 bits so that like is compared with like. With the window on
    // 1 and the panel on 0, the panel's list moves to 1 and its action runs; with both on 1 the
    // function returns here and the PPD is not marked again.
    const auto index = static_cast<std::int16_t>(fromList->currentIndex());
    if (index == static_cast<std::int16_t>(toList->currentIndex())) return;
    toList->setCurrentIndex(index);
    // The target's own click handling: its constraints and its PPD mark follow.
    to->RequestControlAction(toList);
}

// Works on whichever panel or window holds the button. The defaults go into the controls first,
// because the conflicts have to be worked out from the restored choices.
bool GRestoreDefaultButtonTRAV::UIEventHandler() {
    BasePrintPanelTRAVWatermark* panel = GetParentPanel();
    if (panel == nullptr) return false;
    panel->SetDefaultValueToUI();
    // The PPD the print dialog handed the panel with its session's settings.
    if (ppd_file_s* ppd = panel->GetCurrentPPD()) panel->UpdateConflictsPanelControlFromPPD(ppd);
    return true;
}

void GHelpButtonTRAV::CreateControl_withHelpName(QWidget* button, const std::string& helpName) {
    CreateControl_withTitle(button, std::nullopt);
    // The first name given stays; creating the control again does not replace it or undo a rename.
    if (!helpfilename) helpfilename = helpName;
}

bool GHelpButtonTRAV::InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) {
    // A help button has no title of its own: the base's answer for that is not a failure.
    BaseButtonTRAVWatermark::InitializeCtrl_withPPD(bundle, ppd);
    if (ppd == nullptr || !helpfilename) return true;
    char keyword[64] = {};
    FixPPDKeywordAccordingToType(ppd, kSettingsKeyword, keyword, sizeof keyword);
    const ppd_attr_s* attr = ppdFindAttr_ALT(ppd, keyword, nullptr);
    if (attr == nullptr || attr->value == nullptr || attr->value[0] == '\0') return true;
    // For the value "Default00-Default00", part 1 is "Default00", and "ColorBalance.htm" becomes
    // "ColorBalance_Default00.htm".
    const std::string part = GetAppResourceName(attr->value, 1);
    for (const HelpRow& row : kHelpRows) {
        if (*helpfilename == row.page) {
            helpfilename = std::string(row.prefix) + part + ".htm";
            break;
        }
    }
    return true;
}

bool GHelpButtonTRAV::UIEventHandler() {
    if (!helpfilename) return false;
    BasePrintPanelTRAVWatermark* panel = GetParentPanel();
    // Without a panel, or with a panel that has no bundle, the page is requested with a null
    // bundle.
    const platform::BundleInfo* bundle =
        panel != nullptr && panel->GetPDEBundleRef() ? &*panel->GetPDEBundleRef() : nullptr;
    GotoHelpPage(bundle, *helpfilename, std::nullopt, kHelpBookKey);
    return true;
}

}  // namespace trav::TRAV_BUILD
