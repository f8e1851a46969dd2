#include "VRT-CocoaPDE/WatermarkPDE/WatermarkSelectors.h"

#include "VRT-CocoaPDE/TRAVFramework/SystemVersion.h"
#include "platform/ui/controls/ButtonState.h"

namespace trav::watermark {
namespace {

// From this system on both buttons of the group are put back after a refused switch. Every
// radio replays its lists on every system: without the replay the text and picture modes would
// never disable or hide the other mode's controls.
constexpr std::int32_t kBothButtonsRestoredVersion = 0x1080;

}  // namespace

void WMRadioButtonTRAV::RadioButton_IniData_Constrain_AccessInfo_usernamein_validateArray(
    QWidget* button, const RadioButtonIniData* ini, const ConstrainArray* constrain,
    const AccessInfo* info, std::optional<std::string> user, ControlIdList validate) {
    RadioButton_IniData_Constrain_AccessInfo_usernamein(button, ini, constrain, info,
                                                        std::move(user));
    validateControlArray = validate;
}

bool WMRadioButtonTRAV::ValidateConstrains() {
    BasePrintPanelTRAVWatermark* window = GetParentPanel();
    if (window == nullptr || validateControlArray == nullptr) return true;
    for (ControlIdList id = validateControlArray; *id != nullptr; ++id) {
        BaseControlTRAVWatermark* control = window->GetPanelControl(*id);
        if (control != nullptr && !control->InvalidateData()) return false;
    }
    return true;
}

bool WMRadioButtonTRAV::UIEventHandler() {
    const std::uint8_t* ui = GetValueFromUIDataBlk();
    if (!ControlPtr || ui == nullptr) return RadioButtonTRAVWatermark::UIEventHandler();
    const std::int32_t stored = BlockNumber(ui);
    if (platform::ui::buttonState(*ControlPtr) == stored) return true;
    if (ValidateConstrains()) return RadioButtonTRAVWatermark::UIEventHandler();
    // Refused: the buttons show the mode that stays.
    platform::ui::setButtonState(*ControlPtr, stored == 1 ? 1 : 0);
    RadioButtonTRAVWatermark* other = GetAnotherRadioCtrlFromGroup();
    if (SystemVersion() >= kBothButtonsRestoredVersion && other != nullptr &&
        other->GetControlPtr() != nullptr) {
        platform::ui::setButtonState(*other->GetControlPtr(), stored == 1 ? 0 : 1);
    }
    return false;
}

int WMRadioButtonTRAV::Update() {
    const std::uint8_t* ui = GetValueFromUIDataBlk();
    const std::int32_t selected = RadioGrpPtr != nullptr ? RadioGrpPtr->GetcurRadio() : -1;
    if (selected == GetRadioIndex() || !ControlPtr || ui == nullptr) return 0;
    const bool wasOn = BlockNumber(ui) == 1 || platform::ui::buttonState(*ControlPtr) == 1;
    platform::ui::setButtonState(*ControlPtr, 0);
    if (wasOn || SystemVersion() >= kBothButtonsRestoredVersion) SimulationUIEventHandler();
    return 0;
}

}  // namespace trav::watermark
