// The Cancel and Center buttons of the watermark edit window.
#pragma once

#include <optional>
#include <string>

#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"

namespace trav::watermark {

// Closes the window; nothing is stored.
class WMEditWndCancelButTRAV final : public BaseButtonTRAVWatermark {
public:
    bool UIEventHandler() override;
};

// Resets the controls of its map to their defaults, then redraws its update list.
class WMEditWndCenterButTRAV final : public BaseButtonTRAVWatermark {
public:
    void CreateControl_ConstrainArray_SetDefultCtrlMap_withTitle(
        QWidget* button, const ConstrainArray* constrain, ControlIdList map,
        std::optional<std::string> titleKey);
    bool UIEventHandler() override;

private:
    ControlIdList setCtrltoDefultMapPtr = nullptr;
};

}  // namespace trav::watermark
