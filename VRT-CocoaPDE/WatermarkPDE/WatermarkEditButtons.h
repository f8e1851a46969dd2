// The Cancel and Center buttons of the watermark edit window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"

namespace trav::watermark {

struct WatermarkRecord;
class WatermarkRSLWTRAVPDEmrdak15;
class WMOptionListCtrlTRAV;

// Validates every control of the window, settles a name another watermark has with the user,
// and adds the window's watermark to the list and its pop-up, or replaces one there.
class WMEditWndOKButTRAV final : public BaseButtonTRAVWatermark {
public:
    // YES also when the window stays open; NO when a control refused its value.
    bool UIEventHandler() override;
    // NO, leaving the record as it is, while the window shows neither text nor picture.
    bool GetWMDataFromUIItems(WatermarkRecord* record);

private:
    // The store index of the first other watermark of the name, after asking the user.
    std::optional<std::size_t> FindDuplicate(WatermarkRSLWTRAVPDEmrdak15& panel,
                                             const std::string& name, std::int32_t edited);
    // Adds the record, or writes it over the duplicate or the edited watermark, in the store
    // and at the same place in the pop-up.
    void StoreRecord(WatermarkRSLWTRAVPDEmrdak15& panel, WMOptionListCtrlTRAV& list,
                     const WatermarkRecord& record, const std::string& name,
                     std::optional<std::size_t> duplicate, std::int32_t edited);
};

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
