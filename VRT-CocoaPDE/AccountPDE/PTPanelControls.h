// The print-type panel's own controls: the job-type list, which follows the printer's storage
// options, the Setup, Default and help buttons, and the title texts of the panel and windows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VRT-CocoaPDE/AccountPDE/PTState.h"
#include "VRT-CocoaPDE/AccountPDE/PTTags.h"

namespace trav::TRAV_BUILD {

// A static text titled by its key, grey while disabled.
class PTStaticTextEditControlTRAV : public StaticTextEditControlTRAVWatermark {
public:
    // The framework's initialisation alone, without the title.
    bool SuperInitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) {
        return BaseControlTRAVWatermark::InitializeCtrl_withPPD(bundle, ppd);
    }
};

class PTListCtrlTRAV final : public PopupControlTRAVWatermark {
public:
    void
    CreateControl_mailboxKey_IniData_ConstrainArray_AccessInfo_usernamein_validation_SummaryInfo_TitleInfo(
        QWidget* popup, const char* mailboxKey, const ListCtrlIniData* ini,
        const ConstrainArray* constrain, const AccessInfo* info, std::optional<std::string> user,
        ControlIdList validation, const char* summaryKey, const char* titleKey);
    bool InitializeMenu_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool UIEventHandler() override;
    bool SetControlValueToUI() override;
    bool ToGetSummaryText() const;
    int GetSummaryText_orderArray(platform::PlistValue::Dictionary& summary,
                                  platform::PlistValue::Array& order) override;
    bool getIsMailBoxPPDKey() const { return isMailBoxPPDKey; }

private:
    // Puts the previous value back into the list; answers NO for the handler.
    bool Reselect();

    ControlIdList validateControlArray = nullptr;
    const char* summarytextRef = nullptr;
    const char* titleTextRef = nullptr;
    const char* kPPDMainKey = nullptr;
    bool isMailBoxPPDKey = false;
};

// The job-type keys that stay enabled for the printer's storage; none: every item enabled.
std::optional<std::vector<std::string>> PrintTypeAvailableItems(ppd_file_s* ppd);

class PTSetupButtonTRAV final : public BaseButtonTRAVWatermark {
public:
    bool UIEventHandler() override;
};

class PTDefaultButtonTRAV final : public BaseButtonTRAVWatermark {
public:
    bool UIEventHandler() override;
};

class PrintTypeHelpBtnTRAV final : public BaseButtonTRAVWatermark {
public:
    void CreateControl(QWidget* button);
    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool UIEventHandler() override;
    // The panel's help button is hidden at every reset; nothing else changes.
    void ResetStatus() override;
    const std::optional<std::string>& getHelpFileName() const { return helpfilename; }

private:
    std::optional<std::string> helpfilename;
};

// Tags of the panel.
inline constexpr std::int32_t kPTListTag = ::account::print_type_tags::kList,
                              kPTListTitleTag = ::account::print_type_tags::kListTitle,
                              kPTSetupButtonTag = ::account::print_type_tags::kSetup,
                              kPTDefaultButtonTag = ::account::print_type_tags::kDefault,
                              kPTHelpButtonTag = ::account::print_type_tags::kHelp,
                              kPTVersionTag = ::account::print_type_tags::kVersion;

// The summary entry of a pop-up: the localised summary key and the localised key of the
// selected item; nothing without a pop-up, a key or a selection.
void AddPopupSummary(QWidget* popup, const char* summaryKey,
                     platform::PlistValue::Dictionary& summary, platform::PlistValue::Array& order);

// Each control of the list, looked up in the panel, shows its default and runs its constraint
// handler; false at the first that is missing or cannot show its default.
bool ShowPanelDefaults(PTPanelState* panel, ControlIdList list);

// The localised text of a key in the plug-in bundle's default table; the key itself when it
// has no translation.
std::string PTLocalized(const char* key);

}  // namespace trav::TRAV_BUILD
