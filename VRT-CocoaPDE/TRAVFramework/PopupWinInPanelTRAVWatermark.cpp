/*
 * Runs a child window of a panel as a panel of its own. Initialisation keeps the bundle and the
 * PPD pointer, because each activation initialises controls and title again from them before
 * showing the values and entering the modal run. Closing stops that run, which lets the activation
 * call return.
 */
#include "VRT-CocoaPDE/TRAVFramework/PopupWinInPanelTRAVWatermark.h"

#include <cups/ppd.h>

#include "VRT-CocoaPDE/TRAVFramework/PPDAttributes.h"
#include "platform/bundle/BundleResources.h"
#include "platform/ui/window/ModalRun.h"

namespace trav::TRAV_BUILD {

void PopupWinInPanelTRAVWatermark::PopupWinInPanel_theWinTitleStr(QWidget* window,
                                                                  std::string titleKey) {
    CreatePanel(window);
    winTitleTextRef = std::move(titleKey);
}

int PopupWinInPanelTRAVWatermark::InitializeUserPane_withPPD(const platform::BundleInfo* bundle,
                                                             ppd_file_s* ppd) {
    // A table name that is already set wins over the PPD. An attribute value of "2" would give
    // "Localizable2". This must precede the control initialisation below, which may look texts up
    // in that table.
    if (ppd != nullptr && !LocalizeTableName) {
        if (ppd_attr_s* index = ppdFindAttr_ALT(ppd, "ZRLocalizableFileIndex", nullptr);
            index != nullptr && index->value != nullptr) {
            LocalizeTableName = std::string("Localizable") + index->value;
        }
    }
    InitializeUserPaneTitle(bundle);
    InitializeUserPaneControl_withPPD(bundle, ppd);
    if (bundle != nullptr) pdeBundleRef = *bundle;
    // Only the pointer is kept, so the PPD must stay open as long as the window can be activated.
    currentPPD = ppd;
    SetControlEventHandler();
    return 0;
}

int PopupWinInPanelTRAVWatermark::ReInitializeUserPane() {
    ReInitializeUserPaneControl_withPPD(pdeBundleRef ? &*pdeBundleRef : nullptr, currentPPD);
    ReInitializeUserPaneTitle();
    SetControlEventHandler();
    return 0;
}

int PopupWinInPanelTRAVWatermark::ActivateWindow() {
    if (!windowRef) return 0;
    // The order matters: controls are rebuilt first, then their UI blocks are reset, then the
    // current values are shown. The modal run blocks, so all of this has to be finished before it.
    ReInitializeUserPane();
    SetUIDataToIniData();
    SetCurrentValueToUI();
    platform::ui::runModalForWindowOfHost(*windowRef);
    return 0;
}

int PopupWinInPanelTRAVWatermark::DeactivateWindow() {
    platform::ui::stopModalOfHost(platform::ui::ModalResponseStop);
    if (windowRef) windowRef->close();
    return 0;
}

int PopupWinInPanelTRAVWatermark::InitializeUserPaneTitle(const platform::BundleInfo* bundle) {
    // A missing bundle, title key or window leaves the title as it was and returns 0.
    if (bundle == nullptr || !winTitleTextRef || !windowRef) return 0;
    windowRef->setWindowTitle(QString::fromStdString(platform::localizedStringForKey_value_table(
        *bundle, *winTitleTextRef, "no translation", "")));
    return 1;
}

int PopupWinInPanelTRAVWatermark::ReInitializeUserPaneTitle() {
    return InitializeUserPaneTitle(pdeBundleRef ? &*pdeBundleRef : nullptr);
}

int PopupWinInPanelTRAVWatermark::SycValueFromUI() {
    for (const auto& control : fCtrlGroupArray) {
        // Controls without a widget are skipped and keep their blocks.
        if (control->GetControlPtr() != nullptr) control->GetValueFromUI();
    }
    return 0;
}

const std::string* PopupWinInPanelTRAVWatermark::GetCurrentPrinterString() const {
    return pParentPane != nullptr ? pParentPane->GetCurrentPrinterString() : nullptr;
}

}  // namespace trav::TRAV_BUILD
