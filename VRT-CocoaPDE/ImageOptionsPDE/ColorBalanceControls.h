// The controls of the colour balance window: the target colour list, which shows one toner
// colour's density controls at a time; the density fields ("-3" to "3"), each following its
// stepper and moving it when the user types; the density steppers, bound to their PPD options;
// and the check box that switches the whole adjustment on or off.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "VRT-CocoaPDE/ImageOptionsPDE/GBasePPDControlsTRAV.h"
#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"

namespace trav::TRAV_BUILD {

class GTextEditCtrlTRAV;

// Refuses at commit every density text but "", "-", "0" to "3" and "-1" to "-3".
class GTextEditFormatterTRAV : public TextEditFormatterTRAVWatermark {
public:
    GTextEditFormatterTRAV(const TextEditFilterData* filter, std::uint32_t maxlength,
                           GTextEditCtrlTRAV* brother);

    // A refused text is replaced by the stepper's value, which the stepper then keeps.
    bool getObjectValue_forString_errorDescription(std::string* value, const std::string& text,
                                                   std::string* error) const override;
    static bool IsNumberValid(const std::string& text);

private:
    GTextEditCtrlTRAV* BrotherContrl;
};

class GTextEditCtrlTRAV : public TextEditCtrlTRAVWatermark {
public:
    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool ReInitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    void InitializeCtrlFormat();
    std::uint32_t GetEditMaxLength() const;
    // The stepper's value written back into the field.
    bool CorrectCtrlUI();
    const char* GetCorrectedData() override { return pDisplay; }
    // An empty field or a lone "-" shows "0".
    int Update() override;
    // The stepper takes the text's number; then the stepper and the view are updated.
    int OnRawKeyUp(void* text) override;
    void OnLostFocus();
    void RequestControlAction(QWidget* sender) override;
    BaseControlTRAVWatermark* GetLittleArrayForNumberEdit();

private:
    void ShowText(const char* text);

    char pDisplay[24] = {};
    std::unique_ptr<GTextEditFormatterTRAV> densityFormatter_;
};

class GLittleArrayControlTRAV : public GBasePPDLittleArrowTRAV {
public:
    // Also tells the PPD checker whether the PPD has the option.
    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    // With colour balance adjustment and colour printing.
    bool ToGetSummaryText() override;
    // The value into the field, then the view redrawn.
    int DoControlUpdateConstrain() override;
    bool SetExternalValueToUI_size(const void* value, std::size_t size) override;
};

class GBlackLittleArrayControlTRAV : public GLittleArrayControlTRAV {
public:
    // With colour balance adjustment, in black and white too.
    bool ToGetSummaryText() override;
};

class GCheckBoxTRAV : public GBasePPDCheckBoxTRAV {
public:
    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
};

// Its value is the 0-based index of the chosen colour.
class ColorTargetListCtrlTRAV : public PopupControlTRAVWatermark {
public:
    std::uint8_t* GetValueFromUI() override;
    bool SetControlValueToUI() override;
    bool SetExternalValueToUI_size(const void* value, std::size_t size) override;
    // Hides the other colours' controls of the default colour.
    void InitializeConstrains();
    bool UIEventHandler() override;
    bool SimulationUIEventHandler() override;
    // In black and white only black can be chosen.
    int DoSelfUpdate() override;
    int DoControlHideConstrain() override;
    int DoControlUpdateConstrain() override;
    int DoControlConstrain() override { return 0; }

private:
    std::int32_t UIValue();
};

}  // namespace trav::TRAV_BUILD
