/*
 * Keeps the account mode as the zero-based index of the pop-up's selection and opens the settings
 * window that belongs to it. Each event first stores the index, then runs the base class's
 * handling, then disables the pop-up for users who are not administrators. The button asks the
 * panel for the window of the current mode at each click, so it holds no mode of its own.
 */
#include "VRT-CocoaPDE/AccountPDE/JBAPanelControls.h"

#include <QComboBox>

#include "VRT-CocoaPDE/AccountPDE/JBAWindowControls.h"
#include "VRT-CocoaPDE/AccountPDE/JBAWindows.h"
#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/SystemVersion.h"
#include "platform/ui/window/Layout.h"

namespace trav::TRAV_BUILD {
namespace {

constexpr std::int32_t kModeListTag = 1001;
constexpr std::int32_t kModeListLockedVersion = 0x1070;

int selectedIndex(const QWidget* popup) {
    const auto* box = qobject_cast<const QComboBox*>(popup);
    // -1 stands both for a widget that is no combo box and for a box with nothing selected.
    return box != nullptr ? box->currentIndex() : -1;
}

}  // namespace

void JBAListCtrlTRAV::
    CJBAListCtrl_theIniDataBlock_theConstrainArray_theAccessInfo_theConstriansArray_theSummaryRef_usernamein(
        QWidget* popup, const ListCtrlIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, ControlIdList paneConstrains, const char* summaryKey,
        std::optional<std::string> user) {
    CreateControl_IniData_ConstrainArray_AccessInfo_usernamein(popup, ini, constrain, info,
                                                               std::move(user));
    ini_ = ini;
    // Mode 1 holds until an event reads a real selection.
    whichPreferenceKey = 1;
    PaneConstrainsArray = paneConstrains;
    summarytextRef = summaryKey;
}

// A negative index is ignored, so the last valid mode survives an empty or absent pop-up.
void JBAListCtrlTRAV::TakeSelectedIndex() {
    const int index = selectedIndex(ControlPtr);
    if (index >= 0) whichPreferenceKey = static_cast<std::uint32_t>(index);
}

void JBAListCtrlTRAV::DisableForNonAdministrator() {
    if (ControlPtr && !IsUserAdmin() && ControlPtr->isEnabled()) ControlPtr->setEnabled(false);
}

bool JBAListCtrlTRAV::UIEventHandler() {
    const std::uint8_t* ui = GetValueFromUIDataBlk();
    // The stored number counts from 1 and the pop-up from 0: index 1 equals stored 2. An unchanged
    // selection skips the base handler, but the administrator check still applies.
    if (ui != nullptr && selectedIndex(ControlPtr) + 1 == BlockNumber(ui)) {
        DisableForNonAdministrator();
        return true;
    }
    // The mode must be in place before the base handler runs, so that code reached from there sees
    // the new one.
    TakeSelectedIndex();
    const bool handled = PopupControlTRAVWatermark::UIEventHandler();
    DisableForNonAdministrator();
    return handled;
}

bool JBAListCtrlTRAV::SimulationUIEventHandler() {
    TakeSelectedIndex();
    PopupControlTRAVWatermark::SimulationUIEventHandler();
    DisableForNonAdministrator();
    // From 0x1070 on, per-printer values live in each user's own print settings: the mode is
    // fixed for every user once shown.
    if (ControlPtr && SystemVersion() >= kModeListLockedVersion &&
        platform::ui::tagOf(*ControlPtr) == kModeListTag)
        ControlPtr->setEnabled(false);
    return true;
}

// The listed controls are disabled only in the first mode and only for users who are not
// administrators.
bool JBAListCtrlTRAV::InitializeConstrains() {
    if (PaneConstrainsArray != nullptr && selectedIndex(ControlPtr) == 0 && !IsUserAdmin())
        DisableControlConstrains(PaneConstrainsArray);
    return true;
}

int JBAListCtrlTRAV::GetSummaryText_orderArray(platform::PlistValue::Dictionary& summary,
                                               platform::PlistValue::Array& order) {
    if (ini_ == nullptr || ini_->itemKeys == nullptr || summarytextRef == nullptr) return 0;
    const char* itemKey = nullptr;
    // Walks to the null that ends the list instead of indexing directly, so a mode past the end
    // yields no key and no summary line rather than a read outside the array.
    for (std::uint32_t at = 0; ini_->itemKeys[at] != nullptr; ++at) {
        if (at == whichPreferenceKey) itemKey = ini_->itemKeys[at];
    }
    const std::string title = JBALocalized(*this, summarytextRef);
    const std::string value = JBALocalized(*this, itemKey);
    if (itemKey == nullptr || title.empty() || value.empty()) return 0;
    SetSummaryEntry(summary, title, platform::PlistValue::string(value));
    order.push_back(platform::PlistValue::string(title));
    return 0;
}

JBADetailSettingButTRAV::JBADetailSettingButTRAV(QWidget* button) {
    CreateControl_withTitle(button, "Detailed User Settings Btn");
}

bool JBADetailSettingButTRAV::UIEventHandler() {
    JBAPanelState* panel = PanelStateOf(*this);
    if (panel == nullptr) return true;
    // The panel gives no window for a mode other than 0 or 1; the click then does nothing and
    // still counts as handled.
    if (auto* window = dynamic_cast<JBASettingsWindowTRAV*>(panel->settingsWindowOfMode()))
        window->ActivateWindow();
    return true;
}

}  // namespace trav::TRAV_BUILD
