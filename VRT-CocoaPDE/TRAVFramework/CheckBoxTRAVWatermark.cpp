/*
 * Moves a check box's number between the ticket, the control block and the widget. The setup
 * method hands the widget and constraints to CreateNumberControl and keeps the ini record; the
 * setters need that widget and answer false without it.
 */
#include "VRT-CocoaPDE/TRAVFramework/CheckBoxTRAVWatermark.h"

#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"
#include "platform/ui/controls/ButtonState.h"
#include "platform/ui/controls/ControlAction.h"

namespace trav::TRAV_BUILD {

void CheckBoxTRAVWatermark::CheckBox_IniData_Constrain_AccessInfo_usernamein(
    QWidget* box, const CheckBoxIniData* ini, const ConstrainArray* constrain,
    const AccessInfo* info, std::optional<std::string> user) {
    CreateNumberControl(box, constrain, info, std::move(user));
    checkboxctrlIniDataPtr = ini;
}

bool CheckBoxTRAVWatermark::GetValueToPreset() { return NumberFromTicket(*this); }

bool CheckBoxTRAVWatermark::SetControlValueToUI() {
    if (GetControlBlkPtr() == nullptr || !ControlPtr) return false;
    return platform::ui::setButtonState(*ControlPtr, BlockNumber(GetControlBlkPtr()));
}

bool CheckBoxTRAVWatermark::SetExternalValueToUI_size(const void* value, std::size_t) {
    // Unlike SetControlValueToUI, this refuses a disabled control.
    if (value == nullptr || !ControlPtr || !platform::ui::isControlEnabled(*ControlPtr)) {
        return false;
    }
    // The size is ignored, so the value must point to a complete number in the form BlockNumber
    // reads.
    return platform::ui::setButtonState(*ControlPtr,
                                        BlockNumber(static_cast<const std::uint8_t*>(value)));
}

bool CheckBoxTRAVWatermark::SimulationUIEventHandler() {
    // The base handler runs first, then the state is read back from the widget; neither result
    // affects the answer.
    BaseControlTRAVWatermark::SimulationUIEventHandler();
    GetValueFromUI();
    return true;
}

}  // namespace trav::TRAV_BUILD
