// The secure passcode field and its title, whose minimum number of digits comes from the PPD;
// the passcode note window that offers a normal print when the passcode is too short, and the
// panel's message window.
#pragma once

#include <cstdint>
#include <memory>

#include "VRT-CocoaPDE/AccountPDE/PTPanelControls.h"
#include "VRT-CocoaPDE/AccountPDE/PTTextFields.h"

namespace trav::TRAV_BUILD {

class PTPWStaticTextEditControlTRAV final : public PTStaticTextEditControlTRAV {
public:
    void CreateControl_MiniPassKey_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        QWidget* field, const char* miniPassKey, const TextEditIniData* ini,
        const ConstrainArray* constrain, const AccessInfo* info, std::optional<std::string> user,
        const TextEditFilterData* filter, const char* titleKey);
    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool ReInitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    // The title with its first "[n]" made the option's minimum.
    bool InitializeTitle(const platform::BundleInfo* bundle) override;
    std::int32_t getMiniPasscode() const { return iMiniValue; }

private:
    const char* kPPDMainKey = nullptr;
    std::int32_t iMiniValue = 0;
};

class PTPWTextEditCtrlTRAV final : public PTTextEditCtrlTRAV {
public:
    void CreateControl_MiniPassKey_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        QWidget* field, const char* miniPassKey, const TextEditIniData* ini,
        const ConstrainArray* constrain, const AccessInfo* info, std::optional<std::string> user,
        const TextEditFilterData* filter, const char* summaryKey);
    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool PreInvalidateData() override;
    bool InvalidateData() override;
    bool PreInvalidateDataOnCancel() override;
    // The print-time check. `noteWindowRan` tells whether the note window took the answer.
    bool InvalidateDataOnPrintCommand(bool* noteWindowRan);
    void ShowInivalidCharErrMsg();
    // The note window when the PPD has the passcode option, else the field's message; answers
    // whether the note window ran.
    bool ShowErrMsg();
    int GetSummaryText_orderArray(platform::PlistValue::Dictionary& summary,
                                  platform::PlistValue::Array& order) override;
    // The named PPD attribute has the value "Selvane".
    static bool CheckDeviceModelFromPPD_ppdkey(ppd_file_s* ppd, const char* key);
    std::uint32_t getMinPasscode() const { return iMinPasscode; }

private:
    bool LengthAccepted(std::size_t length) const;
    using PTTextEditCtrlTRAV::ShowErrMsg;

    const char* kPPDMainKey = nullptr;
    std::uint32_t iMinPasscode = 1;
};

class AboutWndOKButtonTRAV final : public BaseButtonTRAVWatermark {
public:
    void CreateControl_withTitle_withDefaultArray(QWidget* button, const char* titleKey,
                                                  ControlIdList defaults,
                                                  BasePrintPanelTRAVWatermark* window);
    bool UIEventHandler() override;
    // The panel's controls of the default list show their defaults.
    bool AboutWndSetDefaultValueToUI();

private:
    ControlIdList aboutWndOkButtonDefaultArray = nullptr;
    BasePrintPanelTRAVWatermark* window_ = nullptr;
};

class AboutWndCancelButtonTRAV final : public BaseButtonTRAVWatermark {
public:
    explicit AboutWndCancelButtonTRAV(BasePrintPanelTRAVWatermark* window) : window_(window) {}
    bool UIEventHandler() override;

private:
    BasePrintPanelTRAVWatermark* window_;
};

// A small window of the panel run modally: the note window and the message window.
class PTModalWindowTRAV : public BasePrintPanelTRAVWatermark {
public:
    // Binds the window and rebinds every control to the control of its tag there.
    void SetPanelControlPtr(QWidget* window);
    int RunModel();
};

class AboutWindow final : public PTModalWindowTRAV {
public:
    void CreatePanel(QWidget* window) override;
};

class ErrWndOKButtonTRAV final : public BaseButtonTRAVWatermark {
public:
    bool UIEventHandler() override;
};

class ErrMsgWindow final : public PTModalWindowTRAV {
public:
    void CreatePanel(QWidget* window) override;
    // The message key's text in the window, then the window modally.
    int Present_withErrMsg(const platform::BundleInfo* bundle, const char* messageKey);
};

// The secure window's passcode field (tag 1026) and its title (tag 2026).
std::unique_ptr<PTPWTextEditCtrlTRAV> MakeSecurePasscodeField(QWidget* field);
std::unique_ptr<PTPWStaticTextEditControlTRAV> MakeSecurePasscodeTitle(QWidget* field);

}  // namespace trav::TRAV_BUILD
