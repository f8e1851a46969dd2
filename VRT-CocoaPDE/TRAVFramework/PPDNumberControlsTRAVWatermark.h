// The numeric PPD-bound kinds: a slider over an option whose choices are numbers (it marks no
// choice itself: the plug-ins' subclasses do), and a stepper whose value is the integer value
// of the marked choice's keyword.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "VRT-CocoaPDE/TRAVFramework/LittleArrayTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDBindingTRAVWatermark.h"

namespace trav::TRAV_BUILD {

class PPDSliderBarControlTRAVWatermark : public NumberControlTRAVWatermark {
public:
    void CreateControl_ppdKey_IniData_ConstrainArray_AccessInfo_usernamein(
        QWidget* slider, const char* ppdKey, const SliderBarIniData* ini,
        const ConstrainArray* constrain, const AccessInfo* info, std::optional<std::string> user);

    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool SetControlValueToUI() override;
    // Only while the slider is enabled.
    bool SetExternalValueToUI_size(const void* value, std::size_t size) override;
    std::uint8_t* GetValueFromUI() override;
    bool SetValueToTicket_withParam(platform::print::PMPrintSettings, bool) override {
        return true;
    }

    const PPDChoiceList& ctrlPPDInfoArrayRef() const { return binding.Rows(); }
    const char* kPPDMainKey() const { return binding.Keyword(); }

protected:
    const NumberIniDataHead* NumberIniHead() const override {
        return sliderBarIniDataPtr ? &sliderBarIniDataPtr->head : nullptr;
    }

    PPDBindingTRAVWatermark binding;
    const SliderBarIniData* sliderBarIniDataPtr = nullptr;
};

class PPDLittleArrayControlTRAVWatermark : public LittleArrayTRAVWatermark {
public:
    void PPDLittleArrayControl_IniData_ppdKey_Constrain_AccessInfo_usernamein(
        QWidget* stepper, const LittleArrayIniData* ini, const char* ppdKey,
        const ConstrainArray* constrain, const AccessInfo* info, std::optional<std::string> user);

    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool GetValueToPreset() override;
    int Open() override;
    bool ToGetSummaryText() override { return true; }
    int GetSummaryText_orderArray(platform::PlistValue::Dictionary& summary,
                                  platform::PlistValue::Array& order) override;
    // At its limit (the value unchanged) the stepper only beeps.
    void RequestControlAction(QWidget* sender) override;

    const PPDChoiceList& ctrlPPDInfoArrayRef() const { return binding.Rows(); }
    const char* kPPDMainKey() const { return binding.Keyword(); }
    const LittleArrayIniData* littleArrayIniData() const { return littleArrayIniDataPtr; }

protected:
    PPDBindingTRAVWatermark binding;
    LittleArrayIniData iniWithPPDDefault{};
};

}  // namespace trav::TRAV_BUILD
