/*
 * Adds to the framework's radio button a filter for clicks that change nothing, and a call that
 * applies its first disable list while it is unchecked.
 */
#include "VRT-CocoaPDE/ImageOptionsPDE/GRadioButtonTRAV.h"

#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"
#include "platform/ui/controls/ButtonState.h"

namespace trav::TRAV_BUILD {

bool GRadioButtonTRAV::IsChecked() const {
    return ControlPtr && platform::ui::buttonState(*ControlPtr).value_or(0) == 1;
}

bool GRadioButtonTRAV::UIEventHandler() {
    // The widget's state is compared with the stored value; a state that cannot be read counts as
    // 0.
    if (ControlPtr && GetValueFromUIDataBlk() != nullptr &&
        platform::ui::buttonState(*ControlPtr).value_or(0) ==
            BlockNumber(GetValueFromUIDataBlk())) {
        return true;
    }
    return RadioButtonTRAVWatermark::UIEventHandler();
}

void GRadioButtonTRAV::InitializeConstrains() {
    if (!HasDisableTable(*this) || IsChecked()) return;
    if (ControlIdList first = ConstrainListAt(constrainArray()->disableTable, 0)) {
        DisableControlConstrains(first);
    }
}

}  // namespace trav::TRAV_BUILD
