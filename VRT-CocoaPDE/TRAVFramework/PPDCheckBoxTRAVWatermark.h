// A check box for a True/False PPD option: the state (0 off, 1 on) stands for one of the two
// choices, "False" for off whichever order the PPD lists them in. A change is asked of the
// print dialog; a refused one puts the box back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "VRT-CocoaPDE/TRAVFramework/CheckBoxTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDBindingTRAVWatermark.h"

namespace trav::TRAV_BUILD {

class PPDCheckBoxTRAVWatermark : public CheckBoxTRAVWatermark {
public:
    void PPDCheckBox_ppdKey_IniData_Constrain_AccessInfo_usernamein(
        QWidget* box, const char* ppdKey, const CheckBoxIniData* ini,
        const ConstrainArray* constrain, const AccessInfo* info, std::optional<std::string> user);

    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool ReInitializeCtrl_withPPD(const platform::BundleInfo*, ppd_file_s*) override {
        return InitializeTitle(titleTextRef);
    }
    // The option's title as the box's; NO without one.
    bool InitializeTitle(const std::optional<std::string>& title);
    bool SetControlValueToUI() override;
    bool RestorePPD(ppd_file_s* ppd);
    virtual bool PPDMarkOptionByIndex_withIndex(ppd_file_s* ppd, int state);
    bool UIEventHandler() override;
    bool SetPPD(ppd_file_s* ppd);
    bool SetValueToTicket_withParam(platform::print::PMPrintSettings, bool) override {
        return true;
    }
    bool BaseSetValueToTicket_withParam(platform::print::PMPrintSettings settings, bool lock);
    bool GetDefaultValueFromPPD_withValue(const char* choice, std::int32_t* value) const;
    bool GetValueToPreset() override;
    int Open() override;
    bool SetDefaultValueToUI() override;
    int GetSummaryText_orderArray(platform::PlistValue::Dictionary& summary,
                                  platform::PlistValue::Array& order) override;

    // The row the state stands for; -1 without rows or for a state other than 0 and 1.
    int ChoicePositionOfState(std::int32_t state) const;
    const PPDChoiceList& ctrlPPDInfoArrayRef() const { return binding.Rows(); }
    const char* kPPDMainKey() const { return binding.Keyword(); }

protected:
    std::optional<std::string> titleTextRef;
    PPDBindingTRAVWatermark binding;
    CheckBoxIniData iniWithPPDDefault{};
};

}  // namespace trav::TRAV_BUILD
