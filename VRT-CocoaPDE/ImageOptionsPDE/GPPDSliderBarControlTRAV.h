// The brightness slider over the PPD option's choices and its two range labels. With n = half
// the number of choices the slider runs from -n to +n on its 2n + 1 tick marks; value v stands
// for the choice at index n - v, so the first choice is the highest value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"

namespace trav::TRAV_BUILD {

class GPPDSliderBarControlTRAV : public PPDSliderBarControlTRAVWatermark {
public:
    void CreateControl_ppdKey_IniData_ConstrainArray_AccessInfo_usernamein_titleControl(
        QWidget* slider, const char* ppdKey, const SliderBarIniData* ini,
        const ConstrainArray* constrain, const AccessInfo* info, std::optional<std::string> user,
        const std::int32_t* titleControl);

    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool SetValueToTicket_withParam(platform::print::PMPrintSettings settings, bool lock) override;
    int GetSummaryText_orderArray(platform::PlistValue::Dictionary& summary,
                                  platform::PlistValue::Array& order) override;
    int Open() override;
    bool GetValueToPreset() override;
    bool SetTitleWithCFStringEx(const std::optional<std::string>& title);
    // The position the PPD default gave, else the initial record's; true when it was found.
    bool GetDefaultValueFromPPD_withValue(const char* choice, std::int32_t* value) const;

    // The slider's limits as the PPD set them (the initial record's without the option).
    std::int32_t minimum() const { return ini_.minimum; }
    std::int32_t maximum() const { return ini_.maximum; }

private:
    // The choice index the value stands for; -1 outside the choices.
    std::int64_t ChoiceIndexOf(std::int32_t value) const;

    SliderBarIniData ini_{};
    std::optional<std::string> titleTextRef;
    const std::int32_t* ctrlIDTitleExPtr = nullptr;
};

// "-h" and "+h" with h half the slider's span.
class BrightMiniSTextCtrlTRAV : public StaticTextEditControlTRAVWatermark {
public:
    bool InitializeTitle(const platform::BundleInfo* bundle) override;
};

class BrightMaxSTextCtrlTRAV : public StaticTextEditControlTRAVWatermark {
public:
    bool InitializeTitle(const platform::BundleInfo* bundle) override;
};

}  // namespace trav::TRAV_BUILD
