// A pop-up list of one PPD option's choices in PPD order: the value is the 1-based position of
// the selected choice. Conflicting choices stay listed but disabled; a user's choice is asked
// of the print dialog, which marks it in its PPD; nothing goes into the print settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "VRT-CocoaPDE/TRAVFramework/PPDBindingTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/PopupControlTRAVWatermark.h"

namespace trav::TRAV_BUILD {

class PPDPopupControlTRAVWatermark : public PopupControlTRAVWatermark {
public:
    // `titleControl`: the tag of the static text that shows the option's title, or none.
    void CreateControl_ppdKey_IniData_ConstrainArray_AccessInfo_usernamein_titleControl(
        QWidget* popup, const char* ppdKey, const ListCtrlIniData* ini,
        const ConstrainArray* constrain, const AccessInfo* info, std::optional<std::string> user,
        const std::int32_t* titleControl);

    bool InitializeMenu_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool ReInitializeMenu(const platform::BundleInfo* bundle);
    bool SetValueToTicket_withParam(platform::print::PMPrintSettings, bool) override {
        return true;
    }
    bool BaseSetValueToTicket_withParam(platform::print::PMPrintSettings settings, bool lock);
    bool SetTitleWithCFStringEx(const std::optional<std::string>& title);
    void HideTitleCtrl();
    bool ReInitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s*) override {
        return ReInitializeMenu(bundle);
    }
    int GetSummaryText_orderArray(platform::PlistValue::Dictionary& summary,
                                  platform::PlistValue::Array& order) override;
    virtual bool ToGetSummaryText() { return constrainCount() <= 0 && hideCount() < 1; }
    bool UIEventHandler() override;
    bool SetDefaultValueToUI() override;
    bool SetControlValueToUI() override;
    bool GetValueToPreset() override;
    bool ConvertFromPresetIndex(int position);
    int UpdateConflictsPanelControlFromPPD(ppd_file_s* ppd) override;
    int Open() override;
    bool GetDefaultValueFromPPD_withValue(const char* choice, std::int32_t* value) const;
    bool SetPPD(ppd_file_s* ppd);
    bool RestorePPD(ppd_file_s* ppd);
    virtual bool PPDMarkOptionByIndex_withIndex(ppd_file_s* ppd, int position);
    std::optional<std::string> GetUISelectStr();
    virtual int GetIndexByControl(int position) { return position; }
    int GetSFStringArrayIndex(const std::string& choice) const { return GetIndexByStr(choice); }
    int GetIndexByStr(const std::string& choice) const;

    const PPDChoiceList& ctrlPPDInfoArrayRef() const { return binding.Rows(); }
    const char* kPPDMainKey() const { return binding.Keyword(); }
    const std::optional<std::string>& titleText() const { return titleTextRef; }

protected:
    PPDBindingTRAVWatermark binding;
    const std::int32_t* ctrlIDTitleExPtr = nullptr;
    std::optional<std::string> titleTextRef;
    // The static records are read only: the PPD's default goes into this copy.
    ListCtrlIniData iniWithPPDDefault{};
};

}  // namespace trav::TRAV_BUILD
