// A push button of a panel's child window whose click runs one operation of that window: the
// OK, Cancel, Restore and Default buttons of the job-accounting and print-type windows.
#pragma once

#include <optional>
#include <string>

#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"

namespace trav::TRAV_BUILD {

class AccountWindowButtonTRAV : public BaseButtonTRAVWatermark {
public:
    AccountWindowButtonTRAV(QWidget* button, const char* titleKey,
                            PopupWinInPanelTRAVWatermark* window)
        : window_(window) {
        CreateControl_withTitle(
            button, titleKey != nullptr ? std::optional<std::string>(titleKey) : std::nullopt);
    }

protected:
    PopupWinInPanelTRAVWatermark* window_;
};

}  // namespace trav::TRAV_BUILD
