// The selectors of the watermark edit window: the Text/Picture and Inches/Millimetres radio
// buttons, which validate the controls of the mode they leave before switching.
#pragma once

#include <optional>
#include <string>

#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"

namespace trav::watermark {

class WMRadioButtonTRAV final : public RadioButtonTRAVWatermark {
public:
    void RadioButton_IniData_Constrain_AccessInfo_usernamein_validateArray(
        QWidget* button, const RadioButtonIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, ControlIdList validate);
    bool UIEventHandler() override;
    // The first control of the list that the window has and refuses shows its message.
    bool ValidateConstrains();
    // These radios never read the preferences.
    bool GetValueFromPreference() override { return false; }
    // Switched off by the other button of the group: a button that was on before the press
    // replays its lists, also when the window layer has already unchecked it.
    int Update() override;

private:
    ControlIdList validateControlArray = nullptr;
};

}  // namespace trav::watermark
