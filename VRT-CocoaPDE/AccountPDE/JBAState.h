// What the job-accounting fields and buttons ask of the window that holds them and of the
// panel that owns the windows; the window and panel classes answer.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"

namespace trav::TRAV_BUILD {

class JBAWindowState;
class JBAListCtrlTRAV;

class JBAPanelState {
public:
    virtual ~JBAPanelState() = default;
    // 0 any-user mode, 1 per-user mode, -1 without the mode pop-up.
    virtual int getAccountMode() const = 0;
    virtual std::int32_t getPDEType() const = 0;
    virtual bool checkIsCostomizeUserPromptExist() const = 0;
    virtual void setJobStatus(std::int32_t status) = 0;
    // The settings window of the current mode; none in another mode.
    virtual JBAWindowState* settingsWindowOfMode() = 0;
    // The account-mode pop-up; none without it.
    virtual JBAListCtrlTRAV* getjobAcctTypeListCtrlPtr() const = 0;
};

class JBAWindowState {
public:
    virtual ~JBAWindowState() = default;
    virtual bool getbEnterUserDetails() const = 0;
    virtual bool getbUseLoginNameSelect() const = 0;
    virtual bool getbDisplayPrevious() const = 0;
    virtual JBAPanelState* jbaPanel() const = 0;
};

// The job-accounting window that holds a control, and its panel; none outside them.
inline JBAWindowState* WindowStateOf(const BaseControlTRAVWatermark& control) {
    return dynamic_cast<JBAWindowState*>(control.GetParentPanel());
}
inline JBAPanelState* PanelStateOf(const BaseControlTRAVWatermark& control) {
    if (JBAWindowState* window = WindowStateOf(control)) return window->jbaPanel();
    return dynamic_cast<JBAPanelState*>(control.GetParentPanel());
}

// Sets a summary entry without the map's piecewise insertion, whose standard-library symbol
// would otherwise be exported by the module.
inline void SetSummaryEntry(platform::PlistValue::Dictionary& summary, const std::string& title,
                            platform::PlistValue value) {
    summary.erase(title);
    summary.emplace(title, std::move(value));
}

inline constexpr std::int32_t kJobStatusProceed = 2001;
inline constexpr std::int32_t kJobStatusCancelled = 2002;

}  // namespace trav::TRAV_BUILD
