// The job-accounting panel's own controls: the account-mode pop-up and the button that opens
// the settings window of the current mode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "VRT-CocoaPDE/AccountPDE/JBAState.h"

namespace trav::TRAV_BUILD {

// The account-mode pop-up. Its mode number is what the panel uses to pick between the any-user and
// per-user settings windows, so the order of the items carries meaning.
class JBAListCtrlTRAV final : public PopupControlTRAVWatermark {
public:
    void
    CJBAListCtrl_theIniDataBlock_theConstrainArray_theAccessInfo_theConstriansArray_theSummaryRef_usernamein(
        QWidget* popup, const ListCtrlIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, ControlIdList paneConstrains, const char* summaryKey,
        std::optional<std::string> user);
    bool UIEventHandler() override;
    bool SimulationUIEventHandler() override;
    // Needs a selection already shown in the pop-up, since it reads the widget and not the stored
    // mode.
    bool InitializeConstrains();
    int GetSummaryText_orderArray(platform::PlistValue::Dictionary& summary,
                                  platform::PlistValue::Array& order) override;
    std::uint32_t getwhichPreferenceKey() const { return whichPreferenceKey; }
    void setwhichPreferenceKey(std::uint32_t key) { whichPreferenceKey = key; }

private:
    void TakeSelectedIndex();
    void DisableForNonAdministrator();

    // Zero-based position in the item list, starting at the second item.
    std::uint32_t whichPreferenceKey = 1;
    // Borrowed list of control ids, ended by null; like the other two pointers here it must
    // outlive the control.
    ControlIdList PaneConstrainsArray = nullptr;
    const char* summarytextRef = nullptr;
    const ListCtrlIniData* ini_ = nullptr;
};

class JBASettingsWindowTRAV;

// Stateless button: the window to open is looked up when it is clicked.
class JBADetailSettingButTRAV final : public BaseButtonTRAVWatermark {
public:
    explicit JBADetailSettingButTRAV(QWidget* button);
    bool UIEventHandler() override;
};

}  // namespace trav::TRAV_BUILD
