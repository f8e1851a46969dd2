// Static texts: a label whose text comes from a localisation key (grey while disabled), the
// plug-in's version text "Ver.x.y.z" (hidden unless another control's list shows it), and the
// separate title of a PPD pop-up, whose text is handed in from outside.
#pragma once

#include <optional>
#include <string>

#include "VRT-CocoaPDE/TRAVFramework/BaseControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/IniDataRecords.h"

namespace trav::TRAV_BUILD {

class StaticTextEditControlTRAVWatermark : public BaseControlTRAVWatermark {
public:
    // The records serve subclasses; the static text itself shows the key's text.
    void CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        QWidget* field, const TextEditIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, const TextEditFilterData* filter,
        std::optional<std::string> textKey);

    // YES without a bundle; with one, NO without a key.
    virtual bool InitializeTitle(const platform::BundleInfo* bundle);
    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool ReInitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    // A static text is shown and hidden only through the counted operations.
    void PPDCtrlShow() override {}
    void PPDCtrlHide() override {}
    void Enable() override;
    void Disable() override;
    void ResetStatus() override;
    // `value` is a std::string; YES also without one.
    bool SetExternalValueToUI_size(const void* value, std::size_t size) override;

protected:
    void ShowText(const std::string& text);
    // The colour that goes with the field's enabled state.
    void ApplyTextColor();

    const TextEditIniData* textEditIniDataPtr = nullptr;
    const TextEditFilterData* textEditFilterDataPtr = nullptr;
    std::optional<std::string> summarytextRef;
};

class VersionStringSTextTRAVWatermark : public StaticTextEditControlTRAVWatermark {
public:
    void CreateControl_withTitle_CDFSupport(QWidget* field, std::optional<std::string> key,
                                            bool cdfSupported);
    // "Ver." and the bundle's version with each " Build " made "."; a final "." without the
    // constraint cache file.
    bool InitializeTitle(const platform::BundleInfo* bundle) override;
    // Hides the field; the text comes with ReInitializeCtrl_withPPD.
    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    // Hides the field on systems up to 0x106F; the counts stay.
    void ResetStatus() override;

protected:
    bool IsCDFSupported = false;
};

class PPDStaticTextCtrlTRAVWatermark : public StaticTextEditControlTRAVWatermark {
public:
    // The keyword is not used: the text comes from the PPD pop-up it titles.
    void CreateControl_ppdKey_IniData_Constrain_AccessInfo_usernamein_FilterData(
        QWidget* field, const char* ppdKey, const TextEditIniData* ini,
        const ConstrainArray* constrain, const AccessInfo* info, std::optional<std::string> user,
        const TextEditFilterData* filter);
    bool InitializeCtrl_withPPD(const platform::BundleInfo*, ppd_file_s*) override { return true; }
    // `value` is a zero-terminated UTF-8 text.
    bool SetExternalValueToUI_size(const void* value, std::size_t size) override;
};

}  // namespace trav::TRAV_BUILD
