// The text fields of the job-accounting windows: the typed user ID, the login name and the
// password of the settings windows, and the user ID and password of the print-time window.
// Passwords are remembered in the keychain only, never in a clear store.
#pragma once

#include <optional>
#include <string>

#include "VRT-CocoaPDE/AccountPDE/JBAState.h"

namespace trav::TRAV_BUILD {

class JBAWndTextEditCtrlTRAV : public TextEditCtrlTRAVWatermark {
public:
    void
    JBAWndTextEditCtrl_IniData_Constrain_AccessInfo_usernamein_FilterData_TitleTextRef_IsCanSpace(
        QWidget* field, const TextEditIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, const TextEditFilterData* filter,
        const char* titleKey, bool canAllSpace);

    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool ReInitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    // The long-password limits of panel types 5 to 7 for the password tags, then the formatter.
    bool InitializeCtrlFormatForPanel();
    bool ToValidate();
    bool InvalidateData() override;
    bool SetValueToPreference() override;
    bool SetValueToPreferenceWithPrinterSettings() override;
    bool GetValueFromPreference() override;
    bool GetValueFromPreferenceWithPrinterSettings() override;
    virtual bool ToGetSummaryText();
    int GetSummaryText_orderArray(platform::PlistValue::Dictionary& summary,
                                  platform::PlistValue::Array& order) override;

protected:
    bool IsHidden() const { return hideCount() > 0; }
    // The width lies within the limits; shows the message when it does not.
    bool WidthWithinLimits();
    // The settings window of this field is in use and its details are not asked at print time.
    bool SummaryModeApplies() const;
    bool StorePassword(bool withPrinterSettings);
    bool ReadPassword(bool withPrinterSettings);

    const char* titletextRef = nullptr;
    bool bCanAllSpace = false;
    TextEditIniData limits_{};
    TextEditFilterData filter_{};
};

class JBAWndUserIDTextEditCtrlTRAV final : public JBAWndTextEditCtrlTRAV {
public:
    bool InvalidateData() override;
    bool ToGetSummaryText() override;
};

class JBAWndLoginTECtrlTRAV final : public JBAWndTextEditCtrlTRAV {
public:
    // Creates the field, then takes the login name as its default and initial text.
    void
    JBAWndLoginTECtrl_IniData_Constrain_AccessInfo_usernamein_FilterData_TitleTextRef_IsCanSpace(
        QWidget* field, const TextEditIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, const TextEditFilterData* filter,
        const char* titleKey, bool canAllSpace);
    void SetLoginName(const std::optional<std::string>& loginName);
    bool GetValueFromPreference() override { return false; }
    bool GetValueFromPreferenceWithPrinterSettings() override { return false; }
    bool InvalidateData() override { return true; }
    bool ToGetSummaryText() override;
};

class JBAWndTextEditCtrlExtPwdTRAV final : public JBAWndTextEditCtrlTRAV {};

class JBAInputWndTextEditCtrlTRAV : public JBAWndTextEditCtrlTRAV {
public:
    bool SetValueToPreference() override;
    bool SetValueToPreferenceWithPrinterSettings() override;
    bool ToGetSummaryText() override { return false; }

private:
    bool StoreInputValue(bool withPrinterSettings);
};

class JBAInputWndTextEditCtrlExtTRAV final : public JBAInputWndTextEditCtrlTRAV {
public:
    bool PreInvalidateData() override;
};

// The field records of the windows.
extern const TextEditIniData kJBAUserIDIni, kJBALoginIni, kJBAPasswordIni;
extern const TextEditFilterData kJBAUserIDFilter, kJBAPasswordFilter;
inline constexpr char kUnknownUser[] = "UnknownUser";

// The login name of the user the process runs as; none when it cannot be found.
std::optional<std::string> CurrentLoginName();
// The login name when every character passes the filter, cut at the last whole character
// within 32 bytes; "UnknownUser" otherwise.
std::string LoginNameWithinLimit(const std::optional<std::string>& loginName,
                                 const TextEditFilterData& filter);
// That name as the record's first and default text.
void SetLoginNameTexts(TextEditIniData& ini, const std::optional<std::string>& loginName,
                       const TextEditFilterData& filter);

}  // namespace trav::TRAV_BUILD
