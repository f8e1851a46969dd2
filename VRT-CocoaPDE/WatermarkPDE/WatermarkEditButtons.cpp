/*
 * Handles clicks in the watermark edit window: one button closes the window, the other puts a
 * mapped group of controls back to their default values.
 */
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkEditButtons.h"

namespace trav::watermark {

bool WMEditWndCancelButTRAV::UIEventHandler() {
    if (auto* window = dynamic_cast<PopupWinInPanelTRAVWatermark*>(GetParentPanel())) {
        window->DeactivateWindow();
    }
    return true;
}

void WMEditWndCenterButTRAV::CreateControl_ConstrainArray_SetDefultCtrlMap_withTitle(
    QWidget* button, const ConstrainArray* constrain, ControlIdList map,
    std::optional<std::string> titleKey) {
    CreateControl_withTitle(button, std::move(titleKey));
    setConstrainArray(constrain);
    setCtrltoDefultMapPtr = map;
}

bool WMEditWndCenterButTRAV::UIEventHandler() {
    BasePrintPanelTRAVWatermark* window = GetParentPanel();
    if (window != nullptr && setCtrltoDefultMapPtr != nullptr) {
        // The map ends with a null entry and is kept by pointer, so it must outlive the button.
        // Ids without a control in the window are skipped.
        for (ControlIdList id = setCtrltoDefultMapPtr; *id != nullptr; ++id) {
            if (BaseControlTRAVWatermark* control = window->GetPanelControl(*id)) {
                control->SetDefaultValueToUI();
            }
        }
    }
    // Runs last, so the base handling sees the restored values.
    return BaseControlTRAVWatermark::UIEventHandler();
}

}  // namespace trav::watermark
